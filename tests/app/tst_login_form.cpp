/*
 * Drives the login form inside a real gate or application window by filling and clicking its
 * widgets, then checks what the user sees and what reached the backend. Tests that need
 * credentials to decide the outcome create an account in StartupAuthFixture; the others use
 * StartupFakeBackend, which records calls and returns or withholds the answers a test sets. The
 * backend and UiState are declared before the window, so they outlive it when the locals are
 * destroyed in reverse order. Results that arrive through the event loop are polled with QTRY
 * macros, while effects expected within the click itself are checked with plain ones.
 */
#include "app/auth_gate.h"
#include "app/auth_login_form.h"
#include "app/auth_screen.h"
#include "app/folvarin_app.h"
#include "app/password_recovery_dialog.h"
#include "platform/ui/app_logo.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "startup_fake_backend.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace tst_login_form {

using namespace folvarin;
using folvarin::test::StartupAuthFixture;
using folvarin::test::StartupFakeBackend;

namespace {

const QString kEmail = QStringLiteral("ana@empresa.pt");
const QString kPassword = QStringLiteral("segredo-forte");

// Gives the gate a plain label in place of the real shell, so a non-null shell() is all a test
// needs to see that sign-in went through. The label belongs to the parent it is given.
AuthGate::ShellFactory markerShell()
{
    return [](const Services &, QWidget *parent) -> QWidget * {
        auto *l = new QLabel(QStringLiteral("shell"), parent);
        l->setObjectName(QStringLiteral("fakeShell"));
        return l;
    };
}

// Shows a gate and reaches its widgets by object name. The lookup is repeated on each call because
// the gate drops its auth screen after sign-in and the mode toggle replaces the form, so a stored
// pointer could outlive its widget.
struct Screen {
    explicit Screen(const Services &s) : gate(s, markerShell())
    {
        gate.resize(900, 860);
        gate.show();
        exposed = QTest::qWaitForWindowExposed(&gate, folvarin::test::kWorkWaitMs);
    }
    bool exposed = false;
    AuthGate gate;
    AuthScreen *screen() const { return gate.authScreen(); }
    // Null when the auth screen is gone or no child has that name; the same holds for button().
    QLineEdit *edit(const char *name) const
    {
        return screen() ? screen()->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
    }
    QPushButton *button(const char *name) const
    {
        return screen() ? screen()->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // A hidden or absent label reads as an empty string, so text left in a hidden label does not
    // count as a shown error. The auth screen must still exist when this is called.
    QString error() const
    {
        auto *l = screen()->findChild<QLabel *>(QStringLiteral("loginError"));
        return l && l->isVisible() ? l->text() : QString();
    }
    // Replaces the whole text of both fields without sending key events. The form must be in login
    // mode, since both edits are used unchecked.
    void type(const QString &email, const QString &password)
    {
        edit("loginEmail")->setText(email);
        edit("loginPassword")->setText(password);
    }
};

} // namespace

class TestLoginForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points QStandardPaths at its test locations, so the run does not touch the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void wrongPasswordShowsTheErrorAndKeepsTheFields_data()
    {
        // The language travels as an int, which needs no metatype declaration, and is cast back to
        // AppLang in the test.
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("message");
        QTest::newRow("pt") << int(AppLang::pt) << "Email ou palavra-passe incorretos.";
        QTest::newRow("en") << int(AppLang::en) << "Invalid email or password.";
    }
    void wrongPasswordShowsTheErrorAndKeepsTheFields()
    {
        QFETCH(int, lang);
        QFETCH(QString, message);
        StartupAuthFixture store;
        QVERIFY(store.ok());
        QVERIFY(store.createAccount(kEmail, kPassword));
        UiState ui;
        ui.setLang(AppLang(lang));
        Screen w(store.services(&ui));
        w.type(kEmail, QStringLiteral("errada"));
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_COMPARE(w.error(), message);
        // The button must have left its busy state, and both fields keep their text so the user
        // can correct a typo instead of starting over.
        QVERIFY(w.button("loginButton")->isEnabled());
        QCOMPARE(w.edit("loginEmail")->text(), kEmail);
        QCOMPARE(w.edit("loginPassword")->text(), QStringLiteral("errada"));
        QVERIFY(!store.backend()->currentSession());
        QVERIFY(w.screen());
    }

