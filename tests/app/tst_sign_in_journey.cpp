#include "app/app_shell.h"
#include "app/auth_gate.h"
#include "app/auth_screen.h"
#include "app/auth_signup_form.h"
#include "app/folvarin_app.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_sign_in_journey {

using namespace folvarin;
using folvarin::test::StartupAuthFixture;

// The road of a new user through the real root application and shell on the embedded store.
class TestSignInJourney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signUpSignInSwitchAndSignOut()
    {
        StartupAuthFixture store;
        QVERIFY(store.ok());
        FolvarinApp app(store.services(nullptr));
        app.resize(1280, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, folvarin::test::kWorkWaitMs));
        AuthGate *gate = app.authGate();
        QVERIFY(gate->authScreen());

        // Sign up.
        gate->authScreen()->toggleMode();
        QTRY_VERIFY(gate->authScreen()->signupForm() && gate->authScreen()->signupForm()->isVisible());
        const QStringList values{QStringLiteral("Rui Costa"), QStringLiteral("Porto"), QStringLiteral("Costa Lda"),
                                 QStringLiteral("501234567"), QStringLiteral("912000000"), QStringLiteral("Serviços"),
                                 QStringLiteral("3"), QStringLiteral("rui@costa.pt"), QStringLiteral("rui-segredo")};
        const auto fields = gate->authScreen()->signupForm()->fieldWidgets();
        for (int i = 0; i < fields.size(); ++i)
            fields.at(i)->edit()->setText(values.at(i));
        QTest::mouseClick(gate->authScreen()->signupForm()->findChild<QPushButton *>(QStringLiteral("signupButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(gate->authScreen()->isLoginMode());
        QTRY_VERIFY(gate->authScreen()->loginForm() && gate->authScreen()->loginForm()->isVisible());

        // Switch to English on the sign-in screen, then sign in.
        app.setLang(AppLang::en);
        auto *screen = gate->authScreen();
        screen->findChild<QLineEdit *>(QStringLiteral("loginEmail"))->setText(QStringLiteral("rui@costa.pt"));
        screen->findChild<QLineEdit *>(QStringLiteral("loginPassword"))->setText(QStringLiteral("rui-segredo"));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AppShell *>(gate->shell()));
        QTRY_VERIFY(gate->shell()->isVisible());
        QCOMPARE(app.uiState()->lang(), AppLang::en);
        QTest::qWait(50);
        folvarin::test::grabToPng(&app, QStringLiteral("journey_shell_dark_en"));

        // The theme switches with the shell kept.
        QPointer<QWidget> shell = gate->shell();
        app.toggleTheme();
        QCOMPARE(gate->shell(), shell.data());
        QTest::qWait(20);
        folvarin::test::grabToPng(&app, QStringLiteral("journey_shell_light_en"));

        // Signing out from anywhere brings the sign-in screen back, in login mode.
        store.signOut();
        QTRY_VERIFY(gate->authScreen());
        QVERIFY(gate->authScreen()->isLoginMode());
        QTRY_VERIFY(!shell);
    }
};

FOLVARIN_QTEST_MAIN(tst_sign_in_journey, TestSignInJourney)

} // namespace tst_sign_in_journey
#include "tst_sign_in_journey.moc"
