#pragma once

#include "embedded_store_decorator.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

namespace folvarin::test {

// The embedded store behind a decorator for the account and contact tests: it records the table
// reads, inserts, sign-ins, sign-outs and function calls, can refuse one kind of call, can hold or
// script the answer of a function, and can show the session with another e-mail or no token.
class AccountStoreBackend : public EmbeddedStoreDecorator
{
    Q_OBJECT
public:
    // An embedded store in `dataDir` (no user yet); null with `error` set when it cannot open.
    static std::unique_ptr<AccountStoreBackend> create(const QString &dataDir, QString *error = nullptr);

    explicit AccountStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent = nullptr);
    ~AccountStoreBackend() override;

    // Waiting helpers for fixtures; they bypass the records and failures.
    bool addUser(const QString &email, const QString &password, QString *error = nullptr);
    bool signInNow(const QString &email, const QString &password, QString *error = nullptr);
    void signOutNow();
    Result<Json> insertNow(const QString &table, const Json &rows);

    // Of setFailure()'s kinds, "select" and "insert" are honoured.

    // Selects of `table` answer with `value` as a success (an answer of the wrong shape, say) until
    // cleared.
    void setSelectAnswer(const QString &table, const Json &value) { m_selectAnswers.insert(table, value); }
    void clearSelectAnswers() { m_selectAnswers.clear(); }

    enum class FunctionMode { Forward, Hang, Scripted };
    void setFunctionMode(FunctionMode mode) { m_functionMode = mode; }
    // The answer in Scripted mode.
    void setFunctionResult(Result<Json> result) { m_functionResult = std::move(result); }
    // Answers a held call now (in Hang mode); false when none is waiting.
    bool answerHeld(Result<Json> result);

    // The session as callers see it: another e-mail, or no access token.
    void setSessionEmail(const QString &email) { m_emailOverride = email; }
    void setHideAccessToken(bool hide) { m_hideToken = hide; }

    struct FunctionCall {
        QString name;
        Json body;
        QList<QPair<QString, QString>> headers;
        int timeoutMs = 0;
    };
    struct InsertCall {
        QString table;
        Json rows;
    };
    QList<TableQuery> selects;
    QList<InsertCall> inserts;
    QList<FunctionCall> functionCalls;
    int signIns = 0;
    int signOuts = 0;
    int passwordUpdates = 0;

    std::optional<Session> currentSession() const override;
    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) override;
    void signOut(QObject *context, UnitCallback done) override;
    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override;

private:
    FunctionMode m_functionMode = FunctionMode::Forward;
    Result<Json> m_functionResult = Result<Json>::success(Json{{"ok", true}});
    struct Held {
        QPointer<QObject> context;
        JsonCallback done;
    };
    QList<Held> m_held;
    QString m_emailOverride;
    bool m_hideToken = false;
    QHash<QString, Json> m_selectAnswers;
};

} // namespace folvarin::test