    void rightPasswordOpensTheShell()
    {
        StartupAuthFixture store;
        QVERIFY(store.createAccount(kEmail, kPassword));
        UiState ui;
        Screen w(store.services(&ui));
        // Blanks and a tab surround the email, yet the session below must carry it without them:
        // the address is trimmed before it is used.
        w.type(QStringLiteral("  ") + kEmail + QStringLiteral(" \t"), kPassword);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_VERIFY(w.gate.shell() != nullptr);
        QVERIFY(store.backend()->currentSession());
        QCOMPARE(store.backend()->currentSession()->email, kEmail);
        // The gate shows one or the other: once the shell exists the auth screen is gone.
        QVERIFY(!w.gate.authScreen());
    }

    // Unlike the email, the password is not trimmed. One leading space makes it a different
    // password, so the sign-in is refused; trimming it would open the shell here.
    void blanksInThePasswordCount()
    {
        StartupAuthFixture store;
        QVERIFY(store.createAccount(kEmail, kPassword));
        UiState ui;
        Screen w(store.services(&ui));
        w.type(kEmail, QStringLiteral(" ") + kPassword);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_COMPARE(w.error(), QStringLiteral("Email ou palavra-passe incorretos."));
        QVERIFY(!w.gate.shell());
    }

    // The form does no checking of its own: two empty fields still lead to exactly one signIn call
    // with empty strings, and the refusal is shown with the same message as wrong credentials.
    void emptyFieldsGoToTheBackend()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_COMPARE(w.error(), QStringLiteral("Email ou palavra-passe incorretos."));
        QCOMPARE(backend.calls, QStringList{QStringLiteral("signIn")});
        QCOMPARE(backend.lastEmail, QString());
        QCOMPARE(backend.lastPassword, QString());
    }

    void busyWhileSigningIn()
    {
        StartupFakeBackend backend;
        // A signIn that never answers keeps the form busy for as long as the checks below need.
        backend.hang << QStringLiteral("signIn");
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        w.type(kEmail, kPassword);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        // Checked without polling, because the busy state has to be in place by the time the click
        // returns. Otherwise a quick second click could start another sign-in.
        QCOMPARE(w.button("loginButton")->text(), QStringLiteral("Aguarda..."));
        QVERIFY(!w.button("loginButton")->isEnabled());
        QVERIFY(!w.button("forgotPasswordButton")->isEnabled());
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QCOMPARE(backend.calls.count(QStringLiteral("signIn")), 1);
        // A language change during the wait must translate the busy text, not put the idle caption
        // back.
        ui.setLang(AppLang::en);
        QCOMPARE(w.button("loginButton")->text(), QStringLiteral("Please wait..."));
    }

    // After a successful sign-in the form writes the time to the user's own profiles row. The
    // update must be filtered by id alone and change one column only, so other profile data stays
    // as it was.
    void signInWritesTheLastLoginTime()
    {
        StartupFakeBackend backend;
        Session ana;
        ana.userId = QStringLiteral("u-1");
        ana.email = kEmail;
        backend.signInResult = Result<Session>::success(ana);
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        w.type(kEmail, kPassword);
        // One second of slack allows for a timestamp written without its fraction. With a click at
        // 10:00:05.700 the limit is 10:00:04.700, so a written 10:00:05Z still passes.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_COMPARE(backend.updates.size(), 1);
        const auto &u = backend.updates.first();
        QCOMPARE(u.table, QStringLiteral("profiles"));
        QCOMPARE(u.filters.size(), size_t(1));
        QCOMPARE(u.filters[0].column, QStringLiteral("id"));
        QCOMPARE(u.filters[0].value, Json("u-1"));
        QCOMPARE(u.values.size(), size_t(1));
        const QString at = QString::fromStdString(u.values["last_login_at"].get<std::string>());
        // The text must be ISO 8601 in UTC, ending in Z, with an optional fraction. A local time
        // without a zone would shift when read elsewhere.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z$")).match(at).hasMatch(),
                 qPrintable(at));
        const QDateTime written = QDateTime::fromString(at, Qt::ISODateWithMs);
        QVERIFY(written >= before && written <= QDateTime::currentDateTimeUtc().addSecs(1));
        QVERIFY(w.gate.shell());
    }

    void failedProfilesWriteStillSignsIn()
    {
        StartupFakeBackend backend;
        Session ana;
        ana.userId = QStringLiteral("u-1");
        ana.email = kEmail;
        backend.signInResult = Result<Session>::success(ana);
        // The sign-in succeeds but the write that follows it is refused, which must not cost the
        // user the session.
        backend.updateResult = Result<Json>::failure({QStringLiteral("relation \"profiles\" does not exist"), 404, {}});
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        w.type(kEmail, kPassword);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_VERIFY(w.gate.shell());
        QTRY_COMPARE(backend.calls.count(QStringLiteral("update")), 1);
        // Leaves the event loop time to deliver the failed update, so the last check sees the
        // shell after that failure was handled.
        QTest::qWait(20);
        QVERIFY(w.gate.shell());
    }

    // The same tolerance with the fixture's store, where the test creates only the account. There
    // is no recorded call to poll for, so a fixed wait gives the follow-up write its chance to
    // run.
    void storeWithoutProfilesRowStillSignsIn()
    {
        StartupAuthFixture store;
        QVERIFY(store.createAccount(kEmail, kPassword));
        UiState ui;
        Screen w(store.services(&ui));
        w.type(kEmail, kPassword);
        QTest::mouseClick(w.button("loginButton"), Qt::LeftButton);
        QTRY_VERIFY(w.gate.shell());
        QTest::qWait(50);
        QVERIFY(store.backend()->currentSession());
    }

    void togglingModesClearsTheFields()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        w.type(kEmail, kPassword);
        QTest::mouseClick(w.button("authModeToggle"), Qt::LeftButton);
        QVERIFY(!w.screen()->isLoginMode());
        QCOMPARE(w.screen()->findChild<QLabel *>(QStringLiteral("authModeTitle"))->text(), QStringLiteral("Criar conta"));
        QCOMPARE(w.button("authModeToggle")->text(), QStringLiteral("Já tens conta? Entrar"));
        QTest::mouseClick(w.button("authModeToggle"), Qt::LeftButton);
        QVERIFY(w.screen()->isLoginMode());
        // The replaced form may linger until the event loop deletes it. Waiting for a single
        // AuthLoginForm ensures the lookups below find the new form's fields and not the old ones.
        QTRY_VERIFY(w.screen()->findChildren<AuthLoginForm *>().size() == 1);
        QCOMPARE(w.edit("loginEmail")->text(), QString());
        QCOMPARE(w.edit("loginPassword")->text(), QString());
    }

    void passwordIsHidden()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        QCOMPARE(w.edit("loginPassword")->echoMode(), QLineEdit::Password);
    }

    void forgotPasswordOpensTheRecoveryDialogInTheFormsLanguage()
    {
        StartupFakeBackend backend;
        UiState ui;
        ui.setLang(AppLang::en);
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Screen w(s);
        QCOMPARE(w.button("forgotPasswordButton")->text(), QStringLiteral("Forgot password"));
        QTest::mouseClick(w.button("forgotPasswordButton"), Qt::LeftButton);
        // The dialog is searched for under the gate, so it has to be created as a descendant of
        // it.
        auto *dialog = w.gate.findChild<_PasswordRecoveryDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("recoveryTitle"))->text(), QStringLiteral("Password recovery"));
        // A click outside the panel closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog->isClosed());
        // Closing takes effect within the click, but the object itself goes away later through the
        // event loop, hence the polling.
        QTRY_VERIFY(!w.gate.findChild<_PasswordRecoveryDialog *>());
    }

    // The step lies at 780: 779 gives 200, and 780 gives 230. A negative height, which is no real
    // window height, gets the larger value instead of counting as low.
    void logoHeights()
    {
        QCOMPARE(AuthScreen::logoMaxHeight(779), 200);
        QCOMPARE(AuthScreen::logoMaxHeight(780), 230);
        QCOMPARE(AuthScreen::logoMaxHeight(-1), 230);
    }

    // The application's own logo on the screen the gate shows, sized by the window it is in, also
    // when that window changes height across the step.
    void logoOnTheScreen_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("logoHeight");
        QTest::addColumn<int>("resizedTo");
        QTest::addColumn<int>("resizedLogoHeight");
        // The two rows cross the 780 step in opposite directions: 779 to 860 must enlarge the logo
        // from 200 to 230, and 780 to 700 must shrink it from 230 to 200.
        QTest::newRow("low window") << 779 << 200 << 860 << 230;
        QTest::newRow("tall window") << 780 << 230 << 700 << 200;
    }
    void logoOnTheScreen()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, logoHeight);
        QFETCH(int, resizedTo);
        QFETCH(int, resizedLogoHeight);
        const QPixmap source(kAppLogoResource);
        QVERIFY(!source.isNull());
        StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        FolvarinApp app(s);
        app.resize(1000, windowHeight);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, folvarin::test::kWorkWaitMs));
        auto *logo = app.findChild<QLabel *>(QStringLiteral("authLogo"));
        QVERIFY(logo && logo->isVisible());
        // Compares the label's pixmap with the source scaled afresh into a box 340 wide and the
        // given height, in device pixels. At a ratio of 2 and height 200 the box is 680 by 400,
        // and 400 / 2 gives back 200. Both images are converted to one format first, because
        // QImage equality also depends on the format.
        auto shows = [&](int height) {
            const QPixmap shown = logo->pixmap();
            const qreal dpr = shown.devicePixelRatio();
            const QImage expected = source.scaled(QSize(340, height) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage();
            return qRound(shown.height() / dpr) == height && shown.width() / dpr <= 340
                && shown.toImage().convertToFormat(QImage::Format_ARGB32) == expected.convertToFormat(QImage::Format_ARGB32)
                && app.authGate()->authScreen()->shownLogoHeight() == height;
        };
        QVERIFY2(shows(logoHeight), qPrintable(QStringLiteral("shown %1 high").arg(logo->pixmap().height())));
        app.resize(1000, resizedTo);
        // The logo follows the resize through events, so the new size is polled for.
        QTRY_VERIFY2(shows(resizedLogoHeight), qPrintable(QStringLiteral("shown %1 high").arg(logo->pixmap().height())));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("lang");
        QTest::newRow("dark pt") << true << int(AppLang::pt);
        QTest::newRow("dark en") << true << int(AppLang::en);
        QTest::newRow("light pt") << false << int(AppLang::pt);
        QTest::newRow("light en") << false << int(AppLang::en);
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, lang);
        StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        FolvarinApp app(s);
        app.resize(1100, 860);
        // toggleTheme() flips the current theme and takes no target, so the rows rely on the
        // application starting dark.
        if (!dark)
            app.toggleTheme();
        app.setLang(AppLang(lang));
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, folvarin::test::kWorkWaitMs));
        QTest::qWait(20);
        // Yields one file name per row, for example sign_in_dark_pt, so the four pictures do not
        // overwrite one another.
        const QString name = QStringLiteral("sign_in_%1_%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                                 lang == int(AppLang::pt) ? QStringLiteral("pt") : QStringLiteral("en"));
        QVERIFY(!folvarin::test::grabToPng(&app, name).isEmpty());
        auto *card = app.findChild<QWidget *>(QStringLiteral("authCard"));
        QVERIFY(card && card->width() <= 420);
        // Flips back, leaving the theme as this row found it.
        if (!dark)
            app.toggleTheme();
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included below, after
// the class and outside the namespace.
FOLVARIN_QTEST_MAIN(tst_login_form, TestLoginForm)

} // namespace tst_login_form
#include "tst_login_form.moc"
