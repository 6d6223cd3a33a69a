/*
 * Checks sign-up at two levels: the SignupRules functions are called directly with tables of
 * inputs, and a real AuthGate window is driven with clicks and key presses against a scripted
 * backend or a fixture's embedded store. complete() gives field values that pass the form's
 * checks, so a test spoils just what it is about; Form opens the window, switches it to sign-up
 * and types the values in. The scripted backend must be given its results and its hanging calls
 * before the button is pressed. A window test also has to check Form's exposed flag first, because
 * the form pointer may be null when the window never came up.
 */
#include "app/auth_gate.h"
#include "app/auth_screen.h"
#include "app/auth_signup_form.h"
#include "app/signup_rules.h"
#include "platform/backend/backend_errors.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "startup_fake_backend.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_signup_form {

using namespace folvarin;
using folvarin::test::StartupAuthFixture;
using folvarin::test::StartupFakeBackend;

namespace {

// Compared as a whole with what firstProblem returns, so a change of wording in the rules has to
// be made here too.
const QString kInstitutional = QStringLiteral(
    "Email institucional detetado. Alguns domínios (ex.: universidades/empresas) podem bloquear a confirmação. "
    "Usa Gmail/Outlook/MSN para garantir que recebes o email.");

SignupFields complete()
{
    SignupFields f;
    f.fullName = QStringLiteral(" Ana Silva ");
    f.locality = QStringLiteral("Braga");
    f.companyName = QStringLiteral("Silva & Filhos, Lda");
    f.companyNif = QStringLiteral("123 456 789");
    f.phone = QStringLiteral("+351 912 345 678");
    f.sector = QStringLiteral("Comércio");
    f.employees = QStringLiteral(" 12 ");
    f.email = QStringLiteral(" ana@gmail.com ");
    f.password = QStringLiteral("segredo");
    return f;
}

// The services passed in hold bare pointers to the backend and UI state, so a test declares those
// before its Form; locals are destroyed in reverse order and the window goes first.
struct Form {
    // The gate calls this factory when it needs the signed-in interface. A plain label is enough
    // for tests that only ask whether gate.shell() exists.
    explicit Form(const Services &s) : gate(s, [](const Services &, QWidget *p) -> QWidget * {
        return new QLabel(QStringLiteral("shell"), p);
    })
    {
        gate.resize(900, 1100);
        gate.show();
        // A failed QVERIFY in here would leave only the constructor and let the test run on, so
        // the outcome is stored for the test function to check.
        exposed = QTest::qWaitForWindowExposed(&gate, folvarin::test::kWorkWaitMs);
        gate.authScreen()->toggleMode();
        // The form may not be there straight after the toggle, so the wait polls for both
        // existence and visibility. If the window was never exposed, the && skips this second
        // wait.
        exposed = exposed && QTest::qWaitFor([this] { return form() && form()->isVisible(); }, folvarin::test::kWorkWaitMs);
    }
    AuthGate gate;
    bool exposed = false;
    // Looked up afresh on each call instead of being stored, and null while the gate has no auth
    // screen, so it can be polled during construction.
    AuthSignupForm *form() const { return gate.authScreen() ? gate.authScreen()->signupForm() : nullptr; }
    void fill(const SignupFields &f)
    {
        // The order must match fieldWidgets(), since values are paired with widgets by index: 0 is
        // the name, 3 the NIF, 7 the email and 8 the password. The loop below runs over the
        // widgets, so a field added to the form needs its value at the same position here.
        const QStringList values{f.fullName, f.locality, f.companyName, f.companyNif, f.phone,
                                 f.sector,   f.employees, f.email,      f.password};
        const auto fields = form()->fieldWidgets();
        for (int i = 0; i < fields.size(); ++i)
            fields.at(i)->edit()->setText(values.at(i));
    }
    // Found by object name, not by caption, because the caption changes to "Aguarda..." while a
    // sign-up runs.
    QPushButton *button() const { return form()->findChild<QPushButton *>(QStringLiteral("signupButton")); }
    // Read from the gate and not from the form, so the message can still be checked once the login
    // form has taken the sign-up form's place.
    QString toast() { return currentToastText(&gate); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once per row, reading its columns with
// QFETCH.
class TestSignupForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and moves QStandardPaths to Qt's test locations, so what is
    // written through it stays out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void looksLikeEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // This row and the next both have an at sign and a dot, so length alone decides between
        // them: five characters fail, six pass.
        QTest::newRow("five characters") << "a@b.c" << false;
        QTest::newRow("six characters") << "a@b.cd" << true;
        // Eleven characters long, so it is the missing dot that fails it and not the length.
        QTest::newRow("no dot") << "ana@empresa" << false;
        QTest::newRow("no at") << "ana.empresa.pt" << false;
    }
    void looksLikeEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(SignupRules::_looksLikeEmail(text), ok);
    }

