/*
 * Shows the diagnosis of one client-year as a fixed header above a column of cards. The controls
 * only store a choice and schedule a refresh; redraw() then computes one result and one report
 * text, brings the header in line with them and replaces just the cards whose content differs. The
 * card builders take no data of their own but read that stored result, so it has to be set before
 * they run. Copying, saving and printing use the stored report text, which keeps them equal to
 * what is on screen.
 */
#include "analysis/diagnostico_page.h"

#include "analysis/diagnostico_chip.h"
#include "analysis/diagnostico_export_dialog.h"
#include "analysis/diagnostico_format.h"
#include "analysis/diagnostico_icons.h"
#include "analysis/diagnostico_report.h"
#include "model/utf8.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/files/file_actions.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/toast.h"
#include "platform/ui/wrapped_text_label.h"
#include "platform/user_file_context.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

using F = DiagnosticoFormat;
using S = DemonstracoesStyle;

const QString kDot = QString::fromUtf8(" • ");

// Relies on the list holding only warn and risk entries, so whatever is not risk must be warn. An
// empty list would give warn as well, but the card is not built for one.
Semaforo worst(const std::vector<DiagnosticoAlerta> &alertas)
{
    for (const DiagnosticoAlerta &a : alertas) {
        if (a.sem == Semaforo::risk)
            return Semaforo::risk;
    }
    return Semaforo::warn;
}

// Used by the month selector and the table alike, so March reads 03 in both.
QString monthText(int m)
{
    return QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
}

} // namespace

DiagnosticoPage::DiagnosticoPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
{
    // The order below matters: the header card goes into the column before the body, and refresh()
    // comes last, because drawing needs the header's widgets and the body's layout to exist.
    setObjectName(QStringLiteral("diagnosticoPage"));
    // The page opens on the calendar month, whatever its year.
    m_pedidoEm = Timestamp::now();
    m_selectedMonth = std::clamp(m_pedidoEm.month(), 1, 12);
    buildHeader();
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("diagnosticoBody"));
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(12);
    column()->addWidget(m_body);
    // Takes up the spare height, so that a short page keeps its cards together at the top.
    column()->addStretch(1);
    refresh();
}

QString DiagnosticoPage::txtFileName() const
{
    return DiagnosticoReport::fileName(m_cliente ? m_cliente->nome() : QString(), m_ano, m_selectedMonth,
                                       QStringLiteral(".txt"));
}

// Derived from the text file's name so that both files differ only in the ending. The four
// characters cut off are ".txt", so the suffix passed in txtFileName() must keep that length.
QString DiagnosticoPage::pdfFileName() const
{
    QString name = txtFileName();
    name.chop(4);
    return name + QStringLiteral(".pdf");
}

QString DiagnosticoPage::pdfTitle() const
{
    return DiagnosticoReport::pdfTitle(m_cliente ? m_cliente->nome() : QString(), m_ano, m_selectedMonth);
}

// Shared by the selector and by clicks in the table. A month outside 1 to 12 is ignored, and so is
// the one already shown, which spares a needless refresh.
void DiagnosticoPage::selectMonth(int month)
{
    if (month < 1 || month > 12 || month == m_selectedMonth)
        return;
    m_selectedMonth = month;
    scheduleRefresh();
}

void DiagnosticoPage::setTipoNegocio(DiagnosticoTipoNegocio tipo)
{
    if (tipo == m_tipoNegocio)
        return;
    m_tipoNegocio = tipo;
    scheduleRefresh();
}

// Reached through the check box's toggled signal. The value is stored first and the card appears
// or goes with the next redraw.
void DiagnosticoPage::setShowAllMonths(bool on)
{
    if (on == m_showAllMonths)
        return;
    m_showAllMonths = on;
    scheduleRefresh();
}

