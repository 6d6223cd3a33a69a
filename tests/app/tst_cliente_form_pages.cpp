/*
 * Drives the create-client and edit-client pages as a user would, by keys, pastes and clicks, and
 * checks what they show and what they save. Helper functions find a page's inputs and messages by
 * object name, so tests depend on those names rather than on the layout. Most tests follow one
 * path: build a page with a default Services, fill its fields, press save, then read the message
 * labels and the client carried by the saved signal. The two text rules are also tested directly,
 * and the e-mail rule is compared with the contact form's. Spies have to be attached before the
 * click they observe. No page is shared between tests or between data rows.
 */
#include "app/account_contact_email_form.h"
#include "app/cliente_form_fields.h"
#include "app/cliente_form_rules.h"
#include "app/criar_cliente_page.h"
#include "app/editar_cliente_page.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "test_main.h"

#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "screenshot.h"

namespace tst_cliente_form_pages {

using namespace folvarin;

namespace {

// Takes the complete object name, which suits the contact form's "input_" names; field() below
// adds the suffix the client pages use. The result is null if no line edit has that name, and
// callers use it unchecked.
QLineEdit *lineEdit(QWidget *page, const char *name)
{
    return page->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QLineEdit *field(QWidget *page, const char *name)
{
    return page->findChild<QLineEdit *>(QString::fromLatin1(name) + QStringLiteral("Field"));
}

// Returns the message only while its label is not hidden. isHidden() is used rather than
// isVisible() because a label in a page that was never shown is not visible, yet is not hidden
// either. A label that cannot be found also gives an empty string, so an expected empty message
// does not prove that the label exists.
QString error(QWidget *page, const char *name)
{
    auto *l = page->findChild<QLabel *>(QString::fromLatin1(name) + QStringLiteral("Error"));
    return l && !l->isHidden() ? l->text() : QString();
}

// Key presses carrying each character, as a keyboard with any layout sends them.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text) {
        // The key code is 0 and only the event's text carries the character, so letters such as
        // "ã" need no key mapping. Each character is a separate edit, which matters where a note
        // names the refusals of one edit. An empty text sends no event at all.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

// Ctrl+V with `text` on the clipboard, at the cursor (over the selection).
void paste(QLineEdit *edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    // The whole text arrives as one edit, so a single note can name several refused characters,
    // unlike with typeInto(). The clipboard is shared by the application and keeps the text
    // afterwards.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// %1 is left open for the caller to fill with the refused characters through arg().
QString nifNote() { return QString::fromUtf8("Só algarismos, até 9: não aceite “%1”"); }
QString telNote() { return QString::fromUtf8("Só algarismos, até 15: não aceite “%1”"); }

// Builds a client whose fixed parts pass the edit page's checks, so that a test varies only the
// four texts it passes in. The id and the two separate years are values the edit page has to hand
// back unchanged.
ClientePtr stored(const QString &nome, const QString &resp, const QString &email, const QString &tel)
{
    ClienteFields f;
    f.id = QStringLiteral("100");
    f.nif = QStringLiteral("501234567");
    f.nome = nome;
    f.responsavel = resp;
    f.email = email;
    f.telemovel = tel;
    f.tipoCliente = QStringLiteral("software");
    f.anos = {2025, 2027};
    return std::make_shared<Cliente>(std::move(f));
}

} // namespace

// QtTest runs the private slots as tests, initTestCase() before the others. A slot ending in _data
// is not a test: it fills the table for the slot named before the suffix, which then runs once per
// row. Column names there must match the names given to QFETCH or QTEST.
class TestClienteFormPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sends QStandardPaths to its test locations, so anything stored through those paths during
    // the run stays apart from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emailRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ana@empresa.pt" << true;
        // Blanks around the address are tolerated, while the row "space inside" shows that a blank
        // within it is not.
        QTest::newRow("trimmed") << "  ana@empresa.pt  " << true;
        QTest::newRow("no dot after @") << "ana@empresa" << false;
        QTest::newRow("no @") << "ana.empresa.pt" << false;
        QTest::newRow("two @") << "a@b@c.pt" << false;
        QTest::newRow("space inside") << "an a@b.pt" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ClienteFormRules::_emailValido(text), valid);
    }

