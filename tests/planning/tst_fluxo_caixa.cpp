/*
 * Checks a client's cash-flow statement at two levels: the numbers from FluxoCaixa::calcular, then
 * the texts FluxoCaixaPage shows for them. Both test classes draw on the same two clients, one
 * with movements in 2026 and one empty. The page tests fix the clock before they build the page,
 * because the page takes its starting month from it. Labels are read back by object name, a row
 * key followed by _mes for the month or _ytd for the year to date. The main function runs the
 * figures first and the page second, and merges the two results into one exit status.
 */
#include "model/aggregations.h"
#include "model/formats.h"
#include "model/timestamp.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/fluxo_caixa.h"
#include "planning/fluxo_caixa_page.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "statements_compare.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace tst_fluxo_caixa {

using namespace folvarin;
using namespace folvarin::test;

// The cash-flow figures against the fixture's hand-computed values.
class TestFluxoCaixaFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Outflows are negative, so a subtotal is the plain sum of its rows. mes covers March alone
    // and acumulado January to March, while caixaInicial and caixaFinal are the cash at the two
    // ends of March.
    void marco()
    {
        ClientePtr c = statementsFixture();
        const FluxoCaixa f = FluxoCaixa::calcular(*c, 2026, 3);
        // March alone.
        STATEMENTS_COMPARE(f.mes.recebimentosClientes, 9000);
        STATEMENTS_COMPARE(f.mes.outrosRecebimentos, 0);
        STATEMENTS_COMPARE(f.mes.pagamentosFornecedores, -3000);
        STATEMENTS_COMPARE(f.mes.outrosPagamentos, 0);
        // The year to date below holds 8433.5 of payroll; less this 4241.5 it leaves the 4192
        // already taken off in the opening cash.
        STATEMENTS_COMPARE(f.mes.pagamentosPessoal, -4241.5);
        // 9000 - 3000 - 4241.5
        STATEMENTS_COMPARE(f.mes.caixaOperacional, 1758.5);
        STATEMENTS_COMPARE(f.mes.aquisicaoAtivos, 0);
        STATEMENTS_COMPARE(f.mes.caixaInvestimento, 0);
        STATEMENTS_COMPARE(f.mes.entradasFinanciamento, 0);
        STATEMENTS_COMPARE(f.mes.saidasFinanciamento, -1000);
        STATEMENTS_COMPARE(f.mes.caixaFinanciamento, -1000);
        // 1758.5 + 0 - 1000
        STATEMENTS_COMPARE(f.mes.variacaoCaixa, 758.5);
        // End of February: 6200 - 2900 - 5000 + 10000 - 4192
        STATEMENTS_COMPARE(f.caixaInicial, 4108);
        // 4108 + 758.5
        STATEMENTS_COMPARE(f.caixaFinal, 4866.5);

        // January to March.
        STATEMENTS_COMPARE(f.acumulado.recebimentosClientes, 15000);
        // The 6200 received before March is 6000 from clients plus this 200; March's 9000 then
        // brings the client row to 15000.
        STATEMENTS_COMPARE(f.acumulado.outrosRecebimentos, 200);
        // March's 3000 plus 2500 paid earlier. That 2500 and the 400 of other payments are the
        // 2900 in the opening cash.
        STATEMENTS_COMPARE(f.acumulado.pagamentosFornecedores, -5500);
        STATEMENTS_COMPARE(f.acumulado.outrosPagamentos, -400);
        STATEMENTS_COMPARE(f.acumulado.pagamentosPessoal, -8433.5);
        // 15000 + 200 - 5500 - 400 - 8433.5
        STATEMENTS_COMPARE(f.acumulado.caixaOperacional, 866.5);
        STATEMENTS_COMPARE(f.acumulado.aquisicaoAtivos, -5000);
        STATEMENTS_COMPARE(f.acumulado.caixaInvestimento, -5000);
        STATEMENTS_COMPARE(f.acumulado.entradasFinanciamento, 10000);
        // This is March's own outflow. The 10000 came in before March, so financing is -1000 for
        // the month but 9000 for the year to date.
        STATEMENTS_COMPARE(f.acumulado.saidasFinanciamento, -1000);
        STATEMENTS_COMPARE(f.acumulado.caixaFinanciamento, 9000);
        // 866.5 - 5000 + 9000: equal to the closing cash
        STATEMENTS_COMPARE(f.acumulado.variacaoCaixa, 4866.5);
    }

    // December opens with negative cash, so this case also shows that the balance is carried below
    // zero and not cut off there.
    void dezembro()
    {
        ClientePtr c = statementsFixture();
        const FluxoCaixa f = FluxoCaixa::calcular(*c, 2026, 12);
        STATEMENTS_COMPARE(f.mes.recebimentosClientes, 18000);
        STATEMENTS_COMPARE(f.mes.pagamentosFornecedores, -1000);
        STATEMENTS_COMPARE(f.mes.pagamentosPessoal, -3942.9);
        // 18000 - 1000 - 3942.9
        STATEMENTS_COMPARE(f.mes.caixaOperacional, 13057.1);
        STATEMENTS_COMPARE(f.mes.caixaInvestimento, 0);
        STATEMENTS_COMPARE(f.mes.caixaFinanciamento, -1000);
        // 13057.1 + 0 - 1000
        STATEMENTS_COMPARE(f.mes.variacaoCaixa, 12057.1);
        // End of November: 40300 - 10000 - 7000 + 10000 - 2000 - 36407.65
        STATEMENTS_COMPARE(f.caixaInicial, -5107.65);
        // -5107.65 + 12057.1
        STATEMENTS_COMPARE(f.caixaFinal, 6949.45);

        // 6000 + 9000 + 25000 + 18000
        STATEMENTS_COMPARE(f.acumulado.recebimentosClientes, 58000);
        // 200 of this had come in by March; the other 100 falls later in the year.
        STATEMENTS_COMPARE(f.acumulado.outrosRecebimentos, 300);
        STATEMENTS_COMPARE(f.acumulado.pagamentosFornecedores, -10000);
        STATEMENTS_COMPARE(f.acumulado.outrosPagamentos, -1000);
        // 36407.65 up to November plus December's 3942.9.
        STATEMENTS_COMPARE(f.acumulado.pagamentosPessoal, -40350.55);
        // 58000 + 300 - 10000 - 1000 - 40350.55
        STATEMENTS_COMPARE(f.acumulado.caixaOperacional, 6949.45);
        // 5000 + 2000
        STATEMENTS_COMPARE(f.acumulado.aquisicaoAtivos, -7000);
        STATEMENTS_COMPARE(f.acumulado.entradasFinanciamento, 10000);
        STATEMENTS_COMPARE(f.acumulado.saidasFinanciamento, -3000);
        STATEMENTS_COMPARE(f.acumulado.caixaFinanciamento, 7000);
        // 6949.45 - 7000 + 7000: investment and financing cancel out over this year, so the net
        // change equals the operating cash as well as the closing cash.
        STATEMENTS_COMPARE(f.acumulado.variacaoCaixa, 6949.45);
    }

    // Closing = opening + net change, and the year-to-date change equals the closing cash, every month.
    void fechoIgualAberturaMaisVariacao()
    {
        // One client serves all twelve calls, so a calculation that altered its amounts would
        // upset the months after it.
        ClientePtr c = statementsFixture();
        for (int m = 1; m <= 12; ++m) {
            const FluxoCaixa f = FluxoCaixa::calcular(*c, 2026, m);
            STATEMENTS_COMPARE(f.caixaFinal, f.caixaInicial + f.mes.variacaoCaixa);
            // Holds because January opens at zero: 6204 in January and -2096 in February add up to
            // 4108, which is February's closing cash.
            STATEMENTS_COMPARE(f.acumulado.variacaoCaixa, f.caixaFinal);
        }
    }

    // Cash is not brought in from before January, so the month's closing cash equals its own net
    // change.
    void janeiroAbreComZero()
    {
        ClientePtr c = statementsFixture();
        const FluxoCaixa f = FluxoCaixa::calcular(*c, 2026, 1);
        // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing against 0.0: the
        // value must be exactly zero.
        QCOMPARE(f.caixaInicial, 0.0);
        // 6200 - 2900 - 5000 + 10000 - 2096
        STATEMENTS_COMPARE(f.caixaFinal, 6204);
        STATEMENTS_COMPARE(f.mes.variacaoCaixa, 6204);
    }

    // A client without movements must give plain zeros in the month, the year to date and both
    // balances.
    void anoVazio()
    {
        ClientePtr c = statementsEmpty();
        const FluxoCaixa f = FluxoCaixa::calcular(*c, 2026, 4);
        QCOMPARE(f.mes.variacaoCaixa, 0.0);
        QCOMPARE(f.acumulado.variacaoCaixa, 0.0);
        QCOMPARE(f.caixaInicial, 0.0);
        QCOMPARE(f.caixaFinal, 0.0);
        // After a calculation for month 4 the year's map holds four entries, matching January to
        // April. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(c->pressupostosPorAnoMes().value(2026)->size(), std::size_t(4));
    }
};

