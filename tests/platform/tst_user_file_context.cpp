/*
 * Checks that currentUserFileContext takes each value from its proper source: the e-mail from the
 * backend's session, the maker account from the config, the backup folder from the preferences and
 * the two directories from QStandardPaths. SessionOnlyBackend supplies a session without any
 * sign-in, and scoped preferences are set up and dropped around each test. A missing session or
 * backend must lead to an empty e-mail, not to a failure.
 */
#include "platform/backend/backend.h"
#include "platform/preferences.h"
#include "platform/services.h"
#include "platform/user_file_context.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace tst_user_file_context {

using namespace folvarin;

namespace {

// Only the session matters here; every other call is unused.
class SessionOnlyBackend : public Backend
{
public:
    // Set directly by a test; left empty, it stands for a user who is signed out.
    std::optional<Session> session;

    std::optional<Session> currentSession() const override { return session; }
    // This and the overrides below exist only to make the class complete. They drop their
    // callbacks, so code that waited for an answer from one of them would never get it.
    void signInWithPassword(const QString &, const QString &, QObject *, SessionCallback) override {}
    void signUp(const QString &, const QString &, const Json &, const QString &, QObject *, SessionCallback) override {}
    void resendSignUpConfirmation(const QString &, const QString &, QObject *, UnitCallback) override {}
    void resetPasswordForEmail(const QString &, QObject *, UnitCallback) override {}
    void verifyRecoveryCode(const QString &, const QString &, QObject *, SessionCallback) override {}
    void setSessionFromRefreshToken(const QString &, QObject *, SessionCallback) override {}
    void updatePassword(const QString &, QObject *, UnitCallback) override {}
    void signOut(QObject *, UnitCallback) override {}
    void select(const TableQuery &, QObject *, JsonCallback) override {}
    void insert(const QString &, const Json &, QObject *, JsonCallback) override {}
    void upsert(const QString &, const Json &, const QString &, QObject *, JsonCallback) override {}
    void update(const QString &, const Json &, const std::vector<Filter> &, QObject *, JsonCallback) override {}
    void remove(const QString &, const std::vector<Filter> &, QObject *, JsonCallback) override {}
    void invokeFunction(const QString &, const Json &, const QList<QPair<QString, QString>> &, int, QObject *,
                        JsonCallback) override
    {
    }
};

} // namespace

class TestUserFileContext : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ScopedTestPreferences> m_prefs;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Made anew for each test, so the backup folder written in fromServices is gone when
    // withoutSessionOrBackend expects none.
    void init() { m_prefs = std::make_unique<test::ScopedTestPreferences>(); }
    void cleanup() { m_prefs.reset(); }

    void fromServices()
    {
        SessionOnlyBackend backend;
        Session s;
        s.userId = QStringLiteral("u1");
        // The mixed case has to come back unchanged, which shows that the address is not
        // normalised on the way.
        s.email = QStringLiteral("Ana@X.pt");
        backend.session = s;
        Services services;
        // Services holds a plain pointer here, so the backend on the stack must stay alive while
        // services is in use.
        services.backend = &backend;
        services.config.makerAccountEmail = QStringLiteral("geral@folvarin.pt");
        // Written through a settings object of its own, so the value has to be found again by
        // whatever the call below opens.
        Preferences::open()->setValue(QStringLiteral("backup_folder"), QStringLiteral("/data/backups"));
        const UserFileContext ctx = currentUserFileContext(services);
        QCOMPARE(ctx.email, QStringLiteral("Ana@X.pt"));
        QCOMPARE(ctx.backupFolderSetting, QStringLiteral("/data/backups"));
        QCOMPARE(ctx.makerAccountEmail, QStringLiteral("geral@folvarin.pt"));
        // The expected folder is asked for at run time, as it depends on the machine and on test
        // mode.
        QCOMPARE(ctx.documentsDir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(ctx.homeDir, QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    }

    void withoutSessionOrBackend()
    {
        SessionOnlyBackend backend;
        Services services;
        services.backend = &backend;
        // The backend is there but has no session, so the empty optional must be handled before
        // its e-mail is read.
        QCOMPARE(currentUserFileContext(services).email, QString());
        // A null backend is allowed as well and gives the same empty e-mail, while the rest of the
        // context is still built.
        services.backend = nullptr;
        const UserFileContext ctx = currentUserFileContext(services);
        QCOMPARE(ctx.email, QString());
        QCOMPARE(ctx.backupFolderSetting, QString());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_user_file_context, TestUserFileContext)

} // namespace tst_user_file_context
#include "tst_user_file_context.moc"
