#pragma once

#include "platform/secrets/secret_store.h"

#include <QPointer>

namespace folvarin {

// The platform keychain through QtKeychain. Where the keychain cannot be used (no service running,
// access refused), the call goes to `fallback` instead, typically a FileSecretStore.
class KeychainSecretStore : public SecretStore
{
    Q_OBJECT
public:
    KeychainSecretStore(QString service, SecretStore *fallback, QObject *parent = nullptr);

    QString service() const { return m_service; }
    SecretStore *fallback() const { return m_fallback; }

    void readSecret(const QString &key, QObject *context, ReadCallback done) override;
    void writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done) override;
    void removeSecret(const QString &key, QObject *context, DoneCallback done) override;
    // Asks the keychain itself, never the fallback: an entry read or not found is an answer.
    void checkSystemStore(QObject *context, AnswerCallback done) override;

private:
    QString m_service;
    QPointer<SecretStore> m_fallback;
};

} // namespace folvarin
