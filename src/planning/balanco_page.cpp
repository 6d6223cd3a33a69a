/*
 * Shows a client's balance sheet for one month, with optional differences from the month before
 * and an optional list of the months so far. The constructor builds the fixed widgets once and
 * without their texts; redraw() then fills them from the language, the chosen month and the two
 * switches. The selector and the switches store their new state and ask for a refresh. Lines are
 * found again by a text key, and the figures are computed anew by Balanco at each redraw, so no
 * result is kept between two of them.
 */
#include "planning/balanco_page.h"

#include "model/formats.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_chip.h"
#include "planning/demonstracoes_meses.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace folvarin {

namespace {

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    // The frame is taller than the line drawn in its middle, so the height also serves as the
    // space above and below it.
    line->setFixedHeight(7);
    return line;
}

// One line of text, cut with an ellipsis when the column is too narrow for it.
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // A minimum width of zero lets the layout make the label narrower than its text. QLabel's own
    // minimum would keep the column wide, and nothing would be cut.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is shortened at each paint, so the cut follows the current width while text() keeps
    // the whole string. The colour is read from the palette, which is where setLinha() puts it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

BalancoPage::BalancoPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
{
    setObjectName(QStringLiteral("balancoPage"));
    m_month = new DemonstracoesMonthSelector(false);
    titleBar()->setTrailing(m_month);
    connect(m_month, &DemonstracoesMonthSelector::monthChosen, this, &BalancoPage::selectMonth);

    QVBoxLayout *inner = nullptr;
    // addCard() hands the new card's layout back through inner, so the order of calls decides
    // which card the following lines land in.
    addCard(&inner, QStringLiteral("optionsCard"));
    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setWordWrap(true);
    m_info->setFont(DemonstracoesStyle::bodySmall(this));
    inner->addWidget(m_info);
    m_changeSwitch = new QCheckBox;
    m_changeSwitch->setObjectName(QStringLiteral("showChange"));
    m_historySwitch = new QCheckBox;
    m_historySwitch->setObjectName(QStringLiteral("showHistory"));
    inner->addWidget(m_changeSwitch);
    inner->addWidget(m_historySwitch);
    connect(m_changeSwitch, &QCheckBox::toggled, this, &BalancoPage::setShowChange);
    connect(m_historySwitch, &QCheckBox::toggled, this, &BalancoPage::setShowHistory);

    m_historyCard = addCard(&m_historyLayout, QStringLiteral("historyCard"));
    m_historyLayout->setSpacing(0);
    m_historyCard->hide();

    m_secAtivo = addSectionTitle(QStringLiteral("secAtivo"));
    addCard(&inner, QStringLiteral("ativoCard"));
    // The keys given here must be the ones redraw() passes to setLinha(), since the text is the
    // sole link between a line and its figure.
    addLinha(inner, QStringLiteral("caixaFim"), false);
    addLinha(inner, QStringLiteral("clientesAReceber"), false);
    addLinha(inner, QStringLiteral("ativoFixo"), false);
    addLinha(inner, QStringLiteral("ativosFinanceiros"), false);
    inner->addWidget(divider());
    addLinha(inner, QStringLiteral("totalAtivo"), true);

    m_secPassivo = addSectionTitle(QStringLiteral("secPassivo"));
    addCard(&inner, QStringLiteral("passivoCard"));
    addLinha(inner, QStringLiteral("fornecedoresAPagar"), false);
    addLinha(inner, QStringLiteral("emprestimos"), false);
    inner->addWidget(divider());
    addLinha(inner, QStringLiteral("totalPassivo"), true);

    m_secCapital = addSectionTitle(QStringLiteral("secCapital"));
    addCard(&inner, QStringLiteral("capitalCard"));
    addLinha(inner, QStringLiteral("capitalProprio"), true);

    addCard(&inner, QStringLiteral("semaforoCard"));
    auto *row = new QHBoxLayout;
    m_semaforoLabel = new QLabel;
    m_semaforoLabel->setObjectName(QStringLiteral("semaforoLabel"));
    m_semaforoLabel->setFont(DemonstracoesStyle::titleSmall(this));
    m_riskChip = new DemonstracoesChip;
    m_riskChip->setObjectName(QStringLiteral("riskChip"));
    row->addWidget(m_semaforoLabel, 1);
    row->addWidget(m_riskChip);
    inner->addLayout(row);

    // Takes up the spare height below the last card, so it has to come after all of them.
    column()->addStretch(1);
    // Stays last, because a redraw writes to the selector, the switches, the lines and the chip
    // created above.
    refresh();
}

