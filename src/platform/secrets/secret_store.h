#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// Small secrets (a session's refresh token, the remembered backup password) kept outside the
// preferences. Asynchronous like the platform keychains; callbacks run only while `context` lives
// and may be empty. An empty error text means success.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    using ReadCallback = std::function<void(std::optional<QString> value, QString error)>;
    using DoneCallback = std::function<void(QString error)>;

    using QObject::QObject;
    ~SecretStore() override = default;

    // `value` is empty (nullopt) when nothing is stored under the key.
    virtual void readSecret(const QString &key, QObject *context, ReadCallback done) = 0;
    virtual void writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done) = 0;
    virtual void removeSecret(const QString &key, QObject *context, DoneCallback done) = 0;

    // Whether the system's own secret store (a keychain service) answers now, rather than a file
    // standing in for it: only then may a password the user asks to remember be kept.
    using AnswerCallback = std::function<void(bool answers)>;
    virtual void checkSystemStore(QObject *context, AnswerCallback done) = 0;
};

} // namespace folvarin
