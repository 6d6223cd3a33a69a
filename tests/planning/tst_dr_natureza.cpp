/*
 * Checks the income statement twice: first the figures that DRNatureza::calcular returns, then the
 * page that displays them. A calculation yields two sets, the chosen month alone and the running
 * total from January up to it. The figure tests use a fixture client with known amounts, or an
 * empty one to which a test adds just what it needs. The page tests read labels by object name,
 * made of a row name and a suffix for the label, the month or the running total. Both classes run
 * one after the other in a single program, with one combined exit status.
 */
#include "model/aggregations.h"
#include "model/formats.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/dr_natureza.h"
#include "planning/dr_natureza_page.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "statements_compare.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace tst_dr_natureza {

using namespace folvarin;
using namespace folvarin::test;

// The income statement's figures, checked against the fixture's hand-computed values.
class TestDRNaturezaFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // March is a useful month because its two columns differ in nearly all rows, so swapping month
    // and running total would be noticed.
    void marco()
    {
        ClientePtr c = statementsFixture();
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 3);
        // March alone: revenue 8000 + 2000, no other income.
        STATEMENTS_COMPARE(dr.mes.proveitos, 10000);
        STATEMENTS_COMPARE(dr.mes.cmvmc, 2000);
        STATEMENTS_COMPARE(dr.mes.fse, 1500);
        // Ana's override month: 3400 gross + 807.5 + 34, no fuel; Bruno not hired yet.
        STATEMENTS_COMPARE(dr.mes.pessoal, 4241.5);
        STATEMENTS_COMPARE(dr.mes.depreciacoes, 200);
        STATEMENTS_COMPARE(dr.mes.outrosGastos, 0);
        // 2000 + 1500 + 4241.5 + 200 + 0
        STATEMENTS_COMPARE(dr.mes.totalGastos, 7941.5);
        // Income less total costs: 10000 - 7941.5.
        STATEMENTS_COMPARE(dr.mes.resultado, 2058.5);

        // January to March: revenue 10000 + 10000, other income 500.
        STATEMENTS_COMPARE(dr.acumulado.proveitos, 20500);
        // January's 3000 plus March's 2000.
        STATEMENTS_COMPARE(dr.acumulado.cmvmc, 5000);
        STATEMENTS_COMPARE(dr.acumulado.fse, 2500);
        // 2096 + 2096 + 4241.5
        STATEMENTS_COMPARE(dr.acumulado.pessoal, 8433.5);
        STATEMENTS_COMPARE(dr.acumulado.depreciacoes, 400);
        STATEMENTS_COMPARE(dr.acumulado.outrosGastos, 300);
        // 5000 + 2500 + 8433.5 + 400 + 300
        STATEMENTS_COMPARE(dr.acumulado.totalGastos, 16633.5);
        // 20500 - 16633.5, so the running result follows from the running totals.
        STATEMENTS_COMPARE(dr.acumulado.resultado, 3866.5);
    }

    void dezembro()
    {
        ClientePtr c = statementsFixture();
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 12);
        STATEMENTS_COMPARE(dr.mes.proveitos, 20000);
        STATEMENTS_COMPARE(dr.mes.cmvmc, 0);
        STATEMENTS_COMPARE(dr.mes.fse, 600);
        // Ana 2096 + Bruno 1846.9
        STATEMENTS_COMPARE(dr.mes.pessoal, 3942.9);
        STATEMENTS_COMPARE(dr.mes.depreciacoes, 0);
        STATEMENTS_COMPARE(dr.mes.outrosGastos, 0);
        // 600 of external services plus 3942.9 of staff; the other cost rows are zero this month.
        STATEMENTS_COMPARE(dr.mes.totalGastos, 4542.9);
        STATEMENTS_COMPARE(dr.mes.resultado, 15457.1);

        // Revenue 10000 + 10000 + 30000 + 20000, other income 500 + 300.
        STATEMENTS_COMPARE(dr.acumulado.proveitos, 70800);
        // 3000 + 2000 + 4000
        STATEMENTS_COMPARE(dr.acumulado.cmvmc, 9000);
        // 1000 + 1500 + 800 + 600
        STATEMENTS_COMPARE(dr.acumulado.fse, 3900);
        // January to March account for 8433.5 of this, so April to December add 31917.05.
        STATEMENTS_COMPARE(dr.acumulado.pessoal, 40350.55);
        // 200 + 200 + 250
        STATEMENTS_COMPARE(dr.acumulado.depreciacoes, 650);
        // 300 + 700
        STATEMENTS_COMPARE(dr.acumulado.outrosGastos, 1000);
        // 9000 + 3900 + 40350.55 + 650 + 1000
        STATEMENTS_COMPARE(dr.acumulado.totalGastos, 54900.55);
        // 70800 - 54900.55.
        STATEMENTS_COMPARE(dr.acumulado.resultado, 15899.45);
    }

    // With January chosen the running total covers a single month, so both columns must agree.
    void janeiroColunasIguais()
    {
        ClientePtr c = statementsFixture();
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 1);
        // 10500 - (3000 + 1000 + 2096 + 200 + 300)
        STATEMENTS_COMPARE(dr.mes.resultado, 3904);
        QCOMPARE(dr.mes.proveitos, dr.acumulado.proveitos);
        QCOMPARE(dr.mes.totalGastos, dr.acumulado.totalGastos);
        QCOMPARE(dr.mes.resultado, dr.acumulado.resultado);
    }

    void anoVazio()
    {
        ClientePtr c = statementsEmpty();
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 5);
        // QCOMPARE's tolerance for doubles is relative, so an expected value of zero leaves no
        // room for a small remainder.
        for (double v : {dr.mes.proveitos, dr.mes.totalGastos, dr.mes.resultado, dr.acumulado.proveitos,
                         dr.acumulado.pessoal, dr.acumulado.resultado})
            QCOMPARE(v, 0.0);
        // Reading creates the year and months 1 to 5, nothing more.
        const auto *ano = c->pressupostosPorAnoMes().value(2026);
        QVERIFY(ano);
        // The cast gives both sides the same type for QCOMPARE. A size of five together with month
        // 5 being present shows that the calculation stops at the chosen month and leaves June to
        // December uncreated.
        QCOMPARE(ano->size(), std::size_t(5));
        QVERIFY(ano->contains(5));
    }

    // The running total must reach back over eleven months without items: December alone gives 0,
    // while January's 700 still counts.
    void dezembroComItensSoEmJaneiro()
    {
        ClientePtr c = statementsEmpty();
        _pressupostosMes(*c, 2026, 1).push_back(
            PressupostoItem(QStringLiteral("x"), PressupostoTipo::receita, QStringLiteral("r"), 700, Timestamp()));
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 12);
        QCOMPARE(dr.mes.proveitos, 0.0);
        QCOMPARE(dr.acumulado.proveitos, 700.0);
        QCOMPARE(dr.acumulado.resultado, 700.0);
    }

    // Other-year staff count; balance-sheet and cash types do not enter the statement.
    void pessoalDeOutroAnoETiposIgnorados()
    {
        ClientePtr c = statementsEmpty();
        // Fields not named here keep their defaults. The hire in November 2025 comes before both
        // months that are calculated.
        auto f = std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("x1"), .entradaAno = 2025,
                                                           .entradaMes = 11, .precoBase = 1200,
                                                           .subsidioRefeicaoMensal = 150});
        // Filed under 2025 only, so the 2026 statement has to look beyond its own year to find
        // this person.
        c->pessoalPorAno()[2025].push_back(f);
        // Six items of 999 each go into February. If one were counted as income or as a cost, the
        // totals below would move away from the staff cost alone.
        for (PressupostoTipo t : {PressupostoTipo::ativo, PressupostoTipo::ativoFinanceiro,
                                  PressupostoTipo::recebimentoClientes, PressupostoTipo::pagamentoFornecedores,
                                  PressupostoTipo::dividaFornecedores, PressupostoTipo::financiamentoEntrada})
            _pressupostosMes(*c, 2026, 2).push_back(PressupostoItem(QStringLiteral("i"), t, QString(), 999, Timestamp()));
        const DRNatureza dr = DRNatureza::calcular(*c, 2026, 2);
        QCOMPARE(dr.mes.proveitos, 0.0);
        // 1550 + 368.125 + 15.5
        STATEMENTS_COMPARE(dr.mes.pessoal, 1933.625);
        STATEMENTS_COMPARE(dr.mes.totalGastos, 1933.625);
        // January and February cost the same, so the running total is 3867.25.
        STATEMENTS_COMPARE(dr.acumulado.pessoal, 2 * 1933.625);
        // With no income the result is the staff cost with its sign turned, a loss of 3867.25.
        STATEMENTS_COMPARE(dr.acumulado.resultado, -2 * 1933.625);
    }
};