// Lays a line out as two columns: the label with the difference beneath it on the left, and the
// amount across both rows on the right. The amount thus stays centred whether or not the
// difference shows.
void BalancoPage::addLinha(QVBoxLayout *into, const QString &key, bool bold)
{
    auto *w = new QWidget;
    w->setObjectName(key);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 3, 0, 3);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    const QFont font = bold ? DemonstracoesStyle::titleMedium(this) : DemonstracoesStyle::bodyMedium(this);
    Linha l;
    l.label = new QLabel;
    l.label->setObjectName(key + QStringLiteral("_label"));
    l.label->setFont(font);
    l.delta = new ElidingLabel;
    l.delta->setObjectName(key + QStringLiteral("_delta"));
    l.delta->setFont(DemonstracoesStyle::bodySmall(this));
    // The width the text would like is ignored, so a long difference does not widen the column; it
    // gets the room there is and is cut to fit.
    l.delta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l.delta->hide();
    l.value = new QLabel;
    l.value->setObjectName(key + QStringLiteral("_value"));
    l.value->setFont(font);
    l.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(l.label, 0, 0);
    grid->addWidget(l.delta, 1, 0);
    grid->addWidget(l.value, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    into->addWidget(w);
    m_linhas.insert(key, l);
}

void BalancoPage::setLinha(const QString &key, const QString &label, double value,
                           const std::optional<double> &previous)
{
    const Linha l = m_linhas.value(key);
    // A key that addLinha() did not store yields an empty Linha, and the call then does nothing.
    if (!l.label)
        return;
    l.label->setText(label);
    l.value->setText(fmtEur(value));
    // The difference needs both the switch and a previous figure. With 1200 now and 1500 before it
    // is -300 in the error colour; an unchanged figure gives 0 in the primary colour. The sign
    // alone decides, for assets and liabilities alike.
    const bool showDelta = m_showChange && previous.has_value();
    if (showDelta) {
        const double change = value - *previous;
        const QString text = QStringLiteral("Δ ") + fmtEur(change);
        l.delta->setText(text);
        // The label may cut the text, so the tooltip carries it in full.
        l.delta->setToolTip(text);
        QPalette pal = l.delta->palette();
        pal.setColor(QPalette::WindowText,
                     change >= 0 ? DemonstracoesStyle::primary(this) : DemonstracoesStyle::error(this));
        l.delta->setPalette(pal);
    }
    l.delta->setVisible(showDelta);
}

QColor BalancoPage::riscoCor(BalancoRisco risco) const
{
    switch (risco) {
    case BalancoRisco::risco:
        return DemonstracoesStyle::error(this);
    case BalancoRisco::atencao:
        return DemonstracoesStyle::tertiary(this);
    case BalancoRisco::ok:
        break;
    }
    return DemonstracoesStyle::primary(this);
}

// Derives the whole look from one colour: full strength for the text, 12% for the fill and 35% for
// the border. The traffic light and the history rows both come through here, so a level looks the
// same in each.
void BalancoPage::styleChip(DemonstracoesChip *chip, BalancoRisco risco)
{
    const QColor c = riscoCor(risco);
    QColor fill = c;
    fill.setAlphaF(0.12);
    QColor border = c;
    border.setAlphaF(0.35);
    chip->setText(Balanco::riscoTexto(risco));
    // Keeps the level readable from the widget itself as the enumeration's number: 0 for risco, 1
    // for atencao, 2 for ok.
    chip->setProperty("risco", static_cast<int>(risco));
    chip->setColours(c, fill, border);
    // Another text can need another width, so the layout is told to ask the chip for its size
    // again.
    chip->updateGeometry();
}

void BalancoPage::selectMonth(int month)
{
    // A month out of range is dropped and the current one stays, as the snapshots below expect 1
    // to 12.
    if (month < 1 || month > 12)
        return;
    m_selectedMonth = month;
    refresh();
}

