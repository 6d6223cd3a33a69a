/*
 * Shows the overview page of a client-year: headline cards, an optional month-by-month table and
 * sections of labelled figures up to a chosen month. The constructor builds the widgets once and
 * files most labels under string keys; redraw() later fills in texts and values through the same
 * keys. The month selector, a click in the table, the cumulative switch and the two percentage
 * fields each change a member and then ask for a refresh, so the page's state lives in those
 * members and the widgets mirror it. The figures are calculated again from the client on each
 * redraw and are not kept.
 */
#include "planning/visao_geral_page.h"

#include "model/formats.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_chip.h"
#include "planning/demonstracoes_icon.h"
#include "planning/demonstracoes_month_selector.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "planning/visao_geral_acumulado.h"
#include "planning/visao_geral_figures.h"
#include "planning/pressupostos_document.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

namespace {

// The same sign the VisaoGeralFigures helpers return for an empty figure, for the comparison rows
// that put their answer together here.
const QString kDash = QString::fromUtf8("—");

QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// VisaoGeralFigures::calcular() takes the earlier year from the client in memory. Were that year
// not read, its revenue would add up to 0 and the growth row would show a dash although stored
// figures exist.
ClienteAnoLoadLine::LoadFn VisaoGeralPage::dataLoad() const
{
    // Growth compares with the same months of the year before, so that year is read too, as every
    // page that compares with it reads it.
    return ClienteAnoLoadLine::clienteAnoEAnterior(m_services.loader, m_cliente, m_ano);
}

// Builds every widget without its language-dependent text; redraw() sets that, so a change of
// language needs no rebuilding. The order of the calls below is the order on the page.
VisaoGeralPage::VisaoGeralPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
{
    setObjectName(QStringLiteral("visaoGeralPage"));
    m_month = new DemonstracoesMonthSelector(true);
    titleBar()->setTrailing(m_month);
    // The selector only reports the choice. selectMonth() checks and stores it, and redraw() then
    // sets the selector from the stored month.
    connect(m_month, &DemonstracoesMonthSelector::monthChosen, this, &VisaoGeralPage::selectMonth);

    // Cumulative switch row.
    QVBoxLayout *inner = nullptr;
    // addCard() points inner at the new card's layout, so the lines after each such call fill that
    // card. The same variable is reused for every card and section below.
    addCard(&inner, QStringLiteral("cumulativeRow"));
    auto *switchRow = new QHBoxLayout;
    m_cumulativeLabel = new QLabel;
    m_cumulativeLabel->setObjectName(QStringLiteral("cumulativeLabel"));
    m_cumulativeSwitch = new QCheckBox;
    m_cumulativeSwitch->setObjectName(QStringLiteral("showCumulative"));
    switchRow->addWidget(m_cumulativeLabel, 1);
    switchRow->addWidget(m_cumulativeSwitch);
    inner->addLayout(switchRow);
    connect(m_cumulativeSwitch, &QCheckBox::toggled, this, &VisaoGeralPage::setShowCumulative);

    // Month-by-month card.
    m_acumuladoCard = addCard(&inner, QStringLiteral("acumuladoCard"));
    auto *head = new QHBoxLayout;
    m_acumuladoTitle = new QLabel;
    m_acumuladoTitle->setObjectName(QStringLiteral("acumuladoTitle"));
    m_acumuladoTitle->setFont(DemonstracoesStyle::titleSmall(this));
    m_acumuladoHint = new QLabel;
    m_acumuladoHint->setObjectName(QStringLiteral("acumuladoHint"));
    m_acumuladoHint->setFont(DemonstracoesStyle::bodySmall(this));
    head->addWidget(m_acumuladoTitle, 1);
    head->addWidget(m_acumuladoHint);
    inner->addLayout(head);
    // Five text columns and one for the status chip. redrawAcumulado() writes columns 0 to 4 in a
    // loop and places the chip in column 5, so a new column means changes there and in the header
    // labels too.
    m_acumuladoTable = new QTableWidget(0, 6);
    m_acumuladoTable->setObjectName(QStringLiteral("acumuladoTable"));
    m_acumuladoTable->verticalHeader()->hide();
    m_acumuladoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_acumuladoTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_acumuladoTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_acumuladoTable->setFocusPolicy(Qt::NoFocus);
    m_acumuladoTable->setShowGrid(false);
    m_acumuladoTable->setFrameShape(QFrame::NoFrame);
    m_acumuladoTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no vertical scroll bar, rows beyond the table's height could not be reached by one;
    // redrawAcumulado() therefore sets a fixed height that fits all rows.
    m_acumuladoTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_acumuladoTable->horizontalHeader()->setFixedHeight(40);
    m_acumuladoTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_acumuladoTable->horizontalHeader()->setStretchLastSection(true);
    // The row height of 42 is repeated in the height sum of redrawAcumulado(); the two must change
    // together or rows are cut off or leave a gap.
    m_acumuladoTable->verticalHeader()->setDefaultSectionSize(42);
    connect(m_acumuladoTable, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Rows start at January, so row 2 is month 3. The table ends at the selected month, which
        // keeps the result within 1 to 12 without a check, and also means that a click can only
        // stay or go back; a later month is chosen in the title bar.
        m_selectedMonth = row + 1;
        // The redraw clears and refills the very table that is reporting this click, so the
        // handler asks for a scheduled refresh where the other handlers call refresh().
        scheduleRefresh();
    });
    inner->addWidget(m_acumuladoTable);
    // Starts hidden; from then on redraw() shows or hides the card according to m_showCumulative.
    m_acumuladoCard->hide();