// The parent may be null; the label then gets one when the layout that holds it is placed in a
// widget. An empty object name leaves the label unnamed.
QLabel *DiagnosticoPage::plain(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *l = new WrappedTextLabel(text, parent);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

// Creates the card as a child of the body but does not place it. redraw() does that, once the
// order of kept and new cards is known. The caller fills the layout handed back in inner.
QWidget *DiagnosticoPage::card(const QString &objectName, QVBoxLayout **inner)
{
    auto *c = new DemonstracoesCard(m_body);
    c->setObjectName(objectName);
    auto *lay = new QVBoxLayout(c);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(8);
    *inner = lay;
    return c;
}

// Runs once. Texts that depend on the client and icons that depend on the theme are left to
// syncHeader(), which sets them again at each redraw.
void DiagnosticoPage::buildHeader()
{
    QVBoxLayout *inner = nullptr;
    addCard(&inner, QStringLiteral("headerCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("diagnosticoTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(S::titleMedium(this));
    row->addWidget(m_title, 1);

    m_tipo = new QComboBox;
    m_tipo->setObjectName(QStringLiteral("tipoNegocio"));
    // The enum value travels as item data, so the handler and syncHeader() do not depend on the
    // order of the entries.
    for (DiagnosticoTipoNegocio t : kDiagnosticoTiposNegocio)
        m_tipo->addItem(diagnosticoTipoNegocioLabel(t), int(t));
    // activated is sent only when the user picks an entry. syncHeader() can therefore set the
    // index without starting another refresh.
    connect(m_tipo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setTipoNegocio(DiagnosticoTipoNegocio(m_tipo->itemData(index).toInt()));
    });
    row->addWidget(m_tipo);

    m_mes = new QComboBox;
    m_mes->setObjectName(QStringLiteral("mesSelector"));
    // Entry m - 1 stands for month m; syncHeader() counts on this when it sets the index.
    for (int m = 1; m <= 12; ++m)
        m_mes->addItem(monthText(m), m);
    connect(m_mes, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            selectMonth(m_mes->itemData(index).toInt());
    });
    row->addWidget(m_mes);

    m_export = new QToolButton;
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setToolTip(QStringLiteral("Gerar (texto/.txt/PDF)"));
    m_export->setAutoRaise(true);
    connect(m_export, &QToolButton::clicked, this, [this] { _exportDialog(); });
    row->addWidget(m_export);

    m_printButton = new QToolButton;
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setToolTip(QStringLiteral("Imprimir"));
    m_printButton->setAutoRaise(true);
    connect(m_printButton, &QToolButton::clicked, this, [this] { _print(); });
    row->addWidget(m_printButton);
    inner->addLayout(row);

    auto *switchRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Todos os meses (acumulado)"));
    label->setObjectName(QStringLiteral("showAllMonthsLabel"));
    m_switch = new QCheckBox;
    m_switch->setObjectName(QStringLiteral("showAllMonths"));
    connect(m_switch, &QCheckBox::toggled, this, &DiagnosticoPage::setShowAllMonths);
    switchRow->addWidget(label);
    switchRow->addStretch(1);
    switchRow->addWidget(m_switch);
    inner->addLayout(switchRow);
}

// Brings the controls in line with the stored choices. This is needed when the month was picked in
// the table instead of the selector. It expects a client to be set.
void DiagnosticoPage::syncHeader()
{
    const QString nome = m_cliente->nome();
    titleBar()->setTitle(u("Diagnóstico — ") + nome);
    m_title->setText(u("Diagnóstico (v1) — ") + nome + kDot + QString::number(m_ano));
    m_tipo->setCurrentIndex(m_tipo->findData(int(m_tipoNegocio)));
    m_mes->setCurrentIndex(m_selectedMonth - 1);
    // Unlike activated, toggled is also sent when the code changes the box, so the signal is held
    // back while the state is copied in.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(m_showAllMonths);
    const QColor ink = S::primary(this);
    m_export->setIcon(DiagnosticoIcons::icon(DiagnosticoIcons::Description, ink));
    m_printButton->setIcon(DiagnosticoIcons::icon(DiagnosticoIcons::Print, ink));
}

void DiagnosticoPage::redraw()
{
    // Both members are set before anything else, since the header, the keys and the builders below
    // describe this one result.
    m_resultado = DiagnosticoFigures::compute(*m_cliente, m_ano, m_selectedMonth, m_tipoNegocio);
    m_reportText = DiagnosticoReport::reportText(m_cliente->nome(), m_resultado, m_pedidoEm, Timestamp::now());
    syncHeader();

    // The page is drawn again when it shows, when its years have been read and when the theme
    // changes, mostly to the same cards (the year before's arrival changes only the comparison and
    // the text): a card whose figures are the same is kept, as building and laying out the cards
    // again costs several frames. A card's key holds every figure it shows, so a kept card never
    // shows an old one.
    const DiagnosticoResultado &r = m_resultado;
    // Builds a card's key: an otherwise default result in which only the fields the card depends
    // on are filled in. Everything left at its default compares equal, so a change elsewhere does
    // not rebuild the card.
    const auto shows = [](const std::function<void(DiagnosticoResultado &)> &take) {
        DiagnosticoResultado k;
        take(k);
        return k;
    };
    // A card the page should have, not yet built. build is called only when no existing card has
    // the same name, key and text, so a kept card costs one comparison.
    struct Wanted {
        QString name;
        DiagnosticoResultado shows;
        QString text;
        std::function<QWidget *()> build;
    };
    // The order of the entries is the order of the cards on the page. The first three are
    // optional, the rest always appear.
    std::vector<Wanted> wanted;
    if (m_showAllMonths)
        wanted.push_back({QStringLiteral("mesesCard"), shows([&](auto &k) { k.meses = r.meses; }), {},
                          [this] { return _todosAcumuladoTabela(); }});
    if (!r.alertas.empty())
        wanted.push_back({QStringLiteral("alertasCard"), shows([&](auto &k) { k.alertas = r.alertas; }), {},
                          [this] { return _alertasCard(); }});
    if (r.yoy)
        wanted.push_back({QStringLiteral("yoyCard"), shows([&](auto &k) { k.yoy = r.yoy; }), {},
                          [this] { return _yoyCard(); }});
    const auto lights = [&](DiagnosticoResultado &k) {
        k.semRentabilidade = r.semRentabilidade;
        k.semLiquidez = r.semLiquidez;
        k.semTesouraria = r.semTesouraria;
        k.semCobrancas = r.semCobrancas;
        k.semPessoas = r.semPessoas;
        k.semGlobal = r.semGlobal;
    };
    // The month belongs in the key because the card prints it as its reference: March and April
    // with the same score and lights still need different cards.
    wanted.push_back({QStringLiteral("scoreCard"), shows([&](auto &k) {
                          lights(k);
                          k.score = r.score;
                          k.n.mes = r.n.mes;
                      }),
                      {}, [this] { return _scoreCard(); }});
    wanted.push_back({QStringLiteral("kpisCard"), shows([&](auto &k) {
                          lights(k);
                          k.n = r.n;
                      }),
                      {}, [this] { return _kpisCard(); }});
    wanted.push_back({QStringLiteral("sinaisCard"), shows([&](auto &k) { k.sinais = r.sinais; }), {},
                      [this] { return _opinionsCard(true); }});
    // The overall light is part of the key although the list may be unchanged, because
    // _opinionsCard() takes the colour of the risk card from it.
    wanted.push_back({QStringLiteral("riscosCard"), shows([&](auto &k) {
                          k.riscos = r.riscos;
                          k.semGlobal = r.semGlobal;
                      }),
                      {}, [this] { return _opinionsCard(false); }});
    // The recommendations are what the card shows when there is no action, so both lists count.
    wanted.push_back({QStringLiteral("acoesCard"), shows([&](auto &k) {
                          k.acoes = r.acoes;
                          k.recomendacoes = r.recomendacoes;
                      }),
                      {}, [this] { return _acoesCard(); }});
    wanted.push_back({QStringLiteral("textoCard"), {}, m_reportText, [this] { return _textoCard(); }});

    // Other colours or fonts: every card again.
    const std::pair<QPalette, QFont> look(palette(), font());
    // Compared before m_look is overwritten, or each redraw would find the look unchanged and keep
    // cards in the old colours.
    const bool sameLook = look == m_look;
    m_look = look;
    std::vector<Card> cards;
    for (Wanted &w : wanted) {
        // The widget test skips entries that no longer have a card: those whose widget is gone and
        // those taken over earlier in this loop.
        auto kept = std::find_if(m_cards.begin(), m_cards.end(), [&](const Card &c) {
            return sameLook && c.widget && c.name == w.name && c.shows == w.shows && c.text == w.text;
        });
        if (kept != m_cards.end()) {
            cards.push_back(std::move(*kept));
            // Clearing the old entry marks the card as taken. Without this the clean-up loop below
            // would delete a widget that is about to be shown again.
            kept->widget = nullptr;
        } else {
            // Moving the key and the text out first does no harm, as the builder reads the page's
            // stored result and not the entry.
            cards.push_back({w.name, std::move(w.shows), std::move(w.text), w.build()});
        }
    }
    // This empties the layout without touching the cards: a layout item does not own its widget.
    // All cards can then be added again in the wanted order.
    while (QLayoutItem *item = m_bodyColumn->takeAt(0))
        delete item;
    for (const Card &c : cards)
        m_bodyColumn->addWidget(c.widget);
    // A card not kept may hold the widget whose click led here: it goes later, out of the page's
    // children at once.
    for (Card &c : m_cards) {
        // Still set only for cards that were not carried over.
        if (QWidget *w = c.widget.data()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
    }
    // Has to wait for the loop above, which still needs the old list to find the cards to remove.
    m_cards = std::move(cards);
}

QLabel *DiagnosticoPage::_sectionTitle(const QString &text, QWidget *parent)
{
    QLabel *l = plain(text, parent);
    l->setFont(S::titleSmall(this));
    return l;
}

// Builds the row without a parent widget; its labels and the chip get theirs when the caller adds
// the row to a card's layout. The chip is optional, and the key makes the object names distinct
// within the card.
QHBoxLayout *DiagnosticoPage::_kpiRow(const QString &key, const QString &label, const QString &value, QWidget *chip)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QLabel *l = plain(label, nullptr, QStringLiteral("kpiLabel_") + key);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, S::muted(this));
    l->setPalette(pal);
    row->addWidget(l, 1);
    QLabel *v = plain(value, nullptr, QStringLiteral("kpi_") + key);
    // The amount stays on one line; the label has the stretch and is the part that wraps when
    // space is short.
    v->setWordWrap(false);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    row->addWidget(v);
    if (chip) {
        chip->setObjectName(QStringLiteral("kpiChip_") + key);
        row->addWidget(chip);
    }
    return row;
}

