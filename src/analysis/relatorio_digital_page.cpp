/*
 * Shows one client's figures for a year as a page of cards, with a month selector, a drill-down
 * sheet and a plain-text report that can be copied, mailed or printed. The constructor builds the
 * widgets once, mostly without texts, and redraw fills them from the client, the year, the
 * language and the selected month. User choices change a member such as _selectedMonth or
 * _showAllMonths and then ask for a refresh, so the widgets never hold the state themselves. The
 * report text built by redraw stays in m_texto, which is what copying, mailing and printing send.
 * The tile vectors are filled by position, so the icon lists in the constructor and the indices in
 * redrawTiles have to stay in step.
 */
#include "analysis/relatorio_digital_page.h"

#include "analysis/relatorio_digital_drilldown.h"
#include "analysis/relatorio_digital_figures.h"
#include "analysis/relatorio_digital_grid.h"
#include "analysis/relatorio_digital_icons.h"
#include "analysis/relatorio_digital_text.h"
#include "analysis/relatorio_digital_tile.h"
#include "model/export/export_identity.h"
#include "model/export/private_temp.h"
#include "model/formats.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/files/file_actions.h"
#include "platform/ui/toast.h"
#include "platform/ui/wrapped_text_label.h"
#include "platform/user_file_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

using Icons = RelatorioDigitalIcons;
using Txt = RelatorioDigitalTexto;

// Stands between two parts of one line, as in the tiles' subtitles and change lines.
const QString kSep = QStringLiteral(" • ");

QString part(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value;
}

// Makes the coloured disc for the traffic light column. The disc is 10 px wide in a 12 px picture,
// so the smoothed edge has a pixel of room on each side.
QPixmap lightDot(const QColor &c)
{
    QPixmap pm(12, 12);
    // A new QPixmap has undefined content, so it has to be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return pm;
}

// Empties a layout but keeps the layout itself, so fillBlock can fill it again. Widgets are
// deleted through the event loop, while the layout items go at once.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Hidden at once, so the old texts never show under the new ones.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *l = item->layout()) {
            // The rows made by fillBlock are nested layouts, and their labels belong to the
            // surrounding widget. Deleting only the row would leave its icon and text on the page.
            clearLayout(l);
        }
        // takeAt handed the item over to this function. For a widget it is just the wrapper; for a
        // nested layout it is the layout object, by now empty.
        delete item;
    }
}

} // namespace

// Builds the cards from top to bottom and fills them at the end. _pedidoEm is taken once here, so
// the request time in the report stays the same through later redraws and prints, while the time
// of writing is read anew each time.
RelatorioDigitalPage::RelatorioDigitalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                           QWidget *parent)
    : DemonstracoesPage(services, std::move(cliente), ano, lang, parent)
    , _pedidoEm(Timestamp::now())
{
    setObjectName(QStringLiteral("relatorioDigitalPage"));
    // The opening month comes from the client's data and has to be set before the refresh at the
    // end, which already uses it.
    if (m_cliente)
        _selectedMonth = RelatorioDigitalFigures::_ultimoMesComDados(*m_cliente, m_ano);
    // The year's stored data may arrive after the page opened: the opening month follows it.
    connect(loadLine(), &ClienteAnoLoadLine::finished, this, [this] {
        // Once the user has picked a month, by the selector or by a row of the table, data that
        // arrives later no longer moves the selection. m_monthChosen is not reset in this code.
        if (m_monthChosen || !m_cliente)
            return;
        const int mes = RelatorioDigitalFigures::_ultimoMesComDados(*m_cliente, m_ano);
        // When the month stays the same, this handler asks for no refresh of its own.
        if (mes != _selectedMonth) {
            _selectedMonth = mes;
            refresh();
        }
    });

    auto *actions = new QWidget;
    auto *ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(4);
    m_email = new QToolButton(actions);
    m_email->setObjectName(QStringLiteral("emailButton"));
    m_email->setAutoRaise(true);
    // Same size as the pixmaps redraw makes for both title bar buttons. The icons are set there
    // and not here because their colour is read from the current style.
    m_email->setIconSize(QSize(22, 22));
    m_print = new QToolButton(actions);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setAutoRaise(true);
    m_print->setIconSize(QSize(22, 22));
    ah->addWidget(m_email);
    ah->addWidget(m_print);
    titleBar()->setTrailing(actions);
    connect(m_email, &QToolButton::clicked, this, &RelatorioDigitalPage::_enviarEmail);
    connect(m_print, &QToolButton::clicked, this, &RelatorioDigitalPage::_imprimir);

    column()->addWidget(buildHeader());
    column()->addWidget(buildBreakEvenRow());
    // The twelve icons stand in the order of m_kpi[0] to m_kpi[11] in redrawTiles: moving a figure
    // there means moving its icon here.
    column()->addWidget(buildTileCard(QStringLiteral("kpiCard"), &m_kpiTitle, m_kpi, 12, 2.35,
                                      {Icons::trendUp, Icons::bolt, Icons::coins, Icons::wave, Icons::percent,
                                       Icons::drop, Icons::scale, Icons::receipt, Icons::bank, Icons::flame,
                                       Icons::hourglass, Icons::calendar}));
    column()->addWidget(buildMonthCard());
    // The ratio is width over height, so a smaller one gives taller tiles: a cell 210 px wide is
    // 120 px high at 1.75, but 89 px at 2.35.
    column()->addWidget(buildTileCard(QStringLiteral("peopleCard"), &m_peopleTitle, m_people, 6, 1.75,
                                      {Icons::people, Icons::receipt, Icons::person, Icons::trendUp, Icons::bolt,
                                       Icons::coins}));
    // Again in tile order: score, two cost weights, payroll weight, collections, cashflow.
    column()->addWidget(buildTileCard(QStringLiteral("riskCard"), &m_riskTitle, m_risk, 6, 1.75,
                                      {Icons::gauge, Icons::percent, Icons::percent, Icons::people, Icons::receipt,
                                       Icons::wave}));
    column()->addWidget(buildOpinionsCard());
    column()->addWidget(buildTextCards());
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column()->addStretch(1);
    // Has to come last: redraw writes through the label, table and tile pointers that the builders
    // above have just set.
    refresh();
}