    // KPI cards, one under another.
    kpiCard(QStringLiteral("receita"), DemonstracoesIcon::trendUp);
    kpiCard(QStringLiteral("ebitda"), DemonstracoesIcon::bolt);
    kpiCard(QStringLiteral("margemLiquida"), DemonstracoesIcon::percent);
    kpiCard(QStringLiteral("liquidezCorrente"), DemonstracoesIcon::drop);
    kpiCard(QStringLiteral("breakEven"), DemonstracoesIcon::scale);
    kpiCard(QStringLiteral("debtEquity"), DemonstracoesIcon::bank);

    // Adds a section title and an empty card under it and returns the card's layout. The title
    // label goes into m_texts under the same key, which redraw() looks up without a null test, so
    // a section removed here must lose its line there as well.
    auto section = [this](const QString &key) {
        m_texts.insert(key, addSectionTitle(key));
        QVBoxLayout *lay = nullptr;
        addCard(&lay, key + QStringLiteral("Card"));
        lay->setSpacing(4);
        return lay;
    };

    inner = section(QStringLiteral("secOperacao"));
    // Each addKv() key must be matched by a setKv() call in redraw(). A row without one stays
    // blank, since no text is set here.
    addKv(inner, QStringLiteral("giroAtivo"));
    addDivider(inner);
    addKv(inner, QStringLiteral("margemContribuicao"));
    addKv(inner, QStringLiteral("custosFixos"));
    addKv(inner, QStringLiteral("custosVariaveis"));
    addDivider(inner);
    addKv(inner, QStringLiteral("breakEvenVendas"));
    auto *assump = new QLabel;
    assump->setObjectName(QStringLiteral("assumptions"));
    assump->setFont(DemonstracoesStyle::bodySmall(this));
    assump->setContentsMargins(0, 8, 0, 2);
    // Not a figure row but a plain text line, so it is filed in m_texts with the section titles.
    m_texts.insert(QStringLiteral("assumptions"), assump);
    inner->addWidget(assump);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    auto *fseBox = new QVBoxLayout;
    // The field writes straight into m_pctFseVariavel through the pointer, and its caption comes
    // back through the second argument so that redraw() can translate it.
    m_pctFse = pctField(QStringLiteral("pctFse"), &m_pctFseLabel, &m_pctFseVariavel);
    fseBox->addWidget(m_pctFseLabel);
    // pctField() returns the line edit, but that sits in a small box together with its "%" sign.
    // The box is what must go into the layout; adding the field alone would pull it out of the box
    // and lose the sign.
    fseBox->addWidget(m_pctFse->parentWidget() ? m_pctFse->parentWidget() : m_pctFse);
    auto *outBox = new QVBoxLayout;
    m_pctOutros = pctField(QStringLiteral("pctOutros"), &m_pctOutrosLabel, &m_pctOutrosVariavel);
    outBox->addWidget(m_pctOutrosLabel);
    outBox->addWidget(m_pctOutros->parentWidget() ? m_pctOutros->parentWidget() : m_pctOutros);
    fields->addLayout(fseBox, 1);
    fields->addLayout(outBox, 1);
    inner->addLayout(fields);

