/*
 * Runs each operation as a QtKeychain job and decides in its finished handler whether the
 * keychain's result stands or the fallback takes over. Reads and writes turn to the fallback only
 * after the keychain has failed them, while a removal goes to both. The jobs are children of the
 * store and delete themselves after finishing, QtKeychain's default, so what is needed later must
 * be copied out of them.
 */
#include "platform/secrets/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

namespace folvarin {

namespace {

// Tells a keychain that cannot serve from one that answered. EntryNotFound is left out because it
// is an answer, which each caller treats in its own way.
bool keychainUnusable(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::AccessDenied
        || e == QKeychain::AccessDeniedByUser || e == QKeychain::OtherError;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, SecretStore *fallback, QObject *parent)
    : SecretStore(parent), m_service(std::move(service)), m_fallback(fallback)
{
}

void KeychainSecretStore::readSecret(const QString &key, QObject *context, ReadCallback done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    // Without a context the store stands in, so a null `ctx` in the handler always means that the
    // object has been destroyed.
    QPointer<QObject> ctx(context ? context : this);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, ctx, done] {
        const QKeychain::Error e = job->error();
        if (e == QKeychain::NoError) {
            const QString value = job->textData();
            if (done && ctx)
                done(value, QString());
            return;
        }
        // A secret written while the keychain was away lives in the fallback.
        if ((e == QKeychain::EntryNotFound || keychainUnusable(e)) && m_fallback) {
            m_fallback->readSecret(key, ctx, done);
            return;
        }
        // A missing entry is no failure: it gives no value and an empty error, while other errors
        // pass on the keychain's text.
        if (done && ctx)
            done(std::nullopt, e == QKeychain::EntryNotFound ? QString() : job->errorString());
    });
    job->start();
}

void KeychainSecretStore::writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(value);
    QPointer<QObject> ctx(context ? context : this);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, value, ctx, done] {
        const QKeychain::Error e = job->error();
        // Only an unusable keychain sends the value to the fallback; any other error is reported
        // and the secret is stored nowhere new.
        if (e != QKeychain::NoError && keychainUnusable(e) && m_fallback) {
            m_fallback->writeSecret(key, value, ctx, done);
            return;
        }
        // If the file kept "old" while the keychain took "new", a later read with the keychain
        // away would return "old".
        if (e == QKeychain::NoError && m_fallback)
            m_fallback->removeSecret(key, nullptr, nullptr); // no stale copy left behind
        if (done && ctx)
            done(e == QKeychain::NoError ? QString() : job->errorString());
    });
    job->start();
}

void KeychainSecretStore::removeSecret(const QString &key, QObject *context, DoneCallback done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    QPointer<QObject> ctx(context ? context : this);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, ctx, done] {
        const QKeychain::Error e = job->error();
        // An entry that was not there counts as removed, since the wanted state is reached.
        const bool ok = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
        // The secret may lie in either place, depending on whether the keychain was usable when it
        // was written, so the fallback is cleared whatever the keychain said.
        if (m_fallback) {
            // The error text is copied now, because the fallback may answer after the job has
            // gone.
            m_fallback->removeSecret(key, ctx, [done, ok, e, msg = job->errorString()](const QString &fallbackError) {
                // When the keychain removed the entry, had none or was unusable, the fallback's
                // result decides. After any other keychain error that error is reported, even if
                // the fallback succeeded.
                if (done)
                    done(ok || keychainUnusable(e) ? fallbackError : msg);
            });
            return;
        }
        if (done && ctx)
            done(ok ? QString() : job->errorString());
    });
    job->start();
}

void KeychainSecretStore::checkSystemStore(QObject *context, AnswerCallback done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(QStringLiteral("folvarin_keychain_check"));
    QPointer<QObject> ctx(context ? context : this);
    connect(job, &QKeychain::Job::finished, this, [job, ctx, done] {
        const QKeychain::Error e = job->error();
        // The key need not exist: not finding it shows that the service looked, so it counts as an
        // answer just as a value does.
        if (done && ctx)
            done(e == QKeychain::NoError || e == QKeychain::EntryNotFound);
    });
    job->start();
}

} // namespace folvarin
