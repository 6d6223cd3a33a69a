/*
 * Lays out a menu of three tiles, each leading to a statement page for the same client and year.
 * The constructor builds the widgets without text, then refresh leads to redraw, which fills in
 * the words; a language change takes the same path. Clicking a tile builds its page and pushes it
 * on the page stack.
 */
#include "planning/demonstracoes_financeiras_page.h"

#include "planning/balanco_page.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_icon.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "planning/dr_natureza_page.h"
#include "planning/fluxo_caixa_page.h"
#include "platform/ui/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace folvarin {

DemonstracoesFinanceirasPage::DemonstracoesFinanceirasPage(const Services &services, ClientePtr cliente, int ano,
                                                           AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
{
    setObjectName(QStringLiteral("demonstracoesFinanceirasPage"));
    m_info = addInfoCard(QStringLiteral("info"));
    addNavTile(QStringLiteral("tileBalanco"), DemonstracoesIcon::bank, &m_balanco, [this] {
        return new BalancoPage(m_services, m_cliente, m_ano, m_lang);
    });
    addNavTile(QStringLiteral("tileDRNatureza"), DemonstracoesIcon::barChart, &m_dr, [this] {
        return new DRNaturezaPage(m_services, m_cliente, m_ano, m_lang);
    });
    addNavTile(QStringLiteral("tileFluxoCaixa"), DemonstracoesIcon::exchange, &m_fluxo, [this] {
        return new FluxoCaixaPage(m_services, m_cliente, m_ano, m_lang);
    });
    // The stretch takes the spare height, keeping the tiles together at the top.
    column()->addStretch(1);
    // Must come last: redraw writes to all four labels, which are null until the calls above have
    // made them.
    refresh();
}

// `title` hands the new label back to the caller's field, so that redraw can set its text later.
// `icon` is cast to Kind unchecked and must be one of its values.
QWidget *DemonstracoesFinanceirasPage::addNavTile(const QString &objectName, int icon, QLabel **title,
                                                  std::function<QWidget *()> open)
{
    auto *tile = new DemonstracoesCard;
    tile->setObjectName(objectName);
    tile->setClickable(true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(14);
    row->addWidget(new DemonstracoesIcon(static_cast<DemonstracoesIcon::Kind>(icon), false));
    *title = new QLabel;
    (*title)->setObjectName(QStringLiteral("title"));
    (*title)->setFont(DemonstracoesStyle::bodyMedium(this));
    row->addWidget(*title, 1);
    auto *chevron = new QLabel(QString::fromUtf8("›"));
    QFont cf = DemonstracoesStyle::titleMedium(this);
    cf.setPointSizeF(cf.pointSizeF() + 8);
    chevron->setFont(cf);
    row->addWidget(chevron);
    // The factory is copied into the handler and runs at each click, so every visit gets a new
    // page in the language held at that moment. When no stack is found, no page is built.
    connect(tile, &DemonstracoesCard::clicked, this, [this, open] {
        if (PageStack *stack = PageStack::of(this))
            stack->push(open());
    });
    column()->addWidget(tile);
    return tile;
}

void DemonstracoesFinanceirasPage::redraw()
{
    titleBar()->setTitle(titulo(t("Demonstrações", "Statements")));
    m_info->setText(t("Estes mapas são read‑only e são sempre recalculados a partir de Pressupostos + Pessoal.",
                      "These statements are read-only and always recalculated from Assumptions + People."));
    m_balanco->setText(t("Balanço", "Balance Sheet"));
    m_dr->setText(t("Demonstração de Resultados (Natureza)", "P&L (by Nature)"));
    m_fluxo->setText(t("Fluxo de Caixa", "Cash Flow"));
}

} // namespace folvarin
