/*
 * Drives the yearly overview page the way a user would and compares the text of its labels with
 * fixed amounts. The page tests build their own services, client and page, move to a month through
 * the selector, a table click or selectMonth, and read the outcome back from child widgets found
 * by object name, so renaming a widget breaks them. The figures are totals from January up to the
 * selected month, which is why the month is chosen before anything is read. One test also hands
 * the page a UiState and switches its language while the page is alive.
 */
#include "model/aggregations.h"
#include "planning/demonstracoes_chip.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/visao_geral_page.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

namespace tst_visao_geral_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Looks the label up by object name anywhere below the page. A key without a label gives a text
// naming that key, so the comparison fails with a readable message instead of going through a null
// pointer.
QString kv(const QWidget &page, const QString &key)
{
    auto *l = page.findChild<QLabel *>(QStringLiteral("kv_") + key);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(key);
}

// Reads the translated caption that belongs to a value: for q1 the caption is kv_q1_label and the
// value is kv_q1.
QString kvLabel(const QWidget &page, const QString &key)
{
    auto *l = page.findChild<QLabel *>(QStringLiteral("kv_") + key + QStringLiteral("_label"));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(key);
}

// Headline cards follow their own naming, as in kpi_receita_value. Some figures stand on the page
// twice, for example kpi_ebitda_value and kv_ebitdaKv, and both copies are compared.
QString kpi(const QWidget &page, const QString &key)
{
    auto *l = page.findChild<QLabel *>(QStringLiteral("kpi_") + key + QStringLiteral("_value"));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(key);
}

// What the page shows for a figure that cannot be worked out, as distinct from a computed zero
// such as € 0.00.
const QString dash = QString::fromUtf8("—");

} // namespace

