/*
 * Shows the income statement as a table with a month selector in the title bar. The constructor
 * builds the empty rows once, and redraw() computes the figures for m_selectedMonth and writes
 * them in under the same keys. Choosing a month goes through selectMonth(), which stores it and
 * refreshes.
 */
#include "planning/dr_natureza_page.h"

#include "model/formats.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/demonstracoes_table.h"
#include "planning/demonstracoes_title_bar.h"
#include "planning/dr_natureza.h"

#include <QLabel>
#include <QVBoxLayout>

namespace folvarin {

DRNaturezaPage::DRNaturezaPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
{
    setObjectName(QStringLiteral("drNaturezaPage"));
    // Created without a parent; setTrailing() hands it to the title bar.
    m_month = new DemonstracoesMonthSelector(false);
    titleBar()->setTrailing(m_month);
    connect(m_month, &DemonstracoesMonthSelector::monthChosen, this, &DRNaturezaPage::selectMonth);

    m_info = addInfoCard(QStringLiteral("info"));

    QVBoxLayout *inner = nullptr;
    // addCard() returns the card's inner layout through the pointer, and the table goes into it
    // below.
    addCard(&inner, QStringLiteral("tableCard"));
    m_table = new DemonstracoesTable;
    m_table->setObjectName(QStringLiteral("table"));
    m_table->addHeader();
    // These keys must match the ones redraw() passes to setRow(), since the table ignores a key it
    // does not know.
    m_table->addRow(QStringLiteral("proveitos"), true);
    m_table->addDivider();
    m_table->addRow(QStringLiteral("cmvmc"));
    m_table->addRow(QStringLiteral("fse"));
    m_table->addRow(QStringLiteral("pessoal"));
    m_table->addRow(QStringLiteral("depreciacoes"));
    m_table->addRow(QStringLiteral("outrosGastos"));
    m_table->addDivider();
    m_table->addRow(QStringLiteral("totalGastos"), true);
    m_table->addDivider();
    m_table->addRow(QStringLiteral("resultado"), true);
    inner->addWidget(m_table);
    // The stretch takes the spare height, which keeps the cards at the top of a tall window.
    column()->addStretch(1);
    // Must stay last: redraw() uses the selector, the info label and the table without null
    // checks. The call belongs here because redraw() is pure virtual in the base and cannot be
    // reached from the base constructor.
    refresh();
}

void DRNaturezaPage::selectMonth(int month)
{
    // Anything outside 1 to 12, such as 0 or 13, leaves the current month and its figures in
    // place.
    if (month < 1 || month > 12)
        return;
    m_selectedMonth = month;
    refresh();
}

// Sets the labels as well as the amounts on each run, because the language may have changed since
// the last one.
void DRNaturezaPage::redraw()
{
    titleBar()->setTitle(titulo(t("DR (Natureza)", "P&L (Nature)")));
    m_month->retranslate(m_lang);
    m_month->showMonth(m_selectedMonth);
    m_info->setText(t("Mapa read‑only. Colunas: mês selecionado e acumulado Jan–mês.",
                      "Read-only. Columns: selected month and YTD Jan–month."));

    // One call yields both columns, so they are computed from the same client state. It takes the
    // client by non-const reference, as it may create missing month lists.
    const DRNatureza dr = DRNatureza::calcular(*m_cliente, m_ano, m_selectedMonth);
    const DRNaturezaColuna &m = dr.mes;
    const DRNaturezaColuna &y = dr.acumulado;
    m_table->setRow(QStringLiteral("header"), t("Rubrica", "Line"), t("Mês", "Month"), t("Acumulado", "YTD"));
    m_table->setRow(QStringLiteral("proveitos"), t("Proveitos", "Income"), fmtEur(m.proveitos), fmtEur(y.proveitos));
    m_table->setRow(QStringLiteral("cmvmc"), t("CMVMC", "COGS"), fmtEur(m.cmvmc), fmtEur(y.cmvmc));
    m_table->setRow(QStringLiteral("fse"), t("FSE", "External services"), fmtEur(m.fse), fmtEur(y.fse));
    m_table->setRow(QStringLiteral("pessoal"), t("Gastos com pessoal (Pessoal)", "Payroll (People)"),
                    fmtEur(m.pessoal), fmtEur(y.pessoal));
    m_table->setRow(QStringLiteral("depreciacoes"), t("Depreciações", "Depreciation"), fmtEur(m.depreciacoes),
                    fmtEur(y.depreciacoes));
    m_table->setRow(QStringLiteral("outrosGastos"), t("Outros gastos", "Other expenses"), fmtEur(m.outrosGastos),
                    fmtEur(y.outrosGastos));
    m_table->setRow(QStringLiteral("totalGastos"), t("Total gastos", "Total expenses"), fmtEur(m.totalGastos),
                    fmtEur(y.totalGastos));
    m_table->setRow(QStringLiteral("resultado"), t("Resultado (antes de impostos)", "Net result (pre-tax)"),
                    fmtEur(m.resultado), fmtEur(y.resultado));
}

} // namespace folvarin
