/*
 * Exposes the fake's script and its records as public fields. A test sets the result fields and
 * `hang` before it acts on a screen, lets the event loop run, then reads `calls`, `updates` and
 * the last* values. Results are read at the moment of the call, so changing one later affects only
 * the calls that follow.
 */
#pragma once

#include "platform/backend/backend.h"

#include <QList>
#include <QStringList>

namespace folvarin::test {

// A backend for the sign-in screens: every answer is scripted, every call recorded. Answers come
// from the event loop, like a real backend's; `hang` keeps a call from ever answering.
class StartupFakeBackend : public Backend
{
    Q_OBJECT
public:
    using Backend::Backend;

    // What currentSession() returns. Assigning it directly changes the session silently;
    // openSession() and dropSessionNow() also emit authStateChanged.
    std::optional<Session> session;

    // Refuses by default, so a test that wants a sign-in to work must put a successful result here
    // first.
    Result<Session> signInResult = Result<Session>::failure({QStringLiteral("Invalid login credentials"), 400,
                                                             QStringLiteral("invalid_credentials")});
    Result<Session> signUpResult;
    Result<Unit> resendResult;
    Result<Unit> resetResult;
    Result<Session> verifyResult;
    Result<Session> refreshResult;
    Result<Unit> updatePasswordResult;
    Result<Unit> signOutResult;
    Result<Json> updateResult = Result<Json>::success(Json::array());
    // Matched exactly against the names the calls log, which differ from the method names:
    // resendSignUpConfirmation is "resend", setSessionFromRefreshToken is "refresh",
    // invokeFunction is "function", and both verify methods are "verify". A name added while a
    // reply is already pending does not stop that reply.
    QStringList hang; // names of calls that never answer: "signIn", "signUp", "reset", "verify", ...

    struct TableUpdate {
        QString table;
        Json values;
        std::vector<Filter> filters;
    };
    // One entry for each update() call, oldest first, with the filters as passed.
    QList<TableUpdate> updates;
    QStringList calls;      // call names in order
    // The last* fields keep the value from the latest call that carries it, and other calls leave
    // them alone. signInWithPassword, signUp and updatePassword all write lastPassword, so read it
    // before the next of these runs.
    QString lastEmail;
    QString lastPassword;
    QString lastCode;
    QString lastTokenHash;
    QString lastRefreshToken;
    QString lastRedirect;
    Json lastMetadata;

    std::optional<Session> currentSession() const override { return session; }

    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void signUp(const QString &email, const QString &password, const Json &userMetadata,
                const QString &emailRedirectTo, QObject *context, SessionCallback done) override;
    void resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo, QObject *context,
                                  UnitCallback done) override;
    void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) override;
    void verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                            SessionCallback done) override;
    void verifyRecoveryCodeWithHash(const QString &email, const QString &code, const QString &tokenHash,
                                    QObject *context, SessionCallback done) override;
    void setSessionFromRefreshToken(const QString &refreshToken, QObject *context, SessionCallback done) override;
    void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) override;
    void signOut(QObject *context, UnitCallback done) override;

    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &table, const Json &values, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override;

    // Opens (or drops) the session and tells the listeners, as a real backend would.
    void openSession(const Session &s, AuthEvent event = AuthEvent::SignedIn);
    // signOut() ends here when its result is a success. Called directly, it acts out a session
    // lost without any request, and `calls` stays as it was.
    void dropSessionNow();

private:
    // Defined in the .cpp, which works because only the methods there use it.
    template<typename R, typename F>
    void answer(const QString &name, QObject *context, F done, R result, std::function<void()> before = {});
};

} // namespace folvarin::test