    // The contact form and this page take the same e-mails and refuse the same ones, a blank of any
    // kind inside an address included; each says so in its own words.
    void emailSameOnBothForms_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("ana@empresa.pt") << true;
        // QString::trimmed() counts U+00A0 as a space, so this address is accepted and saved
        // without its outer blanks. The same character inside the name or the domain has to be
        // refused.
        QTest::newRow("non-breaking spaces around") << QStringLiteral("\u00A0ana@empresa.pt\u00A0") << true;
        QTest::newRow("non-breaking space in the name") << QStringLiteral("a\u00A0b@x.pt") << false;
        QTest::newRow("non-breaking space in the domain") << QStringLiteral("ab@x\u00A0y.pt") << false;
        QTest::newRow("narrow non-breaking space") << QStringLiteral("a\u202Fb@x.pt") << false;
        QTest::newRow("ideographic space") << QStringLiteral("ab@x.\u3000pt") << false;
        QTest::newRow("en space") << QStringLiteral("a\u2002b@x.pt") << false;
        QTest::newRow("plain space") << QStringLiteral("a b@x.pt") << false;
        // The dot before the at sign does not count; one is needed in the part after it.
        QTest::newRow("no full stop after the at sign") << QStringLiteral("a.b@pt") << false;
        QTest::newRow("two at signs") << QStringLiteral("a@b@x.pt") << false;
    }
    void emailSameOnBothForms()
    {
        QFETCH(QString, email);
        QFETCH(bool, accepted);

        // The contact form, its other required fields filled in.
        ContactEmailForm contact(Services{}, AppLang::pt);
        contact.resize(800, 900);
        contact.show();
        typeInto(lineEdit(&contact, "input_company"), QStringLiteral("Padaria Sol"));
        typeInto(lineEdit(&contact, "input_name"), QStringLiteral("Ana"));
        typeInto(lineEdit(&contact, "input_subject"), QStringLiteral("Ajuda"));
        contact.setFieldText(QStringLiteral("message"), QStringLiteral("Olá"));
        typeInto(lineEdit(&contact, "input_email"), email);
        // Confirms that the field took the text unchanged, odd blanks included. Otherwise a typing
        // filter could have removed the blank, and the result below would say nothing about the
        // e-mail check.
        QCOMPARE(contact.fieldText(QStringLiteral("email")), email);
        // The spy has to exist before the click, because an accepted form finishes its send within
        // that click and the count is read straight afterwards.
        QSignalSpy sendEnded(&contact, &ContactEmailForm::sendFinished);
        QTest::mouseClick(contact.sendButton(), Qt::LeftButton);
        QCOMPARE(contact.errorText(QStringLiteral("email")), accepted ? QString() : QStringLiteral("Email inválido."));
        // Past the checks, a send starts (and ends at once here, with no session to send under).
        QCOMPARE(sendEnded.count(), accepted ? 1 : 0);

        // The create-client page.
        CriarClientePage page(Services{}, AppLang::pt);
        page.resize(700, 800);
        page.show();
        // The NIF and the name are the other fields this page requires. With both valid, the
        // e-mail alone decides whether saved is emitted.
        typeInto(lineEdit(&page, "nifField"), QStringLiteral("501234567"));
        typeInto(lineEdit(&page, "nomeField"), QStringLiteral("Ana"));
        typeInto(lineEdit(&page, "emailField"), email);
        QSignalSpy saved(&page, &CriarClientePage::saved);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        // This local variable hides the helper function error() for the rest of the test, so the
        // label is read by hand with the same isHidden() rule. The QVERIFY also makes a missing
        // label fail here.
        auto *error = page.findChild<QLabel *>(QStringLiteral("emailError"));
        QVERIFY(error);
        QCOMPARE(error->isHidden() ? QString() : error->text(),
                 accepted ? QString() : QStringLiteral("Email inválido (falta @)"));
        QCOMPARE(saved.count(), accepted ? 1 : 0);
        // Guarded because a refused address leaves the spy empty, and at(0) needs an entry.
        if (accepted)
            QCOMPARE(saved.at(0).at(0).value<ClientePtr>()->email(), email.trimmed());
    }

    void lettersRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("accents") << QStringLiteral("João Conceição-Sá") << true;
        QTest::newRow("apostrophe and dot") << QStringLiteral("O'Neil Jr.") << true;
        QTest::newRow("digit") << QStringLiteral("Empresa 2") << false;
        QTest::newRow("comma") << QStringLiteral("Silva, Lda") << false;
        QTest::newRow("ampersand") << QStringLiteral("A & B") << false;
        // U+00D7 sits among the accented capitals in Latin-1, so a plain character range from "À"
        // to "ÿ" would let it through as a letter.
        QTest::newRow("times sign") << QStringLiteral("A×B") << false;
        // Blanks are allowed between letters but are not enough alone: a name needs some other
        // content.
        QTest::newRow("blank") << QStringLiteral("   ") << false;
    }
    void lettersRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ClienteFormRules::_apenasLetrasEspacos(text), valid);
    }

    void createPageTypingFilters()
    {
        CriarClientePage page(Services{}, AppLang::pt);
        page.show();
        // The letters are dropped, leaving ten digits: 1234567890. The field holds nine, so the
        // final 0 is refused too.
        typeInto(field(&page, "nif"), QStringLiteral("12ab34567890"));
        QCOMPARE(field(&page, "nif")->text(), QStringLiteral("123456789"));
        // Without the plus sign and the blanks exactly 15 digits remain, which just fits the
        // limit.
        typeInto(field(&page, "telemovel"), QStringLiteral("+351 912 345 678 999"));
        QCOMPARE(field(&page, "telemovel")->text(), QStringLiteral("351912345678999"));
        // Only the "2" and the "&" go. The three blanks around them stay, since the filter removes
        // characters and does not merge the gaps they leave.
        typeInto(field(&page, "nome"), QStringLiteral("Ana 2 & Sá"));
        QCOMPARE(field(&page, "nome")->text(), QStringLiteral("Ana   Sá"));
        // Pasted text passes through the same filter. Unicode classes "º" as a letter, yet it has
        // to be dropped here along with the comma and the 3, leaving two blanks.
        paste(field(&page, "responsavel"), QStringLiteral("Rui, 3º Lopes"));
        QCOMPARE(field(&page, "responsavel")->text(), QStringLiteral("Rui  Lopes"));
    }

    // The characters the filter drops are named under their field, in the page's language, until the
    // save button's checks take the place of the note.
    void droppedCharactersAreNamed_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted"); // one edit, else one key press a character
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("mobile plus") << "telemovel" << "+351912345678" << false << true << "351912345678"
                                     << QString::fromUtf8("Só algarismos, até 15: não aceite “+”");
        // Both blanks are refused, each by its own key press, so the note shows one blank. The
        // digits typed after them do not clear it.
        QTest::newRow("mobile blanks, English") << "telemovel" << "912 345 678" << false << false << "912345678"
                                                << QString::fromUtf8("Digits only, up to 15: not accepted “ ”");
        // As one edit, the paste offers eleven digits and two letters. Nine digits fit; a, b and
        // two zeros are refused, and the note lists each distinct character once, in order of
        // appearance: "ab0".
        QTest::newRow("nif letters and tenth digit, pasted") << "nif" << "12ab345678900" << true << true << "123456789"
                                                             << QString::fromUtf8("Só algarismos, até 9: não aceite “ab0”");
        // Typed, each refusal names only its own key: the earlier letters are not named again.
        QTest::newRow("nif letters and tenth digit, typed") << "nif" << "12ab345678900" << false << true << "123456789"
                                                            << QString::fromUtf8("Só algarismos, até 9: não aceite “0”");
        QTest::newRow("name comma") << "nome" << "Silva, Lda" << false << true << "Silva Lda"
                                    << QString::fromUtf8("Usa apenas letras: não aceite “,”");
        QTest::newRow("contact person digits, English, pasted") << "responsavel" << "Rui 3º & Co" << true << false
                                                                << "Rui   Co" << QString::fromUtf8("Letters only: not accepted “3º&”");
        // The same text as the row above, but typed: "3", "º" and "&" are refused one after the
        // other, each replacing the note, so only the last one is named.
        QTest::newRow("contact person digits, English, typed") << "responsavel" << "Rui 3º & Co" << false << false
                                                               << "Rui   Co" << QString::fromUtf8("Letters only: not accepted “&”");
    }
    void droppedCharactersAreNamed()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(bool, pt);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        CriarClientePage page(Services{}, pt ? AppLang::pt : AppLang::en);
        page.resize(700, 800);
        page.show();
        // qPrintable() points into a temporary that lives until the end of the statement. That is
        // long enough, because the helper turns the name into a QString before it returns.
        QLineEdit *edit = field(&page, qPrintable(fieldName));
        if (pasted)
            paste(edit, typed);
        else
            typeInto(edit, typed);
        QCOMPARE(edit->text(), kept);
        QCOMPARE(error(&page, qPrintable(fieldName)), message);
        if (fieldName == QLatin1String("telemovel") && pt)
            folvarin::test::grabToPng(&page, QStringLiteral("cliente_dropped_character"));
        // A clean edit keeps the note.
        typeInto(edit, fieldName == QLatin1String("nif") ? QString()
                       : fieldName == QLatin1String("telemovel") ? QStringLiteral("1") : QStringLiteral("a"));
        // For the nif rows the call above types nothing: their field already holds nine digits, so
        // one more would be refused and change the note. The mobile rows hold 12 or 9 digits of
        // 15, so there the extra "1" is accepted.
        QCOMPARE(error(&page, qPrintable(fieldName)), message);
        // The save itself does not go through, as the NIF or the name is still empty. The field
        // under test holds a valid value, though, so its own message has to disappear.
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(error(&page, qPrintable(fieldName)), QString());
    }

    // An edit into a field at its length: a key or a paste with no room is refused (the text and the
    // cursor stay, the note names what was refused and nothing of an earlier edit); a paste with some
    // room keeps the leading digits that fit. The value saved is the one on screen.
    void editsIntoAFullField_data()
    {
        QTest::addColumn<bool>("editPage");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("start");   // the field's text before the edit
        QTest::addColumn<int>("from");        // the cursor, or the selection's start
        QTest::addColumn<int>("selected");    // characters selected from there
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("message");
        const QString nif = QStringLiteral("123456789");
        const QString tel = QStringLiteral("351912345678999");
        // These strings hide the helper functions of the same names within this function, which is
        // why the rows call arg() on them without parentheses.
        const QString nifNote = QString::fromUtf8("Só algarismos, até 9: não aceite “%1”");
        const QString telNote = QString::fromUtf8("Só algarismos, até 15: não aceite “%1”");
        QTest::newRow("nif, key at the start") << false << "nif" << nif << 0 << 0 << false << "5" << nif << 0
                                               << nifNote.arg('5');
        QTest::newRow("nif, key in the middle") << false << "nif" << nif << 4 << 0 << false << "0" << nif << 4
                                                << nifNote.arg('0');
        QTest::newRow("nif, key at the end") << false << "nif" << nif << 9 << 0 << false << "7" << nif << 9
                                             << nifNote.arg('7');
        // Each key is refused separately and the cursor stays at 3 both times. The second note
        // replaces the first, so "0" is named once.
        QTest::newRow("nif, two keys in the middle") << false << "nif" << nif << 3 << 0 << false << "00" << nif << 3
                                                     << nifNote.arg('0');
        QTest::newRow("nif, paste in the middle") << false << "nif" << nif << 5 << 0 << true << "42" << nif << 5
                                                  << nifNote.arg(QStringLiteral("42"));
        // Replacing "34" frees two places. From "a000" the letter is refused, two zeros go in and
        // the third has no room, giving 12 + 00 + 56789 with the cursor after the new digits, at
        // 4. The note names "a0".
        QTest::newRow("nif, paste over two digits") << false << "nif" << nif << 2 << 2 << true << "a000" << "120056789"
                                                    << 4 << nifNote.arg(QStringLiteral("a0"));
        // Room is counted in digits kept, not in characters pasted: the blank takes no place, so 8
        // and 9 both fit and the 0 is refused. The note names the blank and the 0.
        QTest::newRow("nif, paste into room for two") << false << "nif" << "1234567" << 7 << 0 << true << "8 90"
                                                      << nif << 9 << nifNote.arg(QStringLiteral(" 0"));
        QTest::newRow("nif, edit page, key at the start") << true << "nif" << nif << 0 << 0 << false << "5" << nif << 0
                                                          << nifNote.arg('5');
        QTest::newRow("nif, edit page, paste at the end") << true << "nif" << nif << 9 << 0 << true << "12" << nif << 9
                                                          << nifNote.arg(QStringLiteral("12"));
        QTest::newRow("mobile, key at the start") << false << "telemovel" << tel << 0 << 0 << false << "9" << tel << 0
                                                  << telNote.arg('9');
        // With no room at all, the digits are refused along with the plus sign and the blank, so
        // the note repeats the whole pasted text.
        QTest::newRow("mobile, paste in the middle") << false << "telemovel" << tel << 7 << 0 << true << "+351 9"
                                                     << tel << 7 << telNote.arg(QStringLiteral("+351 9"));
        QTest::newRow("mobile, edit page, key in the middle") << true << "telemovel" << tel << 8 << 0 << false << "1"
                                                              << tel << 8 << telNote.arg('1');
        // The selected last digit makes room for one: the 1 replaces the final 9 and the 2 is
        // refused.
        QTest::newRow("mobile, edit page, paste over one digit") << true << "telemovel" << tel << 14 << 1 << true
                                                                 << "12" << "351912345678991" << 15
                                                                 << telNote.arg('2');
    }
    void editsIntoAFullField()
    {
        QFETCH(bool, editPage);
        QFETCH(QString, fieldName);
        QFETCH(QString, start);
        QFETCH(int, from);
        QFETCH(int, selected);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(int, cursor);
        QFETCH(QString, message);
        const bool nif = fieldName == QLatin1String("nif");
        // Held as a QWidget because the row chooses between two page classes. The helpers find
        // children by name, so they work on either one.
        std::unique_ptr<QWidget> page;
        if (editPage) {
            // The edit page requires the contact person, e-mail and mobile as well, so they get
            // valid values here; otherwise the save at the end would be refused. In the mobile
            // rows the start text takes the mobile's place.
            ClientePtr c = stored(QStringLiteral("Ana"), QStringLiteral("Rita"), QStringLiteral("ana@loja.pt"),
                                  nif ? QStringLiteral("912345678") : start);
            // stored() fixes the NIF, so the fields are copied, the NIF is replaced by the start
            // text and a new client is built from the copy.
            if (nif) {
                ClienteFields f = c->fields();
                f.nif = start;
                c = std::make_shared<Cliente>(std::move(f));
            }
            page = std::make_unique<EditarClientePage>(Services{}, c, AppLang::pt);
        } else {
            page = std::make_unique<CriarClientePage>(Services{}, AppLang::pt);
        }
        page->resize(700, 800);
        page->show();
        QLineEdit *edit = field(page.get(), qPrintable(fieldName));
        // The create page opens empty, so the name is typed, and the NIF too unless it is the
        // field under test. The edit page is already filled from the client.
        if (!editPage) {
            typeInto(field(page.get(), "nome"), QStringLiteral("Ana"));
            if (!nif)
                typeInto(field(page.get(), "nif"), QStringLiteral("501234567"));
            typeInto(edit, start);
        }
        QCOMPARE(edit->text(), start);
        // An earlier edit's refusal, named until the next one.
        typeInto(edit, QStringLiteral("x"));
        // "x" is not a digit, so it is refused even in the row whose field still has room. Each
        // row therefore begins with a note naming x, and the later comparison shows that the edit
        // under test replaced it.
        QCOMPARE(error(page.get(), qPrintable(fieldName)), (nif ? nifNote() : telNote()).arg('x'));

        // The position is set only now because typing the start text left the cursor at the end. A
        // selection takes its own call, as setCursorPosition() would clear it.
        if (selected)
            edit->setSelection(from, selected);
        else
            edit->setCursorPosition(from);
        if (pasted)
            paste(edit, input);
        else
            QTest::keyClicks(edit, input);
        QCOMPARE(edit->text(), kept);
        QCOMPARE(edit->cursorPosition(), cursor);
        QCOMPARE(error(page.get(), qPrintable(fieldName)), message);
        // Only two rows match, the key at the start on each page, so each picture is taken once.
        if (nif && !pasted && from == 0)
            folvarin::test::grabToPng(page.get(), editPage ? QStringLiteral("cliente_full_nif_edit")
                                                           : QStringLiteral("cliente_full_nif_create"));

        // The signal is named as text because the pointer is a plain QWidget, which has no saved
        // member to point to. The string must match the declared signature, namespace included, or
        // the spy will not connect.
        QSignalSpy saved(page.get(), SIGNAL(saved(folvarin::ClientePtr)));
        page->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(saved.count(), 1);
        const ClientePtr c = saved.at(0).at(0).value<ClientePtr>();
        QVERIFY(c);
        QCOMPARE(nif ? c->nif() : c->telemovel(), kept);
    }

    void createPageValidation_data()
    {
        QTest::addColumn<QString>("nif");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("nifError");
        QTest::addColumn<QString>("nomeError");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("telError");
        // Only the NIF and the name are required on this page; an empty e-mail or mobile gives no
        // message.
        QTest::newRow("empty") << "" << "" << "" << ""
                               << "Campo obrigatório" << "Campo obrigatório" << "" << "";
        QTest::newRow("short nif") << "12345678" << "Ana" << "" << ""
                                   << "O NIF deve ter 9 dígitos" << "" << "" << "";
        // The address has an at sign but no dot after it, and the page shows the same message as
        // for a missing at sign.
        QTest::newRow("email without dot") << "123456789" << "Ana" << "ana@empresa" << ""
                                           << "" << "" << "Email inválido (falta @)" << "";
        // Eight digits are too few, whereas the nine of 912345678 are accepted in the edit page
        // test below.
        QTest::newRow("short phone") << "123456789" << "Ana" << "" << "91234567"
                                     << "" << "" << "" << "Número muito curto";
    }
    void createPageValidation()
    {
        QFETCH(QString, nif);
        QFETCH(QString, nome);
        QFETCH(QString, email);
        QFETCH(QString, tel);
        CriarClientePage page(Services{}, AppLang::pt);
        QSignalSpy saved(&page, &CriarClientePage::saved);
        page.show();
        typeInto(field(&page, "nif"), nif);
        typeInto(field(&page, "nome"), nome);
        typeInto(field(&page, "email"), email);
        typeInto(field(&page, "telemovel"), tel);
        // No message before the save button is pressed.
        QCOMPARE(error(&page, "nif"), QString());
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        // QTEST compares with the named column of the current row, so the expected messages need
        // no QFETCH.
        QTEST(error(&page, "nif"), "nifError");
        QTEST(error(&page, "nome"), "nomeError");
        QTEST(error(&page, "email"), "emailError");
        QTEST(error(&page, "telemovel"), "telError");
        // Each row has at least one invalid field, and one is enough to hold back the signal.
        QCOMPARE(saved.count(), 0);
    }

    void createPageEnglishMessagesFollowLanguage()
    {
        // The page reaches this object through a pointer in Services. Being declared first, it is
        // destroyed after the page.
        UiState ui;
        Services services;
        services.ui = &ui;
        CriarClientePage page(services, AppLang::pt);
        page.show();
        typeInto(field(&page, "nif"), QStringLiteral("1234"));
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(error(&page, "nif"), QStringLiteral("O NIF deve ter 9 dígitos"));
        // Save is not pressed again and no events are processed before the checks, so the messages
        // already on screen have to be translated during this call.
        ui.setLang(AppLang::en);
        QCOMPARE(error(&page, "nif"), QStringLiteral("Tax ID must have 9 digits"));
        QCOMPARE(error(&page, "nome"), QStringLiteral("Required field"));
        QCOMPARE(field(&page, "nif")->text(), QStringLiteral("1234")); // typed text survives
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("saveButton"))->text(), QStringLiteral("Save Client"));
    }

    void createPageSavesMinimalClient()
    {
        CriarClientePage page(Services{}, AppLang::pt);
        QSignalSpy saved(&page, &CriarClientePage::saved);
        page.show();
        typeInto(field(&page, "nif"), QStringLiteral("123456789"));
        typeInto(field(&page, "nome"), QStringLiteral("  Padaria Sá  "));
        // Read before the click, to give the lowest value the new client's id may have.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        const ClientePtr c = saved.at(0).at(0).value<ClientePtr>();
        QVERIFY(c);
        QCOMPARE(c->nome(), QStringLiteral("Padaria Sá"));
        QCOMPARE(c->nif(), QStringLiteral("123456789"));
        QCOMPARE(c->responsavel(), QString());
        QCOMPARE(c->email(), QString());
        QCOMPARE(c->telemovel(), QString());
        QCOMPARE(c->anos(), std::vector<int>{QDate::currentDate().year()});
        QCOMPARE(c->tipoCliente(), QStringLiteral("consultoria"));
        QCOMPARE(c->idiomaPreferido(), AppLang::pt);
        QVERIFY(c->pessoalPorAno().empty());
        // The id has to be numeric and no smaller than the time in milliseconds taken before the
        // click. Text that is not a number converts to 0 and fails.
        QVERIFY(c->id().toLongLong() >= before);
    }

    void createPageYearTypeAndLanguage()
    {
        CriarClientePage page(Services{}, AppLang::en);
        QSignalSpy saved(&page, &CriarClientePage::saved);
        auto *anos = page.findChild<QComboBox *>(QStringLiteral("anoCombo"));
        const int now = QDate::currentDate().year();
        // The list runs from four years back to four years ahead, with the current year
        // preselected: in 2025 it would be 2021 to 2029, with 2025 at index 4.
        QCOMPARE(anos->count(), 9);
        QCOMPARE(anos->itemText(0), QString::number(now - 4));
        QCOMPARE(anos->itemText(8), QString::number(now + 4));
        QCOMPARE(anos->currentText(), QString::number(now));
        anos->setCurrentIndex(0);
        auto *tipo = page.findChild<QComboBox *>(QStringLiteral("tipoCombo"));
        // The label follows the page's language, while the saved client below carries the plain
        // code "software".
        QCOMPARE(tipo->itemText(1), QStringLiteral("Software (full license)"));
        tipo->setCurrentIndex(1);
        page.findChild<QComboBox *>(QStringLiteral("idiomaCombo"))->setCurrentIndex(1);
        // The page is never shown in this test; setText() and click() work on hidden widgets as
        // well.
        field(&page, "nif")->setText(QStringLiteral("123456789"));
        field(&page, "nome")->setText(QStringLiteral("Acme"));
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(saved.count(), 1);
        const ClientePtr c = saved.at(0).at(0).value<ClientePtr>();
        QCOMPARE(c->anos(), std::vector<int>{now - 4});
        QCOMPARE(c->tipoCliente(), QStringLiteral("software"));
        QCOMPARE(c->idiomaPreferido(), AppLang::en);
    }

    void idsDifferAcrossMilliseconds()
    {
        const QString a = CriarClientePage::_gerarId();
        // Waits long enough for the millisecond clock to move on between the two ids, which is the
        // only condition under which they are compared.
        QTest::qWait(3);
        QVERIFY(CriarClientePage::_gerarId() != a);
    }

    void editPagePrefilledAndAllRequired()
    {
        // "Loja 24" contains a digit that could not be typed into the name field. It is displayed
        // as stored, and the letters-only check objects to it only on save.
        const ClientePtr c = stored(QStringLiteral("Loja 24"), QString(), QString(), QString());
        EditarClientePage page(Services{}, c, AppLang::en);
        QSignalSpy saved(&page, &EditarClientePage::saved);
        page.show();
        QCOMPARE(field(&page, "nome")->text(), QStringLiteral("Loja 24")); // stored text is not filtered
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(error(&page, "nome"), QStringLiteral("Letters only"));
        QCOMPARE(error(&page, "responsavel"), QStringLiteral("Required field"));
        QCOMPARE(error(&page, "email"), QStringLiteral("Required field"));
        QCOMPARE(error(&page, "telemovel"), QStringLiteral("Required field"));
        QCOMPARE(error(&page, "nif"), QString());
        QCOMPARE(saved.count(), 0);

        field(&page, "nome")->setText(QStringLiteral("Loja Central"));
        field(&page, "responsavel")->setText(QStringLiteral("Rita"));
        // The trailing blank passes the check and is gone from the saved e-mail compared below.
        field(&page, "email")->setText(QStringLiteral("rita@loja.pt "));
        field(&page, "telemovel")->setText(QStringLiteral("912345678"));
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(saved.count(), 1);
        const ClientePtr r = saved.at(0).at(0).value<ClientePtr>();
        // The id and the years come from the client passed in, since the test edits neither: both
        // 2025 and 2027 have to survive the save.
        QCOMPARE(r->id(), c->id());
        QCOMPARE(r->anos(), c->anos());
        QCOMPARE(r->nome(), QStringLiteral("Loja Central"));
        QCOMPARE(r->email(), QStringLiteral("rita@loja.pt"));
        QCOMPARE(c->nome(), QStringLiteral("Loja 24")); // the page itself changes nothing
    }

    void backButtonPopsWithoutResult()
    {
        PageStack stack;
        // A page beneath gives the stack something to return to, so going back takes the depth
        // from 2 to 1.
        auto *root = new QWidget;
        stack.push(root);
        auto *page = new CriarClientePage(Services{}, AppLang::pt);
        QSignalSpy saved(page, &CriarClientePage::saved);
        stack.push(page);
        stack.show();
        // After this click only the stack and the spy are read, not the page pointer, because the
        // page has been taken off the stack.
        page->findChild<QAbstractButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(stack.depth(), 1);
        QCOMPARE(saved.count(), 0);
    }
};

FOLVARIN_QTEST_MAIN(tst_cliente_form_pages, TestClienteFormPages)

} // namespace tst_cliente_form_pages
#include "tst_cliente_form_pages.moc"
