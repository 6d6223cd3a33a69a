#include "accessibility_probe.h"
#include "app/app_shell.h"
#include "app/auth_gate.h"
#include "app/auth_screen.h"
#include "app/auth_signup_form.h"
#include "app/client_repository.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "app/folvarin_app.h"
#include "backup/backup_settings_store.h"
#include "model/cliente.h"
#include "platform/preferences.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "startup_auth_fixture.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_accessibility_walk {

using namespace folvarin;
using folvarin::test::AccessibilityProbe;
using folvarin::test::ScopedTestPreferences;
using folvarin::test::StartupAuthFixture;

namespace {

const QString kPassword = QStringLiteral("rui-segredo");

} // namespace

// With a screen reader reading the window, every page switch of a new user's road (sign-up,
// sign-in, every section, every tool of the hub, sign-out) leaves the accessibility tree readable:
// no event names a widget on its way out and no interface outlives its widget.
class TestAccessibilityWalk : public QObject
{
    Q_OBJECT

private:
    // Lets the step's deferred deletions run, with the tree read throughout, then reads it again.
    static void settle(AccessibilityProbe &probe, int ms = 40)
    {
        QTest::qWait(ms);
        probe.readEarlierEvents();
    }

    static void signUp(AuthGate *gate, AccessibilityProbe &probe, const QString &email)
    {
        gate->authScreen()->toggleMode();
        QTRY_VERIFY(gate->authScreen()->signupForm() && gate->authScreen()->signupForm()->isVisible());
        settle(probe);
        const QStringList values{QStringLiteral("Rui Costa"), QStringLiteral("Porto"), QStringLiteral("Costa Lda"),
                                 QStringLiteral("501234567"), QStringLiteral("912000000"), QStringLiteral("Servicos"),
                                 QStringLiteral("3"), email, kPassword};
        const auto fields = gate->authScreen()->signupForm()->fieldWidgets();
        for (int i = 0; i < fields.size(); ++i) {
            fields.at(i)->edit()->setFocus();
            QTest::keyClicks(fields.at(i)->edit(), values.at(i));
        }
        // The button takes the focus with the click, as it does under the pointer.
        QTest::mouseClick(gate->authScreen()->signupForm()->findChild<QPushButton *>(QStringLiteral("signupButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(gate->authScreen()->isLoginMode());
        settle(probe, 100);
    }

    static void signIn(AuthGate *gate, AccessibilityProbe &probe, const QString &email)
    {
        auto *screen = gate->authScreen();
        auto *field = screen->findChild<QLineEdit *>(QStringLiteral("loginEmail"));
        field->setFocus();
        QTest::keyClicks(field, email);
        auto *password = screen->findChild<QLineEdit *>(QStringLiteral("loginPassword"));
        password->setFocus();
        QTest::keyClicks(password, kPassword);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<AppShell *>(gate->shell()));
        settle(probe, 100);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void wholeRoadStaysReadable()
    {
        // Preferences of the test's own, whose base folder keeps the hub pages' files in it too.
        ScopedTestPreferences prefs;
        QTemporaryDir base;
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base.path());
        StartupAuthFixture store;
        QVERIFY(store.ok());
        AccessibilityProbe probe;
        probe.readEvery(3);
        FolvarinApp app(store.services(nullptr));
        app.resize(1280, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, folvarin::test::kWorkWaitMs));
        AuthGate *gate = app.authGate();
        settle(probe);

        // Sign-ups in a row, each ending on the sign-in form.
        signUp(gate, probe, QStringLiteral("rui@costa.pt"));
        for (const char *who : {"ana", "eva", "rita", "joao"})
            signUp(gate, probe, QString::fromLatin1(who) + QStringLiteral("@costa.pt"));
        signIn(gate, probe, QStringLiteral("rui@costa.pt"));
        auto *shell = qobject_cast<AppShell *>(gate->shell());
        QVERIFY(shell);

        // Every section, from the rail.
        for (int i = AppShell::SectionCount - 1; i >= 0; --i) {
            QTest::mouseClick(shell->railButton(i), Qt::LeftButton);
            QCOMPARE(shell->selectedIndex(), i);
            settle(probe);
        }

        // A client's years, its hub and every tool of the hub, each left by Escape.
        ClienteFields f;
        f.id = QStringLiteral("c1");
        f.nome = QStringLiteral("Padaria Alfa Lda");
        f.nif = QStringLiteral("501234567");
        f.anos = {2026};
        auto cliente = std::make_shared<Cliente>(std::move(f));
        shell->clientRepository()->addCliente(cliente);
        QTRY_COMPARE(shell->clientes().size(), std::size_t(1));
        shell->openCliente(shell->clientes().front());
        settle(probe);
        auto *anos = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        QVERIFY(anos);
        anos->openHub(2026);
        settle(probe);
        auto *hub = qobject_cast<ClienteHubPage *>(shell->sectionStack()->top());
        QVERIFY(hub);
        for (const auto &item : ClienteHubPage::items(AppLang::pt)) {
            QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_%1").arg(item.number));
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 60));
            QTRY_VERIFY2(shell->sectionStack()->top() != hub, qPrintable(item.title));
            settle(probe, 80);
            shell->sectionStack()->top()->setFocus();
            QTest::keyClick(shell->sectionStack()->top(), Qt::Key_Escape);
            QTRY_COMPARE(shell->sectionStack()->top(), static_cast<QWidget *>(hub));
            settle(probe);
        }
        shell->sectionStack()->popToRoot();
        settle(probe);

        // A language switch redraws what is open; then the account page's sign-out.
        app.setLang(AppLang::en);
        settle(probe);
        store.signOut();
        QTRY_VERIFY(gate->authScreen());
        settle(probe, 100);

        for (const QString &r : probe.reports())
            qWarning("%s", qPrintable(r));
        qInfo("%d accessibility events", probe.events());
        QVERIFY(probe.events() > 0);
        QCOMPARE(probe.reports(), QStringList());
    }
};

FOLVARIN_QTEST_MAIN(tst_accessibility_walk, TestAccessibilityWalk)

} // namespace tst_accessibility_walk
#include "tst_accessibility_walk.moc"
