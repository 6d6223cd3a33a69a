#pragma once

#include "platform/backend/backend.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace folvarin::test {

// A backend for the budget tests: records the table calls, answers them with scripted results and can
// hold the answers back until the test releases them (to see what happens while a call is on its way).
class BudgetFakeBackend : public Backend
{
    Q_OBJECT
public:
    struct Call {
        QString kind;           // "select", "upsert", "insert", "signIn"
        QString table;
        Json rows;              // the upsert's or insert's rows
        QString onConflict;
        TableQuery query{QString()};
        QString email;
        QString password;
    };

    explicit BudgetFakeBackend(QObject *parent = nullptr);

    void setSession(const QString &userId, const QString &email);
    void clearSession() { m_session.reset(); }

    // What the next calls answer with (applies until changed).
    void setSelectResult(Result<Json> r) { m_selectResult = std::move(r); }
    void setUpsertResult(Result<Json> r) { m_upsertResult = std::move(r); }
    void setPassword(const QString &password) { m_password = password; }
    // When held, answers wait until releaseOne()/releaseAll().
    void setHold(bool hold) { m_hold = hold; }
    int pendingCount() const { return int(m_pending.size()); }
    void releaseOne();
    void releaseAll();

    QList<Call> calls;
    QList<Call> callsOf(const QString &kind) const;
    int countOf(const QString &kind) const { return int(callsOf(kind).size()); }

    std::optional<Session> currentSession() const override { return m_session; }
    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void signUp(const QString &, const QString &, const Json &, const QString &, QObject *,
                SessionCallback) override {}
    void resendSignUpConfirmation(const QString &, const QString &, QObject *, UnitCallback) override {}
    void resetPasswordForEmail(const QString &, QObject *, UnitCallback) override {}
    void verifyRecoveryCode(const QString &, const QString &, QObject *, SessionCallback) override {}
    void setSessionFromRefreshToken(const QString &, QObject *, SessionCallback) override {}
    void updatePassword(const QString &, QObject *, UnitCallback) override {}
    void signOut(QObject *, UnitCallback) override {}
    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &, const Json &, const std::vector<Filter> &, QObject *, JsonCallback) override {}
    void remove(const QString &, const std::vector<Filter> &, QObject *, JsonCallback) override {}
    void invokeFunction(const QString &, const Json &, const QList<QPair<QString, QString>> &, int, QObject *,
                        JsonCallback) override {}

private:
    void deliver(QObject *context, std::function<void()> answer);

    std::optional<Session> m_session;
    Result<Json> m_selectResult = Result<Json>::success(Json());
    Result<Json> m_upsertResult = Result<Json>::success(Json::array());
    QString m_password;
    bool m_hold = false;
    QList<std::function<void()>> m_pending;
};

} // namespace folvarin::test