QWidget *DiagnosticoPage::_miniKpi(const QString &key, const QString &label, const QString &value)
{
    auto *pill = new QFrame;
    pill->setObjectName(QStringLiteral("mini_") + key);
    const QColor c = S::primary(this);
    // The selector names this one frame on purpose. A QLabel is a QFrame too, so a plain QFrame
    // rule would also draw the border around the icon and the labels inside.
    pill->setStyleSheet(QStringLiteral("QFrame#mini_%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                            .arg(key, S::css(c, 0.45), S::css(c, 0.08)));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(6);
    auto *icon = new QLabel(pill);
    icon->setPixmap(DiagnosticoIcons::pixmap(DiagnosticoIcons::TrendingUp, c, 16));
    row->addWidget(icon);
    row->addWidget(plain(label, pill));
    QLabel *v = plain(value, pill, QStringLiteral("miniValue_") + key);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    row->addWidget(v);
    return pill;
}

QWidget *DiagnosticoPage::_bullet(const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("bullet"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *arrow = new QLabel(w);
    arrow->setPixmap(DiagnosticoIcons::pixmap(DiagnosticoIcons::Arrow, S::primary(this), 16));
    // Aligned to the top so that the arrow stays beside the first line when the text wraps.
    row->addWidget(arrow, 0, Qt::AlignTop);
    row->addWidget(plain(text, w, QStringLiteral("bulletText")), 1);
    return w;
}

// One row per month from January to the selected month, each as accumulated figures. The table
// shows its full height and leaves vertical scrolling to the page around it.
QWidget *DiagnosticoPage::_todosAcumuladoTabela()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("mesesCard"), &inner);
    inner->addWidget(_sectionTitle(QStringLiteral("Todos os meses (acumulado YTD)"), c));
    const QStringList headers = {u("Mês"), QStringLiteral("Score"), u("Semáforo"), QStringLiteral("Receita YTD"),
                                 QStringLiteral("EBITDA YTD"), QStringLiteral("Lucro YTD"), QStringLiteral("Caixa (fim)")};
    const auto &meses = m_resultado.meses;
    auto *table = new QTableWidget(int(meses.size()), int(headers.size()), c);
    table->setObjectName(QStringLiteral("mesesTable"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hidden vertical header still sets the row height. The fixed height worked out below uses
    // the same 36, so the two must change together.
    table->verticalHeader()->setDefaultSectionSize(36);
    // A soft selection keeps the light chips readable on the selected row.
    QPalette pal = table->palette();
    pal.setColor(QPalette::Highlight, S::tint(this, S::primary(this), 0.22));
    pal.setColor(QPalette::HighlightedText, S::text(this));
    pal.setColor(QPalette::Base, S::card(this));
    table->setPalette(pal);
    for (int i = 0; i < int(meses.size()); ++i) {
        const DiagnosticoMesScore &s = meses[size_t(i)];
        // The third text is empty because that column gets a chip as its cell widget further down.
        const QStringList cells = {monthText(s.mes), QString::number(s.score), QString(), F::_money(s.receitaYtd),
                                   F::_money(s.ebitdaYtd), F::_money(s.lucroYtd), F::_money(s.caixa)};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells.at(col));
            // Columns from the fourth on hold amounts, which line up on the right.
            item->setTextAlignment((col >= 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            table->setItem(i, col, item);
        }
        // The holder with its trailing stretch keeps the chip at its own width; set directly as
        // the cell widget, it would be stretched over the cell.
        auto *holder = new QWidget;
        auto *hl = new QHBoxLayout(holder);
        hl->setContentsMargins(4, 0, 4, 0);
        hl->addWidget(new DiagnosticoChip(s.semaforo));
        hl->addStretch(1);
        table->setCellWidget(i, 2, holder);
    }
    // The months end with the selected one, so the last row is the month the other cards describe.
    // Selecting it here sends no cellClicked and so causes no refresh.
    if (!meses.empty())
        table->selectRow(int(meses.size()) - 1);
    table->resizeColumnsToContents();
    // Every row shows; room for the scroll bar only while a narrow window needs it.
    const int rowsHeight = table->horizontalHeader()->sizeHint().height() + 36 * int(meses.size()) + 2;
    table->setFixedHeight(rowsHeight);
    QScrollBar *bar = table->horizontalScrollBar();
    // A maximum above 0 means the columns do not fit and the bar shows. The table then grows by
    // the bar's height, so that it does not cover the last row, and shrinks back when the window
    // is wide enough.
    connect(bar, &QScrollBar::rangeChanged, table, [table, bar, rowsHeight](int, int max) {
        table->setFixedHeight(rowsHeight + (max > 0 ? bar->sizeHint().height() : 0));
    });
    // Row 0 is January, so the month is row + 1. Clicking the last row changes nothing, as it is
    // already selected. Choosing an earlier month shortens the table, and a later one is then
    // reached through the selector.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int) { selectMonth(row + 1); });
    inner->addWidget(table);
    QLabel *hint = plain(u("Dica: clique num mês para ver o diagnóstico detalhado desse período."), c,
                         QStringLiteral("mesesHint"));
    hint->setFont(S::bodySmall(this));
    inner->addWidget(hint);
    return c;
}

QWidget *DiagnosticoPage::_alertasCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("alertasCard"), &inner);
    // One risk among several warnings is enough to give the whole card the critical title, icon
    // and colour.
    const Semaforo sem = worst(m_resultado.alertas);
    const QColor colour = DiagnosticoChip::semColor(this, sem);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(c);
    icon->setObjectName(sem == Semaforo::risk ? QStringLiteral("alertasIconWarning") : QStringLiteral("alertasIconInfo"));
    icon->setPixmap(DiagnosticoIcons::pixmap(sem == Semaforo::risk ? DiagnosticoIcons::Warning : DiagnosticoIcons::Info,
                                             colour, 22));
    head->addWidget(icon);
    QLabel *title = _sectionTitle(sem == Semaforo::risk ? u("Alertas críticos") : QStringLiteral("Alertas"), c);
    title->setObjectName(QStringLiteral("alertasTitle"));
    head->addWidget(title, 1);
    auto *chip = new DiagnosticoChip(sem, QString(), c);
    chip->setObjectName(QStringLiteral("alertasChip"));
    head->addWidget(chip);
    inner->addLayout(head);
    for (const DiagnosticoAlerta &a : m_resultado.alertas)
        inner->addWidget(plain(u("• ") + a.msg, c, QStringLiteral("alertaLine")));
    return c;
}

// Reads the growth figures without testing them: redraw() asks for this card only when the
// comparison exists.
QWidget *DiagnosticoPage::_yoyCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("yoyCard"), &inner);
    inner->addWidget(_sectionTitle(u("Comparação YoY (YTD vs ") + QString::number(m_ano - 1) + QLatin1Char(')'), c));
    auto *pills = new QWidget(c);
    // The pills wrap onto further lines when the card is narrow.
    auto *flow = new FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(_miniKpi(QStringLiteral("receita"), QStringLiteral("Receita YTD"), F::_pct(m_resultado.yoy->receita)));
    flow->addWidget(_miniKpi(QStringLiteral("ebitda"), QStringLiteral("EBITDA YTD"), F::_pct(m_resultado.yoy->ebitda)));
    flow->addWidget(_miniKpi(QStringLiteral("cashflow"), QStringLiteral("Cashflow YTD"), F::_pct(m_resultado.yoy->cashOp)));
    inner->addWidget(pills);
    QLabel *note = plain(u("Nota: comparação baseada no acumulado até ao mês selecionado (YTD)."), c,
                         QStringLiteral("yoyNote"));
    note->setFont(S::bodySmall(this));
    inner->addWidget(note);
    return c;
}

