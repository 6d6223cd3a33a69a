#pragma once

#include "platform/secrets/secret_store.h"

namespace folvarin {

// Secrets in one JSON file that only the user may read or write (0600, folder 0700): the fallback
// where no platform keychain answers, and the store tests use.
class FileSecretStore : public SecretStore
{
    Q_OBJECT
public:
    explicit FileSecretStore(QString filePath, QObject *parent = nullptr);

    QString filePath() const { return m_path; }

    void readSecret(const QString &key, QObject *context, ReadCallback done) override;
    void writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done) override;
    void removeSecret(const QString &key, QObject *context, DoneCallback done) override;
    // A file is never the system's store.
    void checkSystemStore(QObject *context, AnswerCallback done) override;

    // The same operations, at once.
    std::optional<QString> readNow(const QString &key, QString *error = nullptr) const;
    QString writeNow(const QString &key, const std::optional<QString> &value);

private:
    QString m_path;
};

} // namespace folvarin
