/*
 * Checks that a gate swaps between a sign-in screen and a shell as the backend's session comes and
 * goes, and that the language button and the root application start and switch as expected. The
 * gate tests put a fake backend, a UiState and a counting shell factory together, build AuthGate
 * from them, then drive it with openSession and dropSessionNow and look at which of authScreen()
 * and shell() is set. The backend, state and counter are locals declared ahead of the gate, so
 * they are destroyed after it and the pointers it was given stay valid. The root application tests
 * supply no UiState and read the one the application exposes.
 */
#include "app/auth_gate.h"
#include "app/auth_login_form.h"
#include "app/auth_screen.h"
#include "app/folvarin_app.h"
#include "app/lang_pill.h"
#include "platform/ui/ui_state.h"
#include "startup_fake_backend.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

namespace tst_auth_gate {

using namespace folvarin;
using folvarin::test::StartupFakeBackend;

namespace {

Session ana()
{
    Session s;
    s.userId = QStringLiteral("u-ana");
    s.email = QStringLiteral("ana@empresa.pt");
    s.accessToken = QStringLiteral("t");
    return s;
}

// Stands in for the shell and remembers the language it was built under.
struct ShellCounter {
    int built = 0;
    // The returned lambda captures this, so the counter has to outlive any gate that holds the
    // factory.
    AuthGate::ShellFactory factory()
    {
        return [this](const Services &s, QWidget *parent) -> QWidget * {
            ++built;
            auto *l = new QLabel(QStringLiteral("shell %1").arg(built), parent);
            l->setObjectName(QStringLiteral("fakeShell"));
            // Read once, while the shell is built: a later language switch leaves the property as
            // it was. Without a UiState it falls back to "en".
            l->setProperty("lang", s.ui && s.ui->isPt() ? QStringLiteral("pt") : QStringLiteral("en"));
            return l;
        };
    }
};

} // namespace

class TestAuthGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutSessionShowsTheSignInScreen()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        ShellCounter shells;
        AuthGate gate(s, shells.factory());
        QVERIFY(gate.authScreen());
        QVERIFY(gate.authScreen()->isLoginMode());
        QVERIFY(!gate.shell());
        QCOMPARE(shells.built, 0);
    }

    void restoredSessionShowsTheShellAtOnce()
    {
        StartupFakeBackend backend;
        // Set before the gate exists, so the gate has to find the session during construction
        // rather than through a later event.
        backend.session = ana();
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        ShellCounter shells;
        AuthGate gate(s, shells.factory());
        QVERIFY(gate.shell());
        QVERIFY(!gate.authScreen());
        QCOMPARE(shells.built, 1);
    }

    void followsEveryAuthenticationEvent()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        ShellCounter shells;
        AuthGate gate(s, shells.factory());
        gate.show();

        backend.openSession(ana());
        QVERIFY(gate.shell());
        QVERIFY(gate.shell()->isVisible());
        // A QPointer turns null when its widget is destroyed, so it can prove identity now and
        // deletion later without touching freed memory.
        QPointer<QWidget> first = gate.shell();

        // An event that keeps the session keeps the shell and its state.
        Q_EMIT backend.authStateChanged(AuthEvent::TokenRefreshed);
        QCOMPARE(gate.shell(), first.data());
        QCOMPARE(shells.built, 1);

        backend.dropSessionNow();
        QVERIFY(gate.authScreen());
        QVERIFY(gate.authScreen()->isVisible());
        QVERIFY(!gate.shell());
        // Waits with the event loop running, so a deferred deletion passes too, whereas
        // gate.shell() must already be null on the line before.
        QTRY_VERIFY(!first); // the old shell is gone with its state

        backend.openSession(ana());
        QCOMPARE(shells.built, 2);
        QVERIFY(gate.shell() != nullptr);
    }

    void signOutAlwaysReopensInLoginMode()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        ShellCounter shells;
        AuthGate gate(s, shells.factory());
        // Leaves login mode first; otherwise the last check would pass even if the mode survived
        // the sign-in and sign-out.
        gate.authScreen()->toggleMode();
        QVERIFY(!gate.authScreen()->isLoginMode());
        backend.openSession(ana());
        backend.dropSessionNow();
        QVERIFY(gate.authScreen()->isLoginMode());
    }

    void languageSwitchOnSignInScreenKeepsWhatWasTyped()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        ShellCounter shells;
        AuthGate gate(s, shells.factory());
        gate.resize(900, 800);
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate, folvarin::test::kWorkWaitMs));
        AuthScreen *screen = gate.authScreen();
        // The field and the title are looked up once and read again after the switch, so the texts
        // must change in place. A rebuilt form would leave these pointers stale and lose the typed
        // address.
        auto *email = screen->findChild<QLineEdit *>(QStringLiteral("loginEmail"));
        QTest::keyClicks(email, QStringLiteral("ana@empresa.pt"));
        auto *title = screen->findChild<QLabel *>(QStringLiteral("authModeTitle"));
        QCOMPARE(title->text(), QStringLiteral("Entrar"));

        QTest::mouseClick(screen->langPill(), Qt::LeftButton);
        QCOMPARE(ui.lang(), AppLang::en);
        QCOMPARE(gate.authScreen(), screen);
        QCOMPARE(title->text(), QStringLiteral("Sign in"));
        QCOMPARE(screen->findChild<QPushButton *>(QStringLiteral("loginButton"))->text(), QStringLiteral("Sign in"));
        QCOMPARE(screen->findChild<QPushButton *>(QStringLiteral("authModeToggle"))->text(),
                 QStringLiteral("No account yet? Create one"));
        QCOMPARE(email->text(), QStringLiteral("ana@empresa.pt"));
        QCOMPARE(screen->langPill()->text(), QStringLiteral("EN"));
        QCOMPARE(screen->langPill()->toolTip(), QStringLiteral("Change language"));

        backend.openSession(ana());
        // The factory reads the language when it builds, so "en" here shows that the choice made
        // before signing in reaches the shell.
        QCOMPARE(gate.shell()->property("lang").toString(), QStringLiteral("en"));
    }

    void langPillAsksForTheOtherLanguage()
    {
        QList<AppLang> asked;
        _LangPill pill(AppLang::pt, [&](AppLang l) { asked << l; });
        QCOMPARE(pill.text(), QStringLiteral("PT"));
        QCOMPARE(pill.toolTip(), QStringLiteral("Mudar idioma"));
        // A click only reports the other language through the callback. The pill moves on when
        // setLang is called, so the two clicks leave asked as en, then pt.
        pill.click();
        QCOMPARE(asked, QList<AppLang>{AppLang::en});
        QCOMPARE(pill.lang(), AppLang::pt); // it keeps no state of its own
        pill.setLang(AppLang::en);
        pill.click();
        QCOMPARE(asked.last(), AppLang::pt);
    }

    void rootApplicationStartsDarkAndPortuguese()
    {
        StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        FolvarinApp app(s);
        QVERIFY(app.uiState());
        QVERIFY(app.uiState()->isDark());
        QCOMPARE(app.uiState()->lang(), AppLang::pt);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        // A default-constructed QLocale gives the application's default locale, which is en_US
        // here although the interface starts in Portuguese.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        const QColor darkWindow = QApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so the bounds of 60 and 200 tell dark from light without
        // fixing an exact shade.
        QVERIFY(darkWindow.lightness() < 60);

        app.toggleTheme();
        QVERIFY(!app.uiState()->isDark());
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 200);
        app.toggleTheme();
        QVERIFY(app.uiState()->isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), darkWindow);

        app.setLang(AppLang::en);
        QCOMPARE(app.uiState()->lang(), AppLang::en);
    }

    void aNewStartIsDarkAndPortugueseAgain()
    {
        StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        {
            // The inner scope destroys the first application before the second is built, so a
            // changed theme or language could only carry over through something kept outside the
            // object.
            FolvarinApp first(s);
            first.toggleTheme();
            first.setLang(AppLang::en);
        }
        FolvarinApp second(s);
        QVERIFY(second.uiState()->isDark());
        QCOMPARE(second.uiState()->lang(), AppLang::pt);
    }
};

FOLVARIN_QTEST_MAIN(tst_auth_gate, TestAuthGate)

} // namespace tst_auth_gate
#include "tst_auth_gate.moc"