// Compares label texts and not numbers, so sign, rounding and separators are tested along with the
// amounts.
class TestFluxoCaixaPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode points the standard paths at separate test folders, so a run does not touch the
    // user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Opens on the computer's current month, whatever the page's year.
    void abreNoMesCorrente()
    {
        // The clock's year differs from the page's on purpose: month 5 must be taken from 2031
        // although the page shows 2026.
        const ScopedClock clock(Timestamp::fromParts(2031, 5, 17, 10, 0));
        Services s;
        ClientePtr c = statementsFixture();
        FluxoCaixaPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 5);
        auto *sel = page.findChild<DemonstracoesMonthSelector *>(QStringLiteral("monthSelector"));
        QCOMPARE(sel->currentText(), QStringLiteral("Maio"));
    }

    void mostraOsValores()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 2));
        UiState ui;
        Services s;
        // The page gets its later language changes through this object. It is declared before the
        // page and so outlives it.
        s.ui = &ui;
        ClientePtr c = statementsFixture();
        FluxoCaixaPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 3);
        QCOMPARE(text(page, "pagamentosFornecedores_mes"), QString::fromUtf8("-3 000,00 €"));
        QCOMPARE(text(page, "pagamentosPessoal_ytd"), QString::fromUtf8("-8 433,50 €"));
        QCOMPARE(text(page, "caixaOperacional_mes"), QString::fromUtf8("1 758,50 €"));
        QCOMPARE(text(page, "caixaOperacional_ytd"), QString::fromUtf8("866,50 €"));
        // An outflow without items reads zero, not minus zero.
        QCOMPARE(text(page, "aquisicaoAtivos_mes"), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page, "outrosPagamentos_mes"), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page, "aquisicaoAtivos_ytd"), QString::fromUtf8("-5 000,00 €"));
        QCOMPARE(text(page, "variacaoCaixa_mes"), QString::fromUtf8("758,50 €"));
        QCOMPARE(text(page, "caixaInicial_mes"), QString::fromUtf8("4 108,00 €"));
        QCOMPARE(text(page, "caixaFinal_mes"), QString::fromUtf8("4 866,50 €"));
        // The balances belong to the month, so their year-to-date cells stay blank. Since text()
        // returns a marker for an absent label, an empty string also proves that the label exists.
        QCOMPARE(text(page, "caixaInicial_ytd"), QString());
        QCOMPARE(text(page, "caixaFinal_ytd"), QString());
        QCOMPARE(text(page, "secInvestimento"), QStringLiteral("Investimento"));

        // A month change must refresh the labels in place, including an opening balance below
        // zero.
        page.selectMonth(12);
        QCOMPARE(text(page, "caixaInicial_mes"), QString::fromUtf8("-5 107,65 €"));
        QCOMPARE(text(page, "caixaFinal_mes"), QString::fromUtf8("6 949,45 €"));
        QCOMPARE(text(page, "variacaoCaixa_ytd"), QString::fromUtf8("6 949,45 €"));

        ui.setLang(AppLang::en);
        // The language switch changes the texts but must keep the month chosen above, not fall
        // back to the clock's March.
        QCOMPARE(page.selectedMonth(), 12);
        QCOMPARE(text(page, "caixaFinal_label"), QStringLiteral("Closing cash"));
        QCOMPARE(text(page, "pagamentosPessoal_label"), QStringLiteral("Payroll payments (People)"));
        QCOMPARE(text(page, "secFinanciamento"), QStringLiteral("Financing"));
        QCOMPARE(text(page, "header_ytd"), QStringLiteral("YTD"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QString::fromUtf8("Beta Consultores • 2026 • Cash Flow"));
    }

    void anoVazio()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 1, 10));
        Services s;
        ClientePtr c = statementsEmpty();
        FluxoCaixaPage page(s, c, 2026, AppLang::pt);
        // The two balance rows are left out of this loop because their year-to-date cells are
        // blank, not zero.
        for (const char *row : {"recebimentosClientes", "outrosRecebimentos", "pagamentosFornecedores",
                                "outrosPagamentos", "pagamentosPessoal", "caixaOperacional", "aquisicaoAtivos",
                                "caixaInvestimento", "entradasFinanciamento", "saidasFinanciamento",
                                "caixaFinanciamento", "variacaoCaixa"}) {
            QCOMPARE(text(page, QByteArray(row) + "_mes"), QString::fromUtf8("0,00 €"));
            QCOMPARE(text(page, QByteArray(row) + "_ytd"), QString::fromUtf8("0,00 €"));
        }
        QCOMPARE(text(page, "caixaInicial_mes"), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page, "caixaFinal_mes"), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page, "caixaFinal_ytd"), QString());
    }

    void capturas()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 12, 1));
        for (bool dark : {true, false}) {
            // The theme is set before the page is built, and a new page is made for each theme.
            applyTestTheme(dark);
            Services s;
            ClientePtr c = statementsFixture();
            FluxoCaixaPage page(s, c, 2026, AppLang::en);
            page.resize(720, 780);
            QVERIFY(QFile::exists(grabToPng(&page, dark ? QStringLiteral("fluxo_caixa_dark") : QStringLiteral("fluxo_caixa_light"))));
        }
    }

private:
    // Returns a marker with the label's name when it is not found, so a failed comparison names
    // the missing row instead of crashing on a null pointer.
    static QString text(const QWidget &page, const QByteArray &name)
    {
        auto *l = page.findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
};

FOLVARIN_TEST_MAIN(tst_fluxo_caixa)
{
    // Widgets need a QApplication, so it exists before either test object and outlives both.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestFluxoCaixaFigures t;
        // qExec returns a non-zero value when tests fail. OR-ing the results keeps an earlier
        // failure: 1 | 0 is still 1.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFluxoCaixaPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_fluxo_caixa
#include "tst_fluxo_caixa.moc"