QWidget *DiagnosticoPage::_scoreCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("scoreCard"), &inner);
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(plain(QStringLiteral("Score global"), c));
    QLabel *score = plain(QString::number(m_resultado.score) + QStringLiteral("/100"), c, QStringLiteral("scoreValue"));
    score->setFont(S::valueLarge(this));
    left->addWidget(score);
    auto *chip = new DiagnosticoChip(m_resultado.semGlobal, QString(), c);
    chip->setObjectName(QStringLiteral("scoreChip"));
    left->addWidget(chip);
    // Takes the month from the computed result, the same value that is in the card's key. The
    // request time is the one stored when the page opened, not the time of this redraw.
    QLabel *ref = plain(u("Referência: ") + F::_fmtYM(m_ano, m_resultado.n.mes) + QStringLiteral(" • Pedido: ")
                            + F::_fmtDateTime(m_pedidoEm),
                        c, QStringLiteral("scoreReferencia"));
    ref->setFont(S::bodySmall(this));
    left->addWidget(ref);
    row->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(_sectionTitle(QStringLiteral("Pilares"), c));
    auto *pillars = new QWidget(c);
    pillars->setObjectName(QStringLiteral("pilares"));
    auto *flow = new FlowLayout(pillars, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The five lights that compute() set one by one. The overall light on the left comes from the
    // score instead, so it can differ from all of them.
    const std::pair<const char *, Semaforo> pilares[] = {
        {"Rentabilidade", m_resultado.semRentabilidade}, {"Liquidez", m_resultado.semLiquidez},
        {"Tesouraria", m_resultado.semTesouraria},       {"Cobranças", m_resultado.semCobrancas},
        {"Pessoas", m_resultado.semPessoas},
    };
    for (const auto &[label, sem] : pilares)
        flow->addWidget(new DiagnosticoChip(sem, u(label), pillars));
    right->addWidget(pillars);
    right->addStretch(1);
    row->addLayout(right, 1);
    inner->addLayout(row);
    return c;
}

