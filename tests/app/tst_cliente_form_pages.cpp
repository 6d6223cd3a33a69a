#include "app/cliente_form_fields.h"
#include "app/cliente_form_rules.h"
#include "app/criar_cliente_page.h"
#include "app/editar_cliente_page.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "test_main.h"

#include <QComboBox>
#include <QApplication>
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

QLineEdit *field(QWidget *page, const char *name)
{
    return page->findChild<QLineEdit *>(QString::fromLatin1(name) + QStringLiteral("Field"));
}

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
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

void paste(QLineEdit *edit, const QString &text)
{
    // What a paste does: an edit by the user that inserts the whole text at once.
    edit->insert(text);
    Q_EMIT edit->textEdited(edit->text());
}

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

class TestClienteFormPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emailRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ana@empresa.pt" << true;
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

    void lettersRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("accents") << QStringLiteral("João Conceição-Sá") << true;
        QTest::newRow("apostrophe and dot") << QStringLiteral("O'Neil Jr.") << true;
        QTest::newRow("digit") << QStringLiteral("Empresa 2") << false;
        QTest::newRow("comma") << QStringLiteral("Silva, Lda") << false;
        QTest::newRow("ampersand") << QStringLiteral("A & B") << false;
        QTest::newRow("times sign") << QStringLiteral("A×B") << false;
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
        typeInto(field(&page, "nif"), QStringLiteral("12ab34567890"));
        QCOMPARE(field(&page, "nif")->text(), QStringLiteral("123456789"));
        typeInto(field(&page, "telemovel"), QStringLiteral("+351 912 345 678 999"));
        QCOMPARE(field(&page, "telemovel")->text(), QStringLiteral("351912345678999"));
        typeInto(field(&page, "nome"), QStringLiteral("Ana 2 & Sá"));
        QCOMPARE(field(&page, "nome")->text(), QStringLiteral("Ana   Sá"));
        paste(field(&page, "responsavel"), QStringLiteral("Rui, 3º Lopes"));
        QCOMPARE(field(&page, "responsavel")->text(), QStringLiteral("Rui  Lopes"));
    }

    // The characters the filter drops are named under their field, in the page's language, until the
    // save button's checks take the place of the note.
    void droppedCharactersAreNamed_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("mobile plus") << "telemovel" << "+351912345678" << true << "351912345678"
                                     << QString::fromUtf8("Só algarismos, até 15: não aceite “+”");
        QTest::newRow("mobile blanks, English") << "telemovel" << "912 345 678" << false << "912345678"
                                                << QString::fromUtf8("Digits only, up to 15: not accepted “ ”");
        QTest::newRow("nif letters and tenth digit") << "nif" << "12ab345678900" << true << "123456789"
                                                     << QString::fromUtf8("Só algarismos, até 9: não aceite “ab0”");
        QTest::newRow("name comma") << "nome" << "Silva, Lda" << true << "Silva Lda"
                                    << QString::fromUtf8("Usa apenas letras: não aceite “,”");
        QTest::newRow("contact person digits, English") << "responsavel" << "Rui 3º & Co" << false << "Rui   Co"
                                                        << QString::fromUtf8("Letters only: not accepted “3º&”");
    }
    void droppedCharactersAreNamed()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(bool, pt);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        CriarClientePage page(Services{}, pt ? AppLang::pt : AppLang::en);
        page.resize(700, 800);
        page.show();
        QLineEdit *edit = field(&page, qPrintable(fieldName));
        typeInto(edit, typed);
        QCOMPARE(edit->text(), kept);
        QCOMPARE(error(&page, qPrintable(fieldName)), message);
        if (fieldName == QLatin1String("telemovel") && pt)
            folvarin::test::grabToPng(&page, QStringLiteral("cliente_dropped_character"));
        // A clean edit keeps the note.
        typeInto(edit, fieldName == QLatin1String("nif") ? QString()
                       : fieldName == QLatin1String("telemovel") ? QStringLiteral("1") : QStringLiteral("a"));
        QCOMPARE(error(&page, qPrintable(fieldName)), message);
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(error(&page, qPrintable(fieldName)), QString());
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
        QTest::newRow("empty") << "" << "" << "" << ""
                               << "Campo obrigatório" << "Campo obrigatório" << "" << "";
        QTest::newRow("short nif") << "12345678" << "Ana" << "" << ""
                                   << "O NIF deve ter 9 dígitos" << "" << "" << "";
        QTest::newRow("email without dot") << "123456789" << "Ana" << "ana@empresa" << ""
                                           << "" << "" << "Email inválido (falta @)" << "";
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
        QTEST(error(&page, "nif"), "nifError");
        QTEST(error(&page, "nome"), "nomeError");
        QTEST(error(&page, "email"), "emailError");
        QTEST(error(&page, "telemovel"), "telError");
        QCOMPARE(saved.count(), 0);
    }

    void createPageEnglishMessagesFollowLanguage()
    {
        UiState ui;
        Services services;
        services.ui = &ui;
        CriarClientePage page(services, AppLang::pt);
        page.show();
        typeInto(field(&page, "nif"), QStringLiteral("1234"));
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(error(&page, "nif"), QStringLiteral("O NIF deve ter 9 dígitos"));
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
        QVERIFY(c->id().toLongLong() >= before);
    }

    void createPageYearTypeAndLanguage()
    {
        CriarClientePage page(Services{}, AppLang::en);
        QSignalSpy saved(&page, &CriarClientePage::saved);
        auto *anos = page.findChild<QComboBox *>(QStringLiteral("anoCombo"));
        const int now = QDate::currentDate().year();
        QCOMPARE(anos->count(), 9);
        QCOMPARE(anos->itemText(0), QString::number(now - 4));
        QCOMPARE(anos->itemText(8), QString::number(now + 4));
        QCOMPARE(anos->currentText(), QString::number(now));
        anos->setCurrentIndex(0);
        auto *tipo = page.findChild<QComboBox *>(QStringLiteral("tipoCombo"));
        QCOMPARE(tipo->itemText(1), QStringLiteral("Software (full license)"));
        tipo->setCurrentIndex(1);
        page.findChild<QComboBox *>(QStringLiteral("idiomaCombo"))->setCurrentIndex(1);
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
        QTest::qWait(3);
        QVERIFY(CriarClientePage::_gerarId() != a);
    }

    void editPagePrefilledAndAllRequired()
    {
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
        field(&page, "email")->setText(QStringLiteral("rita@loja.pt "));
        field(&page, "telemovel")->setText(QStringLiteral("912345678"));
        page.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(saved.count(), 1);
        const ClientePtr r = saved.at(0).at(0).value<ClientePtr>();
        QCOMPARE(r->id(), c->id());
        QCOMPARE(r->anos(), c->anos());
        QCOMPARE(r->nome(), QStringLiteral("Loja Central"));
        QCOMPARE(r->email(), QStringLiteral("rita@loja.pt"));
        QCOMPARE(c->nome(), QStringLiteral("Loja 24")); // the page itself changes nothing
    }

    void backButtonPopsWithoutResult()
    {
        PageStack stack;
        auto *root = new QWidget;
        stack.push(root);
        auto *page = new CriarClientePage(Services{}, AppLang::pt);
        QSignalSpy saved(page, &CriarClientePage::saved);
        stack.push(page);
        stack.show();
        page->findChild<QAbstractButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(stack.depth(), 1);
        QCOMPARE(saved.count(), 0);
    }
};

FOLVARIN_QTEST_MAIN(tst_cliente_form_pages, TestClienteFormPages)

} // namespace tst_cliente_form_pages
#include "tst_cliente_form_pages.moc"
