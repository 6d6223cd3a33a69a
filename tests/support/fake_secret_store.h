#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>
#include <QStringList>

namespace folvarin::test {

// An in-memory secret store that records its calls and can be told to fail.
class FakeSecretStore : public SecretStore
{
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    void readSecret(const QString &key, QObject *context, ReadCallback done) override;
    void writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done) override;
    void removeSecret(const QString &key, QObject *context, DoneCallback done) override;
    void checkSystemStore(QObject *context, AnswerCallback done) override;

    QHash<QString, QString> values;
    QStringList calls;          // "read:<key>", "write:<key>", "remove:<key>" (never the value)
    QString failWith;           // non-empty: every call fails with this error text
    bool systemStore = true;    // false: it stands for a computer with no keychain service
};

} // namespace folvarin::test