// Rows for optional figures appear only when there is a value, so a missing ratio is not mistaken
// for 0. Without current debt, for example, the liquidity row is left out.
QWidget *DiagnosticoPage::_kpisCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("kpisCard"), &inner);
    inner->addWidget(_sectionTitle(u("Indicadores (mês + YTD)"), c));
    const DiagnosticoNumeros &n = m_resultado.n;
    const auto mesYtd = [](double mes, double ytd) { return F::_money(mes) + u("  •  YTD ") + F::_money(ytd); };
    inner->addLayout(_kpiRow(QStringLiteral("receita"), QStringLiteral("Receita"), mesYtd(n.receitaMes, n.receitaYtd)));
    inner->addLayout(_kpiRow(QStringLiteral("ebitda"), QStringLiteral("EBITDA"), mesYtd(n.ebitdaMes, n.ebitdaYtd),
                             new DiagnosticoChip(m_resultado.semRentabilidade,
                                                 QStringLiteral("margem ") + F::_pct(n.margemEbitda))));
    inner->addLayout(_kpiRow(QStringLiteral("lucro"), QStringLiteral("Lucro (aprox.)"), mesYtd(n.lucroMes, n.lucroYtd)));
    inner->addLayout(_kpiRow(QStringLiteral("cashflow"), QStringLiteral("Cashflow operacional"),
                             mesYtd(n.cashOpMes, n.cashOpYtd)));
    inner->addLayout(_kpiRow(QStringLiteral("margemBruta"), QStringLiteral("Margem bruta (YTD)"), F::_pct(n.margemBruta)));
    inner->addLayout(_kpiRow(QStringLiteral("pesoPessoal"), QStringLiteral("Peso do pessoal (YTD)"),
                             F::_pct(n.pesoPessoal), new DiagnosticoChip(m_resultado.semPessoas)));
    inner->addLayout(_kpiRow(QStringLiteral("fte"), u("Funcionários (FTE)"), QString::number(n.fte)));
    if (n.receitaPorFte)
        inner->addLayout(_kpiRow(QStringLiteral("receitaFte"), QStringLiteral("Receita por FTE (YTD)"),
                                 F::_money(*n.receitaPorFte)));
    if (n.ebitdaPorFte)
        inner->addLayout(_kpiRow(QStringLiteral("ebitdaFte"), QStringLiteral("EBITDA por FTE (YTD)"),
                                 F::_money(*n.ebitdaPorFte)));
    if (n.lucroPorFte)
        inner->addLayout(_kpiRow(QStringLiteral("lucroFte"), QStringLiteral("Lucro por FTE (YTD)"),
                                 F::_money(*n.lucroPorFte)));
    if (n.liquidez)
        inner->addLayout(_kpiRow(QStringLiteral("liquidez"), QStringLiteral("Liquidez corrente"),
                                 F::decimalComma(*n.liquidez, 2), new DiagnosticoChip(m_resultado.semLiquidez)));
    if (n.runway)
        inner->addLayout(_kpiRow(QStringLiteral("runway"), QStringLiteral("Runway (meses)"),
                                 F::decimalComma(*n.runway, 1), new DiagnosticoChip(m_resultado.semTesouraria)));
    // The days are rounded for display while the light was judged on the exact figure: 45.4 shows
    // as 45 but carries a warn chip.
    if (n.arDias)
        inner->addLayout(_kpiRow(QStringLiteral("arDias"), u("Cobranças (dias AR aprox.)"),
                                 QString::number(std::llround(*n.arDias)),
                                 new DiagnosticoChip(m_resultado.semCobrancas)));
    return c;
}