    inner = section(QStringLiteral("secResultado"));
    addKv(inner, QStringLiteral("margemBruta"));
    // The "Kv" ending sets this row apart from the headline figure of the same name. Both are
    // filled from the same calculated value in one redraw, so they agree.
    addKv(inner, QStringLiteral("margemLiquidaKv"));
    addDivider(inner);
    addKv(inner, QStringLiteral("ebitdaKv"));
    addKv(inner, QStringLiteral("resultadoLiquido"));
    addDivider(inner);
    addKv(inner, QStringLiteral("roi"));
    addKv(inner, QStringLiteral("roe"));
    addDivider(inner);
    addKv(inner, QStringLiteral("crescimento"));
    addKv(inner, QStringLiteral("ticketMedio"));
    addKv(inner, QStringLiteral("receitaPorFte"));

    inner = section(QStringLiteral("secLiquidez"));
    addKv(inner, QStringLiteral("fluxoOperacional"));
    addDivider(inner);
    addKv(inner, QStringLiteral("caixa"));
    addKv(inner, QStringLiteral("contasReceber"));
    addKv(inner, QStringLiteral("contasPagar"));
    addDivider(inner);
    addKv(inner, QStringLiteral("capitalGiro"));
    // Repeats the headline current ratio next to the amounts it is made of; financial assets enter
    // it too but have no row of their own.
    addKv(inner, QStringLiteral("liquidezCorrenteKv"));

    inner = section(QStringLiteral("secRetorno"));
    addKv(inner, QStringLiteral("debtEquityKv"));
    addKv(inner, QStringLiteral("solvabilidade"));
    addDivider(inner);
    addKv(inner, QStringLiteral("ativoTotal"));
    addKv(inner, QStringLiteral("passivoTotal"));
    addKv(inner, QStringLiteral("capitalProprio"));

    inner = section(QStringLiteral("secResumo"));
    auto *sub = new QLabel;
    sub->setObjectName(QStringLiteral("resumoSubtitle"));
    sub->setFont(DemonstracoesStyle::titleSmall(this));
    sub->setContentsMargins(0, 0, 0, 4);
    m_texts.insert(QStringLiteral("resumoSubtitle"), sub);
    inner->addWidget(sub);
    // The keys q1 to q6 carry no meaning of their own: question and answer are both chosen in
    // redraw(), and the order here decides the order on the page.
    addKv(inner, QStringLiteral("q1"));
    addKv(inner, QStringLiteral("q2"));
    addKv(inner, QStringLiteral("q3"));
    addDivider(inner);
    addKv(inner, QStringLiteral("q4"));
    addKv(inner, QStringLiteral("q5"));
    addKv(inner, QStringLiteral("q6"));

    // Takes up spare height below the last card, so the cards stay together at the top of a tall
    // window.
    column()->addStretch(1);
    // Must stay last: redraw() uses the switch, the table, the percentage fields and the m_texts
    // labels without testing them, so all of them have to exist by now.
    refresh();
}

// Makes one headline card with an icon beside a caption and a large value, adds it to the page's
// column and files both labels in m_kv for setKv().
QWidget *VisaoGeralPage::kpiCard(const QString &key, int icon)
{
    auto *card = new DemonstracoesCard;
    card->setObjectName(QStringLiteral("kpi_") + key);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    // The icon arrives as an int and is cast back without a range test, so callers must pass one
    // of the DemonstracoesIcon::Kind values.
    row->addWidget(new DemonstracoesIcon(static_cast<DemonstracoesIcon::Kind>(icon), true), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("kpiLabel_") + key);
    label->setFont(DemonstracoesStyle::bodySmall(this));
    auto *value = new QLabel;
    value->setObjectName(QStringLiteral("kpi_") + key + QStringLiteral("_value"));
    value->setFont(DemonstracoesStyle::valueLarge(this));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    // For the key "ebitda" the entry is "kpi_ebitda", which is also the card's object name; the
    // value label itself is named "kpi_ebitda_value".
    m_kv.insert(QStringLiteral("kpi_") + key, Kv{label, value});
    column()->addWidget(card);
    return card;
}

