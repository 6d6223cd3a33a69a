/*
 * Wraps a real embedded store behind the Backend interface, so that tests can step in between the
 * application and its data. A test opens the store with openStore() and hands it to the
 * constructor; from then on calls and session questions go to that store. Planned failures are
 * kept apart from this: setFailure() records them, failureFor() looks them up and refuse() sends
 * the error, while the forwarding methods do not consult the list. The blocking helpers
 * selectNow() and upsertNow() talk to the store directly.
 */
#include "embedded_store_decorator.h"

#include "platform/backend/embedded_backend.h"

#include <QPointer>

namespace folvarin::test {

// Takes ownership of the store, which must not be null because the forwarding methods use it
// without a check. The result of openStore() therefore has to be tested first.
EmbeddedStoreDecorator::EmbeddedStoreDecorator(std::unique_ptr<EmbeddedBackend> inner, QObject *parent)
    : Backend(parent)
    , m_inner(std::move(inner))
{
    // Signal to signal: listeners know only the decorator and would miss the store's sign-in
    // changes without this connection.
    connect(m_inner.get(), &Backend::authStateChanged, this, &Backend::authStateChanged);
}

// Defined here because destroying the unique_ptr needs the complete EmbeddedBackend type.
EmbeddedStoreDecorator::~EmbeddedStoreDecorator() = default;

// Returns null when the store reports an open error. The error text is written only then and is
// left untouched on success, so callers should judge by the pointer.
std::unique_ptr<EmbeddedBackend> EmbeddedStoreDecorator::openStore(const QString &dataDir, QString *error)
{
    EmbeddedBackend::Options options;
    options.dataDir = dataDir;
    options.passwordIterations = 1000; // tests need no slow hashing
    // No QObject parent, because the unique_ptr owns the store and a parent would delete it as
    // well.
    auto inner = std::make_unique<EmbeddedBackend>(options, nullptr);
    if (inner->openError()) {
        if (error)
            *error = inner->openError()->message;
        return {};
    }
    return inner;
}

// Entries add up and do not replace each other: a second message for the same kind and table stays
// hidden behind the first.
void EmbeddedStoreDecorator::setFailure(const QString &kind, const QString &table, const QString &message)
{
    m_failures.append({kind, table, message});
}

// Kind and table must both match exactly. The entry stays in the list, so the failure applies to
// repeated calls and not just to the next one.
std::optional<QString> EmbeddedStoreDecorator::failureFor(const QString &kind, const QString &table) const
{
    for (const Failure &f : m_failures) {
        if (f.kind == kind && f.table == table)
            return f.message;
    }
    return std::nullopt;
}

// Answers with a status 500 error from the event loop, not from inside the call, so the caller
// meets the failure asynchronously. Nothing is called if the context is gone by then or the
// callback is empty.
void EmbeddedStoreDecorator::refuse(const QString &message, QObject *context, JsonCallback done)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done = std::move(done), message] {
        if (guard && done)
            done(Result<Json>::failure(BackendError{message, 500, {}}));
    });
}

// Asks the inner store and not this object's own select(), so a test can read what is really
// stored even where a subclass changes the answers.
Result<Json> EmbeddedStoreDecorator::selectNow(const TableQuery &query)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        m_inner->select(query, ctx, std::move(done));
    });
}

// The writing counterpart of selectNow(): rows reach the store without passing through this
// object's upsert().
Result<Json> EmbeddedStoreDecorator::upsertNow(const QString &table, const Json &rows, const QString &onConflict)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        m_inner->upsert(table, rows, onConflict, ctx, std::move(done));
    });
}

// With m_keepSummaries off the caller gets an empty path in place of the store's folder.
QString EmbeddedStoreDecorator::localCacheFolder() const
{
    return m_keepSummaries ? m_inner->localCacheFolder() : QString();
}

// The session lives in the store alone; no copy is kept here that could fall out of step with it.
std::optional<Session> EmbeddedStoreDecorator::currentSession() const { return m_inner->currentSession(); }

bool EmbeddedStoreDecorator::isRestoringSession() const { return m_inner->isRestoringSession(); }

bool EmbeddedStoreDecorator::confirmsSignUpAtOnce() const { return m_inner->confirmsSignUpAtOnce(); }

// The context and callback go on unchanged, here and in the methods below. No guard is added, so
// the store alone decides when the callback runs.
void EmbeddedStoreDecorator::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                                SessionCallback done)
{
    m_inner->signInWithPassword(email, password, context, std::move(done));
}

void EmbeddedStoreDecorator::signUp(const QString &email, const QString &password, const Json &userMetadata,
                                    const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    m_inner->signUp(email, password, userMetadata, emailRedirectTo, context, std::move(done));
}

void EmbeddedStoreDecorator::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                                      QObject *context, UnitCallback done)
{
    m_inner->resendSignUpConfirmation(email, emailRedirectTo, context, std::move(done));
}

void EmbeddedStoreDecorator::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    m_inner->resetPasswordForEmail(email, context, std::move(done));
}

void EmbeddedStoreDecorator::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                                SessionCallback done)
{
    m_inner->verifyRecoveryCode(email, code, context, std::move(done));
}

void EmbeddedStoreDecorator::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                        SessionCallback done)
{
    m_inner->setSessionFromRefreshToken(refreshToken, context, std::move(done));
}

void EmbeddedStoreDecorator::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    m_inner->updatePassword(newPassword, context, std::move(done));
}

// If the store emits authStateChanged for this, listeners hear it through the connection made in
// the constructor.
void EmbeddedStoreDecorator::signOut(QObject *context, UnitCallback done)
{
    m_inner->signOut(context, std::move(done));
}

// Does not look at the planned failures; a call is refused only where failureFor() is asked first
// and its message given to refuse().
void EmbeddedStoreDecorator::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    m_inner->select(query, context, std::move(done));
}

void EmbeddedStoreDecorator::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    m_inner->insert(table, rows, context, std::move(done));
}

void EmbeddedStoreDecorator::upsert(const QString &table, const Json &rows, const QString &onConflict,
                                    QObject *context, JsonCallback done)
{
    m_inner->upsert(table, rows, onConflict, context, std::move(done));
}

// Filters go on as given, even an empty list, so how many rows are touched is up to the store.
void EmbeddedStoreDecorator::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                    QObject *context, JsonCallback done)
{
    m_inner->update(table, values, filters, context, std::move(done));
}

void EmbeddedStoreDecorator::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                    JsonCallback done)
{
    m_inner->remove(table, filters, context, std::move(done));
}

// The time limit is only passed along; no timer runs here.
void EmbeddedStoreDecorator::invokeFunction(const QString &name, const Json &body,
                                            const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                            QObject *context, JsonCallback done)
{
    m_inner->invokeFunction(name, body, headers, timeoutMs, context, std::move(done));
}

} // namespace folvarin::test