// Builds both the card of good signs and the card of risks, which differ in list, title, icon and
// colour. The good signs always show an ok light.
QWidget *DiagnosticoPage::_opinionsCard(bool positivos)
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(positivos ? QStringLiteral("sinaisCard") : QStringLiteral("riscosCard"), &inner);
    const QStringList &items = positivos ? m_resultado.sinais : m_resultado.riscos;
    Semaforo sem = Semaforo::ok;
    // A risk card with entries should not look green. When the overall light is ok it shows warn,
    // otherwise the overall light itself; with no entries it stays ok.
    if (!positivos && !items.isEmpty())
        sem = m_resultado.semGlobal == Semaforo::ok ? Semaforo::warn : m_resultado.semGlobal;
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(c);
    icon->setPixmap(DiagnosticoIcons::pixmap(positivos ? DiagnosticoIcons::CheckCircle : DiagnosticoIcons::Warning,
                                             DiagnosticoChip::semColor(this, sem), 22));
    head->addWidget(icon);
    head->addWidget(_sectionTitle(positivos ? QStringLiteral("Sinais positivos") : QStringLiteral("Riscos / alertas"), c), 1);
    auto *chip = new DiagnosticoChip(sem, QString(), c);
    chip->setObjectName(positivos ? QStringLiteral("sinaisChip") : QStringLiteral("riscosChip"));
    head->addWidget(chip);
    inner->addLayout(head);
    if (items.isEmpty()) {
        QLabel *empty = plain(u("Sem observações relevantes com os dados atuais."), c, QStringLiteral("emptyText"));
        QPalette pal = empty->palette();
        pal.setColor(QPalette::WindowText, S::muted(this));
        empty->setPalette(pal);
        inner->addWidget(empty);
    }
    for (const QString &s : items)
        inner->addWidget(_bullet(s, c));
    return c;
}