// Adds a row with a caption on the left and a bold value on the right and files both under the
// key. Using a key twice would replace the first entry, leaving the earlier row on the page but
// out of reach of setKv().
void VisaoGeralPage::addKv(QVBoxLayout *into, const QString &key)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    Kv kv;
    kv.label = new QLabel;
    kv.label->setObjectName(QStringLiteral("kv_") + key + QStringLiteral("_label"));
    // Captions may be whole questions, as in the comparison section, so they wrap. The stretch
    // given to the caption below leaves the value only the width it needs.
    kv.label->setWordWrap(true);
    kv.value = new QLabel;
    kv.value->setObjectName(QStringLiteral("kv_") + key);
    kv.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = DemonstracoesStyle::bodyMedium(this);
    bold.setWeight(QFont::Bold);
    kv.value->setFont(bold);
    kv.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(kv.label, 1);
    row->addWidget(kv.value);
    // The labels were made without a parent; joining the card's layout gives them to the card's
    // widget, which then owns them.
    into->addLayout(row);
    m_kv.insert(key, kv);
}

void VisaoGeralPage::addDivider(QVBoxLayout *into)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    // The frame is taller than the line it draws, which leaves some room above and below without
    // extra spacing in the layout.
    line->setFixedHeight(9);
    into->addWidget(line);
}

// Sets caption and value together, so a redraw after a language change needs no separate pass over
// the captions.
void VisaoGeralPage::setKv(const QString &key, const QString &label, const QString &value)
{
    // An unknown key yields an entry with null labels and the call does nothing. A misspelt key
    // therefore shows up as a blank or stale row, not as a crash.
    const Kv kv = m_kv.value(key);
    if (kv.label)
        kv.label->setText(label);
    if (kv.value)
        kv.value->setText(value);
}

// Builds a field for a whole percentage, starting from the current value of target. The pointer is
// kept by the signal handler below, so it must stay valid as long as the page; both callers pass
// members of the page.
QLineEdit *VisaoGeralPage::pctField(const QString &objectName, QLabel **label, double *target)
{
    *label = new QLabel;
    (*label)->setObjectName(objectName + QStringLiteral("_label"));
    (*label)->setFont(DemonstracoesStyle::bodySmall(this));
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto *field = new QLineEdit(box);
    field->setObjectName(objectName);
    field->setMaxLength(3);
    // Lets through at most three digits and also an empty field. Values such as 150 still pass
    // here and are limited in pctEdited().
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAlignment(Qt::AlignRight);
    field->setText(QString::number(*target, 'f', 0));
    h->addWidget(field, 1);
    h->addWidget(new QLabel(QStringLiteral("%"), box));
    // textEdited is sent for the user's typing but not for setText(), so the corrections made in
    // pctEdited() and redraw() do not call this handler again.
    connect(field, &QLineEdit::textEdited, this,
            [this, field, target](const QString &text) { pctEdited(field, target, text); });
    return field;
}

// Turns the typed text into a percentage from 0 to 100, stores it through target and writes the
// field again when the stored value reads differently.
void VisaoGeralPage::pctEdited(QLineEdit *field, double *target, const QString &text)
{
    bool ok = false;
    // An empty field counts as 0. In that case ok stays false, which is why the next test looks at
    // the text as well.
    double v = text.isEmpty() ? 0 : text.toDouble(&ok);
    if (!text.isEmpty() && !ok)
        v = 0;
    *target = std::clamp(v, 0.0, 100.0);
    // Typing 150 stores 100 and shows "100"; "05" becomes "5"; a cleared field shows "0". The
    // field thus always ends up showing the value the figures are calculated with.
    const QString shown = QString::number(*target, 'f', 0);
    if (field->text() != shown)
        field->setText(shown);
    // The percentages feed variable and fixed costs, contribution margin and break-even, which
    // appear in several places, so the whole page is refreshed.
    refresh();
}

