/*
 * Runs an EmbeddedBackend on a temporary folder and turns its callback calls into blocking ones
 * for tests. The constructor opens the store and lets its session restore finish, after which
 * accounts can be created and signed in or out. Those calls go through wait(), which keeps the
 * event loop turning until an answer arrives or time runs out. The mail helpers read the .eml
 * files in the store's outbox, choosing them by file name.
 */
#include "startup_auth_fixture.h"

#include "platform/backend/embedded_backend.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace folvarin::test {

namespace {

// Gives nullopt on timeout, which is distinct from a Result holding an error. Sleeping without the
// event loop would hold back any answer queued on it.
template<typename R, typename F>
std::optional<R> wait(F start, int timeoutMs = kWorkWaitMs)
{
    std::optional<R> out;
    // The callback writes to `out` by reference, so it must not run after this function returns.
    // The context is destroyed before `out`.
    QObject context;
    start(&context, [&out](R r) { out = std::move(r); });
    QDeadlineTimer deadline(timeoutMs);
    while (!out && !deadline.hasExpired())
        QTest::qWait(2);
    return out;
}

} // namespace

StartupAuthFixture::StartupAuthFixture()
{
    // Set before the backend is built, so that a standard path looked up from then on is a test
    // location.
    QStandardPaths::setTestModeEnabled(true);
    EmbeddedBackend::Options o;
    o.dataDir = m_dir.filePath(QStringLiteral("store"));
    o.passwordIterations = 1000;
    o.contactRecipient = QStringLiteral("support@example.test");
    m_backend = std::make_unique<EmbeddedBackend>(o, &m_secrets);
    QDeadlineTimer deadline(kWorkWaitMs);
    while (m_backend->isRestoringSession() && !deadline.hasExpired())
        QTest::qWait(2);
}

StartupAuthFixture::~StartupAuthFixture() = default;

Services StartupAuthFixture::services(UiState *ui) const
{
    Services s;
    s.backend = m_backend.get();
    // The cast is needed because this method is const. The result points into the fixture and must
    // not outlive it.
    s.secrets = const_cast<FakeSecretStore *>(&m_secrets);
    s.ui = ui;
    s.config.signupConfirmUrl = QStringLiteral("https://folvarin.example.test/registo-confirmado");
    s.config.dataDir = m_dir.filePath(QStringLiteral("store"));
    return s;
}

bool StartupAuthFixture::createAccount(const QString &email, const QString &password)
{
    auto r = wait<Result<Session>>([&](QObject *c, auto cb) {
        m_backend->signUp(email, password, Json{{"full_name", "Ana Teste"}, {"app", "folvarin"}},
                          QStringLiteral("https://folvarin.example.test/registo-confirmado"), c, cb);
    });
    // Both a timeout (empty `r`) and a refusal come out as false.
    return r && r->ok();
}

bool StartupAuthFixture::signIn(const QString &email, const QString &password)
{
    auto r = wait<Result<Session>>([&](QObject *c, auto cb) { m_backend->signInWithPassword(email, password, c, cb); });
    return r && r->ok();
}

void StartupAuthFixture::signOut()
{
    wait<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
}

QString StartupAuthFixture::outboxPath() const
{
    if (auto *e = dynamic_cast<EmbeddedBackend *>(m_backend.get()))
        return e->outboxPath();
    return {};
}

int StartupAuthFixture::mailCount(const QString &kind) const
{
    return int(QDir(outboxPath())
                   .entryList({QStringLiteral("*-") + kind + QStringLiteral("-*.eml")}, QDir::Files)
                   .size());
}

QString StartupAuthFixture::latestRecoveryCode() const
{
    const QDir box(outboxPath());
    // Sorted by name, so the last entry is the newest only while file names sort in the order of
    // sending.
    const QFileInfoList mails =
        box.entryInfoList({QStringLiteral("*-recovery-*.eml")}, QDir::Files, QDir::Name);
    if (mails.isEmpty())
        return {};
    QFile f(mails.last().filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression code(QStringLiteral("Recovery code: (\\d+)"));
    const auto m = code.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace folvarin::test
