/*
 * Fills an AppConfig by walking one table twice, first over the ini file and then over the
 * environment, so a variable wins over the file. The file is the path given by the caller, else
 * the one in FOLVARIN_CONFIG, else folvarin.ini in the preferences folder.
 */
#include "platform/app_config.h"

#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace folvarin {

namespace {

struct Key {
    const char *ini;
    const char *env;
    QString AppConfig::*field;
};

// A setting is loaded only if it has a row here, since both passes in load() iterate this table.
const Key kKeys[] = {
    {"backend/url", "FOLVARIN_BACKEND_URL", &AppConfig::backendUrl},
    {"backend/anon_key", "FOLVARIN_BACKEND_ANON_KEY", &AppConfig::backendAnonKey},
    {"updates/base_url", "FOLVARIN_UPDATE_BASE_URL", &AppConfig::updateBaseUrl},
    {"signup/confirm_url", "FOLVARIN_SIGNUP_CONFIRM_URL", &AppConfig::signupConfirmUrl},
    {"reports/maker_email", "FOLVARIN_MAKER_EMAIL", &AppConfig::makerAccountEmail},
    {"reports/author_label", "FOLVARIN_REPORT_AUTHOR", &AppConfig::reportAuthorLabel},
    {"quotes/binance_base_url", "FOLVARIN_BINANCE_BASE_URL", &AppConfig::binanceBaseUrl},
    {"quotes/stooq_base_url", "FOLVARIN_STOOQ_BASE_URL", &AppConfig::stooqBaseUrl},
    {"store/data_dir", "FOLVARIN_DATA_DIR", &AppConfig::dataDir},
};

QString defaultConfigPath()
{
    const QString env = qEnvironmentVariable("FOLVARIN_CONFIG");
    if (!env.isEmpty())
        return env;
    const QString dir = Preferences::configFolder();
    return QDir(dir).filePath(QStringLiteral("folvarin.ini"));
}

} // namespace

AppConfig AppConfig::load(const QString &path)
{
    AppConfig c;
    const QString file = path.isEmpty() ? defaultConfigPath() : path;
    // Without a file the fields stay empty, and a key absent from the file also reads as empty.
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        for (const Key &k : kKeys)
            c.*(k.field) = ini.value(QString::fromLatin1(k.ini)).toString().trimmed();
    }
    // The test is for set, not non-empty: an empty FOLVARIN_BACKEND_URL clears a URL from the file
    // and so selects the embedded store.
    for (const Key &k : kKeys) {
        if (qEnvironmentVariableIsSet(k.env))
            c.*(k.field) = qEnvironmentVariable(k.env).trimmed();
    }
    return c;
}

} // namespace folvarin