void BalancoPage::setShowChange(bool on)
{
    m_showChange = on;
    refresh();
}

void BalancoPage::setShowHistory(bool on)
{
    m_showHistory = on;
    refresh();
}

// Writes each text and figure again from the current state, so a change of language, month or
// switch needs no update of its own.
void BalancoPage::redraw()
{
    titleBar()->setTitle(titulo(t("Balanço", "Balance Sheet")));
    m_month->retranslate(m_lang);
    m_month->showMonth(m_selectedMonth);
    m_info->setText(t("Mapa read‑only. O Balanço é uma fotografia no fim do mês selecionado.",
                      "Read-only. The Balance Sheet is a snapshot at the end of the selected month."));
    m_info->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
    {
        // Setting a check state emits toggled when it changes, which would reach setShowChange()
        // or setShowHistory() and start another refresh from inside this one. The blockers last
        // until the end of this block.
        const QSignalBlocker b1(m_changeSwitch);
        const QSignalBlocker b2(m_historySwitch);
        m_changeSwitch->setText(t("Mostrar variação (Δ vs mês anterior)", "Show change (Δ vs previous month)"));
        m_historySwitch->setText(t("Histórico por mês (fim do mês)", "Month history (end-of-month)"));
        m_changeSwitch->setChecked(m_showChange);
        m_historySwitch->setChecked(m_showHistory);
    }

    const Balanco balanco(*m_cliente, m_ano);
    const BalancoSnapshot s = balanco._snapshot(m_selectedMonth);
    std::optional<BalancoSnapshot> prev;
    // January has no earlier month in this year, so prev stays empty and the differences are
    // hidden even with the switch on. December of the year before is not looked up.
    if (m_selectedMonth > 1)
        prev = balanco._snapshot(m_selectedMonth - 1);
    // Reads one field of the previous month's sheet, chosen by a member pointer: with March
    // selected, caixaFim gives the cash at the end of February.
    auto p = [&prev](double BalancoSnapshot::*field) -> std::optional<double> {
        if (!prev)
            return std::nullopt;
        return (*prev).*field;
    };

    m_historyCard->setVisible(m_showHistory);
    // Rows are built just while the card shows. Switching it off leaves the old rows in the hidden
    // card, and the next time it shows they are replaced.
    if (m_showHistory)
        rebuildHistory();

    m_secAtivo->setText(t("ATIVO", "ASSETS"));
    setLinha(QStringLiteral("caixaFim"), t("Caixa", "Cash"), s.caixaFim, p(&BalancoSnapshot::caixaFim));
    setLinha(QStringLiteral("clientesAReceber"), t("Clientes (a receber)", "Accounts receivable"), s.clientesAReceber,
             p(&BalancoSnapshot::clientesAReceber));
    setLinha(QStringLiteral("ativoFixo"), t("Ativo fixo (aquisições)", "Fixed assets (purchases)"), s.ativoFixo,
             p(&BalancoSnapshot::ativoFixo));
    setLinha(QStringLiteral("ativosFinanceiros"), t("Ativos financeiros (Carteira)", "Financial assets (Portfolio)"),
             s.ativosFinanceiros, p(&BalancoSnapshot::ativosFinanceiros));
    setLinha(QStringLiteral("totalAtivo"), t("Total Ativo", "Total assets"), s.totalAtivo,
             p(&BalancoSnapshot::totalAtivo));
    m_secPassivo->setText(t("PASSIVO", "LIABILITIES"));
    setLinha(QStringLiteral("fornecedoresAPagar"), t("Fornecedores (a pagar)", "Accounts payable"),
             s.fornecedoresAPagar, p(&BalancoSnapshot::fornecedoresAPagar));
    setLinha(QStringLiteral("emprestimos"), t("Empréstimos", "Loans"), s.emprestimos, p(&BalancoSnapshot::emprestimos));
    setLinha(QStringLiteral("totalPassivo"), t("Total Passivo", "Total liabilities"), s.totalPassivo,
             p(&BalancoSnapshot::totalPassivo));
    m_secCapital->setText(t("CAPITAL PRÓPRIO", "EQUITY"));
    setLinha(QStringLiteral("capitalProprio"), t("Capital próprio (calculado)", "Equity (calculated)"),
             s.capitalProprio, p(&BalancoSnapshot::capitalProprio));

    m_semaforoLabel->setText(t("Semáforo (aprox.)", "Traffic light (approx.)"));
    styleChip(m_riskChip, Balanco::_riskStatus(s));
}