    void institutional_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("institutional");
        // The academic parts count both at the end of the domain and in front of a country ending,
        // so "edu" and "ac" get one row for each position.
        QTest::newRow("edu") << "x@mit.edu" << true;
        QTest::newRow("edu.") << "x@usp.edu.br" << true;
        QTest::newRow("ac") << "x@ox.ac" << true;
        QTest::newRow("ac.") << "x@ox.ac.uk" << true;
        QTest::newRow("school") << "x@escola.school" << true;
        QTest::newRow("k12") << "x@district.k12.ca.us" << true;
        // The domain has no academic part such as "edu" or "ac", so it can only match by name. The
        // capitals and the trailing blank show that case and outer blanks are ignored in that
        // match.
        QTest::newRow("listed, any case") << "x@Alunos.UMinho.pt " << true;
        // With two at signs the domain is what follows the last one, here gmail.com, so the
        // "up.pt" in front of it has no say.
        QTest::newRow("last at counts") << "a@up.pt@gmail.com" << false;
        QTest::newRow("gmail") << "x@gmail.com" << false;
        // Begins with the letters "edu", but they are not a whole part between dots, so a plain
        // substring search would get this row wrong.
        QTest::newRow("education word") << "x@education.pt" << false;
        // Without an at sign there is no domain to judge, and the answer is false.
        QTest::newRow("no at") << "gmail.com" << false;
    }
    void institutional()
    {
        QFETCH(QString, email);
        QFETCH(bool, institutional);
        QCOMPARE(SignupRules::_isInstitutionalEmail(email), institutional);
    }

    void nif_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("nine") << "123456789" << true;
        QTest::newRow("groups") << "123 456 789" << true;
        // Tabs and line breaks are dropped like blanks, which leaves 123456789.
        QTest::newRow("tab and newline") << "123\t456\n789" << true;
        QTest::newRow("eight") << "12345678" << false;
        QTest::newRow("ten") << "1234567890" << false;
        // Nine characters, but one is a letter: counting characters is not enough.
        QTest::newRow("letter") << "12345678A" << false;
        // Unicode classes these nine characters as digits, so a test such as QChar::isDigit would
        // let them through. The NIF takes 0 to 9 only.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤٥٦٧٨٩") << false;
    }
    void nif()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(SignupRules::_validateNif(text), ok);
    }

    void employees()
    {
        // The fallback -99 differs from both expected numbers, so a failed parse cannot pass as a
        // result. Zero and negative counts do parse; the function judges whether the text is a
        // whole number, not whether the number makes sense.
        QCOMPARE(SignupRules::_parseEmployees(QStringLiteral(" 0 ")).value_or(-99), 0LL);
        QCOMPARE(SignupRules::_parseEmployees(QStringLiteral("-3")).value_or(-99), -3LL);
        // Empty text, a word and a fraction give no value at all, which firstProblem reports in
        // the same way as an unfilled field.
        QVERIFY(!SignupRules::_parseEmployees(QString()));
        QVERIFY(!SignupRules::_parseEmployees(QStringLiteral("doze")));
        QVERIFY(!SignupRules::_parseEmployees(QStringLiteral("1.5")));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // An empty message column means that firstProblem must find nothing wrong.
        QTest::newRow("five-character email") << "email" << "a@b.c" << "Email inválido.";
        QTest::newRow("short password") << "password" << "12345" << "A palavra-passe deve ter pelo menos 6 caracteres.";
        // Three blanks and three digits make six characters, the minimum. The password is not
        // trimmed; otherwise this would count as three and be refused.
        QTest::newRow("blanks count in password") << "password" << "   123" << "";
        QTest::newRow("institutional before empty fields") << "email+empty" << "aluno@uni.edu" << kInstitutional;
        // A name of blanks alone counts as empty, so the text is trimmed before the test for
        // emptiness.
        QTest::newRow("empty name") << "fullName" << "   " << "Preenche todos os campos.";
        QTest::newRow("empty sector") << "sector" << "" << "Preenche todos os campos.";
        // A count that does not parse gets the general fill-in message and has none of its own.
        QTest::newRow("employees word") << "employees" << "muitos" << "Preenche todos os campos.";
        QTest::newRow("employees empty") << "employees" << "" << "Preenche todos os campos.";
        // Zero is an answer, not a missing value: the check asks whether parsing succeeded, not
        // whether the number is above zero.
        QTest::newRow("employees zero") << "employees" << "0" << "";
        QTest::newRow("eight-digit nif") << "companyNif" << "12345678" << "NIF inválido (tem de ter 9 dígitos).";
        QTest::newRow("ten-digit nif") << "companyNif" << "1234567890" << "NIF inválido (tem de ter 9 dígitos).";
    }
    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Starting from valid fields means that the reported problem comes from what the row
        // changes and from nothing else.
        SignupFields f = complete();
        // A name that matches no branch leaves the fields valid, so a row for a further field
        // needs its own branch here.
        if (field == QLatin1String("email"))
            f.email = value;
        else if (field == QLatin1String("email+empty")) {
            // Three problems at once: an institutional address, an empty name and a one-digit NIF.
            // Only the first in the rule order is returned, and the row expects the address
            // warning.
            f.email = value;
            f.fullName.clear();
            f.companyNif = QStringLiteral("1");
        } else if (field == QLatin1String("password"))
            f.password = value;
        else if (field == QLatin1String("fullName"))
            f.fullName = value;
        else if (field == QLatin1String("sector"))
            f.sector = value;
        else if (field == QLatin1String("employees"))
            f.employees = value;
        else if (field == QLatin1String("companyNif"))
            f.companyNif = value;
        const auto problem = SignupRules::firstProblem(f);
        // No problem becomes an empty string here, so that a row can express it as "".
        QCOMPARE(problem.value_or(QString()), message);
    }

    void metadataInOrder()
    {
        const Json m = SignupRules::userMetadata(complete());
        // The serialised text is compared, so the order of the keys counts as well as their
        // values. The name arrives trimmed, the NIF keeps its blanks, the count is a bare 12
        // without quotes, and "app" is added without coming from a field.
        QCOMPARE(QString::fromStdString(m.dump()),
                 QStringLiteral(R"({"full_name":"Ana Silva","locality":"Braga","company_name":"Silva & Filhos, Lda",)"
                                R"("company_nif":"123 456 789","phone":"+351 912 345 678","sector":"Comércio",)"
                                R"("employees_count":12,"app":"folvarin"})"));
        QVERIFY(m["employees_count"].is_number_integer());
    }

    void formShowsTheFirstProblemAndSendsNothing()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        QVERIFY(w.form());
        SignupFields f = complete();
        // One digit short, while the other fields stay valid, so this is the only message the form
        // can have reason to show.
        f.companyNif = QStringLiteral("12345678");
        w.fill(f);
        QTest::mouseClick(w.button(), Qt::LeftButton);
        // No waiting is needed: the check runs and shows its message while the click is being
        // handled.
        QCOMPARE(w.toast(), QStringLiteral("NIF inválido (tem de ter 9 dígitos)."));
        QVERIFY(backend.calls.isEmpty());
        // What was typed stays in place and the button stays usable, so the user can correct the
        // number and press again.
        QCOMPARE(w.form()->fieldWidgets().at(3)->text(), QStringLiteral("12345678"));
        QVERIFY(w.button()->isEnabled());
    }

    void formSendsAndReturnsToLogin()
    {
        StartupFakeBackend backend;
        Session created;
        created.userId = QStringLiteral("u-9");
        created.email = QStringLiteral("ana@gmail.com");
        backend.signUpResult = Result<Session>::success(created);
        // Leaves the resend without an answer, which keeps the form busy long enough for the
        // checks after it to see that state.
        backend.hang << QStringLiteral("resend");
        UiState ui;
        ui.setLang(AppLang::en); // the form stays Portuguese
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        s.config.signupConfirmUrl = QStringLiteral("https://folvarin.example.test/registo-confirmado");
        Form w(s);
        QVERIFY(w.exposed);
        // With the interface set to English, the Portuguese label and caption show that the form
        // does not follow the language setting.
        QCOMPARE(w.form()->fieldWidgets().at(0)->label()->text(), QStringLiteral("Nome completo"));
        QCOMPARE(w.button()->text(), QStringLiteral("Criar conta"));
        w.fill(complete());
        folvarin::test::grabToPng(&w.gate, QStringLiteral("sign_up_filled"));
        QTest::mouseClick(w.button(), Qt::LeftButton);
        // Checked without waiting, since the button must be locked before control returns to the
        // event loop; a quick second click could otherwise start another sign-up.
        QCOMPARE(w.button()->text(), QStringLiteral("Aguarda..."));
        QVERIFY(!w.button()->isEnabled());
        // Comparing the whole list shows the order, sign-up before resend, and that no other call
        // was recorded. It polls because the calls arrive through the event loop.
        QTRY_COMPARE(backend.calls, (QStringList{QStringLiteral("signUp"), QStringLiteral("resend")}));
        QCOMPARE(backend.lastEmail, QStringLiteral("ana@gmail.com"));
        QCOMPARE(backend.lastPassword, QStringLiteral("segredo"));
        // The configured confirmation address has to reach the backend unchanged as the redirect.
        QCOMPARE(backend.lastRedirect, s.config.signupConfirmUrl);
        QCOMPARE(backend.lastMetadata, SignupRules::userMetadata(complete()));
        // Still busy while the resend runs; a second press does nothing.
        QTest::mouseClick(w.button(), Qt::LeftButton);
        QCOMPARE(backend.calls.count(QStringLiteral("signUp")), 1);
    }

    void enterInLastFieldSubmits()
    {
        StartupFakeBackend backend;
        backend.signUpResult = Result<Session>::success(Session{});
        backend.hang << QStringLiteral("resend");
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        w.fill(complete());
        QLineEdit *last = w.form()->fieldWidgets().last()->edit();
        // Makes sure that the last widget really is the password field, so a reordered form fails
        // here and not with a puzzling result further down.
        QCOMPARE(last->objectName(), QStringLiteral("signupPassword"));
        last->setFocus();
        // Key_Return is the main key and Key_Enter the one on the number pad; the test presses one
        // of each.
        QTest::keyClick(last, Qt::Key_Return);
        QTRY_COMPARE(backend.calls.count(QStringLiteral("signUp")), 1);
        QCOMPARE(w.button()->text(), QStringLiteral("Aguarda..."));
        // While it runs, another Enter sends nothing more.
        QTest::keyClick(last, Qt::Key_Enter);
        // Gives a wrongly queued second sign-up 20 ms of event loop to show up. Counting at once
        // could pass before it was sent.
        QTest::qWait(20);
        QCOMPARE(backend.calls.count(QStringLiteral("signUp")), 1);
    }

    void enterWithAProblemShowsIt()
    {
        StartupFakeBackend backend;
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        SignupFields f = complete();
        f.email = QStringLiteral("a@b.c");
        w.fill(f);
        // Enter takes the same path through the checks as the button: the five-character address
        // is reported and nothing reaches the backend.
        QTest::keyClick(w.form()->fieldWidgets().last()->edit(), Qt::Key_Return);
        QCOMPARE(w.toast(), QStringLiteral("Email inválido."));
        QVERIFY(backend.calls.isEmpty());
    }

    void failedResendIsIgnored()
    {
        StartupFakeBackend backend;
        backend.signUpResult = Result<Session>::success(Session{});
        // The account exists by the time this resend is refused, so the failure must neither undo
        // the success nor replace its message.
        backend.resendResult = Result<Unit>::failure({QStringLiteral("Email rate limit exceeded"), 429, {}});
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        w.fill(complete());
        QTest::mouseClick(w.button(), Qt::LeftButton);
        // The switch to login mode is waited for first, because it marks the end of the whole
        // sequence; the message is read after that.
        QTRY_VERIFY(w.gate.authScreen()->isLoginMode());
        QCOMPARE(w.toast(), QStringLiteral("Conta criada! Confirma o email para poderes entrar."));
        QTRY_VERIFY(w.gate.authScreen()->loginForm());
    }

    void refusedSignUpShowsTheBackendText()
    {
        StartupFakeBackend backend;
        // This text is expected on screen word for word, in English, although the rest of the form
        // is Portuguese.
        backend.signUpResult = Result<Session>::failure({QStringLiteral("User already registered"), 422, {}});
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        w.fill(complete());
        QTest::mouseClick(w.button(), Qt::LeftButton);
        QTRY_COMPARE(w.toast(), QStringLiteral("User already registered"));
        // A refusal leaves the user on the sign-up form with the button restored for another try.
        QVERIFY(!w.gate.authScreen()->isLoginMode());
        QVERIFY(w.button()->isEnabled());
        QCOMPARE(w.button()->text(), QStringLiteral("Criar conta"));
        // The field still has its outer blanks: trimming applies to what is sent and does not
        // rewrite what the user typed.
        QCOMPARE(w.form()->fieldWidgets().at(7)->text(), complete().email);
        // The resend belongs to a successful sign-up and must not follow a refused one.
        QVERIFY(!backend.calls.contains(QStringLiteral("resend")));
    }

    void refusalTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("shown");
        // Returns its argument unchanged; it only makes visible in the table which rows stand for
        // the store's errors.
        const auto store = [](const BackendError &e) { return e; };
        namespace errs = backend_errors;
        // A row carries the error's code and not the error itself; the test finds the matching
        // error again by that code.
        QTest::newRow("store: address not valid") << store(errs::invalidEmail()).code << true << QStringLiteral("Email inválido.");
        QTest::newRow("store: address taken") << store(errs::userExists()).code << true
                                              << QStringLiteral("Este email já está registado. Entra com a tua palavra-passe.");
        QTest::newRow("store: weak password") << store(errs::weakPassword()).code << true
                                              << QStringLiteral("A palavra-passe deve ter pelo menos 6 caracteres.");
        // A store error without a translation of its own is shown with the message it came with.
        QTest::newRow("store: anything else") << store(errs::storeFailure(QStringLiteral("disk full"))).code << true
                                              << QStringLiteral("embedded store error: disk full");
        // The hosted service's texts stay as it writes them, whatever their code.
        QTest::newRow("hosted: address not valid") << errs::invalidEmail().code << false
                                                   << QStringLiteral("Unable to validate email address: invalid format");
        QTest::newRow("hosted: address taken") << errs::userExists().code << false << QStringLiteral("User already registered");
    }
    void refusalTexts()
    {
        QFETCH(QString, code);
        QFETCH(bool, embedded);
        QFETCH(QString, shown);
        namespace errs = backend_errors;
        BackendError e;
        // Finds the full error whose code matches the row. The codes have to differ from one
        // another, because a later match would overwrite an earlier one.
        for (const BackendError &known : {errs::invalidEmail(), errs::userExists(), errs::weakPassword(),
                                          errs::storeFailure(QStringLiteral("disk full"))}) {
            if (known.code == code)
                e = known;
        }
        QVERIFY(e.fromEmbeddedStore); // the store marks what it raises
        // Code and message stay the same and only the mark changes. The taken address therefore
        // gives the Portuguese sentence with the mark and the plain English text without it, which
        // shows that the mark decides.
        e.fromEmbeddedStore = embedded;
        QCOMPARE(SignupRules::refusalText(e), shown);
    }

    void storeRefusalsInPortuguese()
    {
        StartupAuthFixture store;
        QVERIFY(store.ok());
        UiState ui;
        ui.setLang(AppLang::en); // the sign-up form is Portuguese whatever the language
        Form w(store.services(&ui));
        QVERIFY(w.exposed);
        // Passes the form's own check, not the store's.
        SignupFields f = complete();
        // Fifteen characters with an at sign and a dot, which is all the form looks for. The dot
        // stands before the at sign, so the domain "gmail" has none.
        f.email = QStringLiteral("ana.silva@gmail");
        w.fill(f);
        QTest::mouseClick(w.button(), Qt::LeftButton);
        QTRY_COMPARE(w.toast(), QStringLiteral("Email inválido."));
        QVERIFY(w.button()->isEnabled());
        QCOMPARE(w.form()->fieldWidgets().at(7)->text(), f.email);

        // The same address twice: the second is taken.
        QVERIFY(store.createAccount(QStringLiteral("ana@gmail.com"), QStringLiteral("outra-chave")));
        // Overwrites each field, so the window left by the first refusal can serve for a second
        // attempt.
        w.fill(complete());
        QTest::mouseClick(w.button(), Qt::LeftButton);
        QTRY_COMPARE(w.toast(), QStringLiteral("Este email já está registado. Entra com a tua palavra-passe."));
        QVERIFY(!w.gate.authScreen()->isLoginMode());
        // The password also survives a refusal, so only the address has to be changed.
        QCOMPARE(w.form()->fieldWidgets().at(8)->text(), complete().password);
    }

    void signUpOnTheStoreThenSignIn()
    {
        StartupAuthFixture store;
        QVERIFY(store.ok());
        UiState ui;
        Form w(store.services(&ui));
        QVERIFY(w.exposed);
        w.fill(complete());
        QTest::mouseClick(w.button(), Qt::LeftButton);
        QTRY_VERIFY(w.gate.authScreen()->isLoginMode());
        // The store confirms the account as it makes it: one mail, and the form says the account is ready.
        QCOMPARE(w.toast(), QStringLiteral("Conta criada! Já podes entrar com o teu email e palavra-passe."));
        QCOMPARE(store.mailCount(QStringLiteral("signup")), 1);
        folvarin::test::grabToPng(&w.gate, QStringLiteral("sign_up_store_ready"));
        // Signing up does not sign the user in; the session appears only with the sign-in that
        // follows.
        QVERIFY(!store.backend()->currentSession());
        QVERIFY(store.signIn(QStringLiteral("ana@gmail.com"), QStringLiteral("segredo")));
        // Reads back what the form sent, after the store has kept it: the NIF with its blanks, and
        // the count as a number and not as text.
        QCOMPARE(store.backend()->currentSession()->userMetadata["company_nif"], Json("123 456 789"));
        QCOMPARE(store.backend()->currentSession()->userMetadata["employees_count"], Json(12));
        // The gate follows the sign-in.
        QTRY_VERIFY(w.gate.shell());
    }

    void sessionOpenedAtSignUpShowsNoMessage()
    {
        StartupFakeBackend backend;
        backend.signUpResult = Result<Session>::success(Session{});
        // The resend must still be unanswered when the session opens, so that the form is replaced
        // in the middle of its work.
        backend.hang << QStringLiteral("resend");
        UiState ui;
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        Form w(s);
        QVERIFY(w.exposed);
        w.fill(complete());
        QTest::mouseClick(w.button(), Qt::LeftButton);
        // Waits until the sign-up has been answered and the form has reached the resend; opening
        // the session earlier would test a different moment.
        QTRY_COMPARE(backend.calls.count(QStringLiteral("resend")), 1);
        Session opened;
        opened.userId = QStringLiteral("u-1");
        backend.openSession(opened);
        // Checked without waiting: the gate changes to the shell while openSession is still
        // running.
        QVERIFY(w.gate.shell());
        // Leaves time for a late message from the replaced form, so the empty text below means
        // that none came.
        QTest::qWait(20);
        QCOMPARE(w.toast(), QString());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the .moc file has to be included after
// it; leaving that out breaks the link.
FOLVARIN_QTEST_MAIN(tst_signup_form, TestSignupForm)

} // namespace tst_signup_form
#include "tst_signup_form.moc"