// The page shows the figures with fmtEur, follows its month selector and the language.
class TestDRNaturezaPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the page tests away from the user's real settings and data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void abreEmJaneiroEMostraOsValores()
    {
        UiState ui;
        Services s;
        s.ui = &ui;
        ClientePtr c = statementsFixture();
        DRNaturezaPage page(s, c, 2026, AppLang::pt);
        // A new page starts in January, where month and running total are both 10000 of revenue
        // plus 500 of other income.
        QCOMPARE(page.selectedMonth(), 1);
        QCOMPARE(text(page, "proveitos_mes"), fmtEur(10500));
        QCOMPARE(text(page, "proveitos_ytd"), fmtEur(10500));

        auto *sel = page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"));
        QVERIFY(sel);
        QCOMPARE(sel->currentText(), QStringLiteral("Janeiro"));
        sel->setCurrentIndex(2);
        // A Qt combo box emits activated only for a user's choice, not when the index is set from
        // code, so the signal is sent by hand. Indexes start at 0, so index 2 is March, month 3.
        Q_EMIT sel->activated(2);
        QCOMPARE(page.selectedMonth(), 3);
        QCOMPARE(text(page, "proveitos_label"), QStringLiteral("Proveitos"));
        // Written out instead of calling fmtEur, so a change in grouping, decimal comma, decimals
        // or currency sign fails here too.
        QCOMPARE(text(page, "proveitos_mes"), QString::fromUtf8("10 000,00 €"));
        QCOMPARE(text(page, "proveitos_ytd"), QString::fromUtf8("20 500,00 €"));
        QCOMPARE(text(page, "pessoal_mes"), QString::fromUtf8("4 241,50 €"));
        QCOMPARE(text(page, "pessoal_ytd"), QString::fromUtf8("8 433,50 €"));
        QCOMPARE(text(page, "totalGastos_ytd"), QString::fromUtf8("16 633,50 €"));
        QCOMPARE(text(page, "resultado_mes"), QString::fromUtf8("2 058,50 €"));
        QCOMPARE(text(page, "resultado_ytd"), QString::fromUtf8("3 866,50 €"));

        // Changes the month from code, without the selector's signal; the selector must follow, as
        // its "December" shows further down.
        page.selectMonth(12);
        QCOMPARE(text(page, "resultado_ytd"), QString::fromUtf8("15 899,45 €"));
        QCOMPARE(text(page, "pessoal_ytd"), QString::fromUtf8("40 350,55 €"));
        QCOMPARE(text(page, "cmvmc_mes"), QString::fromUtf8("0,00 €"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text()
                == QString::fromUtf8("Beta Consultores • 2026 • DR (Natureza)"));

        // The language switches in place and keeps the month.
        ui.setLang(AppLang::en);
        QCOMPARE(page.selectedMonth(), 12);
        QCOMPARE(sel->currentText(), QStringLiteral("December"));
        QCOMPARE(text(page, "proveitos_label"), QStringLiteral("Income"));
        QCOMPARE(text(page, "header_label"), QStringLiteral("Line"));
        QCOMPARE(text(page, "resultado_label"), QStringLiteral("Net result (pre-tax)"));
        // Only the words are translated; amounts keep the same number format in English.
        QCOMPARE(text(page, "resultado_ytd"), QString::fromUtf8("15 899,45 €"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QString::fromUtf8("Beta Consultores • 2026 • P&L (Nature)"));
    }

    void anoVazioMostraZeros()
    {
        Services s;
        ClientePtr c = statementsEmpty();
        DRNaturezaPage page(s, c, 2026, AppLang::pt);
        for (const char *row : {"proveitos", "cmvmc", "fse", "pessoal", "depreciacoes", "outrosGastos", "totalGastos",
                                "resultado"}) {
            // QByteArray is needed for the join, since two plain C strings cannot be added. The
            // names become, for example, "fse_mes" and "fse_ytd".
            QCOMPARE(text(page, QByteArray(row) + "_mes"), QString::fromUtf8("0,00 €"));
            QCOMPARE(text(page, QByteArray(row) + "_ytd"), QString::fromUtf8("0,00 €"));
        }
    }

    // What the budget page adds to the client shows when the page is drawn again.
    void recalculaAoMostrar()
    {
        Services s;
        ClientePtr c = statementsEmpty();
        PageStack stack;
        auto *page = new DRNaturezaPage(s, c, 2026, AppLang::pt);
        stack.push(page);
        stack.show();
        QCOMPARE(text(*page, "proveitos_mes"), QString::fromUtf8("0,00 €"));
        // The item goes straight into the client's data while the page is open. It is dated
        // January because that is the month a new page shows.
        _pressupostosMes(*c, 2026, 1).push_back(
            PressupostoItem(QStringLiteral("n"), PressupostoTipo::receita, QString(), 1234.5, Timestamp()));
        // Covering the page and then uncovering it makes it visible again, which is the moment the
        // new figures are expected.
        auto *other = new QWidget;
        stack.push(other);
        stack.pop();
        // Handles events still waiting in the queue, so the labels are read after any pending
        // update.
        QCoreApplication::processEvents();
        QCOMPARE(text(*page, "proveitos_mes"), QString::fromUtf8("1 234,50 €"));
    }

    void capturas()
    {
        for (bool dark : {true, false}) {
            applyTestTheme(dark);
            Services s;
            ClientePtr c = statementsFixture();
            DRNaturezaPage page(s, c, 2026, AppLang::pt);
            // In March the two columns hold different amounts, so the picture shows them apart.
            page.selectMonth(3);
            page.resize(720, 640);
            const QString path = grabToPng(&page, dark ? QStringLiteral("dr_natureza_dark") : QStringLiteral("dr_natureza_light"));
            QVERIFY(QFile::exists(path));
        }
    }

private:
    // A label that is not found returns its name inside the text, so the failed comparison says
    // which one is missing.
    static QString text(const QWidget &page, const QByteArray &name)
    {
        auto *l = page.findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
};

FOLVARIN_TEST_MAIN(tst_dr_natureza)
{
    QApplication app(argc, argv);
    // qExec returns the number of failed tests. Combining the results with OR keeps the status
    // non-zero if either class fails: 0 and 2 give 2, though 1 and 2 give 3, so it is not always
    // an exact count.
    int status = 0;
    {
        TestDRNaturezaFigures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        // Runs even when the figure tests failed, and only after the first test object has been
        // destroyed at the end of its block.
        TestDRNaturezaPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_dr_natureza
#include "tst_dr_natureza.moc"