// Empties the card and fills it with a title, one row for each month from January to the selected
// one, and a note. Choosing an earlier month therefore shortens the list: a click on March in a
// list up to June leaves three rows.
void BalancoPage::rebuildHistory()
{
    // takeAt(0) moves the rest up and returns null once the layout is empty, which ends the loop.
    // It takes out the layout item but not the widget, so both are deleted, the widget first
    // because it is reached through the item.
    while (QLayoutItem *item = m_historyLayout->takeAt(0)) {
        // Safe to delete now: a row's click redraws on the next event-loop turn.
        delete item->widget();
        delete item;
    }
    auto *title = new QLabel(t("Histórico (fim de mês)", "History (end-of-month)"));
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setFont(DemonstracoesStyle::titleMedium(this));
    title->setContentsMargins(0, 0, 0, 6);
    m_historyLayout->addWidget(title);

    // The entries start at January, so index i holds month i + 1.
    const std::vector<BalancoSnapshot> hist = Balanco(*m_cliente, m_ano).historico(m_selectedMonth);
    for (int i = 0; i < static_cast<int>(hist.size()); ++i) {
        const int mes = i + 1;
        const BalancoSnapshot &s = hist[static_cast<std::size_t>(i)];
        if (i > 0) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Midlight);
            m_historyLayout->addWidget(line);
        }
        auto *row = new DemonstracoesCard;
        row->setObjectName(QStringLiteral("hist_%1").arg(mes));
        row->setFlat(true);
        row->setRadius(8);
        row->setClickable(true);
        // The list ends at the selected month, so the tinted row is its last one.
        if (mes == m_selectedMonth)
            row->setTint(DemonstracoesStyle::primary(this), 0.06);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(demonstracoesNomeMes(mes, m_lang));
        // The names inside a row repeat from row to row. Just the row's own name, such as hist_3,
        // tells the months apart, so a lookup has to start from the row.
        name->setObjectName(QStringLiteral("name"));
        name->setFont(DemonstracoesStyle::titleSmall(this));
        auto *figures = new QLabel(t("Caixa: ", "Cash: ") + fmtEur(s.caixaFim) + QStringLiteral("   ")
                                   + t("Ativo: ", "Assets: ") + fmtEur(s.totalAtivo) + QStringLiteral("   ")
                                   + t("CP: ", "Equity: ") + fmtEur(s.capitalProprio));
        figures->setObjectName(QStringLiteral("figures"));
        figures->setFont(DemonstracoesStyle::bodySmall(this));
        figures->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(figures);
        h->addLayout(texts, 1);
        auto *chip = new DemonstracoesChip;
        chip->setObjectName(QStringLiteral("chip"));
        // This is the same test as for the traffic light, so the last row's chip agrees with it.
        styleChip(chip, Balanco::_riskStatus(s));
        h->addWidget(chip, 0, Qt::AlignVCenter);
        // The row is rebuilt by the redraw it triggers, so the redraw waits for the click to end.
        connect(row, &DemonstracoesCard::clicked, this, [this, mes] {
            // Set directly and not through selectMonth(), which refreshes at once. The month comes
            // from the loop and is at most the selected one, so it needs no range check.
            m_selectedMonth = mes;
            scheduleRefresh();
        });
        m_historyLayout->addWidget(row);
    }
    auto *note = new QLabel(t("Nota: o Balanço não se “soma” por meses. Aqui mostramos apenas o saldo no fim de cada mês.",
                              "Note: Balance Sheets are not summed across months. Here we show end-of-month balances only."));
    note->setObjectName(QStringLiteral("historyNote"));
    note->setWordWrap(true);
    note->setFont(DemonstracoesStyle::bodySmall(this));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
    note->setContentsMargins(0, 8, 0, 0);
    m_historyLayout->addWidget(note);
}

} // namespace folvarin
