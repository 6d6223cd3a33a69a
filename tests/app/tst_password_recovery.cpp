/*
 * Drives password recovery at three levels: the plain parsing and checking rules, the dialog over
 * a scripted fake backend, and the dialog over the embedded store, where a real code travels
 * through the outbox. A dialog test builds a Recovery, which opens the dialog from the sign-in
 * screen, then sends the email, waits for the code stage, fills the remaining fields and presses
 * apply. Backend answers arrive through the event loop, so results are awaited with QTRY macros,
 * while a check made straight after a click sees the busy state. The fake backend records its
 * calls and last arguments, which show the route a pasted text took.
 */
#include "app/auth_field.h"
#include "app/auth_gate.h"
#include "app/auth_screen.h"
#include "app/password_recovery_dialog.h"
#include "app/recovery_rules.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "startup_fake_backend.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_password_recovery {

using namespace folvarin;
using folvarin::test::StartupAuthFixture;
using folvarin::test::StartupFakeBackend;

using ParamMap = QMap<QString, QString>;

namespace {

const QString kEmail = QStringLiteral("ana@empresa.pt");

Session sessionFor(const QString &email)
{
    Session s;
    s.userId = QStringLiteral("u-") + email;
    s.email = email;
    return s;
}

// The sign-in screen with the recovery dialog opened from its link.
struct Recovery {
    explicit Recovery(const Services &s) : gate(s, [](const Services &, QWidget *p) -> QWidget * {
        auto *l = new QLabel(QStringLiteral("shell"), p);
        l->setObjectName(QStringLiteral("fakeShell"));
        return l;
    })
    {
        gate.resize(1000, 800);
        gate.show();
        ready = QTest::qWaitForWindowExposed(&gate, folvarin::test::kWorkWaitMs);
        auto *link = gate.authScreen()->findChild<QPushButton *>(QStringLiteral("forgotPasswordButton"));
        QTest::mouseClick(link, Qt::LeftButton);
        // The lookup needs no wait: the click opens the dialog synchronously, as a descendant of
        // the gate.
        dialog = gate.findChild<_PasswordRecoveryDialog *>();
        // Both the window and the dialog must be there. Tests check `ready` first, because the
        // helpers below dereference `dialog` without a null check.
        ready = ready && dialog;
    }
    AuthGate gate;
    // Turns null by itself when the dialog is destroyed, so `!r.dialog` is how tests see that it
    // closed and was deleted.
    QPointer<_PasswordRecoveryDialog> dialog;
    bool ready = false;

    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QString::fromLatin1(name)); }
    void setEmail(const QString &e) { dialog->emailField()->edit()->setText(e); }
    void fillCodeStage(const QString &pasted, const QString &password, const QString &confirmation)
    {
        dialog->pastedField()->setPlainText(pasted);
        dialog->passwordField()->edit()->setText(password);
        dialog->confirmationField()->edit()->setText(confirmation);
    }
    // Looked up from the gate, not the dialog, since the success toast is read after the dialog is
    // gone.
    QString toast() { return currentToastText(&gate); }
};

} // namespace

class TestPasswordRecovery : public QObject
{
    Q_OBJECT

