/*
 * Drives the contact page in a real window and checks what reaches the backend, what the toast
 * says and what stays in the fields. One signed-in store backend and one UI state are created up
 * front and shared, while each test that needs a page builds its own window, fills the form,
 * presses send and waits for the form's finished signal. The backend's function mode decides the
 * outcome: forwarded to the local store, answered from a script, or held until the test releases
 * it. One test replaces that backend with the REST client talking to a fake HTTP server.
 */
#include "account_store_backend.h"
#include "app/account_contact_email_form.h"
#include "app/account_contact_message.h"
#include "app/app_theme.h"
#include "app/contactos_page.h"
#include "await_signal.h"
#include "fake_http_server.h"
#include "fake_secret_store.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_main.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_contactos_page {

using namespace folvarin;
using namespace folvarin::test;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;

namespace {

// The account's address differs from the reply address typed by fillValid(), so the mail test can
// tell From and Reply-To apart.
const QString kEmail = QStringLiteral("conta@example.com");
const QString kPassword = QStringLiteral("segredo123");

// Returns the keys in the object's own iteration order, without sorting, so a comparison with a
// list also checks the order in which the fields were added.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << fromStd(it.key());
    return keys;
}

} // namespace

class TestContactosPage : public QObject
{
    Q_OBJECT

private:
    // Declaration order matters at teardown. Members are destroyed in reverse, so the window goes
    // before the UI state and backend its page points to, and the backend goes before its
    // directory.
    QTemporaryDir m_dir;
    std::unique_ptr<AccountStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<QWidget> m_window;
    // Both raw pointers are borrowed. The layout makes the page a child of m_window, so resetting
    // the window deletes the page, and these must then be set to null.
    ContactosPage *m_page = nullptr;
    ContactEmailForm *m_form = nullptr;

    // Sets the shared UI state to the same language as the page, so the two agree from the start.
    // A failed QVERIFY in here leaves only this helper: the failure is recorded, but the calling
    // test carries on.
    void buildPage(AppLang lang)
    {
        m_ui->setLang(lang);
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        s.config.backendAnonKey = QStringLiteral("public-client-key");
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 1000);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new ContactosPage(s, lang);
        layout->addWidget(m_page);
        m_form = m_page->form();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    // The blanks and line breaks around the values are deliberate. The payload must carry them
    // trimmed, while a failed send must leave them in the fields exactly as typed. The locality
    // stays empty to cover an optional field.
    void fillValid()
    {
        m_form->setFieldText(QStringLiteral("company"), QStringLiteral("  Padaria Sol, Lda "));
        m_form->setFieldText(QStringLiteral("nif"), QStringLiteral(" 509 999 990 "));
        m_form->setFieldText(QStringLiteral("name"), QStringLiteral("Marta Reis"));
        m_form->setFieldText(QStringLiteral("phone"), QStringLiteral(" +351 912 345 678"));
        m_form->setFieldText(QStringLiteral("locality"), QString());
        m_form->setFieldText(QStringLiteral("email"), QStringLiteral("  resposta@empresa.pt "));
        m_form->setFieldText(QStringLiteral("subject"), QStringLiteral("Dúvida sobre o balanço "));
        m_form->setFieldText(QStringLiteral("message"), QStringLiteral("\nOlá,\nComo exporto?\n\n"));
    }

    // Presses the button and returns the flag carried by sendFinished. No signal within the wait
    // also gives false, so tests that expect a failure check the toast text as well.
    bool send()
    {
        // The spy must exist before the click, because the signal may fire during the click
        // itself. In that case wait() would miss it, hence the isEmpty() test first.
        QSignalSpy finished(m_form, &ContactEmailForm::sendFinished);
        m_form->sendButton()->click();
        if (finished.isEmpty() && !finished.wait(kWorkWaitMs))
            return false;
        return finished.at(0).at(0).toBool();
    }

