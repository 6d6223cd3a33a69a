/*
 * Keeps secrets in a plain map and gives every answer from the event loop, not inside the call.
 * Each method first notes itself in `calls`, then acts on the fields at once, and last queues its
 * callback with copies of the outcome. A test may therefore change `values`, `failWith` or
 * `systemStore` before the answer arrives without altering that answer.
 */
#include "fake_secret_store.h"

#include <QPointer>
#include <QTimer>

namespace folvarin::test {

namespace {

template<typename F>
void later(QObject *self, QObject *context, F f)
{
    // The receiver is also the timer's context: if it is destroyed before the event loop runs, the
    // callback is dropped.
    QTimer::singleShot(0, context ? context : self, std::move(f));
}

} // namespace

void FakeSecretStore::readSecret(const QString &key, QObject *context, ReadCallback done)
{
    calls << QStringLiteral("read:") + key;
    // A missing key is no error: `done` then gets nullopt with an empty error text.
    std::optional<QString> value;
    if (failWith.isEmpty() && values.contains(key))
        value = values.value(key);
    const QString error = failWith;
    if (done)
        later(this, context, [done, value, error] { done(value, error); });
}

void FakeSecretStore::writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done)
{
    calls << QStringLiteral("write:") + key;
    if (failWith.isEmpty())
        values.insert(key, value);
    const QString error = failWith;
    if (done)
        later(this, context, [done, error] { done(error); });
}

void FakeSecretStore::removeSecret(const QString &key, QObject *context, DoneCallback done)
{
    calls << QStringLiteral("remove:") + key;
    if (failWith.isEmpty())
        values.remove(key);
    const QString error = failWith;
    if (done)
        later(this, context, [done, error] { done(error); });
}

void FakeSecretStore::checkSystemStore(QObject *context, AnswerCallback done)
{
    calls << QStringLiteral("check");
    const bool answers = systemStore;
    if (done)
        later(this, context, [done, answers] { done(answers); });
}

} // namespace folvarin::test