// Builds the reference line with the month selector and, below it, the switch for the table of all
// months. The texts are left to redraw, except the month entries, which are filled here once.
QWidget *RelatorioDigitalPage::buildHeader()
{
    auto *card = new DemonstracoesCard;
    card->setObjectName(QStringLiteral("headerCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_headerText = new QLabel(card);
    m_headerText->setObjectName(QStringLiteral("headerText"));
    // Plain text keeps Qt from guessing at rich text in the string.
    m_headerText->setTextFormat(Qt::PlainText);
    m_headerText->setWordWrap(true);
    m_month = new QComboBox(card);
    m_month->setObjectName(QStringLiteral("monthSelector"));
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(Txt::mes2(m), m);
    // The entries run from month 1 to 12, so the index is the month less one, and redraw relies on
    // the same rule. The activated signal comes only from the user's choice, so redraw can set the
    // index without starting another refresh.
    connect(m_month, &QComboBox::activated, this, [this](int index) { selectMonth(index + 1); });
    row->addWidget(m_headerText, 1);
    row->addWidget(m_month);
    v->addLayout(row);
    auto *row2 = new QHBoxLayout;
    m_allMonthsLabel = new QLabel(card);
    m_allMonthsLabel->setObjectName(QStringLiteral("allMonthsLabel"));
    m_allMonthsLabel->setFont(DemonstracoesStyle::bodySmall(this));
    m_allMonths = new QCheckBox(card);
    m_allMonths->setObjectName(QStringLiteral("allMonthsSwitch"));
    connect(m_allMonths, &QCheckBox::toggled, this, &RelatorioDigitalPage::setShowAllMonths);
    row2->addWidget(m_allMonthsLabel, 1);
    row2->addWidget(m_allMonths);
    v->addLayout(row2);
    return card;
}

// Puts the break-even card and the distance card side by side. Both have stretch 1, so they share
// the width evenly.
QWidget *RelatorioDigitalPage::buildBreakEvenRow()
{
    auto *holder = new QWidget;
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);

    auto *be = new DemonstracoesCard(holder);
    be->setObjectName(QStringLiteral("breakEvenCard"));
    be->setClickable(true);
    auto *bh = new QHBoxLayout(be);
    bh->setContentsMargins(14, 12, 14, 12);
    auto *bv = new QVBoxLayout;
    bv->setSpacing(2);
    m_beTitle = new QLabel(be);
    m_beTitle->setObjectName(QStringLiteral("breakEvenTitle"));
    m_beTitle->setFont(DemonstracoesStyle::titleSmall(this));
    m_beValue = new QLabel(be);
    m_beValue->setObjectName(QStringLiteral("breakEvenValue"));
    m_beValue->setFont(DemonstracoesStyle::valueLarge(this));
    m_beSubtitle = new QLabel(be);
    m_beSubtitle->setObjectName(QStringLiteral("breakEvenSubtitle"));
    m_beSubtitle->setFont(DemonstracoesStyle::bodySmall(this));
    bv->addWidget(m_beTitle);
    bv->addWidget(m_beValue);
    bv->addWidget(m_beSubtitle);
    bh->addLayout(bv, 1);
    m_beArrow = new QLabel(be);
    bh->addWidget(m_beArrow);
    // The month is read at the moment of the click, so the sheet follows the current selection and
    // not the one from when the card was built.
    connect(be, &DemonstracoesCard::clicked, this, [this] { _showDrilldown(_selectedMonth, drillTitle()); });
    h->addWidget(be, 1);

    auto *dist = new DemonstracoesCard(holder);
    dist->setObjectName(QStringLiteral("distanceCard"));
    auto *dv = new QVBoxLayout(dist);
    dv->setContentsMargins(14, 12, 14, 12);
    dv->setSpacing(8);
    m_distTitle = new QLabel(dist);
    m_distTitle->setObjectName(QStringLiteral("distanceTitle"));
    m_distTitle->setFont(DemonstracoesStyle::titleSmall(this));
    m_distBar = new QProgressBar(dist);
    m_distBar->setObjectName(QStringLiteral("distanceBar"));
    // The bar counts in thousandths, which gives steps of a tenth of a percent: a coverage of
    // 0.734 is shown as 734.
    m_distBar->setRange(0, 1000);
    m_distBar->setTextVisible(false);
    m_distBar->setFixedHeight(10);
    m_distText = new QLabel(dist);
    m_distText->setObjectName(QStringLiteral("distanceText"));
    m_distText->setWordWrap(true);
    m_distText->setFont(DemonstracoesStyle::bodySmall(this));
    dv->addWidget(m_distTitle);
    dv->addWidget(m_distBar);
    dv->addWidget(m_distText);
    dv->addStretch(1);
    h->addWidget(dist, 1);
    return holder;
}

// Builds a titled card with a grid of tiles. The title label is returned through the pointer and
// the tiles are appended to the vector in grid order, so callers pass members that redraw can fill
// later. The card is the parent of label and tiles; the vector only refers to them.
DemonstracoesCard *RelatorioDigitalPage::buildTileCard(const QString &objectName, QLabel **title,
                                                       std::vector<RelatorioDigitalTile *> &into, int count,
                                                       double ratio, const std::vector<int> &icons)
{
    auto *card = new DemonstracoesCard;
    card->setObjectName(objectName);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 14);
    v->setSpacing(10);
    *title = new QLabel(card);
    (*title)->setObjectName(objectName + QStringLiteral("Title"));
    (*title)->setFont(DemonstracoesStyle::titleMedium(this));
    v->addWidget(*title);
    // The grid starts without a parent and is taken over by the card's layout in addLayout below.
    // Tiles get the card as their parent directly.
    auto *grid = new RelatorioDigitalGrid(ratio);
    for (int i = 0; i < count; ++i) {
        // The list needs at least as many icons as there are tiles: at() throws when it runs
        // short, where plain indexing would read past the end.
        auto *tile = new RelatorioDigitalTile(Icons::Kind(icons.at(std::size_t(i))), card);
        // Drops the last four letters of the card's name and counts from 1: kpiCard gives
        // kpiTile_1 to kpiTile_12. A card name passed in should therefore end in Card.
        tile->setObjectName(QStringLiteral("%1Tile_%2").arg(objectName.chopped(4)).arg(i + 1));
        grid->addWidget(tile);
        into.push_back(tile);
    }
    v->addLayout(grid);
    return card;
}

