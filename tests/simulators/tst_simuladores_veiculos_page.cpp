/*
 * Drives the vehicle comparison page as a user would, typing into fields, picking choices and
 * clicking switches, then checks the labels, the model behind them and the files written. Widgets
 * are found by object name, with a_ and b_ marking the two vehicles and no prefix for shared
 * settings. Each test opens its own page, while the services, the recorder of file actions and the
 * interface state belong to the test object. HOME and TMPDIR must point to temporary folders
 * before a page exports or prints. Many amounts come from one worked example that several tests
 * type in.
 */
#include "csv_reader.h"
#include "fake_file_actions.h"
#include "model/export/private_temp.h"
#include "model_fixtures.h"
#include "platform/ui/decimal_field.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "simulators/simuladores_veiculos_page.h"
#include "test_main.h"
#include "test_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace tst_simuladores_veiculos_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The key carries the vehicle, as in a_kmAno, or none for a shared setting such as taxaIrc. An
// unknown key gives null, and callers use the result directly, so renaming a field on the page
// means changing the keys here.
DecimalField *field(QWidget *page, const QString &key)
{
    return page->findChild<DecimalField *>(QStringLiteral("num_") + key);
}

// A missing label returns a marker holding its name, so the comparison fails with a readable
// message and cannot be mistaken for a label that is empty.
QString text(QWidget *page, const QString &name)
{
    auto *l = page->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// Result figures are read as the formatted text on screen, so the checks cover rounding,
// separators and unit as well as the calculation.
QString row(QWidget *page, const QString &key)
{
    return text(page, QStringLiteral("row_") + key);
}

// Replaces the whole content and commits it with Return. The commit also rewrites the text and
// applies the limits of the field: 36900,5 becomes 36900.50, and 25 years become 20.00.
void type(DecimalField *f, const QString &keys)
{
    f->setFocus();
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, keys);
    QTest::keyClick(f, Qt::Key_Return);
}

// Selects by the stored data and not by the visible text, so it works in both languages.
void choose(QWidget *page, const QString &key, const QVariant &value)
{
    auto *box = page->findChild<QComboBox *>(QStringLiteral("choice_") + key);
    QVERIFY(box);
    const int i = box->findData(value);
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
    // Qt sends activated only when the user picks an entry; setCurrentIndex alone does not, so the
    // signal is sent by hand to imitate the user's choice.
    Q_EMIT box->activated(i);
}

} // namespace

class TestSimuladoresVeiculosPage : public QObject
{
    Q_OBJECT
private:
    // These two folders become HOME and TMPDIR, so exports and printouts land in them and vanish
    // with the test object.
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
    // Records requests to reveal or print a file, so a test can check the target and nothing opens
    // on the desktop.
    FakeFileActions m_files;
    UiState m_ui;
    // Holds pointers to m_files and m_ui, set once in initTestCase. Pages are local to a test and
    // are gone before these members.
    Services m_services;

    // The page must really be shown, because isVisible is false for any child of a window that is
    // not. The language goes to the page alone; m_ui keeps its own until a test changes it.
    std::unique_ptr<SimuladoresVeiculosPage> open(AppLang lang = AppLang::pt)
    {
        // The client's name has a space on purpose: file names must carry it as Auto_Lda, followed
        // by the year.
        ClientePtr c = ClienteYearBuilder(2025, QStringLiteral("c1"), QStringLiteral("Auto Lda")).build();
        auto page = std::make_unique<SimuladoresVeiculosPage>(m_services, c, 2025, lang);
        page->resize(1200, 900);
        page->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(page.get(), folvarin::test::kWorkWaitMs);
        return page;
    }

