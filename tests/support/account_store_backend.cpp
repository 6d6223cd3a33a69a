#include "account_store_backend.h"

#include "platform/backend/embedded_backend.h"

#include <QEventLoop>
#include <QTimer>

namespace folvarin::test {

namespace {

template<typename R>
R waitFor(std::function<void(QObject *, std::function<void(R)>)> call, int timeoutMs = 20000)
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

} // namespace

std::unique_ptr<AccountStoreBackend> AccountStoreBackend::create(const QString &dataDir, QString *error)
{
    EmbeddedBackend::Options options;
    options.dataDir = dataDir;
    options.passwordIterations = 1000; // tests need no slow hashing
    auto inner = std::make_unique<EmbeddedBackend>(options, nullptr);
    if (inner->openError()) {
        if (error)
            *error = inner->openError()->message;
        return {};
    }
    return std::make_unique<AccountStoreBackend>(std::move(inner));
}

AccountStoreBackend::AccountStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent)
    : Backend(parent)
    , m_inner(std::move(inner))
{
    connect(m_inner.get(), &Backend::authStateChanged, this, &Backend::authStateChanged);
}

AccountStoreBackend::~AccountStoreBackend() = default;

bool AccountStoreBackend::addUser(const QString &email, const QString &password, QString *error)
{
    auto r = waitFor<Result<Session>>([&](QObject *ctx, SessionCallback done) {
        m_inner->signUp(email, password, Json::object(), QString(), ctx, std::move(done));
    });
    if (!r.ok() && error)
        *error = r.error->message;
    return r.ok();
}

bool AccountStoreBackend::signInNow(const QString &email, const QString &password, QString *error)
{
    auto r = waitFor<Result<Session>>([&](QObject *ctx, SessionCallback done) {
        m_inner->signInWithPassword(email, password, ctx, std::move(done));
    });
    if (!r.ok() && error)
        *error = r.error->message;
    return r.ok();
}

void AccountStoreBackend::signOutNow()
{
    waitFor<Result<Unit>>([&](QObject *ctx, UnitCallback done) { m_inner->signOut(ctx, std::move(done)); });
}

Result<Json> AccountStoreBackend::insertNow(const QString &table, const Json &rows)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        m_inner->insert(table, rows, ctx, std::move(done));
    });
}

Result<Json> AccountStoreBackend::selectNow(const TableQuery &query)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        m_inner->select(query, ctx, std::move(done));
    });
}

void AccountStoreBackend::setFailure(const QString &kind, const QString &table, const QString &message)
{
    m_failures.append({kind, table, message});
}

std::optional<QString> AccountStoreBackend::failureFor(const QString &kind, const QString &table) const
{
    for (const Failure &f : m_failures) {
        if (f.kind == kind && f.table == table)
            return f.message;
    }
    return std::nullopt;
}

void AccountStoreBackend::refuse(const QString &message, QObject *context, JsonCallback done)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done = std::move(done), message] {
        if (guard && done)
            done(Result<Json>::failure(BackendError{message, 500, {}}));
    });
}

bool AccountStoreBackend::answerHeld(Result<Json> result)
{
    if (m_held.isEmpty())
        return false;
    Held h = m_held.takeFirst();
    if (h.context && h.done)
        h.done(std::move(result));
    return true;
}

std::optional<Session> AccountStoreBackend::currentSession() const
{
    std::optional<Session> s = m_inner->currentSession();
    if (s && !m_emailOverride.isEmpty())
        s->email = m_emailOverride;
    if (s && m_hideToken)
        s->accessToken.clear();
    return s;
}

bool AccountStoreBackend::isRestoringSession() const { return m_inner->isRestoringSession(); }

void AccountStoreBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                             SessionCallback done)
{
    ++signIns;
    m_inner->signInWithPassword(email, password, context, std::move(done));
}

void AccountStoreBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                                 const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    m_inner->signUp(email, password, userMetadata, emailRedirectTo, context, std::move(done));
}

void AccountStoreBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                                   QObject *context, UnitCallback done)
{
    m_inner->resendSignUpConfirmation(email, emailRedirectTo, context, std::move(done));
}

void AccountStoreBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    m_inner->resetPasswordForEmail(email, context, std::move(done));
}

void AccountStoreBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                             SessionCallback done)
{
    m_inner->verifyRecoveryCode(email, code, context, std::move(done));
}

void AccountStoreBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                     SessionCallback done)
{
    m_inner->setSessionFromRefreshToken(refreshToken, context, std::move(done));
}

void AccountStoreBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    ++passwordUpdates;
    m_inner->updatePassword(newPassword, context, std::move(done));
}

void AccountStoreBackend::signOut(QObject *context, UnitCallback done)
{
    ++signOuts;
    m_inner->signOut(context, std::move(done));
}

void AccountStoreBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    selects.append(query);
    if (auto msg = failureFor(QStringLiteral("select"), query.table))
        return refuse(*msg, context, std::move(done));
    m_inner->select(query, context, std::move(done));
}

void AccountStoreBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    inserts.append({table, rows});
    if (auto msg = failureFor(QStringLiteral("insert"), table))
        return refuse(*msg, context, std::move(done));
    m_inner->insert(table, rows, context, std::move(done));
}

void AccountStoreBackend::upsert(const QString &table, const Json &rows, const QString &onConflict,
                                 QObject *context, JsonCallback done)
{
    m_inner->upsert(table, rows, onConflict, context, std::move(done));
}

void AccountStoreBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                 QObject *context, JsonCallback done)
{
    m_inner->update(table, values, filters, context, std::move(done));
}

void AccountStoreBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                 JsonCallback done)
{
    m_inner->remove(table, filters, context, std::move(done));
}

void AccountStoreBackend::invokeFunction(const QString &name, const Json &body,
                                         const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                         QObject *context, JsonCallback done)
{
    functionCalls.append({name, body, headers, timeoutMs});
    switch (m_functionMode) {
    case FunctionMode::Forward:
        return m_inner->invokeFunction(name, body, headers, timeoutMs, context, std::move(done));
    case FunctionMode::Hang:
        m_held.append({context, std::move(done)});
        return;
    case FunctionMode::Scripted: {
        QPointer<QObject> guard(context);
        QTimer::singleShot(0, this, [guard, done = std::move(done), r = m_functionResult] {
            if (guard && done)
                done(r);
        });
        return;
    }
    }
}

} // namespace folvarin::test