// Builds the table card empty and hidden. redraw shows it and has the rows filled only while all
// months are switched on.
QWidget *RelatorioDigitalPage::buildMonthCard()
{
    m_monthCard = new DemonstracoesCard;
    m_monthCard->setObjectName(QStringLiteral("monthCard"));
    auto *v = new QVBoxLayout(m_monthCard);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    m_monthTitle = new QLabel(m_monthCard);
    m_monthTitle->setObjectName(QStringLiteral("monthCardTitle"));
    m_monthTitle->setFont(DemonstracoesStyle::titleMedium(this));
    m_monthHint = new QLabel(m_monthCard);
    m_monthHint->setObjectName(QStringLiteral("monthCardHint"));
    m_monthHint->setFont(DemonstracoesStyle::bodySmall(this));
    m_monthHint->setWordWrap(true);
    v->addWidget(m_monthTitle);
    v->addWidget(m_monthHint);
    m_table = new QTableWidget(0, 7, m_monthCard);
    m_table->setObjectName(QStringLiteral("monthTable"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No vertical bar is needed because redrawMonthTable fixes the table's height to fit its rows.
    // The page scrolls, not the table.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The same 36 is used in redrawMonthTable to work out the table's height. Changing one alone
    // would cut rows off or leave a gap.
    m_table->verticalHeader()->setDefaultSectionSize(36);
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Takes row 0 as month 1, so the rows must begin with January and have no gaps.
        const int mes = row + 1;
        // The table is rebuilt by the redraw: leave its click handler first.
        m_monthChosen = true;
        // Sets the month directly because selectMonth would refresh at once, inside the table's
        // own signal.
        _selectedMonth = mes;
        scheduleRefresh();
        // Passes the clicked month itself, so the sheet does not depend on when the scheduled
        // refresh runs.
        _showDrilldown(mes, drillTitle());
    });
    v->addWidget(m_table);
    m_monthCard->hide();
    return m_monthCard;
}

