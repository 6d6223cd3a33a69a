/*
 * Checks a client's balance sheet for 2026 in two stages: first the figures, then the page that
 * shows them. The first class asks Balanco for month snapshots or a history and compares them with
 * sums worked out by hand; _riskStatus turns a snapshot into a traffic-light state. The second
 * builds a BalancoPage, drives it by method calls, check boxes and a mouse click, and reads the
 * widgets back by object name. The main function at the end runs both classes under one
 * QApplication and joins their results.
 */
#include "model/aggregations.h"
#include "model/formats.h"
#include "planning/balanco.h"
#include "planning/balanco_page.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_chip.h"
#include "planning/demonstracoes_style.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "statements_compare.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace tst_balanco {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// _pressupostosMes gives the month's own list, so the item lands in the client. The year is fixed
// at 2026, the one the snapshots are asked for. The items share one id and an empty description,
// so month, type and amount are what tells them apart.
void add(Cliente &c, int mes, PressupostoTipo tipo, double valor)
{
    _pressupostosMes(c, 2026, mes).push_back(PressupostoItem(QStringLiteral("i"), tipo, QString(), valor, Timestamp()));
}

} // namespace

// Month-end snapshots against the fixture's hand-computed values.
class TestBalancoSnapshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Apart from the wallet, the balances run from January up to the asked month, so March's
    // receivables take in the revenue and receipts of three months.
    void marco()
    {
        ClientePtr c = statementsFixture();
        const BalancoSnapshot s = Balanco(*c, 2026)._snapshot(3);
        STATEMENTS_COMPARE(s.caixaFim, 4866.5);
        // revenue 20000 + other income 500 - receipts (15000 + 200)
        STATEMENTS_COMPARE(s.clientesAReceber, 5300);
        STATEMENTS_COMPARE(s.ativoFixo, 5000);
        // March's wallet item alone, not January's 800
        STATEMENTS_COMPARE(s.ativosFinanceiros, 900);
        // 4866.5 + 5300 + 5000 + 900
        STATEMENTS_COMPARE(s.totalAtivo, 16066.5);
        // supplier debt 4000 + 3000 - supplier payments 2500 + 3000
        STATEMENTS_COMPARE(s.fornecedoresAPagar, 1500);
        // 10000 - 1000
        STATEMENTS_COMPARE(s.emprestimos, 9000);
        // The two liabilities above, 1500 + 9000.
        STATEMENTS_COMPARE(s.totalPassivo, 10500);
        // Equity is what the assets leave over: 16066.5 - 10500.
        STATEMENTS_COMPARE(s.capitalProprio, 5566.5);
        // leverage 10500 / 5566.5 = 1.886
        QCOMPARE(Balanco::_riskStatus(s), BalancoRisco::ok);
    }

    void dezembro()
    {
        ClientePtr c = statementsFixture();
        const BalancoSnapshot s = Balanco(*c, 2026)._snapshot(12);
        STATEMENTS_COMPARE(s.caixaFim, 6949.45);
        // 70800 - (58000 + 300)
        STATEMENTS_COMPARE(s.clientesAReceber, 12500);
        // 5000 + 2000; depreciation does not reduce it
        STATEMENTS_COMPARE(s.ativoFixo, 7000);
        STATEMENTS_COMPARE(s.ativosFinanceiros, 1000);
        // 6949.45 + 12500 + 7000 + 1000
        STATEMENTS_COMPARE(s.totalAtivo, 27449.45);
        // debt 9000 against payments 10000: never below zero
        STATEMENTS_COMPARE(s.fornecedoresAPagar, 0);
        // 10000 - 3000
        STATEMENTS_COMPARE(s.emprestimos, 7000);
        STATEMENTS_COMPARE(s.totalPassivo, 7000);
        // 27449.45 - 7000. The leverage is 7000 / 20449.45 = 0.342, well under the limit of 2.5.
        STATEMENTS_COMPARE(s.capitalProprio, 20449.45);
        QCOMPARE(Balanco::_riskStatus(s), BalancoRisco::ok);
    }

    // January 2.394 (OK), February 6.03 (ATENÇÃO), March OK, April 4.08 and May 22.1 (ATENÇÃO), June OK.
    void historico()
    {
        ClientePtr c = statementsFixture();
        // One snapshot a month from January on, so h[0] is January and h[5] is June. The size
        // check guards the indexing below.
        const std::vector<BalancoSnapshot> h = Balanco(*c, 2026).historico(6);
        QCOMPARE(h.size(), std::size_t(6));
        // January: 6204 + 4300 + 5000 + 800 = 16304; liabilities 1500 + 10000
        STATEMENTS_COMPARE(h[0].totalAtivo, 16304);
        STATEMENTS_COMPARE(h[0].capitalProprio, 4804);
        // February: 4108 + 4300 + 5000 + 0 (no wallet item in February)
        STATEMENTS_COMPARE(h[1].ativosFinanceiros, 0);
        // Assets of 13408 less the same 11500 of liabilities as in January. Without a wallet item
        // and with less cash, 11500 / 1908 = 6.03 goes over 2.5.
        STATEMENTS_COMPARE(h[1].capitalProprio, 1908);
        // April: cash 4866.5 - 2096 = 2770.5; 2770.5 + 5300 + 5000 - 10500
        STATEMENTS_COMPARE(h[3].capitalProprio, 2570.5);
        // May: cash 674.5
        STATEMENTS_COMPARE(h[4].capitalProprio, 474.5);
        // June: cash 674.5 + 25100 - 4100 - 2000 - 1000 - 3942.9 = 14731.6; AR 50800 - 40300 = 10500;
        // fixed 7000; payables 9000 - 9000 = 0; loans 8000
        STATEMENTS_COMPARE(h[5].caixaFim, 14731.6);
        STATEMENTS_COMPARE(h[5].capitalProprio, 24231.6);
        // Liabilities over equity, month by month: 11500 / 4804, 11500 / 1908, 10500 / 5566.5,
        // 10500 / 2570.5, 10500 / 474.5 and 8000 / 24231.6. Each state comes from its own month's
        // snapshot, so it can recover after a bad month.
        const BalancoRisco expected[6] = {BalancoRisco::ok,      BalancoRisco::atencao, BalancoRisco::ok,
                                          BalancoRisco::atencao, BalancoRisco::atencao, BalancoRisco::ok};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(Balanco::_riskStatus(h[static_cast<std::size_t>(i)]), expected[i]);
    }

    // A client without items gives zeros throughout and still the worst state: zero equity counts
    // as RISCO even when there are no debts to set against it.
    void anoVazio()
    {
        ClientePtr c = statementsEmpty();
        const BalancoSnapshot s = Balanco(*c, 2026)._snapshot(7);
        // QCOMPARE is relative for doubles, so against 0.0 nothing but an exact zero passes; a
        // tiny rounding remainder would fail.
        for (double v : {s.caixaFim, s.clientesAReceber, s.ativoFixo, s.ativosFinanceiros, s.totalAtivo,
                         s.fornecedoresAPagar, s.emprestimos, s.totalPassivo, s.capitalProprio})
            QCOMPARE(v, 0.0);
        QCOMPARE(Balanco::_riskStatus(s), BalancoRisco::risco);
        QCOMPARE(Balanco::riscoTexto(Balanco::_riskStatus(s)), QStringLiteral("RISCO"));
        // Reading created the year's months 1 to 7 and saved nothing else.
        QCOMPARE(c->pressupostosPorAnoMes().value(2026)->size(), std::size_t(7));
    }

    // In each pair more is paid than is owed: 100 - 300, 50 - 80 and 10 - 40 would be negative and
    // come out as 0. Cash still counts the payments in full, so the limit applies to the balances,
    // not to the movements. The revenue and the supplier debt do not touch cash.
    void nuncaAbaixoDeZero()
    {
        ClientePtr c = statementsEmpty();
        add(*c, 1, PressupostoTipo::receita, 100);
        add(*c, 1, PressupostoTipo::recebimentoClientes, 300);
        add(*c, 1, PressupostoTipo::dividaFornecedores, 50);
        add(*c, 1, PressupostoTipo::pagamentoFornecedores, 80);
        add(*c, 1, PressupostoTipo::financiamentoEntrada, 10);
        add(*c, 1, PressupostoTipo::financiamentoSaida, 40);
        const BalancoSnapshot s = Balanco(*c, 2026)._snapshot(1);
        QCOMPARE(s.clientesAReceber, 0.0);
        QCOMPARE(s.fornecedoresAPagar, 0.0);
        QCOMPARE(s.emprestimos, 0.0);
        // 300 - 80 + 10 - 40
        STATEMENTS_COMPARE(s.caixaFim, 190);
    }

    // The wallet figure is taken month by month and is no running sum, so May's 1500 is gone in
    // June, which has no item of its own.
    void carteiraDoMesApenas()
    {
        ClientePtr c = statementsEmpty();
        add(*c, 5, PressupostoTipo::ativoFinanceiro, 1500);
        const Balanco b(*c, 2026);
        QCOMPARE(b._snapshot(5).ativosFinanceiros, 1500.0);
        QCOMPARE(b._snapshot(6).ativosFinanceiros, 0.0);
    }

    void semaforo_data()
    {
        QTest::addColumn<double>("receita");
        QTest::addColumn<double>("financiamento");
        QTest::addColumn<QString>("status");
        // Revenue only (receivables = equity), financing as cash and loan: equity = revenue.
        QTest::newRow("nothing") << 0.0 << 0.0 << QStringLiteral("RISCO");
        // With no liabilities a plain division would give 0 and the state OK; equity this small,
        // though positive, gets the leverage 999 in its place. An equity of 0.01 is already
        // divided, as semaforoCapitalNegativo shows.
        QTest::newRow("half a cent: leverage 999") << 0.005 << 0.0 << QString::fromUtf8("ATENÇÃO");
        // The loan adds 250 to cash and 250 to the debts, so equity stays at 100, and 250 / 100
        // sits exactly on the limit, which still counts as OK.
        QTest::newRow("250 against 100 is 2.5") << 100.0 << 250.0 << QStringLiteral("OK");
        QTest::newRow("251 against 100") << 100.0 << 251.0 << QString::fromUtf8("ATENÇÃO");
        QTest::newRow("no liabilities") << 100.0 << 0.0 << QStringLiteral("OK");
    }

    void semaforo()
    {
        QFETCH(double, receita);
        QFETCH(double, financiamento);
        QFETCH(QString, status);
        ClientePtr c = statementsEmpty();
        // A zero amount adds no item, so the first row runs on an empty month.
        if (receita != 0)
            add(*c, 1, PressupostoTipo::receita, receita);
        if (financiamento != 0)
            add(*c, 1, PressupostoTipo::financiamentoEntrada, financiamento);
        const BalancoSnapshot s = Balanco(*c, 2026)._snapshot(1);
        // Confirms what the rows rely on before the state is read: financing raises both sides and
        // leaves equity equal to the revenue.
        STATEMENTS_COMPARE(s.capitalProprio, receita);
        QCOMPARE(Balanco::riscoTexto(Balanco::_riskStatus(s)), status);
    }

    // The snapshot is filled by hand, without a client, since _riskStatus needs nothing else.
    // Equity below zero is RISCO even with totalPassivo left at its default; then 0.025 / 0.01 =
    // 2.5 is on the limit again, this time with a very small equity.
    void semaforoCapitalNegativo()
    {
        BalancoSnapshot s;
        s.capitalProprio = -1;
        QCOMPARE(Balanco::_riskStatus(s), BalancoRisco::risco);
        s.capitalProprio = 0.01;
        s.totalPassivo = 0.025;
        QCOMPARE(Balanco::_riskStatus(s), BalancoRisco::ok);
    }
};

class TestBalancoPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots. Test mode makes QStandardPaths answer with
    // separate folders, so paths taken from it are not the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // No ui is set in Services here, so the page has to do with the language given to its
    // constructor.
    void abreEmJaneiroSemDelta()
    {
        Services s;
        ClientePtr c = statementsFixture();
        BalancoPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 1);
        QVERIFY(!page.findChild<QCheckBox *>(QStringLiteral("showChange"))->isChecked());
        QVERIFY(!page.findChild<QCheckBox *>(QStringLiteral("showHistory"))->isChecked());
        QCOMPARE(text(page, "caixaFim_value"), QString::fromUtf8("6 204,00 €"));
        QCOMPARE(text(page, "capitalProprio_value"), QString::fromUtf8("4 804,00 €"));
        page.findChild<QCheckBox *>(QStringLiteral("showChange"))->setChecked(true);
        // January has no previous month.
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("caixaFim_delta"))->isHidden());
        QCOMPARE(page.findChild<DemonstracoesChip *>(QStringLiteral("riskChip"))->text(), QStringLiteral("OK"));
    }

    void marcoComDelta()
    {
        // ui is declared before the page so that it is destroyed after it, since the services
        // passed to the page hold its address.
        UiState ui;
        Services s;
        s.ui = &ui;
        ClientePtr c = statementsFixture();
        BalancoPage page(s, c, 2026, AppLang::pt);
        page.selectMonth(3);
        page.setShowChange(true);
        QCOMPARE(text(page, "caixaFim_value"), QString::fromUtf8("4 866,50 €"));
        QCOMPARE(text(page, "clientesAReceber_value"), QString::fromUtf8("5 300,00 €"));
        QCOMPARE(text(page, "ativoFixo_value"), QString::fromUtf8("5 000,00 €"));
        QCOMPARE(text(page, "ativosFinanceiros_value"), QString::fromUtf8("900,00 €"));
        QCOMPARE(text(page, "totalAtivo_value"), QString::fromUtf8("16 066,50 €"));
        QCOMPARE(text(page, "fornecedoresAPagar_value"), QString::fromUtf8("1 500,00 €"));
        QCOMPARE(text(page, "emprestimos_value"), QString::fromUtf8("9 000,00 €"));
        QCOMPARE(text(page, "totalPassivo_value"), QString::fromUtf8("10 500,00 €"));
        QCOMPARE(text(page, "capitalProprio_value"), QString::fromUtf8("5 566,50 €"));

        // Against February: cash 4108, AR 4300, FA 0, loans 10000, equity 1908.
        auto *dCaixa = page.findChild<QLabel *>(QStringLiteral("caixaFim_delta"));
        // The page is not shown in this test, so isVisible() would be false for its labels
        // whatever their state; isHidden() tells the label's own state.
        QVERIFY(!dCaixa->isHidden());
        // 4866.5 - 4108. Likewise the loans give 9000 - 10000 and equity 5566.5 - 1908. A change
        // of zero is written out, not left blank.
        QCOMPARE(dCaixa->text(), QString::fromUtf8("Δ 758,50 €"));
        QCOMPARE(text(page, "ativoFixo_delta"), QString::fromUtf8("Δ 0,00 €"));
        QCOMPARE(text(page, "emprestimos_delta"), QString::fromUtf8("Δ -1 000,00 €"));
        QCOMPARE(text(page, "capitalProprio_delta"), QString::fromUtf8("Δ 3 658,50 €"));
        // Colour follows the sign, liabilities included.
        QCOMPARE(dCaixa->palette().color(QPalette::WindowText), DemonstracoesStyle::primary(&page));
        // Less debt is an improvement, yet the minus sign gives it the error colour.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("emprestimos_delta"))->palette().color(QPalette::WindowText),
                 DemonstracoesStyle::error(&page));

        // The switch reaches the page through the shared UiState. It has to change the texts in
        // place: the selected month and the change figures stay as they were.
        ui.setLang(AppLang::en);
        QCOMPARE(page.selectedMonth(), 3);
        QCOMPARE(text(page, "caixaFim_label"), QStringLiteral("Cash"));
        QCOMPARE(text(page, "secCapital"), QStringLiteral("EQUITY"));
        QCOMPARE(text(page, "capitalProprio_label"), QStringLiteral("Equity (calculated)"));
        QVERIFY(!dCaixa->isHidden());
    }

    void historicoETapNumaLinha()
    {
        Services s;
        ClientePtr c = statementsFixture();
        BalancoPage page(s, c, 2026, AppLang::pt);
        // The page is shown at a fixed size because the click further down goes to the middle of a
        // row, which must be laid out by then.
        page.resize(720, 900);
        page.show();
        page.selectMonth(12);
        page.findChild<QCheckBox *>(QStringLiteral("showHistory"))->setChecked(true);
        // One row for each month up to the selected one, so December gives twelve and, after the
        // click, March gives three.
        QCOMPARE(rows(page), 12);
        auto *dez = page.findChild<DemonstracoesCard *>(QStringLiteral("hist_12"));
        QVERIFY(dez);
        QCOMPARE(dez->findChild<QLabel *>(QStringLiteral("name"))->text(), QStringLiteral("Dezembro"));
        QCOMPARE(dez->findChild<QLabel *>(QStringLiteral("figures"))->text(),
                 QString::fromUtf8("Caixa: 6 949,45 €   Ativo: 27 449,45 €   CP: 20 449,45 €"));
        QCOMPARE(page.findChild<DemonstracoesCard *>(QStringLiteral("hist_2"))
                     ->findChild<DemonstracoesChip *>(QStringLiteral("chip"))
                     ->text(),
                 QString::fromUtf8("ATENÇÃO"));

        auto *marco = page.findChild<DemonstracoesCard *>(QStringLiteral("hist_3"));
        QTest::mouseClick(marco, Qt::LeftButton);
        // QTRY runs the event loop while it waits, so a selection or a row removal that comes
        // through a queued event is still seen. The row pointers taken above are not used from
        // here on, as the list may have been rebuilt.
        QTRY_COMPARE(page.selectedMonth(), 3);
        QTRY_COMPARE(rows(page), 3);
        QCOMPARE(text(page, "caixaFim_value"), QString::fromUtf8("4 866,50 €"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("historyNote"))->text().contains(QString::fromUtf8("“soma”")));
    }

    void anoVazio()
    {
        Services s;
        ClientePtr c = statementsEmpty();
        BalancoPage page(s, c, 2026, AppLang::en);
        QCOMPARE(text(page, "totalAtivo_value"), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page, "capitalProprio_value"), QString::fromUtf8("0,00 €"));
        // The state keeps its Portuguese text on an English page, while the label beside it is
        // translated.
        QCOMPARE(page.findChild<DemonstracoesChip *>(QStringLiteral("riskChip"))->text(), QStringLiteral("RISCO"));
        QCOMPARE(text(page, "semaforoLabel"), QStringLiteral("Traffic light (approx.)"));
    }

    // A theme switch redraws the colours that are set per line.
    void trocaDeTema()
    {
        // The dark theme is set first, so that the later switch is a real change. The case depends
        // on the two themes having different error colours.
        applyTestTheme(true);
        Services s;
        ClientePtr c = statementsFixture();
        BalancoPage page(s, c, 2026, AppLang::pt);
        page.show();
        page.selectMonth(3);
        page.setShowChange(true);
        auto *d = page.findChild<QLabel *>(QStringLiteral("emprestimos_delta"));
        const QColor escuro = d->palette().color(QPalette::WindowText);
        QCOMPARE(escuro, DemonstracoesStyle::error(&page));
        applyTestTheme(false);
        // The new palette may arrive through events, hence the wait. The check after it makes sure
        // the colour is the current theme's and not just a different one.
        QTRY_VERIFY(d->palette().color(QPalette::WindowText) != escuro);
        QCOMPARE(d->palette().color(QPalette::WindowText), DemonstracoesStyle::error(&page));
    }

    // Draws the page in both themes for a person to look at: the check is that the picture file
    // exists, not what it shows.
    void capturas()
    {
        for (bool dark : {true, false}) {
            applyTestTheme(dark);
            Services s;
            ClientePtr c = statementsFixture();
            BalancoPage page(s, c, 2026, AppLang::pt);
            page.resize(720, 1300);
            page.show();
            page.selectMonth(3);
            page.setShowChange(true);
            page.setShowHistory(true);
            QVERIFY(QFile::exists(grabToPng(&page, dark ? QStringLiteral("balanco_dark") : QStringLiteral("balanco_light"))));
        }
    }

private:
    // Counts rows by their object names, hist_1 to hist_12, so a row left behind after the list
    // shrinks would still be counted.
    static int rows(const QWidget &page)
    {
        int n = 0;
        for (int m = 1; m <= 12; ++m)
            n += page.findChild<DemonstracoesCard *>(QStringLiteral("hist_%1").arg(m)) ? 1 : 0;
        return n;
    }
    // A missing label gives a text with its name in it, so the comparison fails and says which
    // one, where using a null pointer would end the run.
    static QString text(const QWidget &page, const QByteArray &name)
    {
        auto *l = page.findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
};

FOLVARIN_TEST_MAIN(tst_balanco)
{
    // Widgets need a QApplication and a process may have just one at a time, so it is made here
    // and shared by both classes.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestBalancoSnapshot t;
        // qExec returns 0 when nothing failed. Joining with |= keeps a failure of the first class
        // when the second passes, and the second runs either way. The result tells zero from not
        // zero; it is no count of failures.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestBalancoPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_balanco
#include "tst_balanco.moc"
