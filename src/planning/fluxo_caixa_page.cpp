/*
 * Shows the cash-flow statement as a sectioned table with a month selector in the title bar. The
 * constructor lays out the operating, investing and financing blocks once, followed by the net
 * change and the cash balances. A chosen month passes through selectMonth() to a refresh, and
 * redraw() then recomputes the statement and fills the rows by key.
 */
#include "planning/fluxo_caixa_page.h"

#include "model/formats.h"
#include "model/timestamp.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/demonstracoes_table.h"
#include "planning/demonstracoes_title_bar.h"
#include "planning/fluxo_caixa.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

// The page opens on the present calendar month, whatever year it shows. The clamp keeps the
// starting value within the range selectMonth() accepts.
FluxoCaixaPage::FluxoCaixaPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
    , m_selectedMonth(std::clamp(Timestamp::now().month(), 1, 12))
{
    setObjectName(QStringLiteral("fluxoCaixaPage"));
    m_month = new DemonstracoesMonthSelector(false);
    // The selector has no parent until this call, which gives it to the title bar.
    titleBar()->setTrailing(m_month);
    connect(m_month, &DemonstracoesMonthSelector::monthChosen, this, &FluxoCaixaPage::selectMonth);

    m_info = addInfoCard(QStringLiteral("info"));

    QVBoxLayout *inner = nullptr;
    addCard(&inner, QStringLiteral("tableCard"));
    auto *tb = new DemonstracoesTable;
    m_table = tb;
    tb->setObjectName(QStringLiteral("table"));
    tb->addHeader();
    // The first section follows the header directly and needs no gap; the later ones pass true to
    // be set apart from the subtotal above them.
    tb->addSection(QStringLiteral("secOperacional"));
    tb->addRow(QStringLiteral("recebimentosClientes"));
    tb->addRow(QStringLiteral("outrosRecebimentos"));
    tb->addRow(QStringLiteral("pagamentosFornecedores"));
    tb->addRow(QStringLiteral("outrosPagamentos"));
    tb->addRow(QStringLiteral("pagamentosPessoal"));
    // Each block ends with a thin divider and a bold subtotal. A new line belongs above the
    // divider, and also needs a row() call in redraw() and a share in the subtotal in FluxoCaixa.
    tb->addDivider();
    tb->addRow(QStringLiteral("caixaOperacional"), true);
    tb->addSection(QStringLiteral("secInvestimento"), true);
    tb->addRow(QStringLiteral("aquisicaoAtivos"));
    tb->addDivider();
    tb->addRow(QStringLiteral("caixaInvestimento"), true);
    tb->addSection(QStringLiteral("secFinanciamento"), true);
    tb->addRow(QStringLiteral("entradasFinanciamento"));
    tb->addRow(QStringLiteral("saidasFinanciamento"));
    tb->addDivider();
    tb->addRow(QStringLiteral("caixaFinanciamento"), true);
    // The wide divider marks the end of the three blocks; the net change below it sums their
    // subtotals.
    tb->addDivider(true);
    tb->addRow(QStringLiteral("variacaoCaixa"), true);
    tb->addGap();
    tb->addRow(QStringLiteral("caixaInicial"), true);
    tb->addRow(QStringLiteral("caixaFinal"), true);
    // Adding the table to the card's layout gives it its parent.
    inner->addWidget(tb);
    column()->addStretch(1);
    // Runs after all widgets exist, because redraw() dereferences the selector, the info label and
    // the table.
    refresh();
}

void FluxoCaixaPage::selectMonth(int month)
{
    // A month outside 1 to 12 is dropped before it can reach the calculation, and the page stays
    // as it was.
    if (month < 1 || month > 12)
        return;
    m_selectedMonth = month;
    refresh();
}

void FluxoCaixaPage::redraw()
{
    titleBar()->setTitle(titulo(t("Fluxo de Caixa", "Cash Flow")));
    m_month->retranslate(m_lang);
    m_month->showMonth(m_selectedMonth);
    m_info->setText(t("Mapa read‑only. Colunas: mês selecionado e acumulado Jan–mês.",
                      "Read-only. Columns: selected month and YTD Jan–month."));

    // Both columns and the two balances come from this one result, so they describe the same
    // client state.
    const FluxoCaixa f = FluxoCaixa::calcular(*m_cliente, m_ano, m_selectedMonth);
    const FluxoCaixaColuna &m = f.mes;
    const FluxoCaixaColuna &y = f.acumulado;
    // The month comes before the year to date. Both are doubles, so the compiler would not notice
    // a swap. Keys go through fromLatin1() and must stay plain ASCII, equal to those used in the
    // constructor.
    auto row = [this](const char *key, const QString &label, double mes, double ytd) {
        m_table->setRow(QString::fromLatin1(key), label, fmtEur(mes), fmtEur(ytd));
    };
    m_table->setRow(QStringLiteral("header"), t("Rubrica", "Line"), t("Mês", "Month"), t("Acumulado", "YTD"));
    // Headings are rewritten through setSection(), as setRow() looks for suffixed names that a
    // heading does not have.
    m_table->setSection(QStringLiteral("secOperacional"), t("Operacional", "Operating"));
    row("recebimentosClientes", t("Recebimentos de clientes", "Customer receipts"), m.recebimentosClientes,
        y.recebimentosClientes);
    row("outrosRecebimentos", t("Outros recebimentos", "Other receipts"), m.outrosRecebimentos, y.outrosRecebimentos);
    row("pagamentosFornecedores", t("Pagamentos a fornecedores", "Supplier payments"), m.pagamentosFornecedores,
        y.pagamentosFornecedores);
    row("outrosPagamentos", t("Outros pagamentos", "Other payments"), m.outrosPagamentos, y.outrosPagamentos);
    row("pagamentosPessoal", t("Pagamentos de pessoal (Pessoal)", "Payroll payments (People)"), m.pagamentosPessoal,
        y.pagamentosPessoal);
    row("caixaOperacional", t("Caixa operacional", "Operating cash"), m.caixaOperacional, y.caixaOperacional);
    m_table->setSection(QStringLiteral("secInvestimento"), t("Investimento", "Investing"));
    row("aquisicaoAtivos", t("Aquisição de ativos (CAPEX)", "Asset purchases (CAPEX)"), m.aquisicaoAtivos,
        y.aquisicaoAtivos);
    row("caixaInvestimento", t("Caixa de investimento", "Investing cash"), m.caixaInvestimento, y.caixaInvestimento);
    m_table->setSection(QStringLiteral("secFinanciamento"), t("Financiamento", "Financing"));
    row("entradasFinanciamento", t("Entradas de financiamento", "Financing inflows"), m.entradasFinanciamento,
        y.entradasFinanciamento);
    row("saidasFinanciamento", t("Saídas de financiamento", "Financing outflows"), m.saidasFinanciamento,
        y.saidasFinanciamento);
    row("caixaFinanciamento", t("Caixa de financiamento", "Financing cash"), m.caixaFinanciamento,
        y.caixaFinanciamento);
    row("variacaoCaixa", t("Variação de caixa", "Net change in cash"), m.variacaoCaixa, y.variacaoCaixa);
    // The balances belong to the selected month only, so the year-to-date cell is set to empty
    // text. They bypass row(), which would format a number there.
    m_table->setRow(QStringLiteral("caixaInicial"), t("Caixa inicial (mês)", "Opening cash"), fmtEur(f.caixaInicial),
                    QString());
    m_table->setRow(QStringLiteral("caixaFinal"), t("Caixa final (mês)", "Closing cash"), fmtEur(f.caixaFinal),
                    QString());
}

} // namespace folvarin
