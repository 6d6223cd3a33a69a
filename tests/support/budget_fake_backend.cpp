/*
 * Plays the server in tests: a sign-in or table call is first added to the call log, then its
 * answer goes through deliver(). From there it runs on a later turn of the event loop or, while
 * holding is on, waits in a queue that the test empties from the front. Rows are logged but not
 * stored, so a select after an upsert still answers with the scripted select result.
 */
#include "budget_fake_backend.h"

#include <QTimer>

namespace folvarin::test {

BudgetFakeBackend::BudgetFakeBackend(QObject *parent)
    : Backend(parent)
{
}

void BudgetFakeBackend::setSession(const QString &userId, const QString &email)
{
    Session s;
    s.userId = userId;
    s.email = email;
    s.accessToken = QStringLiteral("token");
    m_session = s;
}

QList<BudgetFakeBackend::Call> BudgetFakeBackend::callsOf(const QString &kind) const
{
    QList<Call> out;
    for (const Call &c : calls) {
        if (c.kind == kind)
            out.append(c);
    }
    return out;
}

// The answer does not run inside the call that asked for it. It is dropped if the context has been
// destroyed by then, and also if the context was null from the start.
void BudgetFakeBackend::deliver(QObject *context, std::function<void()> answer)
{
    QPointer<QObject> guard(context);
    auto run = [guard, answer = std::move(answer)] {
        if (guard)
            answer();
    };
    // The hold flag counts at the time of the call: switching it off later leaves queued answers
    // waiting for a release.
    if (m_hold) {
        m_pending.append(run);
        return;
    }
    QTimer::singleShot(0, this, run);
}

void BudgetFakeBackend::releaseOne()
{
    if (m_pending.isEmpty())
        return;
    // Taken out before it runs, because the answer may make another held call that appends to the
    // same list.
    auto run = m_pending.takeFirst();
    run();
}

// The list is checked again after each answer, so answers queued by a callback during the release
// go out too.
void BudgetFakeBackend::releaseAll()
{
    while (!m_pending.isEmpty())
        releaseOne();
}

void BudgetFakeBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                           SessionCallback done)
{
    Call c;
    c.kind = QStringLiteral("signIn");
    c.email = email;
    c.password = password;
    calls.append(c);
    // Decided now, not at delivery. Until a password is set, sign-in fails, even with an empty
    // one.
    const bool ok = !m_password.isEmpty() && password == m_password;
    deliver(context, [this, ok, email, done] {
        if (!ok) {
            done(Result<Session>::failure({QStringLiteral("Invalid login credentials"), 400,
                                           QStringLiteral("invalid_credentials")}));
            return;
        }
        // A session that is already there is kept and returned, even if its email differs from the
        // one signing in.
        if (!m_session)
            setSession(QStringLiteral("user-1"), email);
        done(Result<Session>::success(*m_session));
    });
}

void BudgetFakeBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    Call c;
    c.kind = QStringLiteral("select");
    c.table = query.table;
    c.query = query;
    calls.append(c);
    // Copied now, so a held answer keeps the result scripted at the time of the call.
    const Result<Json> r = m_selectResult;
    deliver(context, [r, done] { done(r); });
}

void BudgetFakeBackend::upsert(const QString &table, const Json &rows, const QString &onConflict,
                               QObject *context, JsonCallback done)
{
    Call c;
    c.kind = QStringLiteral("upsert");
    c.table = table;
    c.rows = rows;
    c.onConflict = onConflict;
    calls.append(c);
    const Result<Json> r = m_upsertResult;
    deliver(context, [r, done] { done(r); });
}

void BudgetFakeBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    Call c;
    c.kind = QStringLiteral("insert");
    c.table = table;
    c.rows = rows;
    calls.append(c);
    deliver(context, [done] { done(Result<Json>::success(Json::array())); });
}

} // namespace folvarin::test