    // The worked example typed in: A diesel 36 900 with 3 690 of expenses, B electric 49 200 with 2 460.
    void typeWorkedExample(QWidget *page)
    {
        type(field(page, QStringLiteral("a_precoComIva")), QStringLiteral("36900"));
        type(field(page, QStringLiteral("a_despesasAnuais")), QStringLiteral("3690"));
        // With the default holding period of 4 years, 20000 km a year makes 80000 km, the divisor
        // for the cost per kilometre.
        type(field(page, QStringLiteral("a_kmAno")), QStringLiteral("20000"));
        type(field(page, QStringLiteral("b_precoComIva")), QStringLiteral("49200"));
        type(field(page, QStringLiteral("b_despesasAnuais")), QStringLiteral("2460,00"));
        type(field(page, QStringLiteral("b_kmAno")), QStringLiteral("20000"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Changing the environment redirects the page's own path lookups, so it runs its normal
        // export and print code.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_services.files = &m_files;
        m_services.ui = &m_ui;
    }
    // Clears the recorded file actions and returns to Portuguese, so counts such as one reveal
    // belong to the current test alone.
    void init()
    {
        m_files.clear();
        m_ui.setLang(AppLang::pt);
    }

    // In both languages Diesel is expected as the best choice: with nothing typed both totals are
    // zero, and the tie goes to A.
    void opensWithTheDefaults_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("nameB");
        QTest::addColumn<QString>("best");
        QTest::addColumn<QString>("perKm");
        QTest::newRow("pt") << int(AppLang::pt) << QString::fromUtf8("Elétrico")
                            << QStringLiteral("Melhor custo total (horizonte): Diesel")
                            << QString::fromUtf8("— (define km/ano)");
        QTest::newRow("en") << int(AppLang::en) << QStringLiteral("Electric")
                            << QStringLiteral("Best total cost (horizon): Diesel") << QString::fromUtf8("— (set km/year)");
    }
    // Fields left at zero show no text, while result rows show 0.00 €. The advanced part starts
    // closed, and its rows are compared once it is open.
    void opensWithTheDefaults()
    {
        QFETCH(int, lang);
        QFETCH(QString, nameB);
        QFETCH(QString, best);
        QFETCH(QString, perKm);
        auto page = open(AppLang(lang));
        QCOMPARE(text(page.get(), QStringLiteral("a_title")), QStringLiteral("Diesel"));
        QCOMPARE(text(page.get(), QStringLiteral("b_title")), nameB);
        QCOMPARE(field(page.get(), QStringLiteral("a_precoComIva"))->text(), QString());
        QCOMPARE(field(page.get(), QStringLiteral("b_precoComIva"))->text(), QString());
        QCOMPARE(text(page.get(), QStringLiteral("best")), best);
        for (const char *w : {"a_", "b_"}) {
            for (const char *k : {"ivaCompraDedutivel", "ivaDespesasDedutivel", "poupancaIrc", "tributacaoAutonoma",
                                  "custoLiquidoAnual", "custoTotalHorizonte", "vantagemAno", "vantagemHorizonte"})
                QCOMPARE(row(page.get(), QLatin1String(w) + QLatin1String(k)), QString::fromUtf8("0.00 €"));
        }
        QVERIFY(!page->avancado());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("advancedCard"))->isHidden());
        // The tip belongs to the simple view and the card to the advanced one, so switching must
        // swap them.
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("a_tip"))->isVisible());
        page->setAvancado(true);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("advancedCard"))->isVisible());
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("a_tip"))->isVisible());
        // Without kilometres there is nothing to divide by, so the row shows a dash and a hint.
        QCOMPARE(row(page.get(), QStringLiteral("a_custoKm")), perKm);
        QCOMPARE(row(page.get(), QStringLiteral("b_custoKm")), perKm);
        QCOMPARE(field(page.get(), QStringLiteral("taxaIrc"))->text(), QStringLiteral("21.00"));
        QCOMPARE(field(page.get(), QStringLiteral("a_taxaTa"))->text(), QStringLiteral("10.00"));
        // B is electric and starts with a rate of zero, which the field shows as empty text; A
        // starts at 10 %.
        QCOMPARE(field(page.get(), QStringLiteral("b_taxaTa"))->text(), QString());
        QCOMPARE(field(page.get(), QStringLiteral("anosDetencao"))->text(), QStringLiteral("4.00"));
        // The loss of value is a share of the price, and with no price the row shows a dash.
        QCOMPARE(row(page.get(), QStringLiteral("a_desvTotal")), QString::fromUtf8("—"));
    }

    // Checks the example end to end. A recovers no VAT, so its full prices count; B recovers all
    // of it, so its net prices count. The comments below rebuild the expected figures from the
    // typed amounts and the defaults of 4 years, 21 % tax and 10 % autonomous tax for A.
    void workedExampleOnScreen()
    {
        auto page = open();
        typeWorkedExample(page.get());
        // Price and expenses make 36900 + 4 × 3690 = 51660. Each year's base is 6250 + 3690 =
        // 9940, which saves 21 %, or 2087.40, and costs 10 %, or 994.00. So 51660 − 8349.60 + 3976
        // = 47286.40.
        QCOMPARE(row(page.get(), QStringLiteral("a_custoTotalHorizonte")), QString::fromUtf8("47286.40 €"));
        // Net of 23 % VAT the price is 40000 and the expenses 2000 a year, 48000 over four years.
        // Less 21 % that leaves 37920.
        QCOMPARE(row(page.get(), QStringLiteral("b_custoTotalHorizonte")), QString::fromUtf8("37920.00 €"));
        // One year of A: 6250 depreciation + 3690 expenses + 994 autonomous tax − 2087.40 saved =
        // 8846.60.
        QCOMPARE(row(page.get(), QStringLiteral("a_custoLiquidoAnual")), QString::fromUtf8("8846.60 €"));
        QCOMPARE(row(page.get(), QStringLiteral("b_ivaDespesasDedutivel")), QString::fromUtf8("460.00 €"));
        QCOMPARE(text(page.get(), QStringLiteral("best")), QString::fromUtf8("Melhor custo total (horizonte): Elétrico"));
        // This is what B saves by itself, not its lead over A: 9200 VAT on the purchase, 4 × 460
        // on expenses and 10080 of tax give 21120. The gap between the two totals is only 9366.40.
        QCOMPARE(row(page.get(), QStringLiteral("b_vantagemHorizonte")), QString::fromUtf8("21120.00 €"));
        page->setAvancado(true);
        // The total spread over 48 months: 47286.40 / 48 = 985.13.
        QCOMPARE(row(page.get(), QStringLiteral("a_custoMensal")), QString::fromUtf8("985.13 €"));
        // 47286.40 / 80000 = 0.591. This row has three decimals and a comma, unlike the amounts in
        // euros, which keep a point.
        QCOMPARE(row(page.get(), QStringLiteral("a_custoKm")), QString::fromUtf8("0,591 €/km"));
        QCOMPARE(row(page.get(), QStringLiteral("b_custoKm")), QString::fromUtf8("0,474 €/km"));
        // The share of the price lost at the automatic residual: 1 − 19262.03 / 36900 = 0.478.
        QCOMPARE(row(page.get(), QStringLiteral("a_desvTotal")), QStringLiteral("47.8 %"));
        // Four years at 6250 make 25000, less than the 36900 paid, so the depreciation counted
        // here does not rest on the full price.
        QCOMPARE(row(page.get(), QStringLiteral("a_depAno")), QString::fromUtf8("6250.00 €"));
        QCOMPARE(row(page.get(), QStringLiteral("a_depMes")), QString::fromUtf8("520.83 €"));
        // The amount equals 36900 × 0.85^4, a loss of 15 % a year for four years. It is only shown
        // here; the total above does not subtract it until the automatic residual is switched on.
        QCOMPARE(text(page.get(), QStringLiteral("a_autoRes")), QString::fromUtf8("Residual auto A: 19262.03 €"));
        // The share of the expense VAT follows the purchase VAT while automatic.
        QCOMPARE(field(page.get(), QStringLiteral("a_ivaDedutivelDespesas"))->text(), QString());
        QCOMPARE(field(page.get(), QStringLiteral("b_ivaDedutivelDespesas"))->text(), QStringLiteral("100.00"));

        auto *table = page->findChild<QTableWidget *>(QStringLiteral("yearByYearTable"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("yearByYearBody"))->isHidden());
        page->findChild<QToolButton *>(QStringLiteral("yearByYearToggle"))->click();
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("yearByYearBody"))->isVisible());
        // One row for the purchase and one for each of the 4 years. After the year column come
        // market and book value, first for A and then for B.
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString::fromUtf8("Diesel • Mercado"));
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QString::fromUtf8("Elétrico • Contab."));
        QCOMPARE(table->item(0, 1)->text(), QString::fromUtf8("36900.00 €"));
        // The book value starts from 25000, not from the price: 25000 − 6250 = 18750 after one
        // year and zero after the fourth.
        QCOMPARE(table->item(1, 2)->text(), QString::fromUtf8("18750.00 €"));
        QCOMPARE(table->item(4, 2)->text(), QString::fromUtf8("0.00 €"));
    }

    // Separates what the keys leave in the field, what the model stores and what appears after
    // Return. Either decimal mark is accepted. Text with two separators can be typed but counts as
    // zero, and the field empties on Return; refused keys never appear, so "-3x y" leaves 3.
    void fieldRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma") << "36900,5" << "36900,5" << 36900.5 << "36900.50";
        QTest::newRow("point") << "0.125" << "0.125" << 0.125 << "0.13";
        QTest::newRow("thousands and comma") << "1.000,50" << "1.000,50" << 0.0 << "";
        QTest::newRow("two points") << "1.2.3" << "1.2.3" << 0.0 << "";
        QTest::newRow("refused keys") << "-3x y" << "3" << 3.0 << "3.00";
        QTest::newRow("empty") << "" << "" << 0.0 << "";
    }
    // Runs the same rule over four fields of both vehicles. It does not use type(), because the
    // text and the model must be checked before Return reformats the field.
    void fieldRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        auto page = open();
        using Member = double VeiculoSimInput::*;
        const QList<QPair<QString, Member>> fields = {
            {QStringLiteral("precoComIva"), &VeiculoSimInput::precoComIva},
            {QStringLiteral("emissoesCo2"), &VeiculoSimInput::emissoesCo2},
            {QStringLiteral("despesasAnuais"), &VeiculoSimInput::despesasAnuais},
            {QStringLiteral("kmAno"), &VeiculoSimInput::kmAno},
        };
        for (const char *w : {"a_", "b_"}) {
            for (const auto &[key, member] : fields) {
                DecimalField *f = field(page.get(), QLatin1String(w) + key);
                f->setFocus();
                f->selectAll();
                QTest::keyClick(f, Qt::Key_Backspace);
                QTest::keyClicks(f, typed);
                QCOMPARE(f->text(), accepted);
                const VeiculoSimInput &s = QLatin1String(w) == QLatin1String("a_") ? page->model().a : page->model().b;
                // The model follows each key without waiting for Return. It also keeps the typed
                // precision: 0.125 is stored as such although the field later shows 0.13.
                QCOMPARE(s.*member, stored);
                QTest::keyClick(f, Qt::Key_Return);
                QCOMPARE(f->text(), shown);
            }
        }
    }

    // Choosing electric sets the rate to zero, and going back to diesel does not bring the 10 %
    // back. With a price of 36900 the tax row therefore stays at 0.00 €.
    void electricClearsTheAutonomousTax()
    {
        auto page = open();
        page->setAvancado(true);
        choose(page.get(), QStringLiteral("a_energia"), int(TipoEnergia::eletrico));
        QCOMPARE(page->model().a.taxaTa, 0.0);
        QCOMPARE(field(page.get(), QStringLiteral("a_taxaTa"))->text(), QString());
        choose(page.get(), QStringLiteral("a_energia"), int(TipoEnergia::diesel));
        QCOMPARE(field(page.get(), QStringLiteral("a_taxaTa"))->text(), QString());
        type(field(page.get(), QStringLiteral("a_precoComIva")), QStringLiteral("36900"));
        QCOMPARE(row(page.get(), QStringLiteral("a_tributacaoAutonoma")), QString::fromUtf8("0.00 €"));
    }

    // The detailed mode replaces the single expenses figure by a sum of lines. On the first switch
    // the 3000 already typed moves into the "Other" line, so the total does not change.
    void detailedExpenses()
    {
        auto page = open();
        type(field(page.get(), QStringLiteral("a_despesasAnuais")), QStringLiteral("3000"));
        auto *sw = page->findChild<QCheckBox *>(QStringLiteral("a_detalhadas"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("a_detalhe"))->isHidden());
        sw->click();
        QVERIFY(page->model().a.usarDespesasDetalhadas);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("a_detalhe"))->isVisible());
        QCOMPARE(field(page.get(), QStringLiteral("a_outrosAno"))->text(), QStringLiteral("3000.00"));
        QCOMPARE(text(page.get(), QStringLiteral("a_detalheTotal")), QString::fromUtf8("Total: 3000.00 €"));
        // While the lines are in use the total is their sum, so its field is locked and only
        // displays it.
        QVERIFY(!field(page.get(), QStringLiteral("a_despesasAnuais"))->isEnabled());
        type(field(page.get(), QStringLiteral("a_combustivelAno")), QStringLiteral("500"));
        QCOMPARE(text(page.get(), QStringLiteral("a_detalheTotal")), QString::fromUtf8("Total: 3500.00 €"));
        QCOMPARE(field(page.get(), QStringLiteral("a_despesasAnuais"))->text(), QStringLiteral("3500.00"));
        // Going back to the single figure keeps the sum, 3000 + 500 = 3500, and unlocks the field.
        sw->click();
        QCOMPARE(page->model().a.despesasAnuais, 3500.0);
        QVERIFY(field(page.get(), QStringLiteral("a_despesasAnuais"))->isEnabled());
        QCOMPARE(field(page.get(), QStringLiteral("a_despesasAnuais"))->text(), QStringLiteral("3500.00"));

        // B with a line already filled: nothing is copied into "Other".
        type(field(page.get(), QStringLiteral("b_despesasAnuais")), QStringLiteral("2000"));
        auto *swB = page->findChild<QCheckBox *>(QStringLiteral("b_detalhadas"));
        // The first switch puts 2000 into "Other" and the insurance adds 400. After switching off
        // and on again "Other" must still be 2000; copying the total again would count the
        // insurance twice.
        swB->click();
        type(field(page.get(), QStringLiteral("b_segurosAno")), QStringLiteral("400"));
        swB->click();
        swB->click();
        QCOMPARE(field(page.get(), QStringLiteral("b_outrosAno"))->text(), QStringLiteral("2000.00"));
    }

    // Values beyond a limit move to the nearest bound: years stay between 1 and 20, and 40 % VAT
    // and a 70 % yearly loss come down to 30 and 60. Years are also rounded to whole numbers, so
    // 2.5 becomes 3, while a rate keeps its decimals.
    void advancedFieldsHoldTheirRanges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("holding 25") << "anosDetencao" << "25" << "20.00";
        QTest::newRow("holding 0") << "anosDetencao" << "0" << "1.00";
        QTest::newRow("holding 2.5") << "anosDetencao" << "2.5" << "3.00";
        QTest::newRow("VAT 40") << "taxaIva" << "40" << "30.00";
        QTest::newRow("devaluation 70") << "a_desvalorizacao" << "70" << "60.00";
        QTest::newRow("TA 12,5") << "b_taxaTa" << "12,5" << "12.50";
    }
    void advancedFieldsHoldTheirRanges()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto page = open();
        page->setAvancado(true);
        type(field(page.get(), key), typed);
        QCOMPARE(field(page.get(), key)->text(), shown);
        // The holding period and the VAT rate have one field for both vehicles, so a change must
        // reach B as well as A. Rates are typed in percent and stored as fractions, 30 as 0.3.
        if (key == QLatin1String("anosDetencao"))
            QCOMPARE(page->model().b.anosDetencao, page->model().a.anosDetencao);
        if (key == QLatin1String("taxaIva"))
            QCOMPARE(page->model().b.taxaIva, 0.3);
    }

    // Until a share is typed it follows the other choices. Once A holds 30 %, changing its seats
    // must not overwrite it; each vehicle leaves the automatic mode on its own.
    void typedShareLeavesTheAutomaticMode()
    {
        auto page = open();
        page->setAvancado(true);
        type(field(page.get(), QStringLiteral("a_ivaDedutivelDespesas")), QStringLiteral("30"));
        QCOMPARE(page->model().a.ivaDedutivelDespesas, 0.3);
        choose(page.get(), QStringLiteral("a_lugares"), 2);
        QCOMPARE(field(page.get(), QStringLiteral("a_ivaDedutivelDespesas"))->text(), QStringLiteral("30.00"));
        // B is still automatic: two seats raise its share to 100 %.
        choose(page.get(), QStringLiteral("b_lugares"), 2);
        QCOMPARE(field(page.get(), QStringLiteral("b_ivaDedutivelDespesas"))->text(), QStringLiteral("100.00"));
    }

    // The residual is subtracted from the total over the horizon. A typed 1000 turns 47286.40 into
    // 46286.40, and the automatic 19262.03 turns it into 28024.37.
    void automaticResidual()
    {
        auto page = open();
        typeWorkedExample(page.get());
        page->setAvancado(true);
        type(field(page.get(), QStringLiteral("a_residual")), QStringLiteral("1000"));
        QCOMPARE(row(page.get(), QStringLiteral("a_custoTotalHorizonte")), QString::fromUtf8("46286.40 €"));
        page->findChild<QCheckBox *>(QStringLiteral("a_usarResidualAuto"))->click();
        DecimalField *residual = field(page.get(), QStringLiteral("a_residual"));
        // In automatic mode the field shows the computed value and cannot be edited.
        QVERIFY(!residual->isEnabled());
        QCOMPARE(residual->text(), QStringLiteral("19262.03"));
        QCOMPARE(row(page.get(), QStringLiteral("a_residualUsado")), QString::fromUtf8("19262.03 €"));
        QCOMPARE(row(page.get(), QStringLiteral("a_custoTotalHorizonte")), QString::fromUtf8("28024.37 €"));
        page->findChild<QCheckBox *>(QStringLiteral("a_usarResidualAuto"))->click();
        QVERIFY(residual->isEnabled());
        // The typed 1000 is kept aside while the automatic value is shown, so switching back
        // restores both the field and the total.
        QCOMPARE(residual->text(), QStringLiteral("1000.00"));
        QCOMPARE(row(page.get(), QStringLiteral("a_custoTotalHorizonte")), QString::fromUtf8("46286.40 €"));
    }

    // Changes a rate in the advanced part first, to show that clearing resets values there too,
    // and not only the fields of the simple view.
    void clearWhileAdvancedIsOpen()
    {
        auto page = open();
        typeWorkedExample(page.get());
        page->setAvancado(true);
        type(field(page.get(), QStringLiteral("a_taxaTa")), QStringLiteral("25"));
        auto *options = page->findChild<QToolButton *>(QStringLiteral("simOptions"));
        QCOMPARE(options->toolTip(), QStringLiteral("Opções"));
        QStringList entries;
        // Joins the label and the data of each entry, so one comparison fixes the texts, the
        // option keys and the order. The keys for export and print are the ones other tests pass
        // to runOption.
        for (QAction *a : options->menu()->actions())
            entries << a->text() + QLatin1Char('=') + a->data().toString();
        QCOMPARE(entries, (QStringList{"Limpar=clear", "Exportar (Excel)=export", "Imprimir=print"}));
        // The first entry is the clear action, as the comparison above has just established.
        options->menu()->actions().at(0)->trigger();
        QVERIFY(!page->avancado());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("advancedCard"))->isHidden());
        QCOMPARE(currentToastText(page.get()), QStringLiteral("Parâmetros limpos."));
        // Clearing returns to the starting values and not to zeros: A gets its 10 % back and B
        // stays at 0.
        QCOMPARE(page->model().a.taxaTa, 0.10);
        QCOMPARE(page->model().b.taxaTa, 0.0);
        QCOMPARE(field(page.get(), QStringLiteral("a_precoComIva"))->text(), QString());
        QCOMPARE(field(page.get(), QStringLiteral("a_taxaTa"))->text(), QStringLiteral("10.00"));
        QCOMPARE(row(page.get(), QStringLiteral("a_custoTotalHorizonte")), QString::fromUtf8("0.00 €"));
    }

    // The language changes while the page is open, so the texts must be refreshed in place, and a
    // second change must bring the Portuguese ones back.
    void followsTheLanguage()
    {
        auto page = open(AppLang::pt);
        m_ui.setLang(AppLang::en);
        QCOMPARE(text(page.get(), QStringLiteral("pageTitle")), QString::fromUtf8("Vehicle Simulators"));
        // B's default name is a text of the page; the figures stay as they were.
        QCOMPARE(text(page.get(), QStringLiteral("b_title")), QString::fromUtf8("Electric"));
        QCOMPARE(page->model().csvHeader(AppLang::en), (QStringList{QStringLiteral("Field"), QStringLiteral("Diesel"),
                                                                    QStringLiteral("Electric")}));
        m_ui.setLang(AppLang::pt);
        QCOMPARE(text(page.get(), QStringLiteral("b_title")), QString::fromUtf8("Elétrico"));
    }

    // Both languages separate cells by semicolons. Portuguese amounts have a decimal comma and are
    // written in quotes; English ones have a point and no quotes. The last two columns hold the
    // same line as raw text and as cells read back.
    void exportCsv_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("totalLine");
        QTest::addColumn<QStringList>("totalCells");
        QTest::addColumn<QString>("message");
        QTest::newRow("pt") << int(AppLang::pt) << QString::fromUtf8("Campo;Diesel;Elétrico")
                            << QStringLiteral("Custo total no horizonte;\"47286,40\";\"37920,00\"")
                            << QStringList{"Custo total no horizonte", "47286,40", "37920,00"}
                            << QStringLiteral("Exportado para CSV (Excel): ");
        QTest::newRow("en") << int(AppLang::en) << QStringLiteral("Field;Diesel;Electric")
                            << QStringLiteral("Total horizon cost;47286.40;37920.00")
                            << QStringList{"Total horizon cost", "47286.40", "37920.00"}
                            << QStringLiteral("Exported to CSV (Excel): ");
    }
    // Follows an export from the typed example to the file: where it is saved, how it is named,
    // what the toast says, and the content both as text and as parsed cells.
    void exportCsv()
    {
        QFETCH(int, lang);
        QFETCH(QString, header);
        QFETCH(QString, totalLine);
        QFETCH(QStringList, totalCells);
        QFETCH(QString, message);
        auto page = open(AppLang(lang));
        typeWorkedExample(page.get());
        page->runOption(QStringLiteral("export"));
        QCOMPARE(m_files.count(QStringLiteral("reveal")), 1);
        // The path is taken from the recorded reveal request, so the file that is read is the one
        // the user would be shown.
        const QString path = m_files.targets(QStringLiteral("reveal")).at(0);
        QVERIFY2(path.startsWith(m_home.path() + QStringLiteral("/Documents/Folvarin/Exports/")), qPrintable(path));
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(name.startsWith(QStringLiteral("simulador_veiculos_Auto_Lda_2025_")) && name.endsWith(QStringLiteral(".csv")),
                 qPrintable(name));
        QCOMPARE(currentToastText(page.get()), message + path);

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 12); // 11 lines and the empty text after the last line feed
        QCOMPARE(lines.at(0), header);
        QCOMPARE(lines.at(10), totalLine);
        // Reading the file back shows that the quotes belong to the format and not to the value:
        // "47286,40" comes out as 47286,40, and each line has three cells.
        const std::optional<QList<QStringList>> csv = readCsvFile(path);
        QVERIFY(csv);
        QCOMPARE(csv->size(), 11);
        for (const QStringList &cells : *csv)
            QCOMPARE(cells.size(), 3);
        QCOMPARE(csv->at(10), totalCells);
    }

    // A printout has the same 11 lines as an export, but goes to the private temporary folder with
    // print in its name. Success shows no toast, since the file is handed straight to the print
    // action.
    void printCsv()
    {
        auto page = open();
        page->runOption(QStringLiteral("print"));
        QCOMPARE(m_files.count(QStringLiteral("print")), 1);
        const QString path = m_files.targets(QStringLiteral("print")).at(0);
        QCOMPARE(QFileInfo(path).absolutePath(), privateTempDir().path);
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("simulador_veiculos_Auto_Lda_2025_print_")));
        QCOMPARE(readCsvFile(path)->size(), 11);
        QCOMPARE(currentToastText(page.get()), QString());
    }

    void failedWritesSaySo_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("export pt") << int(AppLang::pt) << "export" << "Não foi possível exportar o CSV: ";
        QTest::newRow("print en") << int(AppLang::en) << "print" << "Could not prepare the printout: ";
    }
    // Makes the write fail without touching permissions, then expects the message for that option
    // and no reveal or print request, as there is no file to hand over.
    void failedWritesSaySo()
    {
        QFETCH(int, lang);
        QFETCH(QString, option);
        QFETCH(QString, message);
        auto page = open(AppLang(lang));
        QTemporaryDir blocked;
        // An ordinary file stands where a folder is needed, so nothing can be created below it.
        const QString file = blocked.filePath(QStringLiteral("not-a-folder"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Exports are saved under HOME and printouts under TMPDIR, so each option needs its own
        // variable redirected.
        const char *var = option == QLatin1String("export") ? "HOME" : "TMPDIR";
        const QByteArray saved = qgetenv(var);
        qputenv(var, QFile::encodeName(file));
        page->runOption(option);
        // Restored before any check, because a failing check leaves the function at once and later
        // tests would inherit the broken path.
        qputenv(var, saved);
        QVERIFY2(currentToastText(page.get()).startsWith(message), qPrintable(currentToastText(page.get())));
        QCOMPARE(m_files.calls.size(), std::size_t(0));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("pt-dark") << int(AppLang::pt) << true;
        QTest::newRow("en-light") << int(AppLang::en) << false;
        QTest::newRow("pt-light") << int(AppLang::pt) << false;
        QTest::newRow("en-dark") << int(AppLang::en) << true;
    }
    // Draws the filled page in each language and theme with the expense lines, the advanced part
    // and the yearly table open. Only the existence of the picture is checked.
    void screenshots()
    {
        QFETCH(int, lang);
        QFETCH(bool, dark);
        // The theme is applied before the page is built, so the page is created with the right
        // colours.
        applyTestTheme(dark);
        auto page = open(AppLang(lang));
        typeWorkedExample(page.get());
        page->findChild<QCheckBox *>(QStringLiteral("b_detalhadas"))->click();
        page->setAvancado(true);
        page->findChild<QToolButton *>(QStringLiteral("yearByYearToggle"))->click();
        // A height of 3000 makes room for the opened sections in one picture.
        page->resize(1200, 3000);
        // The data tag becomes part of the name, so the four runs do not overwrite each other.
        const QString path = grabToPng(page.get(), QStringLiteral("vehicle_sim_") + QLatin1String(QTest::currentDataTag()));
        QVERIFY(QFileInfo::exists(path));
    }
};

FOLVARIN_QTEST_MAIN(tst_simuladores_veiculos_page, TestSimuladoresVeiculosPage)

} // namespace tst_simuladores_veiculos_page
#include "tst_simuladores_veiculos_page.moc"
