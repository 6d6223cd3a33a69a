#pragma once

#include "platform/backend/backend.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace folvarin {
class EmbeddedBackend;
}

namespace folvarin::test {

// The embedded store behind a decorator that the shell tests steer: it can make one kind of
// table call refuse with a given error, hold the upserts back until released (to watch the order
// in which writes go out) and records every write it forwards.
class ShellStoreBackend : public Backend
{
    Q_OBJECT
public:
    // An embedded store in `dataDir` with a confirmed user `email` / `password`, signed in.
    // Returns null (with a test failure message in `error`) when that did not work.
    static std::unique_ptr<ShellStoreBackend> signedIn(const QString &dataDir, const QString &email,
                                                       const QString &password, QString *error = nullptr);

    explicit ShellStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent = nullptr);
    ~ShellStoreBackend() override;

    EmbeddedBackend *inner() const { return m_inner.get(); }

    // "select", "upsert", "remove" on `table` answer with `message` until cleared.
    void setFailure(const QString &kind, const QString &table, const QString &message);
    void clearFailures() { m_failures.clear(); }

    // While held, upserts wait (in order) until released.
    void setHoldUpserts(bool hold) { m_hold = hold; }
    int heldCount() const { return int(m_held.size()); }
    void releaseNext();
    void releaseAll();

    struct Write {
        QString kind; // "upsert" or "remove"
        QString table;
        Json rows;
    };
    // Writes handed on to the store (or refused), in the order they arrived here.
    const QList<Write> &writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }
    int signInCount() const { return m_signIns; }

    // Runs `query` on the store and waits for its rows (or an error text).
    Result<Json> selectNow(const TableQuery &query);

    std::optional<Session> currentSession() const override;
    bool isRestoringSession() const override;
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

private:
    std::optional<QString> failureFor(const QString &kind, const QString &table) const;
    void refuse(const QString &message, QObject *context, JsonCallback done);

    std::unique_ptr<EmbeddedBackend> m_inner;
    struct Failure {
        QString kind, table, message;
    };
    QList<Failure> m_failures;
    bool m_hold = false;
    struct Held {
        QString table;
        Json rows;
        QString onConflict;
        QPointer<QObject> context;
        JsonCallback done;
    };
    QList<Held> m_held;
    QList<Write> m_writes;
    int m_signIns = 0;
};

} // namespace folvarin::test