// Shows the planned actions as clickable rows. Without any, it falls back on plain
// recommendations, and without those on a single muted line.
QWidget *DiagnosticoPage::_acoesCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("acoesCard"), &inner);
    inner->addWidget(_sectionTitle(u("Plano de ação (Top 5 com impacto)"), c));
    const auto &acoes = m_resultado.acoes;
    if (acoes.empty()) {
        if (!m_resultado.recomendacoes.isEmpty()) {
            // mid() copes with a shorter list, so this gives up to five lines, the same limit as
            // the action plan.
            for (const QString &r : m_resultado.recomendacoes.mid(0, 5))
                inner->addWidget(_bullet(r, c));
        } else {
            QLabel *empty = plain(u("Sem ações sugeridas com os dados atuais."), c, QStringLiteral("emptyText"));
            QPalette pal = empty->palette();
            pal.setColor(QPalette::WindowText, S::muted(this));
            empty->setPalette(pal);
            inner->addWidget(empty);
        }
        return c;
    }
    const QColor primary = S::primary(this);
    for (size_t i = 0; i < acoes.size(); ++i) {
        // Copied, not referenced: the click handler below keeps the action for as long as the row
        // lives, while m_resultado is replaced at each redraw. A kept card would otherwise hold a
        // reference into a list that is gone.
        const DiagnosticoAcao acao = acoes[i];
        auto *row = new DemonstracoesCard(c);
        row->setObjectName(QStringLiteral("acao_%1").arg(i + 1));
        row->setClickable(true);
        row->setTint(primary, 0.05);
        row->setToolTip(acao.titulo);
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(10, 8, 10, 8);
        lay->setSpacing(12);
        auto *badge = new QLabel(QString::number(i + 1), row);
        badge->setObjectName(QStringLiteral("acaoBadge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(28, 28);
        badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 6px; background: %1; font-weight: bold; }")
                                 .arg(S::css(primary, 0.18)));
        lay->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        QLabel *title = plain(acao.titulo, row, QStringLiteral("acaoTitulo"));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        texts->addWidget(title);
        auto *pills = new QWidget(row);
        auto *flow = new FlowLayout(pills, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        const QStringList pillTexts = {DiagnosticoFigures::acaoImpactoText(acao),
                                       QStringLiteral("Dificuldade: ") + acao.dificuldade,
                                       QStringLiteral("Prazo: ") + QString::number(acao.prazo) + QStringLiteral(" dias")};
        for (const QString &pt : pillTexts) {
            QLabel *pill = plain(pt, pills, QStringLiteral("acaoPill"));
            // A pill stays on one line; when there is no room, the flow layout moves the whole
            // pill to the next line.
            pill->setWordWrap(false);
            pill->setFont(S::bodySmall(this));
            pill->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 2px 8px; }")
                                    .arg(S::css(S::text(this), 0.25)));
            flow->addWidget(pill);
        }
        texts->addWidget(pills);
        lay->addLayout(texts, 1);
        connect(row, &DemonstracoesCard::clicked, this, [this, acao] { _openPlannerForAcao(acao); });
        inner->addWidget(row);
    }
    return c;
}