    Services fakeServices(StartupFakeBackend &backend, UiState &ui)
    {
        // Only the backend and the UI state are filled in; both stay owned by the calling test.
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        return s;
    }

private Q_SLOTS:
    // Runs once before the other slots and points the standard paths at test locations, keeping
    // the user's own files out of reach.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void parseQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ParamMap>("params");
        QTest::newRow("fragment session") << "https://x.supabase.co/#access_token=a&refresh_token=r1&type=recovery"
                                          << ParamMap{{"access_token", "a"}, {"refresh_token", "r1"}, {"type", "recovery"}};
        // Surrounding blanks are dropped and percent escapes decoded: `abc%2Bdef` gives `abc+def`.
        // An unescaped plus becomes a space instead, as the last row shows.
        QTest::newRow("query code and hash") << "  https://x.test/auth/v1/verify?token=123456&token_hash=abc%2Bdef&type=recovery "
                                             << ParamMap{{"token", "123456"}, {"token_hash", "abc+def"}, {"type", "recovery"}};
        // Query and fragment are merged, and the fragment wins on a repeated key: `type` ends as
        // recovery rather than signup, while `code=1`, found only in the query, survives.
        QTest::newRow("fragment wins") << "https://x.test/cb?type=signup&code=1#type=recovery"
                                       << ParamMap{{"type", "recovery"}, {"code", "1"}};
        // A text that starts with a hash still has its query found, and nothing of the address
        // leaks into a key.
        QTest::newRow("leading hash then query") << "#https://x.test/?token=9" << ParamMap{{"token", "9"}};
        // With neither `?` nor `#` the text is no link and yields an empty map, even when it looks
        // like pairs, as in the next row. sessionSource can then take the whole text as a code.
        QTest::newRow("bare code") << "123456" << ParamMap{};
        QTest::newRow("bare pairs") << "token=1&token_hash=2" << ParamMap{};
        QTest::newRow("plus is a space") << "https://x.test/?a=b+c" << ParamMap{{"a", "b c"}};
    }
    void parseQuery()
    {
        QFETCH(QString, text);
        QFETCH(ParamMap, params);
        QCOMPARE(RecoveryRules::_parseQuery(text), params);
    }

    void sessionSources()
    {
        auto s = RecoveryRules::sessionSource(QStringLiteral("https://x.test/#refresh_token=r1"));
        QCOMPARE(s.refreshToken, QStringLiteral("r1"));
        s = RecoveryRules::sessionSource(QStringLiteral("https://x.test/?token=123&token_hash=h"));
        QCOMPARE(s.refreshToken, QString());
        QCOMPARE(s.code, QStringLiteral("123"));
        QCOMPARE(s.tokenHash, QStringLiteral("h"));
        // No pairs are found here, so the trimmed text itself becomes the code and the token hash
        // stays empty.
        s = RecoveryRules::sessionSource(QStringLiteral("  654321 \n"));
        QCOMPARE(s.code, QStringLiteral("654321"));
        QCOMPARE(s.tokenHash, QString());
        // An empty refresh_token counts as absent; it must not hide the usable token beside it, so
        // 7 is still read as the code.
        s = RecoveryRules::sessionSource(QStringLiteral("https://x.test/#refresh_token=&token=7"));
        QCOMPARE(s.refreshToken, QString());
        QCOMPARE(s.code, QStringLiteral("7"));
    }

    void applyChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
        // Each row breaks at most one rule, so the expected message can come from that rule alone.
        // Empty `pt` and `en` mean that no problem is reported.
        QTest::newRow("no at") << "ana.empresa.pt" << "1" << "12345678" << "12345678"
                               << "Introduz o email associado à conta." << "Enter the email linked to the account.";
        // Blanks alone count as nothing pasted.
        QTest::newRow("nothing pasted") << kEmail << "  " << "12345678" << "12345678"
                                        << "Cola o link/código recebido no email." << "Paste the link/code you received by email.";
        // This row and the next pin the boundary: seven characters are refused, eight accepted.
        // Password and confirmation match in both, so only the length decides.
        QTest::newRow("seven") << kEmail << "1" << "1234567" << "1234567"
                               << "A palavra-passe deve ter pelo menos 8 caracteres." << "Password must be at least 8 characters.";
        QTest::newRow("eight") << kEmail << "1" << "12345678" << "12345678" << "" << "";
        // Both are eight characters long and differ in the last one, so the length rule passes and
        // the mismatch is what gets reported.
        QTest::newRow("differ") << kEmail << "1" << "12345678" << "12345679"
                                << "As palavras-passe não coincidem." << "Passwords don't match.";
    }
    void applyChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, pasted);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        // No problem comes back as an empty optional, mapped here to an empty string so one
        // comparison serves good and bad rows. The last argument picks the language, true for
        // Portuguese.
        QCOMPARE(RecoveryRules::applyProblem(email, pasted, password, confirmation, true).value_or(QString()), pt);
        QCOMPARE(RecoveryRules::applyProblem(email, pasted, password, confirmation, false).value_or(QString()), en);
    }

    void emailWithoutAtIsRefusedBeforeAnyCall()
    {
        StartupFakeBackend backend;
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(QStringLiteral("ana.empresa.pt"));
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        // Read without waiting: the refusal is made locally, during the click.
        QCOMPARE(r.dialog->message(), QStringLiteral("Introduz um email válido."));
        QVERIFY(backend.calls.isEmpty());
        QVERIFY(!r.dialog->isCodeStage());
    }

    void failedSendStaysInStageOne()
    {
        StartupFakeBackend backend;
        backend.resetResult = Result<Unit>::failure({QStringLiteral("Email rate limit exceeded"), 429, {}});
        UiState ui;
        ui.setLang(AppLang::en);
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        // The leading blank must be gone by the time the backend sees the address; `lastEmail` is
        // compared with the clean form below.
        r.setEmail(QStringLiteral(" ") + kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        // Checked before the event loop turns again, while the answer is still outstanding. The
        // disabled button keeps a second click from sending another mail.
        QCOMPARE(r.button("recoverySendButton")->text(), QStringLiteral("Sending..."));
        QVERIFY(!r.button("recoverySendButton")->isEnabled());
        QTRY_COMPARE(r.dialog->message(), QStringLiteral("Failed to send: Email rate limit exceeded"));
        QCOMPARE(backend.lastEmail, kEmail);
        QVERIFY(!r.dialog->isCodeStage());
        // After a failure the button must come back with its first label, so the user can try
        // again from the same stage.
        QVERIFY(r.button("recoverySendButton")->isEnabled());
        QCOMPARE(r.button("recoverySendButton")->text(), QStringLiteral("Send email"));
    }

    // The whole road on the embedded store, the code read from the outbox.
    void recoveryEndToEndOnTheStore()
    {
        StartupAuthFixture store;
        QVERIFY(store.ok());
        QVERIFY(store.createAccount(kEmail, QStringLiteral("antiga-senha")));
        UiState ui;
        Recovery r(store.services(&ui));
        QVERIFY(r.ready);
        QCOMPARE(r.dialog->findChild<QLabel *>(QStringLiteral("recoveryTitle"))->text(),
                 QStringLiteral("Recuperar palavra-passe"));
        QVERIFY(!r.dialog->pastedField()->isVisible());
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        QCOMPARE(r.dialog->message(),
                 QStringLiteral("Enviámos um email de recuperação. Abre o email e cola aqui o link final (ou o código, "
                                "se receberes um)."));
        QVERIFY(!r.button("recoverySendButton")->isVisible());
        QVERIFY(r.dialog->pastedField()->isVisible());
        // The address remains an input in the code stage: the apply rules check it again, and a
        // pasted link's account is compared with it.
        QVERIFY(r.dialog->emailField()->edit()->isEnabled());
        folvarin::test::grabToPng(&r.gate, QStringLiteral("recovery_code_stage"));

        const QString code = store.latestRecoveryCode();
        QVERIFY2(!code.isEmpty(), "no recovery mail in the outbox");
        // The blanks and line break imitate a careless copy from a mail; the store must still
        // receive the bare code.
        r.fillCodeStage(QStringLiteral("  ") + code + QStringLiteral("\n"), QStringLiteral("nova-senha-1"),
                        QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QCOMPARE(r.button("recoveryApplyButton")->text(), QStringLiteral("A confirmar..."));
        // Success closes the dialog, so its message can no longer be read and the outcome is told
        // by a toast on the gate.
        QTRY_VERIFY(!r.dialog);
        QCOMPARE(r.toast(), QStringLiteral("Palavra-passe atualizada. Já podes entrar com a nova palavra-passe."));
        // Redeeming the code opens a session, which is only a means to change the password. It
        // must be gone afterwards, leaving the user at the sign-in screen.
        QVERIFY(!store.backend()->currentSession());
        QVERIFY(r.gate.authScreen());

        // Both halves matter: the old password has to stop working and the new one has to work.
        QVERIFY(!store.signIn(kEmail, QStringLiteral("antiga-senha")));
        QVERIFY(store.signIn(kEmail, QStringLiteral("nova-senha-1")));
    }

    void wrongCodeOnTheStoreShowsTheError()
    {
        StartupAuthFixture store;
        QVERIFY(store.createAccount(kEmail, QStringLiteral("antiga-senha")));
        UiState ui;
        Recovery r(store.services(&ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        QString wrong = store.latestRecoveryCode();
        // Changes the first character to one that surely differs: 123456 becomes 223456, and
        // 923456 becomes 123456. The length stays the same, so only the store can tell that the
        // code is wrong.
        wrong[0] = wrong[0] == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
        r.fillCodeStage(wrong, QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->message().startsWith(QStringLiteral("Não foi possível recuperar: ")));
        QVERIFY(r.button("recoveryApplyButton")->isEnabled());
        QCOMPARE(r.button("recoveryApplyButton")->text(), QStringLiteral("Atualizar palavra-passe"));
        // The fields keep their content after a failure, so a mistyped code can be corrected in
        // place.
        QCOMPARE(r.dialog->pastedField()->toPlainText(), wrong);
        // The failed attempt must leave the account's password as it was.
        QVERIFY(store.signIn(kEmail, QStringLiteral("antiga-senha")));
    }

    void pastedLinksChooseTheirWay()
    {
        StartupFakeBackend backend;
        backend.verifyResult = Result<Session>::success(sessionFor(kEmail));
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        // The link carries both a token and a token hash, and both must reach the verify call.
        r.fillCodeStage(QStringLiteral("https://x.test/auth/v1/verify?token=123456&token_hash=abc&type=recovery"),
                        QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QTRY_VERIFY(!r.dialog);
        // The whole list is compared because the order is the rule: the update needs the session
        // that verify opens, and the sign-out must come after the update.
        QCOMPARE(backend.calls, (QStringList{QStringLiteral("reset"), QStringLiteral("verify"),
                                             QStringLiteral("updatePassword"), QStringLiteral("signOut")}));
        QCOMPARE(backend.lastCode, QStringLiteral("123456"));
        QCOMPARE(backend.lastTokenHash, QStringLiteral("abc"));
        QCOMPARE(backend.lastPassword, QStringLiteral("nova-senha-1"));
        QVERIFY(!backend.session);
    }

    void refreshTokenOfTheTypedAccountIsAdopted()
    {
        StartupFakeBackend backend;
        // Same account as the typed one but in other letter case; the comparison of addresses must
        // ignore case, or this link would be refused.
        backend.refreshResult = Result<Session>::success(sessionFor(QStringLiteral("Ana@Empresa.PT")));
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        r.fillCodeStage(QStringLiteral("https://x.test/#access_token=a&refresh_token=r-77&type=recovery"),
                        QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QTRY_VERIFY(!r.dialog);
        QCOMPARE(backend.lastRefreshToken, QStringLiteral("r-77"));
        QVERIFY(backend.calls.contains(QStringLiteral("updatePassword")));
        // A refresh token already yields a session, so the verify step is skipped.
        QVERIFY(!backend.calls.contains(QStringLiteral("verify")));
    }

    void refreshTokenOfAnotherAccountIsRefused_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("message");
        // The language travels as an int, a type QtTest's columns know without registration, and
        // is cast back in the test.
        QTest::newRow("pt") << int(AppLang::pt)
                            << "Não foi possível recuperar: o link colado pertence a outra conta, não a ana@empresa.pt.";
        QTest::newRow("en") << int(AppLang::en)
                            << "Recovery failed: the pasted link belongs to another account, not ana@empresa.pt.";
    }
    void refreshTokenOfAnotherAccountIsRefused()
    {
        QFETCH(int, lang);
        QFETCH(QString, message);
        StartupFakeBackend backend;
        // The token is valid but opens another person's session. Only the session's email,
        // compared with the typed one, reveals this.
        backend.refreshResult = Result<Session>::success(sessionFor(QStringLiteral("rui@outra.pt")));
        UiState ui;
        ui.setLang(AppLang(lang));
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        r.fillCodeStage(QStringLiteral("https://x.test/#refresh_token=r-rui"), QStringLiteral("nova-senha-1"),
                        QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QTRY_COMPARE(r.dialog->message(), message);
        // The refusal has to come before the update; otherwise the new password would be set on
        // the other account.
        QVERIFY(!backend.calls.contains(QStringLiteral("updatePassword")));
        // The foreign session was already open when the mismatch was found, so it is signed out,
        // exactly once, and the gate stays on the sign-in screen.
        QCOMPARE(backend.calls.count(QStringLiteral("signOut")), 1);
        QVERIFY(!backend.session);
        QVERIFY(r.gate.authScreen());
        QVERIFY(r.button("recoveryApplyButton")->isEnabled());
    }

    void failedPasswordUpdateKeepsTheSession()
    {
        StartupFakeBackend backend;
        backend.verifyResult = Result<Session>::success(sessionFor(kEmail));
        // Verify succeeds and only the following step fails, so a session already exists when the
        // error arrives.
        backend.updatePasswordResult = Result<Unit>::failure({QStringLiteral("Password should be different"), 422, {}});
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        r.fillCodeStage(QStringLiteral("123456"), QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        QTRY_COMPARE(r.dialog->message(), QStringLiteral("Não foi possível recuperar: Password should be different"));
        QCOMPARE(backend.lastCode, QStringLiteral("123456"));
        // Unlike the session of a foreign account, this one belongs to the typed address and is
        // kept: no sign-out is made, and the dialog stays open above the shell with the error.
        QVERIFY(backend.session);
        QVERIFY(r.gate.shell()); // signed in behind the dialog
        QVERIFY(r.dialog->isVisible());
        QVERIFY(!backend.calls.contains(QStringLiteral("signOut")));
    }

    void closingWhileACallRunsLeavesNoMessage()
    {
        StartupFakeBackend backend;
        backend.verifyResult = Result<Session>::success(sessionFor(kEmail));
        // Holds back the answer to this one call, so the dialog can be closed while the call is
        // under way.
        backend.hang << QStringLiteral("updatePassword");
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        r.fillCodeStage(QStringLiteral("123456"), QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        // Closing any earlier would test a different moment: verify must be answered and the
        // update begun first.
        QTRY_COMPARE(backend.calls.count(QStringLiteral("updatePassword")), 1);
        QTest::mouseClick(r.button("recoveryCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(!r.dialog);
        // Gives the event loop a short while to deliver anything late; without it the empty toast
        // would prove little.
        QTest::qWait(20);
        QCOMPARE(r.toast(), QString());
    }

    void closedDialogStillSignsOutItsSession()
    {
        StartupFakeBackend backend;
        backend.verifyResult = Result<Session>::success(sessionFor(kEmail));
        UiState ui;
        Recovery r(fakeServices(backend, ui));
        QVERIFY(r.ready);
        r.setEmail(kEmail);
        QTest::mouseClick(r.button("recoverySendButton"), Qt::LeftButton);
        QTRY_VERIFY(r.dialog->isCodeStage());
        r.fillCodeStage(QStringLiteral("123456"), QStringLiteral("nova-senha-1"), QStringLiteral("nova-senha-1"));
        QTest::mouseClick(r.button("recoveryApplyButton"), Qt::LeftButton);
        // Fixes the moment of closing: verify has been asked but not answered, so no session
        // exists yet.
        QCOMPARE(backend.calls.last(), QStringLiteral("verify")); // its answer is still to come
        r.dialog->closeDialog();
        QTRY_VERIFY(!r.dialog);
        // The late answer opens a session with no dialog left to use it. The sign-out must happen
        // all the same, or the user would end up signed in after cancelling.
        QTRY_COMPARE(backend.calls.count(QStringLiteral("signOut")), 1);
        QTRY_VERIFY(!backend.session); // the sign-out's answer comes one turn after the call
        QCOMPARE(r.toast(), QString());
    }
};

FOLVARIN_QTEST_MAIN(tst_password_recovery, TestPasswordRecovery)

} // namespace tst_password_recovery
#include "tst_password_recovery.moc"
