#pragma once

#include "platform/backend/backend.h"
#include "test_main.h"

#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace folvarin {
class EmbeddedBackend;
}

namespace folvarin::test {

// The embedded store behind a decorator: every call goes on to the store unless a subclass steps
// in. Subclasses record the calls their tests watch and refuse the kinds set with setFailure().
class EmbeddedStoreDecorator : public Backend
{
    Q_OBJECT
public:
    explicit EmbeddedStoreDecorator(std::unique_ptr<EmbeddedBackend> inner, QObject *parent = nullptr);
    ~EmbeddedStoreDecorator() override;

    EmbeddedBackend *inner() const { return m_inner.get(); }

    // Calls of `kind` ("select", "insert", ...) on `table` answer with `message` (status 500) until
    // cleared; which kinds are honoured is up to the subclass.
    void setFailure(const QString &kind, const QString &table, const QString &message);
    void clearFailures() { m_failures.clear(); }

    // Runs `query` on the store and waits for its rows (or an error text).
    Result<Json> selectNow(const TableQuery &query);
    // Upserts `rows` straight into the store (as the signed-in user) and waits; nothing is recorded.
    Result<Json> upsertNow(const QString &table, const Json &rows, const QString &onConflict);

    // The loads keep their summaries in the store's folder, as the program's own store does; off
    // unless a test asks, so the others see the same selects as before.
    void keepSummaries(bool on) { m_keepSummaries = on; }
    QString localCacheFolder() const override;

    std::optional<Session> currentSession() const override;
    bool isRestoringSession() const override;
    bool confirmsSignUpAtOnce() const override;
    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void signUp(const QString &email, const QString &password, const Json &userMetadata,
                const QString &emailRedirectTo, QObject *context, SessionCallback done) override;
    void resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo, QObject *context,
                                  UnitCallback done) override;
    void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) override;
    void verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                            SessionCallback done) override;
    void setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                    SessionCallback done) override;
    void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) override;
    void signOut(QObject *context, UnitCallback done) override;
    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                QObject *context, JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override;

protected:
    // An embedded store in `dataDir` with fast password hashing; null with `error` set when it
    // cannot open.
    static std::unique_ptr<EmbeddedBackend> openStore(const QString &dataDir, QString *error);

    // Starts `call` and waits for the answer it hands to its callback; only a call that never
    // answers waits the whole `timeoutMs`, so a busy machine is given the generous one.
    template<typename R>
    static R waitFor(std::function<void(QObject *, std::function<void(R)>)> call, int timeoutMs = kWorkWaitMs)
    {
        QObject context;
        QEventLoop loop;
        std::optional<R> out;
        call(&context, [&](R r) {
            out = std::move(r);
            loop.quit();
        });
        if (!out) {
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!out)
            return R::failure(BackendError{QStringLiteral("timed out"), 0, {}});
        return *out;
    }

    std::optional<QString> failureFor(const QString &kind, const QString &table) const;
    // Answers `done` with `message` on the next turn of the event loop, if `context` still lives.
    void refuse(const QString &message, QObject *context, JsonCallback done);

private:
    bool m_keepSummaries = false;
    std::unique_ptr<EmbeddedBackend> m_inner;
    struct Failure {
        QString kind, table, message;
    };
    QList<Failure> m_failures;
};

} // namespace folvarin::test
