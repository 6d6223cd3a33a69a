#pragma once

#include "platform/backend/backend.h"
#include "platform/backend/embedded_backend.h"
#include "test_main.h"

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace folvarin::test {

// A backend in front of another that records the table calls and can be told to fail them or
// to hold them back (each held call reaches the inner backend only when released).
class StaffScriptedBackend : public Backend
{
    Q_OBJECT
public:
    enum class Op { Select, Insert, Upsert, Update, Remove };
    struct Call {
        Op op;
        QString table;
        Json payload;        // rows or values
        QString onConflict;
        std::vector<Filter> filters;
        QString columns;
    };

    explicit StaffScriptedBackend(Backend *inner, QObject *parent = nullptr);

    // The next `times` calls of `op` fail with `message` without reaching the inner backend.
    void failNext(Op op, const QString &message, int times = 1);
    // Every call of `op` fails with `message` until clearFailures().
    void failAlways(Op op, const QString &message);
    void clearFailures();
    // Upserts fail as PostgreSQL answers on a table without a unique key on the conflict columns.
    bool noUniqueKey = false;
    // Calls of `op` wait until released.
    void hold(Op op, bool on);
    int heldCount() const { return int(m_held.size()); }
    void releaseOne();
    void releaseAll();

    int count(Op op) const;
    std::vector<Call> calls;

    std::optional<Session> currentSession() const override { return m_inner->currentSession(); }
    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override
    {
        m_inner->signInWithPassword(email, password, context, std::move(done));
    }
    void signUp(const QString &email, const QString &password, const Json &userMetadata, const QString &redirect,
                QObject *context, SessionCallback done) override
    {
        m_inner->signUp(email, password, userMetadata, redirect, context, std::move(done));
    }
    void resendSignUpConfirmation(const QString &email, const QString &redirect, QObject *context,
                                  UnitCallback done) override
    {
        m_inner->resendSignUpConfirmation(email, redirect, context, std::move(done));
    }
    void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) override
    {
        m_inner->resetPasswordForEmail(email, context, std::move(done));
    }
    void verifyRecoveryCode(const QString &email, const QString &code, QObject *context, SessionCallback done) override
    {
        m_inner->verifyRecoveryCode(email, code, context, std::move(done));
    }
    void setSessionFromRefreshToken(const QString &token, QObject *context, SessionCallback done) override
    {
        m_inner->setSessionFromRefreshToken(token, context, std::move(done));
    }
    void updatePassword(const QString &password, QObject *context, UnitCallback done) override
    {
        m_inner->updatePassword(password, context, std::move(done));
    }
    void signOut(QObject *context, UnitCallback done) override;

    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &table, const Json &values, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    // The forms that answer with the rows are recorded under the same kind of call.
    void insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsertReturning(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                         JsonCallback done) override;
    void updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                         QObject *context, JsonCallback done) override;
    void removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                         JsonCallback done) override;
    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override
    {
        m_inner->invokeFunction(name, body, headers, timeoutMs, context, std::move(done));
    }

    int signOutCount = 0;

private:
    // Fails, holds or forwards one call.
    void route(Op op, QObject *context, const JsonCallback &done, std::function<void()> forward);
    std::optional<QString> takeFailure(Op op);

    Backend *m_inner;
    std::map<Op, std::deque<QString>> m_failNext;
    std::map<Op, QString> m_failAlways;
    std::map<Op, bool> m_hold;
    std::deque<std::function<void()>> m_held;
};

// A signed-in user on a fresh embedded store in a temporary folder, behind a scripted backend.
class StaffStore
{
public:
    StaffStore();
    ~StaffStore();

    bool ok() const { return m_ok; }
    StaffScriptedBackend &backend() { return *m_scripted; }
    EmbeddedBackend &store() { return *m_embedded; }
    QString userId() const;
    static QString email() { return QStringLiteral("contabilista@example.pt"); }
    static QString password() { return QStringLiteral("segredo-forte-123"); }

    // The stored pessoal_por_ano row of the signed-in user (object or null), read through the store.
    Json row(const QString &clienteId, int ano);
    // Stores a row directly (bypassing the scripted layer).
    bool putRow(const QString &clienteId, int ano, const Json &data);
    int rowCount();
    void signOut();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EmbeddedBackend> m_embedded;
    std::unique_ptr<StaffScriptedBackend> m_scripted;
    std::unique_ptr<QObject> m_context;
    bool m_ok = false;
};

// Waits (processing events) until `ready` holds or the time is up.
bool staffWaitFor(const std::function<bool()> &ready, int timeoutMs = kWorkWaitMs);

} // namespace folvarin::test