// There are no fixture members, so a test can be changed or run alone without preparing state for
// another.
class TestVisaoGeralPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends Qt's standard locations to separate test folders, so a run does not touch
    // the settings or data of the user who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Fixes the defaults a new page must have: month 1, table hidden, 50 % of one cost group and 0
    // % of the other counted as variable.
    void estadoInicial()
    {
        Services s;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 1);
        QVERIFY(!page.showCumulative());
        QCOMPARE(page.pctFseVariavel(), 50.0);
        QCOMPARE(page.pctOutrosVariavel(), 0.0);
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("pctFse"))->text(), QStringLiteral("50"));
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("pctOutros"))->text(), QStringLiteral("0"));
        // The page has not been shown here, so isVisible would be false for every child. isHidden
        // tells whether the card itself was hidden.
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("acumuladoCard"))->isHidden());
        auto *sel = page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"));
        QCOMPARE(sel->currentText(), QString::fromUtf8("Mês 1"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QString::fromUtf8("Beta Consultores • 2026 • Visão Geral"));
    }

    // The March figures check one another. 20500 less variable costs of 6250 and fixed costs of
    // 10383.50 leaves the result, 3866.50; assets of 16066.50 equal 10500 of liabilities plus
    // 5566.50 of equity. A change to one expected value therefore usually calls for others.
    void marco()
    {
        Services s;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        auto *sel = page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"));
        sel->setCurrentIndex(2);
        // Qt's combo box does not send activated when the index is set from code, so the signal is
        // emitted by hand to stand for the user's choice. Index 2 is month 3.
        Q_EMIT sel->activated(2);
        QCOMPARE(page.selectedMonth(), 3);

        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 20500.00"));
        QCOMPARE(kpi(page, QStringLiteral("ebitda")), QString::fromUtf8("€ 4266.50"));
        QCOMPARE(kpi(page, QStringLiteral("margemLiquida")), QStringLiteral("18,86%"));
        QCOMPARE(kpi(page, QStringLiteral("liquidezCorrente")), QStringLiteral("7.38"));
        // Break-even is fixed costs divided by the contribution margin: (20500 - 6250) / 20500 =
        // 0.6951, and 10383.50 / 0.6951 gives 14937.67 when the margin is not rounded first.
        QCOMPARE(kpi(page, QStringLiteral("breakEven")), QString::fromUtf8("€ 14937.67"));
        QCOMPARE(kpi(page, QStringLiteral("debtEquity")), QStringLiteral("1.89"));

        // Revenue over total assets: 20500 / 16066.50 = 1.276, shown as 1.28.
        QCOMPARE(kv(page, QStringLiteral("giroAtivo")), QStringLiteral("1.28"));
        QCOMPARE(kv(page, QStringLiteral("margemContribuicao")), QStringLiteral("69,51%"));
        QCOMPARE(kv(page, QStringLiteral("custosFixos")), QString::fromUtf8("€ 10383.50"));
        QCOMPARE(kv(page, QStringLiteral("custosVariaveis")), QString::fromUtf8("€ 6250.00"));
        QCOMPARE(kv(page, QStringLiteral("breakEvenVendas")), QString::fromUtf8("€ 14937.67"));
        // Only 5000 of the variable costs counts against the gross margin: 15500 / 20500 = 75,61%.
        // The contribution margin takes off the full 6250.
        QCOMPARE(kv(page, QStringLiteral("margemBruta")), QStringLiteral("75,61%"));
        QCOMPARE(kv(page, QStringLiteral("margemLiquidaKv")), QStringLiteral("18,86%"));
        QCOMPARE(kv(page, QStringLiteral("ebitdaKv")), QString::fromUtf8("€ 4266.50"));
        QCOMPARE(kv(page, QStringLiteral("resultadoLiquido")), QString::fromUtf8("€ 3866.50"));
        // ROI divides the result by total assets, 3866.50 / 16066.50, and ROE by equity, 3866.50 /
        // 5566.50.
        QCOMPARE(kv(page, QStringLiteral("roi")), QStringLiteral("24,07%"));
        QCOMPARE(kv(page, QStringLiteral("roe")), QStringLiteral("69,46%"));
        QCOMPARE(kv(page, QStringLiteral("crescimento")), QStringLiteral("70,83%"));
        QCOMPARE(kv(page, QStringLiteral("ticketMedio")), QString::fromUtf8("€ 6833.33"));
        QCOMPARE(kv(page, QStringLiteral("receitaPorFte")), QString::fromUtf8("€ 10250.00"));
        QCOMPARE(kv(page, QStringLiteral("fluxoOperacional")), QString::fromUtf8("€ 866.50"));
        QCOMPARE(kv(page, QStringLiteral("caixa")), QString::fromUtf8("€ 4866.50"));
        QCOMPARE(kv(page, QStringLiteral("contasReceber")), QString::fromUtf8("€ 5300.00"));
        QCOMPARE(kv(page, QStringLiteral("contasPagar")), QString::fromUtf8("€ 1500.00"));
        // Working capital ties in with the current ratio: 9566.50 plus payables of 1500 is
        // 11066.50 of current assets, and 11066.50 / 1500 = 7.38.
        QCOMPARE(kv(page, QStringLiteral("capitalGiro")), QString::fromUtf8("€ 9566.50"));
        QCOMPARE(kv(page, QStringLiteral("liquidezCorrenteKv")), QStringLiteral("7.38"));
        QCOMPARE(kv(page, QStringLiteral("debtEquityKv")), QStringLiteral("1.89"));
        QCOMPARE(kv(page, QStringLiteral("solvabilidade")), QStringLiteral("34,65%"));
        QCOMPARE(kv(page, QStringLiteral("ativoTotal")), QString::fromUtf8("€ 16066.50"));
        QCOMPARE(kv(page, QStringLiteral("passivoTotal")), QString::fromUtf8("€ 10500.00"));
        QCOMPARE(kv(page, QStringLiteral("capitalProprio")), QString::fromUtf8("€ 5566.50"));

        QCOMPARE(kvLabel(page, QStringLiteral("q1")), QString::fromUtf8("\"Temos dinheiro para as contas de amanhã?\""));
        // The question rows repeat figures from above in a short wording, so q1 has to agree with
        // liquidezCorrente and q6 with roi.
        QCOMPARE(kv(page, QStringLiteral("q1")), QStringLiteral("Liquidez 7.38"));
        QCOMPARE(kv(page, QStringLiteral("q2")), QStringLiteral("Contrib. 69,51%"));
        QCOMPARE(kv(page, QStringLiteral("q3")), QString::fromUtf8("€ 10250.00 / FTE"));
        QCOMPARE(kv(page, QStringLiteral("q4")), QString::fromUtf8("€ 3866.50"));
        QCOMPARE(kv(page, QStringLiteral("q5")), QStringLiteral("ROE 69,46%"));
        QCOMPARE(kv(page, QStringLiteral("q6")), QStringLiteral("ROI 24,07%"));
    }

    void dezembroEmIngles()
    {
        // Declared before the services and the page that use it, so it is destroyed after them.
        UiState ui;
        Services s;
        s.ui = &ui;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        page.selectMonth(12);
        // The page was built in Portuguese; the switch must retranslate it in place and keep month
        // 12 selected.
        ui.setLang(AppLang::en);
        QCOMPARE(page.selectedMonth(), 12);
        QCOMPARE(page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"))->currentText(),
                 QStringLiteral("Month 12"));
        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 70800.00"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("kpiLabel_receita"))->text(), QStringLiteral("Revenue (YTD)"));
        QCOMPARE(kpi(page, QStringLiteral("ebitda")), QString::fromUtf8("€ 16549.45"));
        // Number formats do not follow the language: percentages keep the decimal comma and
        // amounts the point in English too.
        QCOMPARE(kpi(page, QStringLiteral("margemLiquida")), QStringLiteral("22,46%"));
        // No payables in December: the current ratio is not defined.
        QCOMPARE(kpi(page, QStringLiteral("liquidezCorrente")), dash);
        // The question row takes over the undefined state of the ratio instead of printing a
        // prefix with nothing after it.
        QCOMPARE(kv(page, QStringLiteral("q1")), dash);
        QCOMPARE(kpi(page, QStringLiteral("breakEven")), QString::fromUtf8("€ 51991.63"));
        // Agrees with the solvency below: with 74,50% equity the other 25,50% is debt, and 25.50 /
        // 74.50 = 0.34.
        QCOMPARE(kpi(page, QStringLiteral("debtEquity")), QStringLiteral("0.34"));
        QCOMPARE(kv(page, QStringLiteral("giroAtivo")), QStringLiteral("2.58"));
        QCOMPARE(kv(page, QStringLiteral("margemBruta")), QStringLiteral("87,29%"));
        QCOMPARE(kv(page, QStringLiteral("margemContribuicao")), QStringLiteral("84,53%"));
        QCOMPARE(kv(page, QStringLiteral("roi")), QStringLiteral("57,92%"));
        QCOMPARE(kv(page, QStringLiteral("roe")), QStringLiteral("77,75%"));
        QCOMPARE(kv(page, QStringLiteral("solvabilidade")), QStringLiteral("74,50%"));
        QCOMPARE(kv(page, QStringLiteral("crescimento")), QStringLiteral("444,62%"));
        QCOMPARE(kv(page, QStringLiteral("ticketMedio")), QString::fromUtf8("€ 11800.00"));
        QCOMPARE(kv(page, QStringLiteral("receitaPorFte")), QString::fromUtf8("€ 35400.00"));
        QCOMPARE(kv(page, QStringLiteral("q2")), QStringLiteral("CM 84,53%"));
        QCOMPARE(kvLabel(page, QStringLiteral("q6")), QStringLiteral("\"Is ROI better than the bank?\""));
        QCOMPARE(kvLabel(page, QStringLiteral("solvabilidade")), QStringLiteral("Solvency (Equity/Assets)"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("secLiquidez"))->text(), QStringLiteral("Liquidity & Cash Flow"));
    }

    // With no data at all, sums and margins come out as zero, while ratios without a usable
    // divisor show the dash. The two groups must stay apart.
    void anoVazioTextosDeRecurso()
    {
        Services s;
        ClientePtr c = statementsEmpty();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 0.00"));
        QCOMPARE(kpi(page, QStringLiteral("ebitda")), QString::fromUtf8("€ 0.00"));
        QCOMPARE(kv(page, QStringLiteral("caixa")), QString::fromUtf8("€ 0.00"));
        QCOMPARE(kv(page, QStringLiteral("margemBruta")), QStringLiteral("0,00%"));
        QCOMPARE(kpi(page, QStringLiteral("margemLiquida")), QStringLiteral("0,00%"));
        for (const QString &k : {QStringLiteral("liquidezCorrente"), QStringLiteral("breakEven"),
                                 QStringLiteral("debtEquity")})
            QCOMPARE(kpi(page, k), dash);
        for (const QString &k : {QStringLiteral("giroAtivo"), QStringLiteral("roi"), QStringLiteral("roe"),
                                 QStringLiteral("solvabilidade"), QStringLiteral("crescimento"),
                                 QStringLiteral("ticketMedio"), QStringLiteral("receitaPorFte"),
                                 QStringLiteral("breakEvenVendas"), QStringLiteral("q1"), QStringLiteral("q3"),
                                 QStringLiteral("q5"), QStringLiteral("q6")})
            QCOMPARE(kv(page, k), dash);
        // q2 rests on the contribution margin, which is 0,00% without revenue, so unlike the other
        // question rows checked here it shows a number.
        QCOMPARE(kv(page, QStringLiteral("q2")), QStringLiteral("Contrib. 0,00%"));

        page.selectMonth(12);
        // Ticking the box goes through the same signal as a user's click, so the connection from
        // box to table is covered as well.
        page.findChild<QCheckBox *>(QStringLiteral("showCumulative"))->setChecked(true);
        auto *table = page.findChild<QTableWidget *>(QStringLiteral("acumuladoTable"));
        QCOMPARE(table->rowCount(), 12);
        for (int m = 1; m <= 12; ++m) {
            auto *chip = page.findChild<DemonstracoesChip *>(QStringLiteral("chip_%1").arg(m));
            // Checked before use, so a row without its chip fails the test instead of crashing it.
            QVERIFY(chip);
            QCOMPARE(chip->text(), QString::fromUtf8("Atenção"));
        }
    }

    // Each row gives the keys typed, the percentage the page must store and the text the field
    // must show afterwards.
    void percentagens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("150 becomes 100") << QStringLiteral("150") << 100.0 << QStringLiteral("100");
        // Nothing is typed after the Backspace, so this row shows that an emptied field turns into
        // 0 at once. In the other rows the digits are typed after that same step.
        QTest::newRow("cleared becomes 0") << QString() << 0.0 << QStringLiteral("0");
        QTest::newRow("70") << QStringLiteral("70") << 70.0 << QStringLiteral("70");
        QTest::newRow("leading zero") << QStringLiteral("05") << 5.0 << QStringLiteral("5");
    }

    void percentagens()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Services s;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        // The expected costs below are those of March, so the month is set before the field is
        // edited.
        page.selectMonth(3);
        auto *fse = page.findChild<QLineEdit *>(QStringLiteral("pctFse"));
        fse->selectAll();
        QTest::keyClick(fse, Qt::Key_Backspace);
        QTest::keyClicks(fse, typed);
        QCOMPARE(page.pctFseVariavel(), stored);
        QCOMPARE(fse->text(), shown);
        // March: V = 5000 + 2500 x stored %
        const double v = 5000 + 2500 * stored / 100;
        // Stored 70 gives 5000 + 1750 = 6750.00 and stored 100 gives 7500.00. The default of 50
        // gives the 6250.00 seen in the March test. The label is read without a refresh call, so
        // typing alone must update it.
        QCOMPARE(kv(page, QStringLiteral("custosVariaveis")), QString::fromUtf8("€ ") + QString::number(v, 'f', 2));
    }

    void letrasNaoEntram()
    {
        Services s;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        auto *outros = page.findChild<QLineEdit *>(QStringLiteral("pctOutros"));
        outros->setFocus();
        outros->selectAll();
        QTest::keyClicks(outros, QStringLiteral("a-b"));
        // Refused keys must leave the old text in place, although it was selected and a valid key
        // would replace it.
        QCOMPARE(outros->text(), QStringLiteral("0"));
        QTest::keyClicks(outros, QStringLiteral("1234"));
        QCOMPARE(outros->text().size() <= 3, true);
        // Of four digits at most three may stay in the field, and the value is capped at 100.
        QCOMPARE(page.pctOutrosVariavel(), 100.0);
    }

    // Table rows are counted from 0 and months from 1, so row 9 is October and row 11 is December.
    // The table ends at the selected month.
    void tabelaAcumuladaETap()
    {
        Services s;
        ClientePtr c = statementsFixture();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        page.resize(760, 900);
        page.show();
        page.selectMonth(12);
        page.findChild<QCheckBox *>(QStringLiteral("showCumulative"))->setChecked(true);
        QVERIFY(page.showCumulative());
        auto *table = page.findChild<QTableWidget *>(QStringLiteral("acumuladoTable"));
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 12);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("01"));
        // A negative amount keeps the currency sign in front of the minus.
        QCOMPARE(table->item(9, 4)->text(), QString::fromUtf8("€ -1164.75"));
        QCOMPARE(table->item(11, 1)->text(), QString::fromUtf8("€ 70800.00"));
        QCOMPARE(table->item(11, 2)->text(), QString::fromUtf8("€ 16549.45"));
        QCOMPARE(table->item(11, 3)->text(), QString::fromUtf8("€ 15899.45"));
        QCOMPARE(page.findChild<DemonstracoesChip *>(QStringLiteral("chip_10"))->text(), QString::fromUtf8("Atenção"));
        QCOMPARE(page.findChild<DemonstracoesChip *>(QStringLiteral("chip_12"))->text(), QStringLiteral("OK"));
        // The selected month is also the single selected row.
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table->selectionModel()->selectedRows().first().row(), 11);

        // A tap on March selects it and the table ends there.
        Q_EMIT table->cellClicked(2, 1);
        QCOMPARE(page.selectedMonth(), 3);
        // The month changes at once, but the shorter table is awaited, as its rebuild may come
        // with a later pass of the event loop.
        QTRY_COMPARE(table->rowCount(), 3);
        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 20500.00"));
        QCOMPARE(page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"))->currentText(),
                 QString::fromUtf8("Mês 3"));
    }

    // What the input pages change in the client shows on the next redraw.
    void recalculaDoMesmoCliente()
    {
        Services s;
        ClientePtr c = statementsEmpty();
        VisaoGeralPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 0.00"));
        // Writes straight into the client the page already holds. Nothing tells the page about it,
        // so the new 999.5 is shown only after refresh. It goes into month 1, which a new page has
        // selected.
        _pressupostosMes(*c, 2026, 1).push_back(
            PressupostoItem(QStringLiteral("n"), PressupostoTipo::receita, QString(), 999.5, Timestamp()));
        page.refresh();
        QCOMPARE(kpi(page, QStringLiteral("receita")), QString::fromUtf8("€ 999.50"));
    }

    // Checks that a picture was written for each theme; its content is not compared.
    void capturas()
    {
        for (bool dark : {true, false}) {
            // The theme is set before the page exists, so the widgets are built with its colours.
            applyTestTheme(dark);
            Services s;
            ClientePtr c = statementsFixture();
            VisaoGeralPage page(s, c, 2026, AppLang::pt);
            page.resize(760, 2700);
            page.show();
            page.selectMonth(12);
            page.setShowCumulative(true);
            // Lets pending layout and table work finish before the picture is taken.
            QCoreApplication::processEvents();
            QCOMPARE(page.findChild<QTableWidget *>(QStringLiteral("acumuladoTable"))->rowCount(), 12);
            QVERIFY(QFile::exists(grabToPng(&page, dark ? QStringLiteral("visao_geral_dark") : QStringLiteral("visao_geral_light"))));
        }
    }
};

FOLVARIN_TEST_MAIN(tst_visao_geral_page)
{
    // Widgets need a QApplication, and it has to exist before the first of them is made.
    QApplication app(argc, argv);
    TestVisaoGeralPage t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_visao_geral_page
#include "tst_visao_geral_page.moc"
