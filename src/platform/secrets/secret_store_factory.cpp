/*
 * Builds the keychain store for a data folder, with a secrets file in that folder as its fallback.
 * The folder settles both the service name and the file's place, so both follow the same choice.
 */
#include "platform/secrets/secret_store_factory.h"

#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/keychain_secret_store.h"
#include "platform/preferences.h"

#include <QDir>

namespace folvarin {

QString secretServiceName(const QString &dataFolder)
{
    const QString folder = QDir::cleanPath(dataFolder.trimmed());
    // Both sides are cleaned, so a trailing slash does not make the default folder look like
    // another one.
    if (folder.isEmpty() || folder == QDir::cleanPath(Preferences::dataFolder()))
        return QStringLiteral("Folvarin");
    return QStringLiteral("Folvarin (%1)").arg(QDir::toNativeSeparators(folder));
}

std::unique_ptr<SecretStore> createSecretStore(const QString &dataFolder, QObject *parent)
{
    const QString folder = dataFolder.trimmed().isEmpty() ? Preferences::dataFolder() : QDir::cleanPath(dataFolder.trimmed());
    auto *fallback = new FileSecretStore(QDir(folder).filePath(QStringLiteral("secrets.json")));
    auto store = std::make_unique<KeychainSecretStore>(secretServiceName(folder), fallback, parent);
    // The fallback is made first, without a parent, because the store's constructor needs it; from
    // here the store owns it and deletes it.
    fallback->setParent(store.get());
    return store;
}

std::unique_ptr<SecretStore> createSecretStore(const AppConfig &config, QObject *parent)
{
    return createSecretStore(config.dataDir, parent);
}

} // namespace folvarin