// The card's key is the report text itself, so the text displayed here and the one _copyText()
// reads at the click are the same.
QWidget *DiagnosticoPage::_textoCard()
{
    QVBoxLayout *inner = nullptr;
    QWidget *c = card(QStringLiteral("textoCard"), &inner);
    auto *head = new QHBoxLayout;
    head->addWidget(_sectionTitle(QStringLiteral("Texto para email / PDF"), c), 1);
    auto *copy = new QPushButton(QStringLiteral("Copiar"), c);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setIcon(DiagnosticoIcons::icon(DiagnosticoIcons::Copy, S::primary(this), 18));
    connect(copy, &QPushButton::clicked, this, [this] { _copyText(); });
    head->addWidget(copy);
    inner->addLayout(head);
    auto *box = new QFrame(c);
    box->setObjectName(QStringLiteral("reportBox"));
    // Limited to the box by its object name, because the label inside is a QFrame as well and
    // would get a second border.
    box->setStyleSheet(QStringLiteral("QFrame#reportBox { border: 1px solid %1; border-radius: 8px; }")
                           .arg(S::css(S::text(this), 0.18)));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(12, 10, 12, 10);
    auto *text = new WrappedTextLabel(m_reportText, box);
    text->setObjectName(QStringLiteral("reportText"));
    text->setFont(S::bodySmall(this));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bl->addWidget(text);
    inner->addWidget(box);
    return c;
}

UserFileContext DiagnosticoPage::fileContext() const
{
    return currentUserFileContext(m_services);
}

// Prefers the file service's clipboard and uses Qt's own only when the page was given no such
// service.
void DiagnosticoPage::copyToClipboard(const QString &text)
{
    if (m_services.files)
        m_services.files->setClipboardText(text);
    else if (QClipboard *cb = QGuiApplication::clipboard())
        cb->setText(text);
}

void DiagnosticoPage::_copyText()
{
    copyToClipboard(m_reportText);
    showToast(this, QStringLiteral("Texto copiado."));
}

// Opens the dialog without waiting for it; the work is done when it reports its result. The dialog
// deletes itself on closing, so the returned pointer is good only while it is open.
QDialog *DiagnosticoPage::_exportDialog()
{
    auto *dlg = new DiagnosticoExportDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Text, names and title are taken now and copied into the handler. A redraw while the dialog
    // is open therefore does not change what gets saved, and the file name keeps matching its
    // content.
    const QString text = m_reportText;
    const QString txt = txtFileName();
    const QString pdf = pdfFileName();
    const QString title = pdfTitle();
    QPointer<DiagnosticoPage> guard(this);
    // The result is a Choice value. Closing with Escape gives 0, the same as Fechar, and falls
    // into the default branch, where nothing happens; the actions use 10 to 12 and so stay clear
    // of QDialog's own 0 and 1.
    connect(dlg, &QDialog::finished, this, [this, guard, text, txt, pdf, title](int choice) {
        if (!guard)
            return;
        switch (choice) {
        case DiagnosticoExportDialog::Copiar:
            copyToClipboard(text);
            showToast(this, u("Copiado para a área de transferência."));
            break;
        case DiagnosticoExportDialog::GuardarTxt: {
            const FileResult r = DiagnosticoReport::_saveTxtReport(txt, text, fileContext());
            showToast(this, r.ok ? QStringLiteral("Guardado: ") + QDir::toNativeSeparators(r.path)
                                 : u("Não foi possível guardar."));
            break;
        }
        case DiagnosticoExportDialog::GuardarPdf: {
            const FileResult r = DiagnosticoReport::_savePdfReport(pdf, text, title, fileContext());
            showToast(this, r.ok ? QStringLiteral("PDF guardado: ") + QDir::toNativeSeparators(r.path)
                                 : u("Não foi possível guardar PDF."));
            break;
        }
        default: break;
        }
    });
    dlg->open();
    return dlg;
}

// Printing goes through a saved PDF with the same name, text and title as the export. If it cannot
// be written, the page says so and nothing is sent to print; without a file service the PDF is
// saved but not printed.
void DiagnosticoPage::_print()
{
    const FileResult r = DiagnosticoReport::_savePdfReport(pdfFileName(), m_reportText, pdfTitle(), fileContext());
    if (!r.ok) {
        showToast(this, u("Não foi possível gerar PDF."));
        return;
    }
    // The desktop's print request opens the file instead when printing fails.
    if (m_services.files)
        m_services.files->printFile(r.path, this);
}

void DiagnosticoPage::_openPlannerForAcao(const DiagnosticoAcao &acao)
{
    // Uses the result of the latest redraw, not the one the row was built from. A kept row still
    // passes current figures, such as the days to collect, into the prefill.
    const std::optional<FuturePlannerPrefill> prefill = DiagnosticoFigures::_prefillForAcao(acao, m_resultado);
    // Without an opener a click does nothing. With one, the planner is opened even when no rule
    // matched the title, and it then receives an empty prefill.
    if (m_plannerOpener)
        m_plannerOpener(m_lang, prefill);
}

ClienteAnoLoadLine::LoadFn DiagnosticoPage::dataLoad() const
{
    // The year-on-year card compares with the year before: it is read first.
    return ClienteAnoLoadLine::clienteAnoEAnterior(m_services.loader, m_cliente, m_ano);
}

} // namespace folvarin