void VisaoGeralPage::selectMonth(int month)
{
    // A month outside 1 to 12 is ignored and the old choice stays. The stored month also sets the
    // number of table rows and the row to select, so it must remain in this range.
    if (month < 1 || month > 12)
        return;
    m_selectedMonth = month;
    refresh();
}

void VisaoGeralPage::setShowCumulative(bool on)
{
    // Only the flag changes here; redraw() shows the card and fills the table. While the card is
    // hidden its rows are not kept up to date, so showing it has to go through a refresh.
    m_showCumulative = on;
    refresh();
}

// Gives a chip the text and colours of its score. For example 1 reads OK, 3 reads Atenção or
// Watch, and 4 reads Risco or Risk.
void VisaoGeralPage::styleChip(DemonstracoesChip *chip, int score)
{
    const VisaoGeralSemaforo s = VisaoGeralAcumulado::semaforo(score);
    QColor role;
    // Each state sets both the text and the role colour. A new VisaoGeralSemaforo value needs its
    // own case, or the chip would get no text and an invalid colour.
    switch (s) {
    case VisaoGeralSemaforo::ok:
        chip->setText(QStringLiteral("OK"));
        role = DemonstracoesStyle::primary(this);
        break;
    case VisaoGeralSemaforo::atencao:
        chip->setText(t("Atenção", "Watch"));
        role = DemonstracoesStyle::tertiary(this);
        break;
    case VisaoGeralSemaforo::risco:
        chip->setText(t("Risco", "Risk"));
        role = DemonstracoesStyle::error(this);
        break;
    }
    // Keeps the number itself on the chip, because the text only tells which of the three bands it
    // falls in.
    chip->setProperty("score", score);
    // Text and background are both derived from the same role colour, so the pair has to be set
    // together.
    chip->setColours(DemonstracoesStyle::onContainer(this, role), DemonstracoesStyle::container(this, role));
    // The width of the text varies with state and language, so the layout is told to ask for the
    // chip's size again.
    chip->updateGeometry();
}

// Fills the table from January to the selected month and sizes it to its rows. redraw() calls it
// only while the card is shown.
void VisaoGeralPage::redrawAcumulado()
{
    m_acumuladoTitle->setText(t("Acumulado mês-a-mês (YTD)", "Month-by-month cumulative (YTD)"));
    m_acumuladoHint->setText(t("Clique num mês para selecionar", "Tap a month to select"));
    m_acumuladoHint->setStyleSheet(
        QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
    m_acumuladoTable->setHorizontalHeaderLabels({t("Mês", "Month"), t("Receita (YTD)", "Revenue (YTD)"),
                                                 QStringLiteral("EBITDA (YTD)"), t("Lucro (YTD)", "Profit (YTD)"),
                                                 t("Caixa (fim)", "Cash (end)"), t("Semáforo", "Status")});

    // The rows are calculated up to the selected month, not to December, so choosing an earlier
    // month shortens the table and the selected month is its last row.
    const std::vector<VisaoGeralAcumulado> rows =
        VisaoGeralAcumulado::calcular(*m_cliente, m_ano, m_selectedMonth);
    m_acumuladoTable->clearContents();
    // Fewer rows than before drops the surplus ones together with their chips; added rows start
    // empty and are filled below.
    m_acumuladoTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const VisaoGeralAcumulado &a = rows[static_cast<std::size_t>(r)];
        // The month is padded to two digits, so March reads "03". The amounts go through the same
        // formatter as the rest of the page, so equal figures read alike in both places.
        const QString cells[5] = {QStringLiteral("%1").arg(a.mes, 2, 10, QLatin1Char('0')),
                                  VisaoGeralFigures::_eur(a.receita), VisaoGeralFigures::_eur(a.ebitda),
                                  VisaoGeralFigures::_eur(a.lucro), VisaoGeralFigures::_eur(a.caixa)};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
            m_acumuladoTable->setItem(r, c, item);
        }
        // The status text also sits in an item, under the chip, so it can be read back.
        auto *statusItem = new QTableWidgetItem;
        statusItem->setData(Qt::UserRole, a.score);
        // The table takes ownership of the items and of the cell widget set below, and deletes the
        // previous ones when they are replaced, so repeated redraws do not pile them up.
        m_acumuladoTable->setItem(r, 5, statusItem);
        auto *holder = new QWidget;
        auto *hl = new QHBoxLayout(holder);
        hl->setContentsMargins(8, 0, 8, 0);
        auto *chip = new DemonstracoesChip;
        chip->setObjectName(QStringLiteral("chip_%1").arg(a.mes));
        styleChip(chip, a.score);
        // Has to follow styleChip(), which sets the chip's text; before that call there would be
        // nothing to copy.
        statusItem->setData(Qt::AccessibleTextRole, chip->text());
        hl->addWidget(chip);
        hl->addStretch(1);
        m_acumuladoTable->setCellWidget(r, 5, holder);
    }
    // A soft tint for the selected month, so its chip stays readable.
    QPalette pal = m_acumuladoTable->palette();
    pal.setColor(QPalette::Highlight, DemonstracoesStyle::tint(this, DemonstracoesStyle::primary(this), 0.10));
    pal.setColor(QPalette::HighlightedText, DemonstracoesStyle::text(this));
    pal.setColor(QPalette::Base, DemonstracoesStyle::card(this));
    m_acumuladoTable->setPalette(pal);
    // Selecting by code does not send cellClicked, so this does not start another refresh. Month 3
    // is row 2.
    if (!rows.empty())
        m_acumuladoTable->selectRow(m_selectedMonth - 1);
    // With three rows this is the header's height plus 126, the height of a horizontal scroll bar
    // and 4 spare pixels. Room for the scroll bar is kept even when it is not shown, so its
    // appearance never covers the last row.
    const int height = m_acumuladoTable->horizontalHeader()->height() + 42 * static_cast<int>(rows.size())
                       + m_acumuladoTable->horizontalScrollBar()->sizeHint().height() + 4;
    m_acumuladoTable->setFixedHeight(height);
}

