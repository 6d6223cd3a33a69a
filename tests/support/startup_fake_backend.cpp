/*
 * Plays a backend by replying with results the test has set. A call notes its arguments, takes its
 * result by value and passes both name and result to answer(), which logs the name and posts the
 * reply to the event loop. When the reply runs, a session change and its authStateChanged signal
 * come first and the caller's callback second, so a callback already sees the new
 * currentSession().
 */
#include "startup_fake_backend.h"

#include <QTimer>

namespace folvarin::test {

// `before` is the side effect of a successful call, such as opening the session. It runs in the
// same timer event as `done`, just ahead of it.
template<typename R, typename F>
void StartupFakeBackend::answer(const QString &name, QObject *context, F done, R result, std::function<void()> before)
{
    calls << name;
    // A hung call is already logged at this point, but it changes no session, emits no signal and
    // never reaches its callback.
    if (hang.contains(name))
        return;
    // A zero timer fires once control is back in the event loop, never inside the call itself. Qt
    // drops it if `context` is destroyed first, and then `before` is skipped too, so no session
    // opens or closes.
    QTimer::singleShot(0, context, [done, result, before] {
        if (before)
            before();
        if (done)
            done(result);
    });
}

void StartupFakeBackend::openSession(const Session &s, AuthEvent event)
{
    // Assigned before the signal, so that a slot reading currentSession() finds the new session.
    // dropSessionNow() keeps the same order.
    session = s;
    Q_EMIT authStateChanged(event);
}

void StartupFakeBackend::dropSessionNow()
{
    session.reset();
    Q_EMIT authStateChanged(AuthEvent::SignedOut);
}

void StartupFakeBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                            SessionCallback done)
{
    lastEmail = email;
    lastPassword = password;
    // One copy serves both the reply and the session opened with it, so they agree even if the
    // test changes signInResult before the timer fires.
    const Result<Session> r = signInResult;
    answer(QStringLiteral("signIn"), context, done, r, [this, r] {
        if (r.ok())
            openSession(r.value);
    });
}

void StartupFakeBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                                const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    lastEmail = email;
    lastPassword = password;
    lastMetadata = userMetadata;
    lastRedirect = emailRedirectTo;
    // Opens no session even when signUpResult is a success; a test that needs one calls
    // openSession() itself.
    answer(QStringLiteral("signUp"), context, done, signUpResult);
}

void StartupFakeBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                                  QObject *context, UnitCallback done)
{
    lastEmail = email;
    lastRedirect = emailRedirectTo;
    answer(QStringLiteral("resend"), context, done, resendResult);
}

void StartupFakeBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    lastEmail = email;
    answer(QStringLiteral("reset"), context, done, resetResult);
}

void StartupFakeBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                            SessionCallback done)
{
    // Logged as "verify" like the variant with a hash, and it resets lastTokenHash to an empty
    // string.
    verifyRecoveryCodeWithHash(email, code, QString(), context, std::move(done));
}

void StartupFakeBackend::verifyRecoveryCodeWithHash(const QString &email, const QString &code,
                                                    const QString &tokenHash, QObject *context, SessionCallback done)
{
    lastEmail = email;
    lastCode = code;
    lastTokenHash = tokenHash;
    const Result<Session> r = verifyResult;
    answer(QStringLiteral("verify"), context, done, r, [this, r] {
        // Announced as PasswordRecovery rather than SignedIn, which lets listeners tell a recovery
        // session from an ordinary sign-in.
        if (r.ok())
            openSession(r.value, AuthEvent::PasswordRecovery);
    });
}

void StartupFakeBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                    SessionCallback done)
{
    lastRefreshToken = refreshToken;
    const Result<Session> r = refreshResult;
    answer(QStringLiteral("refresh"), context, done, r, [this, r] {
        if (r.ok())
            openSession(r.value, AuthEvent::SignedIn);
    });
}

void StartupFakeBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    lastPassword = newPassword;
    // The session is checked when the call is made, not when the reply runs. Without one the reply
    // is a 401 failure whatever updatePasswordResult holds, though lastPassword has been recorded
    // all the same.
    answer(QStringLiteral("updatePassword"), context, done, session ? updatePasswordResult
                                                                      : Result<Unit>::failure({QStringLiteral("Auth session missing!"), 401, {}}));
}

void StartupFakeBackend::signOut(QObject *context, UnitCallback done)
{
    const Result<Unit> r = signOutResult;
    // A failed sign-out leaves the session open and emits nothing.
    answer(QStringLiteral("signOut"), context, done, r, [this, r] {
        if (r.ok())
            dropSessionNow();
    });
}

// Not scripted: the reply is an empty array for whatever query is passed. insert, upsert and
// remove behave alike, and their arguments are not recorded.
void StartupFakeBackend::select(const TableQuery &, QObject *context, JsonCallback done)
{
    answer(QStringLiteral("select"), context, done, Result<Json>::success(Json::array()));
}

void StartupFakeBackend::insert(const QString &, const Json &, QObject *context, JsonCallback done)
{
    answer(QStringLiteral("insert"), context, done, Result<Json>::success(Json::array()));
}

void StartupFakeBackend::upsert(const QString &, const Json &, const QString &, QObject *context, JsonCallback done)
{
    answer(QStringLiteral("upsert"), context, done, Result<Json>::success(Json::array()));
}

void StartupFakeBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                QObject *context, JsonCallback done)
{
    // Recorded before the reply is decided, so updates that fail or hang are listed too.
    updates.append({table, values, filters});
    answer(QStringLiteral("update"), context, done, updateResult);
}

void StartupFakeBackend::remove(const QString &, const std::vector<Filter> &, QObject *context, JsonCallback done)
{
    answer(QStringLiteral("remove"), context, done, Result<Json>::success(Json::array()));
}

void StartupFakeBackend::invokeFunction(const QString &, const Json &, const QList<QPair<QString, QString>> &, int,
                                        QObject *context, JsonCallback done)
{
    // Replies with an empty object, where the table calls reply with an array.
    answer(QStringLiteral("function"), context, done, Result<Json>::success(Json::object()));
}

} // namespace folvarin::test
