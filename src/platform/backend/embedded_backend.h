#pragma once

#include "platform/backend/backend.h"
#include "platform/backend/embedded_store.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace folvarin {

class SecretStore;

// The default backend: the embedded store on this machine, behind the asynchronous interface.
// The store and its connection live on a thread of their own: every call runs there, one at a
// time in the order it was made (so writes keep their order), and its answer comes back here.
// The session's refresh token is kept in `secrets` and the session is restored from it at start.
class EmbeddedBackend : public Backend
{
    Q_OBJECT
public:
    struct Options {
        QString dataDir;
        int passwordIterations = AuthCrypto::kDefaultIterations;
        qint64 accessTokenLifetimeSecs = 3600;
        QString contactRecipient;
        QString secretKey = QStringLiteral("session/embedded");
    };

    EmbeddedBackend(Options options, SecretStore *secrets, QObject *parent = nullptr);
    ~EmbeddedBackend() override;

    // The folder of the database and of the outbox, resolved from the settings.
    static QString defaultDataDir(const QString &configured);

    QString databasePath() const;
    QString outboxPath() const;
    // Set when the database could not be opened: every call then fails with it. Waits for the
    // store's thread to have tried.
    std::optional<BackendError> openError() const;
    bool isRestoringSession() const override { return m_restoring; }
    bool confirmsSignUpAtOnce() const override { return true; }
    // The store's own folder.
    QString localCacheFolder() const override;

    std::optional<Session> currentSession() const override { return m_session; }

    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void signUp(const QString &email, const QString &password, const Json &userMetadata,
                const QString &emailRedirectTo, QObject *context, SessionCallback done) override;
    void resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo, QObject *context,
                                  UnitCallback done) override;
    void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) override;
    void verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                            SessionCallback done) override;
    void setSessionFromRefreshToken(const QString &refreshToken, QObject *context, SessionCallback done) override;
    void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) override;
    void signOut(QObject *context, UnitCallback done) override;
    void dropSession(QObject *context, UnitCallback done) override;

    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &table, const Json &values, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsertReturning(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                         JsonCallback done) override;
    void updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                         QObject *context, JsonCallback done) override;
    void removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                         JsonCallback done) override;

    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override;

private:
    class Worker;
    struct Side;

    // Runs `work` on the store's thread, behind every call made before it; back on this thread
    // `answered` sees the result first (session changes), then `done` gets it while `context` lives.
    template<typename T>
    void submit(QObject *context, std::function<void(Result<T>)> done, std::function<Result<T>(Side &)> work,
                std::function<void(Result<T> &)> answered = {});
    // Hands the answers the store's thread has finished to their callers, in call order. Invoked by
    // name from that thread, so the queued call carries no data of its own.
    Q_INVOKABLE void deliverAnswers();
    template<typename R>
    void reply(QObject *context, std::function<void(R)> done, R result);
    void emitLater(AuthEvent event);
    void adoptSession(const Session &session, AuthEvent event);
    void clearSession();
    void restore();

    Options m_options;
    QString m_databasePath;
    QString m_outboxPath;
    QPointer<SecretStore> m_secrets;
    std::optional<Session> m_session;
    bool m_restoring = false;
    quint64 m_nextJob = 0;
    // Per call on its way: what runs here once the store's thread has answered it.
    QHash<quint64, std::function<void()>> m_answers;
    std::unique_ptr<Worker> m_worker;
};

} // namespace folvarin