// Brings every widget in line with the language, the selected month, the switch and the
// percentages. It may run any number of times, since it only sets values; the table rows alone are
// built again.
void VisaoGeralPage::redraw()
{
    titleBar()->setTitle(titulo(t("Visão Geral", "Overview")));
    m_month->retranslate(m_lang);
    m_month->showMonth(m_selectedMonth);

    m_cumulativeLabel->setText(t("Todos os meses (acumulado)", "All months (cumulative)"));
    {
        // Without the blocker a change of the check mark here would send toggled, and
        // setShowCumulative() would start a refresh in the middle of this one.
        const QSignalBlocker block(m_cumulativeSwitch);
        m_cumulativeSwitch->setChecked(m_showCumulative);
    }
    m_acumuladoCard->setVisible(m_showCumulative);
    if (m_showCumulative)
        redrawAcumulado();

    // One set of figures serves the whole page, so a number shown in two places comes from the
    // same calculation.
    const VisaoGeralFigures f =
        VisaoGeralFigures::calcular(*m_cliente, m_ano, m_selectedMonth, m_pctFseVariavel, m_pctOutrosVariavel);
    auto eur = [](double x) { return VisaoGeralFigures::_eur(x); };
    // The contribution margin is kept as a ratio, unlike the other margins, so 0.5 has to become
    // 50 before it is formatted. The text is used again in the comparison section.
    const QString cmPct = fmtPct(f.margemContribuicao * 100);

    setKv(QStringLiteral("kpi_receita"), t("Receita (YTD)", "Revenue (YTD)"), eur(f.receita));
    setKv(QStringLiteral("kpi_ebitda"), QStringLiteral("EBITDA (YTD)"), eur(f.ebitda));
    setKv(QStringLiteral("kpi_margemLiquida"), t("Margem líquida (aprox.)", "Net margin (approx.)"),
          fmtPct(f.margemLiquida));
    setKv(QStringLiteral("kpi_liquidezCorrente"), t("Liquidez corrente", "Current ratio"),
          VisaoGeralFigures::razao(f.liquidezCorrente));
    // Shows a dash when the contribution margin is zero or negative, since no amount of sales
    // would then cover the fixed costs.
    setKv(QStringLiteral("kpi_breakEven"), QStringLiteral("Break-even (YTD)"), VisaoGeralFigures::eurOuTraco(f.breakEven));
    setKv(QStringLiteral("kpi_debtEquity"), QStringLiteral("Debt/Equity"), VisaoGeralFigures::razao(f.debtEquity));

    // m_texts entries are used without a null test, unlike those behind setKv(), so the key must
    // match one inserted in the constructor.
    m_texts.value(QStringLiteral("secOperacao"))->setText(t("Operação e Eficiência", "Operations & Efficiency"));
    setKv(QStringLiteral("giroAtivo"), t("Giro do Ativo", "Asset Turnover"), VisaoGeralFigures::razao(f.giroAtivo));
    setKv(QStringLiteral("margemContribuicao"), t("Margem de Contribuição (aprox.)", "Contribution margin (approx.)"),
          cmPct);
    setKv(QStringLiteral("custosFixos"), t("Custos fixos (aprox.)", "Fixed costs (approx.)"), eur(f.custosFixos));
    setKv(QStringLiteral("custosVariaveis"), t("Custos variáveis (aprox.)", "Variable costs (approx.)"),
          eur(f.custosVariaveis));
    setKv(QStringLiteral("breakEvenVendas"), t("Break-even (vendas)", "Break-even (sales)"),
          VisaoGeralFigures::eurOuTraco(f.breakEven));
    m_texts.value(QStringLiteral("assumptions"))
        ->setText(t("Assunções (para margem contribuição):", "Assumptions (for contribution margin):"));
    m_pctFseLabel->setText(t("% FSE variável", "% Variable OPEX"));
    m_pctOutrosLabel->setText(t("% Outros variável", "% Other variable"));
    // Keep what the user is typing unless it no longer matches the stored value.
    for (auto [field, value] : {std::pair{m_pctFse, m_pctFseVariavel}, std::pair{m_pctOutros, m_pctOutrosVariavel}}) {
        // Setting the text would move the cursor to the end, so it is left alone when it already
        // matches. The number is formatted as in pctEdited(), without decimals, so the two do not
        // correct each other.
        const QString shown = QString::number(value, 'f', 0);
        if (field->text() != shown)
            field->setText(shown);
    }

    m_texts.value(QStringLiteral("secResultado"))->setText(t("Resultado e Valor", "Results & Value"));
    setKv(QStringLiteral("margemBruta"), t("Margem bruta", "Gross margin"), fmtPct(f.margemBruta));
    setKv(QStringLiteral("margemLiquidaKv"), t("Margem líquida (aprox.)", "Net margin (approx.)"),
          fmtPct(f.margemLiquida));
    setKv(QStringLiteral("ebitdaKv"), QStringLiteral("EBITDA"), eur(f.ebitda));
    setKv(QStringLiteral("resultadoLiquido"), t("Resultado líquido (aprox.)", "Net income (approx.)"),
          eur(f.resultadoLiquido));
    // ROI needs positive total assets and ROE positive equity, so one can show a percentage while
    // the other shows a dash.
    setKv(QStringLiteral("roi"), QStringLiteral("ROI"), VisaoGeralFigures::pctOuTraco(f.roi));
    setKv(QStringLiteral("roe"), QStringLiteral("ROE"), VisaoGeralFigures::pctOuTraco(f.roe));
    // Compares with the same months of the year before: 1200 now against 1000 then is 20 percent.
    // Without revenue in that year it shows a dash.
    setKv(QStringLiteral("crescimento"), t("Crescimento faturação (YoY)", "Revenue growth (YoY)"),
          VisaoGeralFigures::pctOuTraco(f.crescimentoReceita));
    setKv(QStringLiteral("ticketMedio"), t("Ticket médio (por projeto)", "Avg ticket (per project)"),
          VisaoGeralFigures::eurOuTraco(f.ticketMedio));
    // Divides the revenue to date by the staff figure of the year, so the amount normally grows as
    // a later month is chosen.
    setKv(QStringLiteral("receitaPorFte"), t("Receita por funcionário (FTE)", "Revenue per employee (FTE)"),
          VisaoGeralFigures::eurOuTraco(f.receitaPorFte));

    m_texts.value(QStringLiteral("secLiquidez"))->setText(t("Liquidez e Fluxo de Caixa", "Liquidity & Cash Flow"));
    setKv(QStringLiteral("fluxoOperacional"), t("Fluxo de Caixa Operacional (YTD)", "Operating Cash Flow (YTD)"),
          eur(f.fluxoCaixaOperacional));
    setKv(QStringLiteral("caixa"), t("Caixa (estimado, fim do mês)", "Cash (estimated, month-end)"), eur(f.caixa));
    // Receivables and payables never fall below zero, so receipts above revenue show as 0 here and
    // not as a negative amount.
    setKv(QStringLiteral("contasReceber"), t("Contas a Receber (AR)", "Accounts Receivable (AR)"),
          eur(f.contasReceber));
    setKv(QStringLiteral("contasPagar"), t("Contas a Pagar (AP)", "Accounts Payable (AP)"), eur(f.contasPagar));
    setKv(QStringLiteral("capitalGiro"), t("Capital de giro", "Working capital"), eur(f.capitalGiro));
    setKv(QStringLiteral("liquidezCorrenteKv"), t("Liquidez corrente", "Current ratio"),
          VisaoGeralFigures::razao(f.liquidezCorrente));

    m_texts.value(QStringLiteral("secRetorno"))->setText(t("Retorno e Endividamento", "Return & Leverage"));
    // Empty when equity is zero or negative, while the solvency row below needs only positive
    // assets and can then show a negative percentage.
    setKv(QStringLiteral("debtEquityKv"), QStringLiteral("Debt/Equity"), VisaoGeralFigures::razao(f.debtEquity));
    setKv(QStringLiteral("solvabilidade"), t("Solvabilidade (CP/Ativo)", "Solvency (Equity/Assets)"),
          VisaoGeralFigures::pctOuTraco(f.solvabilidade));
    setKv(QStringLiteral("ativoTotal"), t("Ativo total (aprox.)", "Total assets (approx.)"), eur(f.ativoTotal));
    setKv(QStringLiteral("passivoTotal"), t("Passivo total (aprox.)", "Total liabilities (approx.)"),
          eur(f.passivoTotal));
    setKv(QStringLiteral("capitalProprio"), t("Capital próprio (aprox.)", "Equity (approx.)"), eur(f.capitalProprio));

    m_texts.value(QStringLiteral("secResumo"))->setText(t("Resumo comparativo", "Quick comparison"));
    m_texts.value(QStringLiteral("resumoSubtitle"))->setText(t("Gestor vs Patrão", "Manager vs Owner"));
    // The comparison rows put a question in the caption and the matching figure in the value. When
    // the ratio is empty the whole answer is a dash, so the word for liquidity never stands in
    // front of a missing number.
    setKv(QStringLiteral("q1"),
          quoted(t("Temos dinheiro para as contas de amanhã?", "Do we have cash for tomorrow?")),
          f.liquidezCorrente ? t("Liquidez", "Liquidity") + QLatin1Char(' ') + VisaoGeralFigures::razao(f.liquidezCorrente)
                             : kDash);
    // Needs no test for an empty figure: the contribution margin is a plain number that is 0
    // without revenue.
    setKv(QStringLiteral("q2"),
          quoted(t("Onde estamos a perder dinheiro nos processos?", "Where are we leaking money?")),
          t("Contrib.", "CM") + QLatin1Char(' ') + cmPct);
    setKv(QStringLiteral("q3"), quoted(t("A equipa de vendas está a ser eficiente?", "Is the sales team efficient?")),
          f.receitaPorFte ? eur(*f.receitaPorFte) + QStringLiteral(" / FTE") : kDash);
    setKv(QStringLiteral("q4"),
          quoted(t("Quanto lucro este negócio vai gerar este ano?", "How much profit this year?")),
          eur(f.resultadoLiquido));
    // The ROE and ROI answers reuse the figures of the results section, with the name in front
    // because the question does not mention it.
    setKv(QStringLiteral("q5"), quoted(t("O valor da minha empresa está a aumentar?", "Is my company value rising?")),
          f.roe ? QStringLiteral("ROE ") + fmtPct(*f.roe) : kDash);
    setKv(QStringLiteral("q6"),
          quoted(t("O meu investimento está a render mais que o banco?", "Is ROI better than the bank?")),
          f.roi ? QStringLiteral("ROI ") + fmtPct(*f.roi) : kDash);
}

} // namespace folvarin