// Builds one card with three empty blocks, each a widget with its own layout. redrawOpinions fills
// them through fillBlock at each redraw.
QWidget *RelatorioDigitalPage::buildOpinionsCard()
{
    auto *card = new DemonstracoesCard;
    card->setObjectName(QStringLiteral("opinionsCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 14);
    v->setSpacing(10);
    m_opinionsTitle = new QLabel(card);
    m_opinionsTitle->setObjectName(QStringLiteral("opinionsTitle"));
    m_opinionsTitle->setFont(DemonstracoesStyle::titleMedium(this));
    v->addWidget(m_opinionsTitle);
    // Each pair holds the address of a layout member and the block's name, so the loop can create
    // the layout and store it in the member through the pointer.
    for (auto [block, name] : {std::pair{&m_positives, "positivesBlock"}, std::pair{&m_alerts, "alertsBlock"},
                               std::pair{&m_advice, "adviceBlock"}}) {
        auto *w = new QWidget(card);
        w->setObjectName(QString::fromLatin1(name));
        *block = new QVBoxLayout(w);
        (*block)->setContentsMargins(0, 0, 0, 0);
        (*block)->setSpacing(4);
        v->addWidget(w);
    }
    return card;
}

// Builds the heading with the copy and show buttons, and under it the card with the report text.
// They are separate cards, so the heading stays in view while the text is hidden.
QWidget *RelatorioDigitalPage::buildTextCards()
{
    auto *holder = new QWidget;
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto *head = new DemonstracoesCard(holder);
    head->setObjectName(QStringLiteral("textHeaderCard"));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(14, 8, 10, 8);
    m_textTitle = new QLabel(head);
    m_textTitle->setObjectName(QStringLiteral("textTitle"));
    m_textTitle->setFont(DemonstracoesStyle::titleMedium(this));
    m_copy = new QToolButton(head);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copy->setAutoRaise(true);
    m_toggle = new QToolButton(head);
    m_toggle->setObjectName(QStringLiteral("textToggle"));
    m_toggle->setAutoRaise(true);
    connect(m_copy, &QToolButton::clicked, this, &RelatorioDigitalPage::_copiar);
    // Goes through the setter, so the arrow and the card's visibility change together in the
    // redraw.
    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowFullText(!_showFullText); });
    h->addWidget(m_textTitle, 1);
    h->addWidget(m_copy);
    h->addWidget(m_toggle);
    v->addWidget(head);

    m_textCard = new DemonstracoesCard(holder);
    m_textCard->setObjectName(QStringLiteral("textCard"));
    auto *tv = new QVBoxLayout(m_textCard);
    tv->setContentsMargins(14, 12, 14, 12);
    m_text = new WrappedTextLabel(QString(), m_textCard);
    m_text->setObjectName(QStringLiteral("reportText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // With a fixed-pitch font, columns lined up with spaces keep their alignment.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_text->setFont(mono);
    tv->addWidget(m_text);
    // Hidden until redraw sets the visibility from _showFullText.
    m_textCard->hide();
    v->addWidget(m_textCard);
    return holder;
}

// Makes a month the page's reference and marks it as the user's choice, which stops later data
// from replacing it. Values outside 1 to 12 are ignored and leave both the month and the mark as
// they were, since redraw turns the month into a selector index.
void RelatorioDigitalPage::selectMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    m_monthChosen = true;
    _selectedMonth = month;
    refresh();
}

// Changes the flag and leaves the rest to the redraw, which also brings the switch into line when
// the call did not come from the switch.
void RelatorioDigitalPage::setShowAllMonths(bool on)
{
    _showAllMonths = on;
    refresh();
}

// Affects only what is shown. The text is built at each redraw even while hidden, because copying,
// mailing and printing use it too.
void RelatorioDigitalPage::setShowFullText(bool on)
{
    _showFullText = on;
    refresh();
}

// Can be null, for example before a sheet has been opened, so check the result before use.
RelatorioDigitalDrilldown *RelatorioDigitalPage::drilldown() const
{
    return m_drilldown.data();
}

QString RelatorioDigitalPage::drillTitle() const
{
    return t("Drill-down do mês", "Month drill-down");
}

// Opens the sheet with the items behind one month. A sheet that is still open is closed first, so
// a second click replaces it and does not stack another on top.
void RelatorioDigitalPage::_showDrilldown(int mes, const QString &title)
{
    if (!m_cliente)
        return;
    if (m_drilldown)
        m_drilldown->close();
    // The callback gets its own copies of the client pointer, year and month. Choosing another
    // month on the page therefore does not change what an open sheet lists, and the callback does
    // not reach into the page.
    const ClientePtr cliente = m_cliente;
    const int ano = m_ano;
    auto *sheet = new RelatorioDigitalDrilldown(
        this, title, m_lang, _filtroTipo, [cliente, ano, mes](std::optional<PressupostoTipo> filtro) {
            // The client is dereferenced without a test here: the check at the top of the method
            // covers the captured copy.
            return RelatorioDigitalFigures::_itensDrilldown(*cliente, ano, mes, filtro);
        });
    // The filter outlives the sheet: the next drill-down starts from it.
    connect(sheet, &RelatorioDigitalDrilldown::filtroEscolhido, this, [this](int tipo) {
        // The number is a position in kPressupostoTipos, not a value of the enum. A negative one
        // means no filter.
        _filtroTipo = tipo < 0 ? std::nullopt : std::optional<PressupostoTipo>(kPressupostoTipos[std::size_t(tipo)]);
    });
    m_drilldown = sheet;
    sheet->open();
}

// Copies the text as the last redraw left it, in the language and for the month then shown. It
// needs the file service but, unlike mailing and printing, no client.
void RelatorioDigitalPage::_copiar()
{
    if (!m_services.files)
        return;
    m_services.files->setClipboardText(m_texto);
    showToast(this, t("Copiado.", "Copied."));
}

void RelatorioDigitalPage::_enviarEmail()
{
    if (!m_services.files || !m_cliente)
        return;
    // The clipboard is filled before the mail program opens, because the user is then told to
    // paste the report there.
    m_services.files->setClipboardText(m_texto);
    const ExportIdentity id = _exportIdentity(currentUserFileContext(m_services));
    const RelatorioDigitalEmail mail = Txt::email(id, m_cliente->nome(), m_ano, m_lang);
    m_services.files->openUrl(mail.url, this, [this](bool) {
        // The outcome passed to the callback is not used: the report is on the clipboard in either
        // case, and the message tells the user how to go on.
        showToast(this, t("Relatório copiado. Abra o email e cole (Ctrl+V).", "Report copied. Open email and paste (Ctrl+V)."));
    });
}

// Writes the report as HTML to a private temporary file and opens that file. The text comes from
// the last redraw, the identity and the time from this moment.
void RelatorioDigitalPage::_imprimir()
{
    if (!m_services.files || !m_cliente)
        return;
    const ExportIdentity id = _exportIdentity(currentUserFileContext(m_services));
    QByteArray logo;
    // The logo is read only for a maker account. If the file cannot be opened the bytes stay
    // empty, and printing goes on without it.
    if (id.isMakerAccount) {
        QFile f(m_logoPath);
        if (f.open(QIODevice::ReadOnly))
            logo = f.readAll();
    }
    // Taken once, so the time in the document and the one in the file name are the same instant.
    const Timestamp agora = Timestamp::now();
    const QString html = Txt::printHtml(m_texto, m_cliente->nome(), m_ano, id, _pedidoEm, agora, logo);
    const FileResult written = writePrivateTempFile(Txt::printFileName(id, agora.toMSecsSinceEpoch()), html.toUtf8());
    // Without a written file there is no path to open, so the method ends here.
    if (!written.ok)
        return;
    // The page prints itself when it loads, so it only needs opening.
    m_services.files->openFile(written.path, this);
}

// Brings the page in line with the current state, and can be run any number of times since it sets
// values and builds no cards. It dereferences m_cliente without a test, so it must be called only
// when there is a client.
void RelatorioDigitalPage::redraw()
{
    // Built first and at each redraw, so the month, the language and the time of writing in the
    // text match the figures shown beside it.
    m_texto = Txt::_buildReportText(*m_cliente, m_ano, _selectedMonth, m_lang, _pedidoEm, Timestamp::now());
    const RelatorioDigitalFigures f = RelatorioDigitalFigures::calcular(*m_cliente, m_ano, _selectedMonth);
    // Colours are read from the style at each redraw, and the icons are painted again with them,
    // so a change of theme is picked up by a refresh.
    const QColor primary = DemonstracoesStyle::primary(this);

    titleBar()->setTitle(titulo(t("Relatório", "Report")));
    m_email->setToolTip(t("Enviar email", "Send email"));
    m_email->setIcon(Icons::icon(Icons::mail, primary, 22));
    m_print->setToolTip(t("Imprimir", "Print"));
    m_print->setIcon(Icons::icon(Icons::print, primary, 22));

    m_headerText->setText(t("Relatório digital (read\u2011only). Referência: ", "Digital report (read\u2011only). Reference: ")
                          + QString::number(m_ano) + QLatin1Char('-') + Txt::mes2(_selectedMonth));
    m_month->setCurrentIndex(_selectedMonth - 1);
    m_allMonthsLabel->setText(t("Todos os meses (acumulado)", "All months (cumulative)"));
    m_allMonthsLabel->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
    {
        // setChecked emits toggled when the value changes, which would call setShowAllMonths and
        // start a refresh in the middle of this one.
        const QSignalBlocker block(m_allMonths);
        m_allMonths->setChecked(_showAllMonths);
    }

    m_beTitle->setText(QStringLiteral("Break-even (YTD)"));
    // When break-even does not apply, the number has no meaning and a dash takes its place.
    m_beValue->setText(f.breakEvenAplicavel ? Txt::_eur(f.breakEven) : Txt::dash());
    m_beSubtitle->setText(t("Receita atual vs. break-even", "Current revenue vs. break-even"));
    m_beArrow->setPixmap(Icons::pixmap(Icons::arrowRight, DemonstracoesStyle::muted(this), 20));
    m_distTitle->setText(t("Distância ao break-even", "Distance to break-even"));
    // Coverage can lie outside the bar's range, so it is limited first: 1.37 fills the bar at
    // 1000, 0.734 gives 734 and a negative value gives 0.
    m_distBar->setValue(int(std::lround(std::clamp(f.cobertura, 0.0, 1.0) * 1000)));
    if (f.breakEvenAplicavel) {
        // Uses the coverage before limiting, and exactly 100% counts as above.
        m_distText->setText(f.cobertura >= 1 ? t("Acima do break-even (≥ 100%).", "Above break-even (≥ 100%).")
                                             : t("Abaixo do break-even (< 100%).", "Below break-even (< 100%)."));
    } else {
        m_distText->setText(t("Break-even não aplicável: margem de contribuição ≤ 0 (CMVMC ≥ receita).",
                              "Break-even not applicable: contribution margin ≤ 0 (COGS ≥ revenue)."));
    }

    m_kpiTitle->setText(t("Painel de indicadores", "KPI dashboard"));
    m_peopleTitle->setText(t("Funcionários e produtividade", "People & productivity"));
    m_riskTitle->setText(t("Risco e pesos", "Risk & weights"));
    redrawTiles(f);

    m_monthCard->setVisible(_showAllMonths);
    // A hidden table is left as it was. That does no harm, because switching it on goes through a
    // refresh that fills it again.
    if (_showAllMonths)
        redrawMonthTable();

    redrawOpinions(f);

    m_textTitle->setText(t("Relatório completo (texto)", "Full report (text)"));
    m_copy->setText(t("Copiar", "Copy"));
    m_copy->setIcon(Icons::icon(Icons::copy, primary, 18));
    m_toggle->setToolTip(t("Mostrar/ocultar", "Show/hide"));
    m_toggle->setArrowType(_showFullText ? Qt::UpArrow : Qt::DownArrow);
    m_textCard->setVisible(_showFullText);
    m_text->setText(m_texto);
}

// Fills the 24 tiles by index. Each set call passes the title, the value, the subtitle, a flag for
// good, an optional change line, a flag for attention and one for danger. At most one of the three
// flags is meant to hold, and when none does the tile has no verdict, as with a debt ratio of 0.
void RelatorioDigitalPage::redrawTiles(const RelatorioDigitalFigures &f)
{
    const bool pt = m_lang == AppLang::pt;
    auto eur = &Txt::_eur;
    const QString acum = t("Acum.", "YTD");
    const QString margemYtd = t("Margem YTD", "YTD margin");
    // January has no earlier month in the year to compare with, so the change lines stay empty.
    const bool changes = f.mes >= 2;
    auto deltaLine = [changes](double eurChange, const std::optional<double> &pctChange) {
        if (!changes)
            return QString();
        QString s = Txt::_deltaEur(eurChange);
        // The percentage is optional. Without it the line shows only the change in euros, with no
        // separator left hanging.
        if (pctChange)
            s += kSep + Txt::_deltaPct(*pctChange);
        return s;
    };

    m_kpi[0]->set(t("Receita", "Revenue"), eur(f.receitaMes), part(acum, eur(f.receitaYtd)),
                  f.receitaYtd > 0 && f.variacaoReceita >= 0, deltaLine(f.variacaoReceita, f.variacaoReceitaPct),
                  f.variacaoReceita < 0, false);
    // The large figure is the month's but the verdict follows the year to date: a month at -500 in
    // a year at 8,000 still counts as good. Profit in the next tile works the same way.
    m_kpi[1]->set(QStringLiteral("EBITDA"), eur(f.ebitdaMes),
                  part(acum, eur(f.ebitdaYtd)) + kSep + part(margemYtd, _pct(f.margemEbitdaYtd)), f.ebitdaYtd > 0,
                  deltaLine(f.variacaoEbitda, f.variacaoEbitdaPct), false, f.ebitdaYtd < 0);
    m_kpi[2]->set(t("Lucro", "Profit"), eur(f.lucroMes),
                  part(acum, eur(f.lucroYtd)) + kSep + part(margemYtd, _pct(f.margemLiquidaYtd)), f.lucroYtd > 0, {},
                  false, f.lucroYtd < 0);
    // The year's cash decides first: at 0 or less the tile shows danger whatever the average. With
    // cash above 0, a negative three-month average lowers it from good to attention.
    m_kpi[3]->set(t("Cashflow do mês", "Monthly cashflow"), eur(f.cashflowMes),
                  part(t("Caixa acum.", "YTD cash"), eur(f.caixaYtd)) + kSep
                      + part(t("CF 3M", "3M cashflow"), eur(f.mediaCashflow3m)),
                  f.caixaYtd > 0 && f.mediaCashflow3m >= 0, {}, f.caixaYtd > 0 && f.mediaCashflow3m < 0,
                  f.caixaYtd <= 0);
    // From 30% the margin is good, and above 0 up to 30% it calls for attention. At 0 or below it
    // is a danger only if there was revenue, so a year without sales is not marked.
    m_kpi[4]->set(t("Margem bruta", "Gross margin"), _pct(f.margemBrutaMes),
                  part(acum, _pct(f.margemBrutaYtd)) + kSep + part(t("CMVMC YTD", "COGS YTD"), eur(f.cmvmcYtd)),
                  f.margemBrutaYtd >= 30, {}, f.margemBrutaYtd > 0 && f.margemBrutaYtd < 30,
                  f.receitaYtd > 0 && f.margemBrutaYtd <= 0);
    // A ratio of 1.2 is good, 1.1 calls for attention and 1 is already a danger. A value of 0 or
    // less sets no flag.
    m_kpi[5]->set(t("Liquidez corrente", "Current ratio"), Txt::razao(f.liquidezCorrente),
                  part(t("Capital de giro", "Working capital"), eur(f.capitalGiro)), f.liquidezCorrente >= 1.2, {},
                  f.liquidezCorrente > 1 && f.liquidezCorrente < 1.2,
                  f.liquidezCorrente > 0 && f.liquidezCorrente <= 1);
    m_kpi[6]->set(t("Capital de giro", "Working capital"), eur(f.capitalGiro),
                  part(t("AR \u2212 AP (aprox.)", "AR \u2212 AP (approx.)"), eur(f.arMenosAp)), f.capitalGiro >= 0, {},
                  false, f.capitalGiro < 0);
    // Days from 45 up to 60 get no verdict here, and from 60 on only attention. The collections
    // tile in the risk card is stricter: it marks 50 days for attention and 60 as danger.
    m_kpi[7]->set(t("AR (aprox.)", "AR (approx.)"), eur(f.contasReceber),
                  part(t("Cobrança (YTD)", "Collections (YTD)"), _pct(f.taxaCobranca)) + kSep
                      + part(t("Dias", "Days"), QString::number(f.arDias, 'f', 0)),
                  f.contasReceber > 0 && f.arDias > 0 && f.arDias < 45, {}, f.contasReceber > 0 && f.arDias >= 60,
                  false);
    // Up to 1.5 is good, up to 2.5 calls for attention and above that is danger. Zero or a
    // negative ratio stays without a verdict.
    m_kpi[8]->set(t("Dívida / CP", "Debt / Equity"), Txt::razao(f.debtEquity),
                  part(t("Passivo (aprox.)", "Liabilities (approx.)"), eur(f.passivo)),
                  f.debtEquity > 0 && f.debtEquity <= 1.5, {}, f.debtEquity > 1.5 && f.debtEquity <= 2.5,
                  f.debtEquity > 2.5);
    // A burn of exactly 0 is the good case and is shown as a dash, not as an amount.
    m_kpi[9]->set(QStringLiteral("Burn rate"), f.burn == 0 ? Txt::dash() : eur(f.burn),
                  t("Média 3 meses", "3-month avg"), f.burn == 0, {}, false, f.burn > 0);
    // A runway of 0 or less shows a dash and no verdict. Six months or more is good, anything
    // shorter calls for attention.
    m_kpi[10]->set(QStringLiteral("Runway"),
                   f.runway > 0 ? QString::number(f.runway, 'f', 1) + QLatin1Char(' ') + t("meses", "months")
                                : Txt::dash(),
                   t("com base no burn", "based on burn"), f.runway >= 6, {}, f.runway > 0 && f.runway < 6, false);
    // Shows the same amount as the profit tile above, but judges it by the month alone, so the two
    // can differ in colour.
    m_kpi[11]->set(t("Lucro do mês", "Monthly profit"), eur(f.lucroMes), part(QStringLiteral("Ref."), Txt::mes2(f.mes)),
                   f.lucroMes > 0, {}, false, f.lucroMes < 0);

    // Guards the per-person tiles: with nobody employed in the month they show a dash and set none
    // of their flags.
    const bool hc = f.headcount >= 1;
    const QString mediaYtd = t("Média YTD", "YTD avg");
    m_people[0]->set(t("Ativos", "Headcount"), f.headcount == 0 ? Txt::dash() : QString::number(f.headcount),
                     part(mediaYtd, QString::number(f.headcountMedioYtd, 'f', 1)), hc, {}, f.headcount == 0, false);
    m_people[1]->set(t("Custo pessoal", "Payroll cost"), eur(f.pessoalMes),
                     part(acum, eur(f.pessoalYtd)) + kSep + part(t("% receita (mês)", "% revenue (month)"), _pct(f.pesoPessoalMes)),
                     f.pesoPessoalMes > 0 && f.pesoPessoalMes <= 35, {},
                     f.pesoPessoalMes > 35 && f.pesoPessoalMes <= 50, f.pesoPessoalMes > 50);
    const double rpp = f.receitaPorPessoaMes;
    const double cpp = f.custoPorPessoaMes;
    // Compares revenue per person with cost per person, and both tiles share the verdict. At a
    // cost of 1,000, revenue of 2,500 or more is good, from 1,500 up to that calls for attention,
    // and less is danger.
    const bool prodBom = hc && rpp >= 2.5 * cpp;
    const bool prodAtencao = hc && rpp >= 1.5 * cpp && rpp < 2.5 * cpp;
    const bool prodPerigo = hc && rpp < 1.5 * cpp;
    // Yearly averages of exactly 0 are shown as a dash.
    auto orDash = [&](double x) { return x == 0 ? Txt::dash() : eur(x); };
    m_people[2]->set(t("Custo/func", "Cost/employee"), hc ? eur(cpp) : Txt::dash(),
                     part(mediaYtd, orDash(f.custoMedioPorPessoaYtd)), prodBom, {}, prodAtencao, prodPerigo);
    m_people[3]->set(t("Receita/func", "Revenue/employee"), hc ? eur(rpp) : Txt::dash(),
                     part(mediaYtd, orDash(f.receitaMediaPorPessoaYtd)), prodBom, {}, prodAtencao, prodPerigo);
    const QString margemMes = t("Margem (mês)", "Margin (month)");
    m_people[4]->set(t("EBITDA/func", "EBITDA/employee"), hc ? eur(f.ebitdaPorPessoaMes) : Txt::dash(),
                     part(margemMes, _pct(f.margemEbitdaMes)), hc && f.ebitdaPorPessoaMes > 0, {}, false,
                     hc && f.ebitdaPorPessoaMes < 0);
    m_people[5]->set(t("Lucro/func", "Profit/employee"), hc ? eur(f.lucroPorPessoaMes) : Txt::dash(),
                     part(margemMes, _pct(f.margemLiquidaMes)), hc && f.lucroPorPessoaMes > 0, {}, false,
                     hc && f.lucroPorPessoaMes < 0);

    const int s = f.riscoScore;
    // The bounds belong to the better level: 25 is still good, 26 calls for attention, 50 as well,
    // and 51 is danger.
    m_risk[0]->set(t("Risco (score)", "Risk (score)"), QString::number(s) + QStringLiteral("/100"),
                   part(t("Nível", "Level"), RelatorioDigitalFigures::_riscoNivel(s, m_lang)), s <= 25, {},
                   s > 25 && s <= 50, s > 50);
    m_risk[1]->set(t("Peso CMVMC", "COGS weight"), _pct(f.pesoCmvmcMes), part(acum, _pct(f.pesoCmvmcYtd)),
                   f.pesoCmvmcMes > 0 && f.pesoCmvmcMes <= 60, {}, f.pesoCmvmcMes > 60 && f.pesoCmvmcMes <= 70,
                   f.pesoCmvmcMes > 70);
    // Unlike the other two weights, 0% counts as good here, since the lower bound is included.
    m_risk[2]->set(t("Peso FSE", "OPEX (FSE) weight"), _pct(f.pesoFseMes), part(acum, _pct(f.pesoFseYtd)),
                   f.pesoFseMes >= 0 && f.pesoFseMes <= 25, {}, f.pesoFseMes > 25 && f.pesoFseMes <= 35,
                   f.pesoFseMes > 35);
    // Uses the same limits of 35 and 50 as the payroll cost tile in the people card. Change both
    // together, or one figure would get two verdicts.
    m_risk[3]->set(t("Peso Pessoal", "Payroll weight"), _pct(f.pesoPessoalMes), part(acum, _pct(f.pesoPessoalYtd)),
                   f.pesoPessoalMes > 0 && f.pesoPessoalMes <= 35, {}, f.pesoPessoalMes > 35 && f.pesoPessoalMes <= 50,
                   f.pesoPessoalMes > 50);
    m_risk[4]->set(t("Cobranças", "Collections"),
                   QString::number(f.arDias, 'f', 0) + (pt ? QStringLiteral(" dias") : QStringLiteral(" days")),
                   part(t("Taxa (YTD)", "Rate (YTD)"), _pct(f.taxaCobranca)) + kSep + QStringLiteral("AR: ")
                       + eur(f.contasReceber),
                   f.arDias > 0 && f.arDias < 45, {}, f.arDias >= 45 && f.arDias < 60, f.arDias >= 60);
    m_risk[5]->set(t("Cashflow (mês)", "Cashflow (month)"), eur(f.cashflowMes),
                   part(t("Caixa acum.", "YTD cash"), eur(f.caixaYtd)), f.cashflowMes >= 0, {}, false,
                   f.cashflowMes < 0);
}

// Fills the table with one row per month of running totals. It replaces every cell, so it must not
// run inside the table's own click signal.
void RelatorioDigitalPage::redrawMonthTable()
{
    m_monthTitle->setText(t("Todos os meses (acumulado)", "All months (cumulative)"));
    m_monthHint->setText(t("Tabela com YTD por mês (acumulado) + semáforo de risco.",
                           "Table with month-by-month YTD (cumulative) + risk traffic light."));
    m_monthHint->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
    m_table->setHorizontalHeaderLabels({t("Mês", "Month"), t("Receita (YTD)", "Revenue (YTD)"),
                                        QStringLiteral("EBITDA (YTD)"), t("Lucro (YTD)", "Profit (YTD)"),
                                        t("Caixa (YTD)", "Cash (YTD)"), QStringLiteral("Break-even (YTD)"),
                                        t("Semáforo", "Traffic light")});
    const std::vector<RelatorioDigitalMesRow> rows = RelatorioDigitalFigures::_acumuladosMesAMes(*m_cliente, m_ano);
    const QColor highlight = DemonstracoesStyle::tint(this, DemonstracoesStyle::primary(this), 0.10);
    // Colours and labels are both indexed by the row's level, which has to be 0, 1 or 2, from good
    // to risk.
    const QColor lights[3] = {RelatorioDigitalTile::verde(this), RelatorioDigitalTile::laranja(this),
                              RelatorioDigitalTile::vermelho(this)};
    const QString labels[3] = {QStringLiteral("OK"), t("Atenção", "Watch"), t("Risco", "Risk")};
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    QPalette pal = m_table->palette();
    // The table's ground takes the card's colour so that it blends in. It is set at each fill
    // because the colour depends on the style.
    pal.setColor(QPalette::Base, DemonstracoesStyle::card(this));
    m_table->setPalette(pal);
    for (int r = 0; r < int(rows.size()); ++r) {
        const RelatorioDigitalMesRow &row = rows[std::size_t(r)];
        // The six text columns, in the order of the headers. The seventh column, the light, is
        // added in the loop below. A break-even that is infinite or not a number shows as a dash
        // even when marked as applicable.
        const QString cells[6] = {
            Txt::mes2(row.mes),
            Txt::_eur(row.receitaYtd),
            Txt::_eur(row.ebitdaYtd),
            Txt::_eur(row.lucroYtd),
            Txt::_eur(row.caixaYtd),
            row.breakEvenAplicavel && std::isfinite(row.breakEven) ? fmtEur(row.breakEven) : Txt::dash()};
        for (int c = 0; c < 7; ++c) {
            auto *item = new QTableWidgetItem(c < 6 ? cells[c] : labels[row.nivel]);
            // The month and the light are aligned left; the amounts are aligned right so their
            // digits line up.
            item->setTextAlignment(c == 0 || c == 6 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
            if (c == 6) {
                item->setIcon(QIcon(lightDot(lights[row.nivel])));
                // Keeps the level as a number beside the label, which changes with the language.
                item->setData(Qt::UserRole, row.nivel);
            }
            if (row.mes == _selectedMonth)
                item->setBackground(highlight);
            // The table takes ownership of the item, so nothing is deleted here.
            m_table->setItem(r, c, item);
        }
    }
    // Adds up the header, the rows, the horizontal scroll bar and 4 px of slack. Twelve rows take
    // 432 px. The scroll bar's height is included even while it is hidden, so it covers no row
    // when it appears.
    const int height = m_table->horizontalHeader()->sizeHint().height() + 36 * int(rows.size())
        + m_table->horizontalScrollBar()->sizeHint().height() + 4;
    m_table->setFixedHeight(height);
}

// Replaces one opinions block with a bold heading and a row of icon and text for each entry. The
// texts are set as plain text, and the colour applies to the icon only.
void RelatorioDigitalPage::fillBlock(QVBoxLayout *block, const QString &title, const QStringList &texts,
                                     const QColor &colour, int icon)
{
    clearLayout(block);
    // This is the block's own widget from buildOpinionsCard. It owns the new labels, while the
    // layout only places them.
    QWidget *owner = block->parentWidget();
    auto *head = new QLabel(title, owner);
    head->setObjectName(QStringLiteral("blockTitle"));
    QFont bold = DemonstracoesStyle::bodyMedium(this);
    bold.setBold(true);
    head->setFont(bold);
    block->addWidget(head);
    // An empty list still gets a dash under its heading, so the block does not look as if it had
    // failed to load.
    if (texts.isEmpty()) {
        auto *none = new QLabel(Txt::dash(), owner);
        none->setObjectName(QStringLiteral("blockText"));
        none->setStyleSheet(QStringLiteral("color: %1;").arg(DemonstracoesStyle::css(DemonstracoesStyle::muted(this))));
        block->addWidget(none);
        return;
    }
    for (const QString &text : texts) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *ic = new QLabel(owner);
        ic->setPixmap(Icons::pixmap(Icons::Kind(icon), colour, 16));
        // The 16 px icon sits in a fixed 18 px column, so the texts of all rows start at the same
        // place.
        ic->setFixedWidth(18);
        auto *l = new QLabel(text, owner);
        l->setObjectName(QStringLiteral("blockText"));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        // Keeps the icon beside the first line when the text wraps over several.
        row->addWidget(ic, 0, Qt::AlignTop);
        row->addWidget(l, 1);
        block->addLayout(row);
    }
}

// Works out the opinions once from the figures already calculated for this redraw, so they agree
// with the tiles, and spreads the three lists over the blocks.
void RelatorioDigitalPage::redrawOpinions(const RelatorioDigitalFigures &f)
{
    m_opinionsTitle->setText(t("Opiniões e próximos passos", "Opinions & next steps"));
    const RelatorioDigitalOpinioes o = f.opinioes(m_lang);
    fillBlock(m_positives, t("Sinais positivos", "Positives"), o.positivos, RelatorioDigitalTile::verde(this), Icons::check);
    fillBlock(m_alerts, t("Riscos / alertas", "Risks / alerts"), o.alertas, RelatorioDigitalTile::laranja(this),
              Icons::warning);
    fillBlock(m_advice, t("Conselhos práticos", "Practical advice"), o.conselhos, RelatorioDigitalTile::cinzaAzulado(this),
              Icons::tip);
}

// Returns the load function for the load line and reads nothing itself. When that line reports
// finished, the constructor's handler may move the opening month.
ClienteAnoLoadLine::LoadFn RelatorioDigitalPage::dataLoad() const
{
    // Headcount and payroll walk the staff of the years before: the year before is read first.
    return ClienteAnoLoadLine::clienteAnoEAnterior(m_services.loader, m_cliente, m_ano);
}

} // namespace folvarin
