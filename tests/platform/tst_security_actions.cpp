/*
 * Drives the password confirmation and the account deletion warning as a user would, against an
 * embedded backend that keeps its data in a temporary folder. openConfirmation opens the dialog
 * and m_answer receives what its callback reports, so a test types and clicks, waits for m_answer
 * and then looks at the sign-in count, the session and the toasts. CountingBackend keeps that
 * count, and signUpAndIn sets it back to zero so that only attempts made by the dialog remain.
 * Page, backend and folder are made anew for each test and torn down in that order.
 */
#include "fake_secret_store.h"
#include "screenshot.h"

#include "platform/backend/embedded_backend.h"
#include "platform/security_actions.h"
#include "platform/ui/toast.h"
#include "test_main.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace tst_security_actions {

using namespace folvarin;

namespace {

const QString kEmail = QStringLiteral("ana@example.pt");
const QString kPassword = QStringLiteral("segredo1");

// A test-only Backend that counts sign-in attempts and forwards them to a real one.
class CountingBackend : public EmbeddedBackend
{
public:
    using EmbeddedBackend::EmbeddedBackend;
    // Counts before forwarding, so an attempt the real backend rejects is counted too;
    // wrongPasswordShowsToast expects 1 for that reason.
    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override
    {
        ++attempts;
        lastPassword = password;
        EmbeddedBackend::signInWithPassword(email, password, context, std::move(done));
    }
    int attempts = 0;
    QString lastPassword;
};

} // namespace