    // After a failed send the user must be able to try again: the text is untouched, padding
    // included, and the button works. Comparing the raw text also shows that trimming is applied
    // to the payload only and not written back to the fields.
    void expectFieldsKept()
    {
        QCOMPARE(m_form->fieldText(QStringLiteral("company")), QStringLiteral("  Padaria Sol, Lda "));
        QCOMPARE(m_form->fieldText(QStringLiteral("message")), QStringLiteral("\nOlá,\nComo exporto?\n\n"));
        QVERIFY(!m_form->isSending());
        QVERIFY(m_form->sendButton()->isEnabled());
    }

private Q_SLOTS:
    // Runs once. Test mode comes first so that later standard path lookups land in test locations,
    // and the user must be added before it can be signed in. The session then serves all the tests
    // that use m_backend.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        AppTheme::apply(true);
        m_ui = std::make_unique<UiState>();
        QString why;
        m_backend = AccountStoreBackend::create(m_dir.path(), &why);
        QVERIFY2(m_backend, qPrintable(why));
        QVERIFY2(m_backend->addUser(kEmail, kPassword, &why), qPrintable(why));
        QVERIFY2(m_backend->signInNow(kEmail, kPassword, &why), qPrintable(why));
    }

    // Runs before each test and each data row. Without it, a row that left the backend hanging,
    // scripted or without its token would change the result of the next one. Language and theme
    // are not reset here: buildPage() sets the language, and tests that change the theme put dark
    // back.
    void init()
    {
        m_backend->functionCalls.clear();
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Forward);
        m_backend->setHideAccessToken(false);
    }

    // Also runs after a test that stopped early on a failed check, so the next one does not start
    // with an old window. Resetting a window that the test already closed does nothing.
    void cleanup()
    {
        m_form = nullptr;
        m_page = nullptr;
        m_window.reset();
    }

    void pageTexts_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::newRow("pt") << true;
        QTest::newRow("en") << false;
    }

    // Labels are looked up by object name, which makes those names part of what the page must
    // keep.
    void pageTexts()
    {
        QFETCH(bool, pt);
        buildPage(pt ? AppLang::pt : AppLang::en);
        auto label = [this](const QString &name) { return m_page->findChild<QLabel *>(name)->text(); };
        QCOMPARE(label(QStringLiteral("contactosHeading")), pt ? QStringLiteral("Contactos") : QStringLiteral("Contacts"));
        QCOMPARE(label(QStringLiteral("contactosIntro")),
                 pt ? QStringLiteral("Envie-nos uma mensagem sem revelar o seu email pessoal.")
                    : QStringLiteral("Send us a message without revealing your personal email."));
        // The texts follow the order of kFieldKeys, since the loop below pairs them by index. A
        // new key needs an entry at the same place in both lists, or the lookup runs past the end.
        const QStringList expected = pt
            ? QStringList{"Empresa", "NIF (opcional)", "Nome", "Contacto (opcional)", "Localidade (opcional)", "Email", "Assunto", "Mensagem"}
            : QStringList{"Company", "Tax ID (optional)", "Name", "Phone (optional)", "City (optional)", "Email", "Subject", "Message"};
        for (int i = 0; i < ContactEmailForm::kFieldKeys.size(); ++i)
            QCOMPARE(label(QStringLiteral("label_") + ContactEmailForm::kFieldKeys.at(i)), expected.at(i));
        QCOMPARE(label(QStringLiteral("categoriaLabel")), pt ? QStringLiteral("Tipo de pedido") : QStringLiteral("Request type"));
        QCOMPARE(m_form->categoriaBox()->currentText(), pt ? QStringLiteral("Informações") : QStringLiteral("Information"));
        QCOMPARE(m_form->categoriaBox()->itemText(1), pt ? QStringLiteral("Ajuda") : QStringLiteral("Help"));
        QCOMPARE(label(QStringLiteral("contactNote")),
                 pt ? QStringLiteral("Nota: a mensagem é enviada para o suporte. O seu email não é exposto publicamente.")
                    : QStringLiteral("Note: the message is sent to support. Your email is not publicly exposed."));
        QCOMPARE(m_form->sendButton()->text(), pt ? QStringLiteral("Enviar") : QStringLiteral("Send"));
    }

    // Changes the language on a live page, without rebuilding it. The labels must follow while the
    // typed text stays. The category is held as a key, so "help" survives and only its shown text
    // becomes "Help".
    void languageChangeKeepsWhatWasTyped()
    {
        buildPage(AppLang::pt);
        fillValid();
        m_form->setCategoria(QStringLiteral("help"));
        m_ui->setLang(AppLang::en);
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("contactosHeading"))->text(), QStringLiteral("Contacts"));
        QCOMPARE(m_form->fieldText(QStringLiteral("company")), QStringLiteral("  Padaria Sol, Lda "));
        QCOMPARE(m_form->categoriaBox()->currentText(), QStringLiteral("Help"));
        QCOMPARE(m_form->_categoria(), QStringLiteral("help"));
    }

    void emptyFormShowsRequiredUnderFiveFields()
    {
        buildPage(AppLang::pt);
        QVERIFY(m_form->errorText(QStringLiteral("company")).isEmpty()); // nothing before the press
        m_form->sendButton()->click();
        // Gives the event loop a turn before visibility is checked, and gives a wrongly started
        // call time to show up in functionCalls.
        QTest::qWait(20);
        for (const char *k : {"company", "name", "email", "subject", "message"})
            QCOMPARE(m_form->errorText(QString::fromLatin1(k)), QStringLiteral("Obrigatório."));
        for (const char *k : {"nif", "phone", "locality"})
            QCOMPARE(m_form->errorText(QString::fromLatin1(k)), QString());
        // An error label takes part in the layout only when it has something to say: the one for
        // the optional tax number stays hidden.
        QVERIFY(m_page->findChild<QLabel *>(QStringLiteral("error_company"))->isVisible());
        QVERIFY(!m_page->findChild<QLabel *>(QStringLiteral("error_nif"))->isVisible());
        QVERIFY(m_backend->functionCalls.isEmpty());
        QVERIFY(!m_form->isSending());
        // Typing does not clear a message; the next press does.
        m_form->setFieldText(QStringLiteral("company"), QStringLiteral("X"));
        QCOMPARE(m_form->errorText(QStringLiteral("company")), QStringLiteral("Obrigatório."));
        // Company now passes, but the other four required fields are still empty, so this press
        // renews the messages and again fails the check.
        m_form->sendButton()->click();
        QCOMPARE(m_form->errorText(QStringLiteral("company")), QString());
        QTest::qWait(30);
        QVERIFY(!grabToPng(m_window.get(), QStringLiteral("contact_form_errors_dark")).isEmpty());
    }

    // An empty message column means the address is accepted. Blank text counts as missing, not as
    // malformed, so the required check has to look at the trimmed text.
    void emailCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("Obrigatório.");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Obrigatório.");
        QTest::newRow("valid") << QStringLiteral("a@b.pt") << QString();
        QTest::newRow("blanks around are ignored") << QStringLiteral("  a@b.pt  ") << QString();
        QTest::newRow("blank inside") << QStringLiteral("a b@c.pt") << QStringLiteral("Email inválido.");
        // A non-breaking space is not an ASCII blank, so a check that looks for ' ' alone would
        // let this row through.
        QTest::newRow("non-breaking space inside") << QStringLiteral("a\u00A0b@x.pt") << QStringLiteral("Email inválido.");
        QTest::newRow("no at sign") << QStringLiteral("ab.pt") << QStringLiteral("Email inválido.");
        // The point has to come after the at sign: "a.b@pt" has one, but only in the part before
        // it.
        QTest::newRow("no point after the at sign") << QStringLiteral("a.b@pt") << QStringLiteral("Email inválido.");
        QTest::newRow("two at signs") << QStringLiteral("a@b@c.pt") << QStringLiteral("Email inválido.");
    }

    void emailCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The validator returns no value for good input. value_or() turns that into an empty
        // string, so one column can describe both outcomes.
        QCOMPARE(ContactEmailMessage::_validateEmail(text, true).value_or(QString()), message);
    }

    // Only the number of digits matters, and other characters are skipped: "PT 509.999.990" leaves
    // 509999990, which is nine digits and passes. The field is optional, so empty and blank text
    // pass too.
    void nifCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty passes") << QString() << QString();
        QTest::newRow("blank passes") << QStringLiteral("  ") << QString();
        QTest::newRow("nine digits") << QStringLiteral("509999990") << QString();
        QTest::newRow("nine digits in groups") << QStringLiteral("509 999 990") << QString();
        QTest::newRow("with points") << QStringLiteral("PT 509.999.990") << QString();
        QTest::newRow("eight digits") << QStringLiteral("50999999") << QStringLiteral("NIF deve ter 9 dígitos.");
        QTest::newRow("ten digits") << QStringLiteral("5099999901") << QStringLiteral("NIF deve ter 9 dígitos.");
    }

    void nifCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(ContactEmailMessage::_validateNif(text, true).value_or(QString()), message);
        // The second argument picks the language, true for Portuguese. Rejected rows are run again
        // in English to show that the verdict does not depend on it.
        if (!message.isEmpty())
            QCOMPARE(ContactEmailMessage::_validateNif(text, false).value(), QStringLiteral("Tax ID must have 9 digits."));
    }

    void requiredCheck()
    {
        QCOMPARE(ContactEmailMessage::_validateRequired(QStringLiteral(" \t"), true).value(), QStringLiteral("Obrigatório."));
        QCOMPARE(ContactEmailMessage::_validateRequired(QString(), false).value(), QStringLiteral("Required."));
        QVERIFY(!ContactEmailMessage::_validateRequired(QStringLiteral(" x "), true));
        QCOMPARE(ContactEmailMessage::_validateEmail(QStringLiteral("x"), false).value(), QStringLiteral("Invalid email."));
        QCOMPARE(ContactEmailMessage::missingFieldsReason(), QStringLiteral("Preenche Email, Assunto e Mensagem."));
    }

    // categoria is the form's internal key and label is its translated text. The payload carries
    // the label, so the same choice is sent differently in each language.
    void sendsSixteenKeysUnderTheSession_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("label");
        QTest::newRow("information, pt") << true << QStringLiteral("info") << QStringLiteral("Informações");
        QTest::newRow("help, en") << false << QStringLiteral("help") << QStringLiteral("Help");
    }

    void sendsSixteenKeysUnderTheSession()
    {
        QFETCH(bool, pt);
        QFETCH(QString, categoria);
        QFETCH(QString, label);
        buildPage(pt ? AppLang::pt : AppLang::en);
        fillValid();
        m_form->categoriaBox()->setCurrentIndex(categoria == QLatin1String("help") ? 1 : 0);
        // Qt emits activated() only when the user picks an item, not on setCurrentIndex(), so the
        // test emits it to stand in for the user's choice.
        Q_EMIT m_form->categoriaBox()->activated(m_form->categoriaBox()->currentIndex());
        QCOMPARE(m_form->_categoria(), categoria);
        const QDir outbox(m_backend->inner()->outboxPath());
        // The outbox is shared by all rows and keeps earlier mails, so the test compares counts
        // before and after instead of expecting exactly one file.
        const int mailsBefore = outbox.entryList({QStringLiteral("*contact*")}, QDir::Files).size();
        QVERIFY(send());

        QCOMPARE(m_backend->functionCalls.size(), 1);
        const auto &call = m_backend->functionCalls.at(0);
        QCOMPARE(call.name, QStringLiteral("contact-email"));
        // This is the form's default limit, as no test value was set.
        QCOMPARE(call.timeoutMs, 20000);
        // Nine English keys come first, then six Portuguese names repeating company, name, phone,
        // locality, subject and message, and last "website", which makes sixteen. The order is
        // checked too.
        QCOMPARE(keysOf(call.body), (QStringList{"category", "company", "nif", "name", "phone", "locality", "email",
                                                 "subject", "message", "assunto", "mensagem", "empresa", "contacto",
                                                 "localidade", "nome", "website"}));
        // Only the outer whitespace goes: " 509 999 990 " becomes "509 999 990", and the message
        // loses its first and last line breaks but keeps the one in the middle.
        const Json expected = Json{{"category", toStd(label)},
                                   {"company", "Padaria Sol, Lda"},
                                   {"nif", "509 999 990"},
                                   {"name", "Marta Reis"},
                                   {"phone", "+351 912 345 678"},
                                   {"locality", ""},
                                   {"email", "resposta@empresa.pt"},
                                   {"subject", "Dúvida sobre o balanço"},
                                   {"message", "Olá,\nComo exporto?"},
                                   {"assunto", "Dúvida sobre o balanço"},
                                   {"mensagem", "Olá,\nComo exporto?"},
                                   {"empresa", "Padaria Sol, Lda"},
                                   {"contacto", "+351 912 345 678"},
                                   {"localidade", ""},
                                   {"nome", "Marta Reis"},
                                   {"website", ""}};
        // Comparing the serialized text also catches a changed key order or value type, and a
        // failure prints both payloads.
        QCOMPARE(call.body.dump(), expected.dump());
        for (auto it = call.body.begin(); it != call.body.end(); ++it)
            QVERIFY(it->is_string());

        // The form sets no token of its own: the backend client adds the one it holds.
        const QList<QPair<QString, QString>> headers = {
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("apikey"), QStringLiteral("public-client-key")}};
        QCOMPARE(call.headers, headers);

        // The store's function wrote the message: from the account, replies to the typed address.
        const QStringList mails = outbox.entryList({QStringLiteral("*contact*")}, QDir::Files, QDir::Time);
        QCOMPARE(mails.size(), mailsBefore + 1);
        QFile mail(outbox.filePath(mails.first()));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QString eml = QString::fromUtf8(mail.readAll());
        QVERIFY2(eml.contains(QStringLiteral("From: ") + kEmail), qPrintable(eml.left(300)));
        QVERIFY(eml.contains(QStringLiteral("Reply-To: resposta@empresa.pt")));

        // Success: message, empty form, "info" again, no check messages.
        QCOMPARE(currentToastText(m_page), pt ? QStringLiteral("Mensagem enviada com sucesso.") : QStringLiteral("Message sent successfully."));
        for (const QString &k : ContactEmailForm::kFieldKeys) {
            QCOMPARE(m_form->fieldText(k), QString());
            QCOMPARE(m_form->errorText(k), QString());
        }
        // In the "help" row this shows a real reset, since the category was changed before
        // sending.
        QCOMPARE(m_form->_categoria(), QStringLiteral("info"));
        QCOMPARE(m_form->categoriaBox()->currentText(), pt ? QStringLiteral("Informações") : QStringLiteral("Information"));
        QVERIFY(m_form->sendButton()->isEnabled());
    }

    // The form has to notice the missing token before it calls the backend: no function call is
    // recorded, and the reason appears in brackets after the general error text.
    void withoutAccessTokenNothingIsSent()
    {
        m_backend->setHideAccessToken(true);
        buildPage(AppLang::pt);
        fillValid();
        QVERIFY(!send());
        QVERIFY(m_backend->functionCalls.isEmpty());
        QCOMPARE(currentToastText(m_page), QStringLiteral("Erro ao enviar. Tente novamente. (Sem sessão ativa.)"));
        expectFieldsKept();
    }

    // The call itself succeeds in each of these rows, so the answer's data alone decides. Only a
    // JSON true counts, either bare or under "ok"; the text "true" does not.
    void answerWithoutSuccess_data()
    {
        QTest::addColumn<QString>("answer"); // the answer's data as JSON text
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        const QString notSent = QStringLiteral("Não foi possível enviar. Tente novamente.");
        QTest::newRow("ok true") << R"({"ok":true})" << true << QStringLiteral("Mensagem enviada com sucesso.");
        QTest::newRow("bare true") << "true" << true << QStringLiteral("Mensagem enviada com sucesso.");
        QTest::newRow("ok is the text true") << R"({"ok":"true"})" << false << notSent;
        QTest::newRow("ok false with error") << R"({"ok":false,"error":"Caixa cheia"})" << false << notSent + QStringLiteral(" (Caixa cheia)");
        // An empty error still counts as found, so the search stops there and no reason is shown.
        // In the next row the error is null, which is passed over in favour of the message.
        QTest::newRow("empty error hides message") << R"({"ok":false,"error":"","message":"m"})" << false << notSent;
        QTest::newRow("null error, message") << R"({"ok":false,"error":null,"message":"Tente mais tarde"})" << false
                                             << notSent + QStringLiteral(" (Tente mais tarde)");
        QTest::newRow("provider only") << R"({"provider":"smtp"})" << false << notSent + QStringLiteral(" (smtp)");
        QTest::newRow("none of the four keys") << R"({"ok":false})" << false << notSent;
        QTest::newRow("a text answer") << R"("enviado")" << false << notSent;
    }

    void answerWithoutSuccess()
    {
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Scripted);
        m_backend->setFunctionResult(Result<Json>::success(Json::parse(answer.toStdString())));
        buildPage(AppLang::pt);
        fillValid();
        QCOMPARE(send(), sent);
        QCOMPARE(currentToastText(m_page), message);
        if (!sent)
            expectFieldsKept();
    }

    // Shows how a refusal becomes text. A non-zero status gives "HTTP 500: boom", status 0 gives
    // the error text alone, and with no error text the brackets are left out.
    void refusedCalls_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << 500 << QString() << QStringLiteral("boom") << true
                                      << QStringLiteral("Erro ao enviar. Tente novamente. (HTTP 500: boom)");
        // The body of a refused call is shown as raw text. Its "error" field is not picked out,
        // unlike in an answer that arrived as a success.
        QTest::newRow("bad request with its data") << 400 << QString() << QStringLiteral(R"({"ok":false,"error":"x"})") << false
                                                   << QStringLiteral(R"(Error sending. Please try again. (HTTP 400: {"ok":false,"error":"x"}))");
        // The "timeout" code replaces the transport's own English wording with a translated
        // sentence.
        QTest::newRow("transport time-out") << 0 << QStringLiteral("timeout") << QStringLiteral("Request timed out after 20000 ms") << true
                                            << QStringLiteral("Erro ao enviar. Tente novamente. (Sem resposta em 20 segundos.)");
        QTest::newRow("no connection") << 0 << QStringLiteral("network") << QStringLiteral("Connection refused") << false
                                       << QStringLiteral("Error sending. Please try again. (Connection refused)");
        QTest::newRow("no message") << 0 << QString() << QString() << true << QStringLiteral("Erro ao enviar. Tente novamente.");
    }

    void refusedCalls()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(bool, pt);
        QFETCH(QString, message);
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Scripted);
        m_backend->setFunctionResult(Result<Json>::failure(BackendError{error, status, code}));
        buildPage(pt ? AppLang::pt : AppLang::en);
        fillValid();
        QVERIFY(!send());
        QCOMPARE(currentToastText(m_page), message);
        expectFieldsKept();
    }

    // Over the hosted protocol: a message sent after the access token expired (the computer slept)
    // goes with the refreshed token; only a 200 counts as sent.
    void hostedFunctionCall_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << 200 << true << QStringLiteral("Mensagem enviada com sucesso.");
        // The body is the same as in the row above, so only the status can make the difference.
        QTest::newRow("201") << 201 << false << QStringLiteral(R"(Erro ao enviar. Tente novamente. (HTTP 201: {"ok":true}))");
    }
    void hostedFunctionCall()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeSecretStore secrets;
        RestBackend::Options o;
        o.baseUrl = server.baseUrl().toString();
        o.anonKey = QStringLiteral("public-client-key");
        RestBackend rest(o, &secrets);
        // Builds a session answer in which each refresh token is derived from its access token.
        // expires_at is in seconds since the epoch.
        auto session = [](const char *access, qint64 expiresAt) {
            return QByteArray::fromStdString(Json{{"access_token", access}, {"refresh_token", std::string("r-") + access},
                                                  {"expires_at", expiresAt},
                                                  {"user", {{"id", "user-1"}, {"email", "conta@example.com"}}}}.dump());
        };
        // Signing in succeeds, but the session expired 600 seconds ago. The client therefore holds
        // "slept-token" and has to refresh it before the next call.
        server.enqueue(FakeHttpResponse::json(200, session("slept-token", QDateTime::currentSecsSinceEpoch() - 600)));
        std::optional<Result<Session>> signedIn;
        rest.signInWithPassword(kEmail, kPassword, this, [&](Result<Session> r) { signedIn = r; });
        QTRY_VERIFY(signedIn.has_value());
        QVERIFY(signedIn->ok());
        // Answers are queued in the order the requests will arrive: first the refresh, then the
        // function call. Swapping these two lines would hand each request the wrong answer.
        server.enqueue(FakeHttpResponse::json(200, session("fresh-token", QDateTime::currentSecsSinceEpoch() + 3600)));
        server.enqueue(FakeHttpResponse::json(status, R"({"ok":true})"));

        m_ui->setLang(AppLang::pt);
        // The page is put together by hand because buildPage() always connects it to m_backend.
        Services s;
        s.backend = &rest;
        s.ui = m_ui.get();
        s.config.backendAnonKey = QStringLiteral("public-client-key");
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_page = new ContactosPage(s, AppLang::pt);
        layout->addWidget(m_page);
        m_form = m_page->form();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
        fillValid();
        QCOMPARE(send(), sent);
        QCOMPARE(currentToastText(m_page), message);
        // Sign-in, refresh and function call make three. Without a refresh there would be only
        // two.
        QCOMPARE(server.requestCount(), 3);
        QCOMPARE(server.requests().at(1).path, QStringLiteral("/auth/v1/token"));
        const auto &call = server.requests().at(2);
        QCOMPARE(call.path, QStringLiteral("/functions/v1/contact-email"));
        QCOMPARE(call.header("Authorization"), QByteArrayLiteral("Bearer fresh-token"));
        QCOMPARE(call.header("apikey"), QByteArrayLiteral("public-client-key"));
        if (!sent)
            expectFieldsKept();
        // The page points to the local REST client, which is gone when this function returns.
        // cleanup() runs only after that, so the window has to be closed here.
        m_window.reset();
        m_page = nullptr;
        m_form = nullptr;
    }

    // A failure's text is short and shows no token, whatever the server sent back.
    void refusedCallTextIsMaskedAndShort()
    {
        // Uses the real token of the current session, because the masking has to recognise the
        // secret actually in use.
        const QString token = m_backend->currentSession()->accessToken;
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Scripted);
        // The secrets stand before the 5000 filler characters, so shortening the text cannot be
        // what removes them. The "***" check below confirms that they were masked.
        m_backend->setFunctionResult(Result<Json>::failure(BackendError{
            QStringLiteral("echo: Authorization: Bearer ") + token + QStringLiteral(" apikey=public-client-key ")
                + QString(5000, u'x'), 400, QString()}));
        buildPage(AppLang::pt);
        fillValid();
        QVERIFY(!send());
        const QString shown = currentToastText(m_page);
        QVERIFY2(!shown.contains(token), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("public-client-key")));
        QVERIFY(shown.contains(QStringLiteral("***")));
        QVERIFY(shown.size() < 420);
        expectFieldsKept();
    }

    void noAnswerInTimeIsAnError()
    {
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Hang);
        buildPage(AppLang::pt);
        // Must be set before the press. The value is passed to the backend as the call's limit,
        // and because a hanging backend never reports a time-out, the form has to end the wait
        // itself.
        m_form->setTimeoutMs(300);
        fillValid();
        QSignalSpy finished(m_form, &ContactEmailForm::sendFinished);
        m_form->sendButton()->click();
        // Busy while it waits; a second press starts nothing.
        QVERIFY(m_form->isSending());
        QCOMPARE(m_form->sendButton()->text(), QStringLiteral("A enviar..."));
        QVERIFY(!m_form->sendButton()->isEnabled());
        // Calls the handler directly, since a disabled button would swallow a click. This shows
        // that a running send blocks a second one even without the button's help.
        m_form->_send();
        QCOMPARE(m_backend->functionCalls.size(), 1);
        QCOMPARE(m_backend->functionCalls.at(0).timeoutMs, 300);
        AppTheme::apply(false);
        QTest::qWait(30);
        QVERIFY(!grabToPng(m_window.get(), QStringLiteral("contact_form_sending_light")).isEmpty());
        AppTheme::apply(true);
        // The deadline may already have passed while the picture was taken.
        QVERIFY(folvarin::test::awaitSignal(finished));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // The seconds in this sentence are fixed text, so it reads the same after a wait of 300
        // ms.
        QCOMPARE(currentToastText(m_page), QStringLiteral("Erro ao enviar. Tente novamente. (Sem resposta em 20 segundos.)"));
        QCOMPARE(m_form->sendButton()->text(), QStringLiteral("Enviar"));
        expectFieldsKept();
        // A late answer belongs to no send: nothing is cleared or announced.
        QVERIFY(m_backend->answerHeld(Result<Json>::success(Json{{"ok", true}})));
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
        expectFieldsKept();
        QVERIFY(!currentToastText(m_page).contains(QStringLiteral("sucesso")));
    }

    // Closes the window while a call is pending and only then releases the answer. There is
    // nothing left to compare afterwards: the test passes if the late callback does not reach into
    // the deleted form.
    void closedPageTouchesNothing()
    {
        m_backend->setFunctionMode(AccountStoreBackend::FunctionMode::Hang);
        buildPage(AppLang::pt);
        fillValid();
        m_form->sendButton()->click();
        QCOMPARE(m_backend->functionCalls.size(), 1);
        m_window.reset();
        m_page = nullptr;
        m_form = nullptr;
        QVERIFY(m_backend->answerHeld(Result<Json>::success(Json{{"ok", true}})));
        QTest::qWait(20);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        AppTheme::apply(dark);
        m_ui->setDark(dark);
        buildPage(AppLang::pt);
        QTest::qWait(30);
        QVERIFY(!grabToPng(m_window.get(), QStringLiteral("contact_form_") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))).isEmpty());
        // The theme applies to the whole application, so the light row has to put dark back for
        // whatever runs next.
        AppTheme::apply(true);
    }
};

FOLVARIN_QTEST_MAIN(tst_contactos_page, TestContactosPage)

} // namespace tst_contactos_page
#include "tst_contactos_page.moc"
