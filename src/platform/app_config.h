#pragma once

#include <QString>

namespace folvarin {

// Installation settings, read from an ini file with environment overrides; never built in.
struct AppConfig {
    QString backendUrl;          // empty: the embedded store
    QString backendAnonKey;
    QString updateBaseUrl;
    QString signupConfirmUrl;
    QString makerAccountEmail;
    QString reportAuthorLabel;
    QString binanceBaseUrl;
    QString stooqBaseUrl;
    QString dataDir;             // the embedded store's folder (database, outbox); empty: app data folder

    bool useEmbeddedBackend() const { return backendUrl.trimmed().isEmpty(); }

    // Reads `path` (default: the installation settings file) and then the FOLVARIN_* variables.
    static AppConfig load(const QString &path = QString());
};

} // namespace folvarin
