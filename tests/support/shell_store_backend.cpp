#include "shell_store_backend.h"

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

std::unique_ptr<ShellStoreBackend> ShellStoreBackend::signedIn(const QString &dataDir, const QString &email,
                                                               const QString &password, QString *error)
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
    EmbeddedBackend *raw = inner.get();
    auto up = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
        raw->signUp(email, password, Json::object(), QString(), ctx, std::move(done));
    });
    if (!up.ok()) {
        if (error)
            *error = QStringLiteral("sign-up: ") + up.error->message;
        return {};
    }
    auto in = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
        raw->signInWithPassword(email, password, ctx, std::move(done));
    });
    if (!in.ok()) {
        if (error)
            *error = QStringLiteral("sign-in: ") + in.error->message;
        return {};
    }
    return std::make_unique<ShellStoreBackend>(std::move(inner));
}

ShellStoreBackend::ShellStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent)
    : Backend(parent)
    , m_inner(std::move(inner))
{
    connect(m_inner.get(), &Backend::authStateChanged, this, &Backend::authStateChanged);
}

ShellStoreBackend::~ShellStoreBackend() = default;

void ShellStoreBackend::setFailure(const QString &kind, const QString &table, const QString &message)
{
    m_failures.append({kind, table, message});
}

std::optional<QString> ShellStoreBackend::failureFor(const QString &kind, const QString &table) const
{
    for (const Failure &f : m_failures) {
        if (f.kind == kind && f.table == table)
            return f.message;
    }
    return std::nullopt;
}

void ShellStoreBackend::refuse(const QString &message, QObject *context, JsonCallback done)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done = std::move(done), message] {
        if (guard && done)
            done(Result<Json>::failure(BackendError{message, 500, {}}));
    });
}

void ShellStoreBackend::releaseNext()
{
    if (m_held.isEmpty())
        return;
    Held h = m_held.takeFirst();
    if (!h.context)
        return;
    m_inner->upsert(h.table, h.rows, h.onConflict, h.context, std::move(h.done));
}

void ShellStoreBackend::releaseAll()
{
    while (!m_held.isEmpty())
        releaseNext();
}

Result<Json> ShellStoreBackend::selectNow(const TableQuery &query)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        m_inner->select(query, ctx, std::move(done));
    });
}

std::optional<Session> ShellStoreBackend::currentSession() const { return m_inner->currentSession(); }
bool ShellStoreBackend::isRestoringSession() const { return m_inner->isRestoringSession(); }

void ShellStoreBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                           SessionCallback done)
{
    ++m_signIns;
    m_inner->signInWithPassword(email, password, context, std::move(done));
}

void ShellStoreBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                               const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    m_inner->signUp(email, password, userMetadata, emailRedirectTo, context, std::move(done));
}

void ShellStoreBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                                 QObject *context, UnitCallback done)
{
    m_inner->resendSignUpConfirmation(email, emailRedirectTo, context, std::move(done));
}

void ShellStoreBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    m_inner->resetPasswordForEmail(email, context, std::move(done));
}

void ShellStoreBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                           SessionCallback done)
{
    m_inner->verifyRecoveryCode(email, code, context, std::move(done));
}

void ShellStoreBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                   SessionCallback done)
{
    m_inner->setSessionFromRefreshToken(refreshToken, context, std::move(done));
}

void ShellStoreBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    m_inner->updatePassword(newPassword, context, std::move(done));
}

void ShellStoreBackend::signOut(QObject *context, UnitCallback done)
{
    m_inner->signOut(context, std::move(done));
}

void ShellStoreBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    if (auto msg = failureFor(QStringLiteral("select"), query.table))
        return refuse(*msg, context, std::move(done));
    m_inner->select(query, context, std::move(done));
}

void ShellStoreBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    m_inner->insert(table, rows, context, std::move(done));
}

void ShellStoreBackend::upsert(const QString &table, const Json &rows, const QString &onConflict,
                               QObject *context, JsonCallback done)
{
    m_writes.append({QStringLiteral("upsert"), table, rows});
    if (auto msg = failureFor(QStringLiteral("upsert"), table))
        return refuse(*msg, context, std::move(done));
    if (m_hold) {
        m_held.append({table, rows, onConflict, context, std::move(done)});
        return;
    }
    m_inner->upsert(table, rows, onConflict, context, std::move(done));
}

void ShellStoreBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                               QObject *context, JsonCallback done)
{
    m_inner->update(table, values, filters, context, std::move(done));
}

void ShellStoreBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                               JsonCallback done)
{
    Json f = Json::array();
    for (const Filter &filter : filters)
        f.push_back({{"column", toStd(filter.column)}, {"value", filter.value}});
    m_writes.append({QStringLiteral("remove"), table, f});
    if (auto msg = failureFor(QStringLiteral("remove"), table))
        return refuse(*msg, context, std::move(done));
    m_inner->remove(table, filters, context, std::move(done));
}

void ShellStoreBackend::invokeFunction(const QString &name, const Json &body,
                                       const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                       QObject *context, JsonCallback done)
{
    m_inner->invokeFunction(name, body, headers, timeoutMs, context, std::move(done));
}

} // namespace folvarin::test