class TestSecurityActions : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CountingBackend> m_backend;
    // Parent of the dialogs, context of the backend calls and the widget whose window shows the
    // toasts, so destroying it ends all three.
    std::unique_ptr<QWidget> m_page;
    // Empty until the callback runs. This keeps "answered no" apart from "not answered", which
    // enterKeyDoesNothing and closedPageGetsNoAnswer depend on.
    std::optional<bool> m_answer;

    // Creates the account, then signs in with it, and returns true only if both calls answered and
    // succeeded. A call that times out leaves its optional empty, which makes the result false.
    bool signUpAndIn(const QString &password)
    {
        std::optional<Result<Session>> up;
        m_backend->signUp(kEmail, password, Json::object(), QString(), m_page.get(), [&](Result<Session> r) { up = r; });
        // The sign-in needs the account to exist, so it starts only after the sign-up has answered
        // or the wait has run out.
        waitFor([&] { return up.has_value(); });
        std::optional<Result<Session>> in;
        m_backend->signInWithPassword(kEmail, password, m_page.get(), [&](Result<Session> r) { in = r; });
        waitFor([&] { return in.has_value(); });
        // The sign-in above has already counted 1. From zero, a confirmed dialog gives 1 and a
        // cancelled one gives 0.
        m_backend->attempts = 0;
        return up && up->ok() && in && in->ok();
    }

    // Runs the event loop until ready() holds. It gives up silently at the deadline, so the caller
    // has to check the outcome itself.
    template<typename F>
    static void waitFor(F ready)
    {
        QDeadlineTimer deadline(folvarin::test::kWorkWaitMs);
        while (!ready() && !deadline.hasExpired())
            QTest::qWait(2);
    }

    // Returns the dialog that the call put up under the page, or null if there is none by the time
    // the call returns. Both messages end with the account's address, which dialogTexts checks.
    QDialog *openConfirmation(bool isPt)
    {
        // Clears the answer of an earlier dialog, which would otherwise end the next wait for
        // m_answer at once.
        m_answer.reset();
        requirePasswordConfirmation(m_page.get(), *m_backend, isPt, QStringLiteral("To delete year 2026, confirm the password for: ") + kEmail,
                                    QStringLiteral("Para eliminar o ano 2026, confirma a password da conta: ") + kEmail,
                                    [this](bool ok) { m_answer = ok; });
        return m_page->findChild<QDialog *>(QStringLiteral("passwordConfirmationDialog"));
    }

    // The dialog must not be null here or in button(); a child that is not found comes back as
    // null.
    static QLineEdit *field(QDialog *d) { return d->findChild<QLineEdit *>(QStringLiteral("passwordConfirmationField")); }
    static QPushButton *button(QDialog *d, const char *name) { return d->findChild<QPushButton *>(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Queued signals and QSignalSpy can carry an argument only if its type is known to the
        // meta-object system.
        qRegisterMetaType<folvarin::AuthEvent>();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        EmbeddedBackend::Options o;
        o.dataDir = m_dir->path();
        o.passwordIterations = 1000;
        m_backend = std::make_unique<CountingBackend>(o, nullptr);
        m_page = std::make_unique<QWidget>();
        m_page->resize(700, 500);
        // A toast asked for from a widget that is not visible is dropped, and the simulated input
        // needs a real window, so the page is shown and exposed before a test starts.
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), folvarin::test::kWorkWaitMs));
    }

    void cleanup()
    {
        // The page goes first, taking open dialogs and the context of pending calls with it while
        // the backend still exists. The folder goes last, once no backend uses it.
        m_page.reset();
        m_backend.reset();
        m_dir.reset();
    }

    // Nobody is signed in, so there is no password to check: no dialog opens and no sign-in is
    // tried. The caller still gets its answer, false, and is not left waiting.
    void noSessionAnswersFalseWithoutDialog()
    {
        QDialog *d = openConfirmation(false);
        QVERIFY(!d);
        QTRY_VERIFY(m_answer.has_value());
        QCOMPARE(*m_answer, false);
        QCOMPARE(m_backend->attempts, 0);
    }

    void dialogTexts_data()
    {
        QTest::addColumn<bool>("isPt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("pt") << true << QStringLiteral("Confirmação de segurança") << QStringLiteral("Cancelar")
                            << QStringLiteral("Confirmar") << QStringLiteral("Para eliminar o ano ");
        QTest::newRow("en") << false << QStringLiteral("Security confirmation") << QStringLiteral("Cancel")
                            << QStringLiteral("Confirm") << QStringLiteral("To delete year ");
    }
    void dialogTexts()
    {
        QFETCH(bool, isPt);
        QFETCH(QString, title);
        QFETCH(QString, cancel);
        QFETCH(QString, confirm);
        QFETCH(QString, messageStart);
        QVERIFY(signUpAndIn(kPassword));
        QDialog *d = openConfirmation(isPt);
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), title);
        QCOMPARE(button(d, "passwordConfirmationCancel")->text(), cancel);
        QCOMPARE(button(d, "passwordConfirmationConfirm")->text(), confirm);
        // The two ends of the message are checked apart: the start shows that the text of the
        // right language was chosen, the end that the address came through uncut.
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("passwordConfirmationMessage"))->text().startsWith(messageStart));
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("passwordConfirmationMessage"))->text().endsWith(kEmail));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("passwordConfirmationLabel"))->text(), QStringLiteral("Password"));
        QCOMPARE(field(d)->echoMode(), QLineEdit::Password);
        // Puts some text in the field so that the picture taken next shows it masked.
        QTest::keyClicks(field(d), QStringLiteral("abc"));
        test::grabToPng(d, QStringLiteral("password_confirmation_") + (isPt ? QStringLiteral("pt") : QStringLiteral("en")));
        // Each dialog is closed and its answer awaited, so none is still open when cleanup
        // destroys the page.
        button(d, "passwordConfirmationCancel")->click();
        QTRY_VERIFY(m_answer.has_value());
    }

    void rightPassword()
    {
        QVERIFY(signUpAndIn(kPassword));
        // Confirming signs in again, which may replace the session. The user id is kept to show
        // that the same person is still signed in afterwards.
        const QString userId = m_backend->currentSession()->userId;
        QDialog *d = openConfirmation(true);
        QVERIFY(d);
        QTest::keyClicks(field(d), kPassword);
        button(d, "passwordConfirmationConfirm")->click();
        QTRY_VERIFY(m_answer.has_value());
        QCOMPARE(*m_answer, true);
        QCOMPARE(m_backend->attempts, 1);
        QVERIFY(m_backend->currentSession());
        QCOMPARE(m_backend->currentSession()->userId, userId);
        // Success is silent; only a refused password brings up a message.
        QVERIFY(currentToastText(m_page.get()).isEmpty());
    }

    void wrongPasswordShowsToast_data()
    {
        QTest::addColumn<bool>("isPt");
        QTest::addColumn<QString>("toast");
        QTest::newRow("pt") << true << QStringLiteral("Password inválida.");
        QTest::newRow("en") << false << QStringLiteral("Invalid password.");
    }
    void wrongPasswordShowsToast()
    {
        QFETCH(bool, isPt);
        QFETCH(QString, toast);
        QVERIFY(signUpAndIn(kPassword));
        // Puts a message on screen first, to show that the error does not push it away.
        showToast(m_page.get(), QStringLiteral("Mensagem anterior"));
        QDialog *d = openConfirmation(isPt);
        QTest::keyClicks(field(d), QStringLiteral("errado99"));
        button(d, "passwordConfirmationConfirm")->click();
        QTRY_VERIFY(m_answer.has_value());
        QCOMPARE(*m_answer, false);
        QCOMPARE(m_backend->attempts, 1);
        // Queued behind the message already shown, which stays.
        QCOMPARE(currentToastText(m_page.get()), QStringLiteral("Mensagem anterior"));
        // The message on screen is not counted as pending, so the 1 is the error alone.
        QCOMPARE(pendingToastCount(m_page.get()), 1);
        // The error appears only once the earlier message has run its full time, so the wait is
        // that duration plus two seconds of slack.
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(m_page.get()), toast, kToastDurationMs + 2000);
    }

    void cancelAndBlankNeverSignIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressConfirm");
        // The right password is typed before cancelling, so a sign-in made by mistake would
        // succeed and show up in the count and in the events.
        QTest::newRow("cancel with the right password") << kPassword << false;
        QTest::newRow("confirm empty") << QString() << true;
        // Three spaces count as no password at all, although spacesAreSentAsTyped shows that
        // spaces around a real one are kept.
        QTest::newRow("confirm blank") << QStringLiteral("   ") << true;
    }
    void cancelAndBlankNeverSignIn()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressConfirm);
        QVERIFY(signUpAndIn(kPassword));
        // Created after signUpAndIn, so the events of that sign-in are not recorded.
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        QDialog *d = openConfirmation(false);
        QTest::keyClicks(field(d), typed);
        button(d, pressConfirm ? "passwordConfirmationConfirm" : "passwordConfirmationCancel")->click();
        QTRY_VERIFY(m_answer.has_value());
        QCOMPARE(*m_answer, false);
        QCOMPARE(m_backend->attempts, 0);
        // Gives a late event the chance to arrive before the spy is expected to be empty.
        QTest::qWait(20);
        QVERIFY(events.isEmpty());
        QVERIFY(currentToastText(m_page.get()).isEmpty());
    }

    // Spaces can be part of a password. If the dialog trimmed them, the backend would get another
    // password than the one signed up with, and the answer would be false.
    void spacesAreSentAsTyped()
    {
        const QString spaced = QStringLiteral("  segredo 1  ");
        QVERIFY(signUpAndIn(spaced));
        QDialog *d = openConfirmation(false);
        QTest::keyClicks(field(d), spaced);
        button(d, "passwordConfirmationConfirm")->click();
        QTRY_VERIFY(m_answer.has_value());
        QCOMPARE(m_backend->lastPassword, spaced);
        QCOMPARE(*m_answer, true);
    }

    void visibilityToggleKeepsText()
    {
        QVERIFY(signUpAndIn(kPassword));
        QDialog *d = openConfirmation(false);
        QLineEdit *f = field(d);
        auto *toggle = f->findChild<QAction *>(QStringLiteral("passwordConfirmationToggle"));
        QVERIFY(toggle);
        QTest::keyClicks(f, QStringLiteral("abc 12"));
        for (int i = 0; i < 5; ++i) {
            toggle->trigger();
            // The field starts masked, so even steps show the text and odd ones hide it: i = 0
            // gives Normal, i = 1 gives Password, and i = 4 leaves it readable.
            QCOMPARE(f->echoMode(), i % 2 == 0 ? QLineEdit::Normal : QLineEdit::Password);
            QCOMPARE(f->text(), QStringLiteral("abc 12"));
        }
        // The field is passed along with the query so that a style set on this one widget takes
        // part in the answer.
        QCOMPARE(f->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, f), 0x2022);
        button(d, "passwordConfirmationCancel")->click();
        QTRY_VERIFY(m_answer.has_value());
    }

    // A QDialog normally presses its default button on Enter. Here only a click on a button may
    // confirm, so both Enter keys leave the dialog open, unanswered and without a sign-in.
    void enterKeyDoesNothing()
    {
        QVERIFY(signUpAndIn(kPassword));
        QDialog *d = openConfirmation(false);
        // Turns null if the dialog deletes itself, so the check below fails cleanly and does not
        // touch a dead object.
        QPointer<QDialog> guard(d);
        // With the right password in the field, a stray confirmation would reach the backend and
        // be counted.
        QTest::keyClicks(field(d), kPassword);
        QTest::keyClick(field(d), Qt::Key_Return);
        QTest::keyClick(field(d), Qt::Key_Enter);
        QTest::qWait(30);
        QVERIFY(guard && guard->isVisible());
        QVERIFY(!m_answer.has_value());
        QCOMPARE(m_backend->attempts, 0);
        button(d, "passwordConfirmationCancel")->click();
        QTRY_VERIFY(m_answer.has_value());
    }

    void closedPageGetsNoAnswer()
    {
        QVERIFY(signUpAndIn(kPassword));
        QDialog *d = openConfirmation(false);
        QTest::keyClicks(field(d), kPassword);
        button(d, "passwordConfirmationConfirm")->click();
        m_page.reset(); // the page closes while the sign-in runs
        // Long enough for the sign-in to finish, so an answer sent in spite of the closed page
        // would be seen. The dialog went with the page, so d must not be used any more.
        QTest::qWait(100);
        QVERIFY(!m_answer.has_value());
    }

    void warningDialog_data()
    {
        QTest::addColumn<bool>("isPt");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("pt continue") << true << QStringLiteral("continue") << true;
        QTest::newRow("en continue") << false << QStringLiteral("continue") << true;
        QTest::newRow("pt cancel") << true << QStringLiteral("cancel") << false;
        // Takes the last branch below, which clicks the page itself near its top left corner.
        // Clicking outside the dialog counts as cancelling, just as Escape does.
        QTest::newRow("en outside") << false << QStringLiteral("outside") << false;
        QTest::newRow("pt escape") << true << QStringLiteral("escape") << false;
    }
    void warningDialog()
    {
        QFETCH(bool, isPt);
        QFETCH(QString, how);
        QFETCH(bool, expected);
        std::optional<bool> answer;
        showActionWarningDialog(m_page.get(), isPt, [&answer](bool ok) { answer = ok; });
        auto *d = m_page->findChild<QDialog *>(QStringLiteral("actionWarningDialog"));
        QVERIFY(d);
        // Key and mouse events are sent to the dialog or its page below, so it has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(d, folvarin::test::kWorkWaitMs));
        QCOMPARE(d->windowTitle(), isPt ? QStringLiteral("Eliminar conta") : QStringLiteral("Delete account"));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("actionWarningText"))->text(),
                 isPt ? QStringLiteral("Isto vai criar um pedido de eliminação da tua conta. Após a confirmação, recomendamos "
                                       "exportar/backups antes de avançar. Queres continuar?")
                      : QStringLiteral("This will create a request to delete your account. We recommend exporting/backups "
                                       "before proceeding. Continue?"));
        QCOMPARE(button(d, "actionWarningCancel")->text(), isPt ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"));
        QCOMPARE(button(d, "actionWarningContinue")->text(), isPt ? QStringLiteral("Continuar") : QStringLiteral("Continue"));
        if (how == QLatin1String("continue"))
            button(d, "actionWarningContinue")->click();
        else if (how == QLatin1String("cancel"))
            button(d, "actionWarningCancel")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(m_page.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
    }
};

FOLVARIN_QTEST_MAIN(tst_security_actions, TestSecurityActions)

} // namespace tst_security_actions
#include "tst_security_actions.moc"
