/*
 * Lays out the dashboard page and keeps its cards, charts and panels in step with the chosen
 * client, year and month. A change of one of these runs recompute, which turns the client list
 * into the snapshot m_snap, then apply, which writes the snapshot and the translated texts into
 * the widgets. build has to come first, since apply expects the widgets to exist. A one-second
 * timer moves the clock and once a minute compares a stamp of the data with the one taken by the
 * last recompute; a difference, or a finished year load, leads to a refresh.
 */
#include "dashboard/dashboard_page.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/charts/donut_chart.h"
#include "dashboard/charts/line_chart.h"
#include "dashboard/charts/pipeline_pyramid.h"
#include "dashboard/dashboard_alerts_panel.h"
#include "dashboard/dashboard_card.h"
#include "dashboard/dashboard_chip.h"
#include "dashboard/dashboard_data_stamp.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_heatmap.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_label.h"
#include "dashboard/dashboard_panel.h"
#include "dashboard/dashboard_rows_layout.h"
#include "dashboard/dashboard_slide_fade.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/dashboard_top5_panel.h"
#include "planning/cliente_ano_load_line.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

namespace {

using Role = std::function<QColor(const ChartTheme &)>;

// A pill-shaped tag tinted with its colour: icon and bold text. The colour is a theme role.
class Pill : public QWidget
{
public:
    // The role is kept as a function and asked at paint time, so the pill follows a palette change
    // without being given a new colour.
    Pill(Role role, DashboardIcons::Icon icon, QWidget *parent) : QWidget(parent), m_role(std::move(role)), m_icon(icon)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    QSize sizeHint() const override
    {
        QFont f = font();
        f.setBold(true);
        // 12 margin, 16 icon and 6 gap put the text at x = 34, the offset paintEvent uses, and 14
        // is left after it: a text 80 px wide gives a pill of 128. Both places have to change
        // together. The font is bold here because it is painted bold.
        return {12 + 16 + 6 + QFontMetrics(f).horizontalAdvance(m_text) + 14, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChartTheme t = ChartTheme::fromPalette(palette());
        const QColor c = m_role(t);
        QPainterPath path;
        // Half a pixel in on each side keeps the antialiased edge inside the widget; a radius of
        // half the height makes the ends round.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, withOpacity(c, 0.14));
        DashboardIcons::paint(p, m_icon, QRectF(12, (height() - 16) / 2.0, 16, 16), c);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(t.text);
        p.drawText(QRect(34, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    Role m_role;
    DashboardIcons::Icon m_icon;
    QString m_text;
};

// The clock: an icon and the date-time, in the primary colour.
class ClockPill : public QWidget
{
public:
    explicit ClockPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dashboardClock"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        QFont f = font();
        f.setBold(true);
        return {14 + 18 + 8 + QFontMetrics(f).horizontalAdvance(m_text) + 16, 36};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = ChartTheme::fromPalette(palette()).primary;
        QPainterPath path;
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, withOpacity(c, 0.12));
        p.setPen(QPen(withOpacity(c, 0.45), 1));
        p.drawPath(path);
        DashboardIcons::paint(p, DashboardIcons::Clock, QRectF(14, (height() - 18) / 2.0, 18, 18), c);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRect(40, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
};

struct CardLook {
    DashboardIcons::Icon icon;
    QColor from;
    QColor to;
    bool sparkline;
    const char *name;
};

// The order is a contract with apply, which fills the cards by index: 2 is revenue, 3 EBITDA, 6
// payroll. The sparkline flag is true for indexes 2 to 6, the same cards that apply hands a
// series. A new card needs its entry here and its block there.
const std::array<CardLook, 8> kCards = {{
    {DashboardIcons::Building, QColor(0x00, 0xC6, 0xFF), QColor(0x00, 0x72, 0xFF), false, "kpiClientes"},
    {DashboardIcons::People, QColor(0x7F, 0x00, 0xFF), QColor(0xE1, 0x00, 0xFF), false, "kpiFuncionarios"},
    {DashboardIcons::TrendingUp, QColor(0x00, 0xB0, 0x9B), QColor(0x96, 0xC9, 0x3D), true, "kpiReceita"},
    {DashboardIcons::StackedChart, QColor(0xFF, 0x51, 0x2F), QColor(0xDD, 0x24, 0x76), true, "kpiEbitda"},
    {DashboardIcons::Verified, QColor(0x1D, 0x97, 0x6C), QColor(0x93, 0xF9, 0xB9), true, "kpiLucro"},
    {DashboardIcons::Savings, QColor(0x39, 0x6A, 0xFC), QColor(0x29, 0x48, 0xFF), true, "kpiCashflow"},
    {DashboardIcons::Badge, QColor(0xFC, 0x4A, 0x1A), QColor(0xF7, 0xB7, 0x33), true, "kpiPessoal"},
    {DashboardIcons::Wallet, QColor(0x0F, 0x20, 0x27), QColor(0x2C, 0x53, 0x64), false, "kpiCarteira"},
}};

// Widths from 1100 up take three columns, from 720 two, below that one: at 1000 px there are two
// columns with ratio 1.5. kpiRatioFor has to switch at the same widths, or a column count would
// get another one's ratio.
int kpiColumnsFor(int w) { return w >= 1100 ? 3 : w >= 720 ? 2 : 1; }
double kpiRatioFor(int w) { return w >= 1100 ? 1.6 : w >= 720 ? 1.5 : 1.3; }
int visualColumnsFor(int w) { return w >= 980 ? 2 : 1; }
int trendColumnsFor(int w) { return w >= 1280 ? 3 : w >= 980 ? 2 : 1; }

} // namespace

DashboardPage::DashboardPage(const Services &services, ClientesFn clientes, SelectSectionFn selectSection,
                             QWidget *parent)
    : QWidget(parent), m_services(services), m_clientes(std::move(clientes)), m_selectSection(std::move(selectSection))
{
    setObjectName(QStringLiteral("dashboardPage"));
    // The clock is read first: the default month comes from it, and recompute falls back to its
    // year when the clients have none.
    _clockNow = Timestamp::now();
    _selectedMonth = _clockNow.month();
    _selectedClienteId = DashboardFigures::kAll;
    build();
    recompute();
    apply();
    applyClock();
    // Records the starting selection as already shown, so that only a real change starts the
    // animation. The year can be read without a check because recompute has set it.
    m_animKey = Key(*_selectedYear, _selectedMonth, _selectedClienteId, _showTrend);
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, [this] {
            m_loadLine->setLang(lang());
            // Alert texts are part of the figures.
            recompute();
            apply();
        });
        connect(m_services.ui, &UiState::themeChanged, this, [this] { update(); });
    }
    _clockTimer.setInterval(1000);
    connect(&_clockTimer, &QTimer::timeout, this, &DashboardPage::tick);
    _clockTimer.start();
}

DashboardPage::~DashboardPage()
{
    _clockTimer.stop();
}

AppLang DashboardPage::lang() const
{
    return m_services.ui ? m_services.ui->lang() : AppLang::pt;
}

QString DashboardPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(lang() == AppLang::pt ? pt : en);
}

const std::vector<ClientePtr> &DashboardPage::clientes() const
{
    // Static, so the reference returned without a getter stays valid. With a getter the list is
    // asked for anew on each call, so it must not be taken as unchanged between two calls.
    static const std::vector<ClientePtr> kNone;
    return m_clientes ? m_clientes() : kNone;
}

// Puts a caption above a combo box. The caption is handed back through label, because apply sets
// its text in the current language; the box comes in without a parent and gets one here.
QWidget *DashboardPage::field(DashboardLabel **label, QComboBox *box)
{
    auto *w = new QWidget;
    w->setFixedWidth(220);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    *label = new DashboardLabel(w);
    (*label)->setFontStyle(font().pointSizeF() * 0.85, QFont::DemiBold);
    (*label)->setColorRole(QPalette::PlaceholderText);
    col->addWidget(*label);
    box->setParent(w);
    col->addWidget(box);
    return w;
}

// Makes the widgets once and leaves their translated texts to apply. The order of the additions to
// col is the order on the page from top to bottom.
void DashboardPage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // The content takes the width of the viewport and there is no horizontal bar, so a narrow
    // window has to be met by the layouts with fewer columns.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(12);
    col->setAlignment(Qt::AlignTop);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new DashboardLabel(content);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_title->setFontStyle(font().pointSizeF() * 1.8, QFont::Black);
    m_subtitle = new DashboardLabel(content);
    m_subtitle->setColorRole(QPalette::PlaceholderText);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_clock = new ClockPill(content);
    header->addWidget(m_clock, 0, Qt::AlignVCenter);
    col->addLayout(header);
    m_loadLine = new ClienteAnoLoadLine(lang(), content);
    col->addWidget(m_loadLine);
    // Later: a read that ends at once must not recompute inside the recompute that asked for it.
    connect(m_loadLine, &ClienteAnoLoadLine::finished, this, &DashboardPage::refreshSoon);

    // Filter bar.
    DashboardCard::Look barLook;
    barLook.radius = 14;
    auto *bar = new DashboardCard(barLook, content);
    bar->setObjectName(QStringLiteral("dashboardFilters"));
    auto *barFlow = new FlowLayout(bar, 12, 10);
    barFlow->setOneRowSizeHint(true);
    barFlow->setFitItemsToWidth(true);
    barFlow->setContentsMargins(14, 12, 14, 12);
    m_clienteBox = new QComboBox;
    m_clienteBox->setObjectName(QStringLiteral("filterCliente"));
    m_anoBox = new QComboBox;
    m_anoBox->setObjectName(QStringLiteral("filterAno"));
    m_mesBox = new QComboBox;
    m_mesBox->setObjectName(QStringLiteral("filterMes"));
    // Entries run from 01 to 12 with the number as data, so the row is the month minus one;
    // applyCombos relies on this when it selects March with index 2. Being digits, they need no
    // translation.
    for (int m = 1; m <= 12; ++m)
        m_mesBox->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
    barFlow->addWidget(field(&m_clienteLabel, m_clienteBox));
    barFlow->addWidget(field(&m_anoLabel, m_anoBox));
    barFlow->addWidget(field(&m_mesLabel, m_mesBox));
    m_trendChip = new DashboardChip({}, bar);
    m_trendChip->setObjectName(QStringLiteral("chipTrend"));
    // Checked before the signals are connected further down, so building the page does not call
    // setShowTrend or setShowWallet.
    m_trendChip->setChecked(true);
    m_walletChip = new DashboardChip({}, bar);
    m_walletChip->setObjectName(QStringLiteral("chipWallet"));
    m_walletChip->setChecked(true);
    // The chips sit level with the dropdowns.
    auto chipBox = [bar](DashboardChip *chip) {
        auto *w = new QWidget(bar);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 18, 0, 0);
        l->addWidget(chip);
        return w;
    };
    barFlow->addWidget(chipBox(m_trendChip));
    barFlow->addWidget(chipBox(m_walletChip));
    col->addWidget(bar);
    // activated comes only from a choice of the user, not from setCurrentIndex, so applyCombos
    // does not feed back into the setters. It also comes when the same entry is chosen again,
    // which matters to setSelectedYear.
    connect(m_clienteBox, &QComboBox::activated, this, [this](int i) {
        setSelectedClienteId(m_clienteBox->itemData(i).toString());
    });
    connect(m_anoBox, &QComboBox::activated, this, [this](int i) { setSelectedYear(m_anoBox->itemData(i).toInt()); });
    connect(m_mesBox, &QComboBox::activated, this, [this](int i) { setSelectedMonth(m_mesBox->itemData(i).toInt()); });
    connect(m_trendChip, &DashboardChip::toggled, this, &DashboardPage::setShowTrend);
    connect(m_walletChip, &DashboardChip::toggled, this, &DashboardPage::setShowWallet);

    // KPI grid.
    m_kpiHeading = new DashboardLabel(content);
    m_kpiHeading->setFontStyle(font().pointSizeF() * 1.25, QFont::Bold);
    col->addWidget(m_kpiHeading);
    m_kpiHost = new QWidget(content);
    m_kpiHost->setObjectName(QStringLiteral("dashboardKpiGrid"));
    m_kpiGrid = new DashboardRowsLayout(kpiColumnsFor, kpiRatioFor, 12, m_kpiHost);
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        const CardLook &c = kCards[i];
        m_cards[i] = new _KpiGradient(c.icon, c.from, c.to, c.sparkline, m_kpiHost);
        m_cards[i]->setObjectName(QString::fromLatin1(c.name));
        m_kpiGrid->addWidget(m_cards[i]);
    }
    m_kpiFade = new DashboardSlideFade(m_kpiHost);
    m_kpiHost->setGraphicsEffect(m_kpiFade);
    col->addWidget(m_kpiHost);

    // Visuals.
    m_visualsHeading = new DashboardLabel(content);
    m_visualsHeading->setFontStyle(font().pointSizeF() * 1.25, QFont::Bold);
    col->addWidget(m_visualsHeading);

    m_costDonut = new _DonutChart;
    m_costDonut->setObjectName(QStringLiteral("costDonut"));
    m_costPanel = new _DashPanel(m_costDonut, content);
    m_costPanel->setObjectName(QStringLiteral("panelCost"));
    m_pipeline = new _PipelinePyramid;
    m_pipeline->setObjectName(QStringLiteral("dataPipeline"));
    m_pipelinePanel = new _DashPanel(m_pipeline, content);
    m_pipelinePanel->setObjectName(QStringLiteral("panelPipeline"));
    m_row1 = new DashboardRowsLayout(visualColumnsFor, {}, 12);
    m_row1->addWidget(m_costPanel);
    m_row1->addWidget(m_pipelinePanel);
    col->addLayout(m_row1);

    m_alerts = new _AlertsPanel;
    m_alertsPanel = new _DashPanel(m_alerts, content);
    m_alertsPanel->setObjectName(QStringLiteral("panelAlerts"));
    m_top5 = new _Top5Panel;
    m_top5PanelCard = new _DashPanel(m_top5, content);
    m_top5PanelCard->setObjectName(QStringLiteral("panelTop5"));
    auto *row2 = new DashboardRowsLayout(visualColumnsFor, {}, 12);
    row2->addWidget(m_alertsPanel);
    row2->addWidget(m_top5PanelCard);
    col->addLayout(row2);
    // setTop5Metric calls apply, which sets the metric on the panel again; the setter returns on
    // an equal value, so an echo ends there.
    connect(m_top5, &_Top5Panel::metricChanged, this, &DashboardPage::setTop5Metric);

    m_heatmap = new _Heatmap12;
    m_heatPanel = new _DashPanel(m_heatmap, content);
    m_heatPanel->setObjectName(QStringLiteral("panelHeatmap"));
    col->addWidget(m_heatPanel);

    m_trendRow = new DashboardRowsLayout(trendColumnsFor, {}, 12);
    m_trendRow->setStretchLastRow(true);
    const char *trendNames[3] = {"trendReceita", "trendEbitda", "trendCaixa"};
    for (std::size_t i = 0; i < 3; ++i) {
        m_trends[i] = new _LineChart;
        m_trends[i]->setObjectName(QString::fromLatin1(trendNames[i]));
        m_trends[i]->setValueFormatter(&DashboardTexts::_eur);
        m_trendPanels[i] = new _DashPanel(m_trends[i], content);
        m_trendRow->addWidget(m_trendPanels[i]);
    }
    col->addLayout(m_trendRow);

    // Wallet.
    auto *walletContent = new QWidget;
    auto *wCol = new QVBoxLayout(walletContent);
    wCol->setContentsMargins(0, 0, 0, 0);
    wCol->setSpacing(12);
    auto *pills = new QWidget(walletContent);
    auto *pFlow = new FlowLayout(pills, 8, 8);
    pFlow->setOneRowSizeHint(true);
    pFlow->setFitItemsToWidth(true);
    // The four pills are crypto, stocks, invested and potential, in the order apply fills them;
    // roles and pillIcons run in parallel. Roles are functions, not colours, because the theme can
    // change after the pills are made.
    const std::array<Role, 4> roles = {
        Role([](const ChartTheme &t) { return t.secondary; }),
        Role([](const ChartTheme &t) { return t.tertiaryOrSecondary(); }),
        Role([](const ChartTheme &t) { return t.primary; }),
        Role([](const ChartTheme &t) { return t.primary; }),
    };
    const std::array<DashboardIcons::Icon, 4> pillIcons = {DashboardIcons::Savings, DashboardIcons::LineChart,
                                                           DashboardIcons::Wallet, DashboardIcons::TrendingUp};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *pill = new Pill(roles[i], pillIcons[i], pills);
        pill->setObjectName(QStringLiteral("walletPill%1").arg(i));
        m_walletPills[i] = pill;
        pFlow->addWidget(pill);
    }
    wCol->addWidget(pills);
    m_walletDonut = new _DonutChart(walletContent);
    m_walletDonut->setObjectName(QStringLiteral("walletDonut"));
    wCol->addWidget(m_walletDonut);
    m_walletPanel = new _DashPanel(walletContent, content);
    m_walletPanel->setObjectName(QStringLiteral("panelWallet"));
    col->addWidget(m_walletPanel);
    col->addStretch(1);

    // Handed over last, with the layout already in place: QScrollArea expects the layout before
    // setWidget, and from here on it owns the content.
    m_scroll->setWidget(content);
}

// Takes the client list to a new snapshot without writing it to the widgets, so apply has to
// follow. Afterwards _selectedYear has a value, which apply and the constructor rely on.
void DashboardPage::recompute()
{
    const std::vector<ClientePtr> &cs = clientes();
    const DashboardFigures figures(cs, lang(), _selectedClienteId);
    // A default year taken while the client list had no years yet (it may still be on its way) is
    // taken again once years arrive; a year the user picked stays.
    if (!_selectedYear || (m_yearFromNoYears && !m_yearPicked)) {
        // With no years yet, the clock's year is taken and m_yearFromNoYears is set. When a load
        // brings 2022 and 2023, the next recompute comes back here, takes 2023, the last of the
        // list, and clears the flag. From then on further lists no longer move the year.
        const std::vector<int> anos = figures._anosDisponiveis();
        _selectedYear = anos.empty() ? _clockNow.year() : anos.back();
        m_yearFromNoYears = anos.empty();
    }
    m_snap = figures.compute(*_selectedYear, _selectedMonth);
    // Taken from the same list as the snapshot, so a later difference means that the figures on
    // screen are out of date.
    m_stamp = DashboardDataStamp::of(cs);
    ++m_recomputes;
    // The selected year of every client, with the staff of all its years (the cash counts them),
    // read once; the figures follow when it has arrived.
    ClientesFn list = m_clientes;
    // The loader gets its own copy of the getter, not a pointer to the page. The request comes
    // after the snapshot, so the page can show what is already there while the read is on its way.
    if (list)
        m_loadLine->ensureYear(m_services.loader, [list] { return list(); }, *_selectedYear);
}

void DashboardPage::applyCombos()
{
    const QSignalBlocker b1(m_clienteBox), b2(m_anoBox), b3(m_mesBox);
    // Client entries: rebuilt only when the list or the language changed.
    QStringList want{t("Todos", "All")};
    QStringList ids{DashboardFigures::kAll};
    for (const ClientePtr &c : clientes()) {
        want << c->nome();
        ids << c->id();
    }
    bool same = m_clienteBox->count() == want.size();
    // Names and ids are both compared: two clients may share a name, and a language change alters
    // only the first row. The sizes are compared first, so no row is read past the end.
    for (int i = 0; same && i < want.size(); ++i)
        same = m_clienteBox->itemText(i) == want[i] && m_clienteBox->itemData(i).toString() == ids[i];
    if (!same) {
        m_clienteBox->clear();
        for (int i = 0; i < want.size(); ++i)
            m_clienteBox->addItem(want[i], ids[i]);
    }
    // A client no longer in the list gives -1 and a box without selection; _selectedClienteId
    // itself is left as it is.
    m_clienteBox->setCurrentIndex(m_clienteBox->findData(_selectedClienteId));

    bool sameYears = m_anoBox->count() == int(m_snap.anos.size());
    for (int i = 0; sameYears && i < m_anoBox->count(); ++i)
        sameYears = m_anoBox->itemData(i).toInt() == m_snap.anos[std::size_t(i)];
    if (!sameYears) {
        m_anoBox->clear();
        for (int y : m_snap.anos)
            m_anoBox->addItem(QString::number(y), y);
    }
    // A chosen year no longer in the list shows no selection.
    m_anoBox->setCurrentIndex(m_anoBox->findData(*_selectedYear));
    m_mesBox->setCurrentIndex(_selectedMonth - 1);
}

// Writes the snapshot to the widgets without computing figures, so it can run alone when only a
// switch or the metric changed. The page's own translated texts are set here too, which is why a
// language change ends in this call. m_applying stays true until the end, and setShowTrend and
// setShowWallet ignore calls meanwhile; a return added in the middle would leave both switches
// dead.
void DashboardPage::apply()
{
    m_applying = true;
    const DashboardSnapshot &s = m_snap;
    const AppLang l = lang();
    auto eur = &DashboardTexts::_eur;
    auto dEur = &DashboardTexts::_deltaEur;
    auto dPct = &DashboardTexts::_deltaPct;
    // January has no earlier month in its year to compare with: m1 is false, and the subtitles and
    // chips leave the comparison out. The values in prev are shown only when m1 is true.
    const bool m1 = s.mes > 1;
    const AggMes &cur = s.mesAgg;
    const AggMes prev = s.anterior.value_or(AggMes{});
    const QStringList months = DashboardTexts::_monthAbbrs(12, l);
    const QString ano = QString::number(s.ano);
    const QString bullet = QStringLiteral(" • ");

    m_title->setText(t("Dashboard — visão geral", "Dashboard — overview"));
    m_subtitle->setText(t("Leitura rápida de BI: KPIs, tendência mensal e carteira digital.",
                          "Quick BI view: KPIs, monthly trend and digital wallet."));
    m_clienteLabel->setText(t("Cliente", "Client"));
    m_anoLabel->setText(t("Ano", "Year"));
    m_mesLabel->setText(t("Mês", "Month"));
    m_trendChip->setText(t("Evolução (12 meses)", "Trend (12 months)"));
    m_walletChip->setText(t("Carteira", "Wallet"));
    m_trendChip->updateGeometry();
    m_walletChip->updateGeometry();
    applyCombos();
    m_kpiHeading->setText(t("KPIs principais", "Key KPIs"));
    m_visualsHeading->setText(t("Visualizações", "Visualizations"));

    // Card 1 and 2.
    m_cards[0]->setTitle(t("Clientes", "Clients"));
    m_cards[0]->setValue(QString::number(s.clientCount));
    m_cards[0]->setSubtitle(_selectedClienteId == DashboardFigures::kAll ? t("Total registados", "Total registered")
                                                                         : t("Filtro ativo", "Filter active"));
    m_cards[1]->setTitle(t("Funcionários", "Employees"));
    m_cards[1]->setValue(QString::number(s.staffCount));
    m_cards[1]->setSubtitle(t("Ano ", "Year ") + ano);

    auto delta = [&](double a, double b) { return dEur(a, b) + QStringLiteral(" (") + dPct(a, b) + QLatin1Char(')'); };
    // The direction is passed on its own, not read from the percentage text: -50 after -100 is a
    // rise, and equal values count as up. In January the chip is cleared, or it would keep the one
    // of the month shown before.
    auto trend = [&](_KpiGradient *card, double a, double b, const QString &tip) {
        if (m1)
            card->setTrend(dPct(a, b), a >= b, tip);
        else
            card->setTrend(std::nullopt);
    };

    // Card 3: revenue.
    m_cards[2]->setTitle(t("Receita", "Revenue"));
    m_cards[2]->setValue(eur(cur.receita));
    m_cards[2]->setSubtitle(m1 ? QStringLiteral("ΔM-1: ") + delta(cur.receita, prev.receita) + QStringLiteral(" • YTD: ")
                                     + eur(s.ytdAgg.receita)
                               : QStringLiteral("YTD: ") + eur(s.ytdAgg.receita));
    trend(m_cards[2], cur.receita, prev.receita, t("Receita vs mês anterior", "Revenue vs previous month"));
    m_cards[2]->setSparkline(s.serieReceita, months, s.ano);

    // Card 4: EBITDA, two lines.
    const QString ebitdaHead = QStringLiteral("YTD: ") + eur(s.ytdAgg.ebitda()) + t(" • Margem: ", " • Margin: ")
        + DashboardTexts::_pct(s.margem);
    m_cards[3]->setTitle(QStringLiteral("EBITDA"));
    m_cards[3]->setValue(eur(cur.ebitda()));
    // The line break starts a second line, so a limit of 2 is passed. In January only the first
    // line is there.
    m_cards[3]->setSubtitle(m1 ? ebitdaHead + QStringLiteral("\nΔM-1: ") + delta(cur.ebitda(), prev.ebitda())
                               : ebitdaHead,
                            2);
    trend(m_cards[3], cur.ebitda(), prev.ebitda(), t("EBITDA vs mês anterior", "EBITDA vs previous month"));
    m_cards[3]->setSparkline(s.serieEbitda, months, s.ano);

    // Card 5: approximate profit.
    m_cards[4]->setTitle(t("Lucro (aprox.)", "Profit (approx.)"));
    m_cards[4]->setValue(eur(cur.lucro()));
    m_cards[4]->setSubtitle(m1 ? QStringLiteral("ΔM-1: ") + delta(cur.lucro(), prev.lucro()) + QStringLiteral(" • YTD: ")
                                     + eur(s.ytdAgg.lucro())
                               : QStringLiteral("YTD: ") + eur(s.ytdAgg.lucro()));
    trend(m_cards[4], cur.lucro(), prev.lucro(), t("Lucro vs mês anterior", "Profit vs previous month"));
    m_cards[4]->setSparkline(s.serieLucro, months, s.ano);

    // Card 6: cash flow.
    m_cards[5]->setTitle(QStringLiteral("Cashflow"));
    m_cards[5]->setValue(eur(cur.cashflow));
    // Spelled out without delta because the closing bracket belongs to the translated piece that
    // follows it.
    m_cards[5]->setSubtitle(m1 ? QStringLiteral("ΔM-1: ") + dEur(cur.cashflow, prev.cashflow) + QStringLiteral(" (")
                                     + dPct(cur.cashflow, prev.cashflow) + t(") • Caixa YTD: ", ") • Cash YTD: ")
                                     + eur(s.ytdAgg.cashflow)
                               : t("Caixa YTD: ", "Cash YTD: ") + eur(s.ytdAgg.cashflow));
    trend(m_cards[5], cur.cashflow, prev.cashflow, t("Caixa vs mês anterior", "Cash vs previous month"));
    m_cards[5]->setSparkline(s.serieCashflow, months, s.ano);

    // Card 7: payroll.
    m_cards[6]->setTitle(t("Pessoal", "Payroll"));
    m_cards[6]->setValue(eur(s.payroll));
    m_cards[6]->setSubtitle(m1 ? QStringLiteral("ΔM-1: ") + dEur(s.payroll, prev.pessoal)
                                     + t(" • Receita (Pessoal): ", " • Employee revenue: ") + eur(s.employeeRevenue)
                               : t("Receita (Pessoal): ", "Employee revenue: ") + eur(s.employeeRevenue));
    trend(m_cards[6], s.payroll, prev.pessoal, t("Custo de pessoal vs mês anterior", "Staff cost vs previous month"));
    m_cards[6]->setSparkline(s.seriePessoal, months, s.ano);

    // Card 8: wallet.
    const auto pl = s.wallet.lucroPrejuizo();
    m_cards[7]->setTitle(t("Carteira Digital", "Digital Wallet"));
    // The present value is optional; without one a dash is shown, not a zero that would read as a
    // worthless wallet.
    m_cards[7]->setValue(s.wallet.valorAtualEur ? eur(*s.wallet.valorAtualEur) : QStringLiteral("—"));
    // The result can be missing as well. The invested amount is then left out here and can still
    // be seen on the third pill of the wallet panel.
    m_cards[7]->setSubtitle(pl ? t("Investido: ", "Invested: ") + eur(s.wallet.investido) + QStringLiteral(" • P/L: ")
                                     + eur(*pl)
                               : t("Sem valorização atual", "No current valuation"));

    // Cost structure.
    m_costPanel->setTexts(t("Estrutura de custos (mês)", "Cost structure (month)"),
                          t("Composição dos custos do mês selecionado", "Composition of selected month costs"));
    // costSegments is tied to these labels and colours by position alone, so reordering it in the
    // snapshot would mislabel the ring without any error.
    m_costDonut->setSegments({
        {s.costSegments[0], QColor(0xFF, 0x98, 0x00), t("CMVMC", "COGS")},
        {s.costSegments[1], QColor(0x44, 0x8A, 0xFF), t("FSE", "OPEX")},
        {s.costSegments[2], QColor(0xE0, 0x40, 0xFB), t("Pessoal", "Payroll")},
        {s.costSegments[3], QColor(0x00, 0x96, 0x88), t("Outros", "Other")},
    });
    m_costDonut->setCenterTexts(s.monthTotalCost == 0 ? QStringLiteral("—") : eur(s.monthTotalCost),
                                t("Custos", "Costs"));

    // Data pipeline.
    m_pipelinePanel->setTexts(t("Pipeline de dados", "Data pipeline"),
                              t("Qualidade/Completude por cliente", "Client data completeness"));
    m_pipeline->setData({t("Clientes", "Clients"), t("Com ano", "With year"), t("Com pessoal", "With staff"),
                         t("Com pressupostos", "With assumptions"), t("Com carteira", "With wallet")},
                        s.pipeline);

    // Alerts and top five.
    m_alertsPanel->setTexts(t("Alertas rápidos", "Quick alerts"),
                            t("Sinais de risco e recomendações (heurística)",
                              "Risk signals and recommendations (heuristic)"));
    m_alerts->setAlerts(s.alerts);
    m_top5PanelCard->setTexts(t("Top 5 clientes", "Top 5 clients"),
                              t("Ranking por métrica (YTD)", "Ranking by metric (YTD)"));
    // _top5Metric picks the heading here and the ranking in the snapshot: 0 is revenue, 1 EBITDA,
    // 2 cash. setTop5Metric keeps it in that range. The three rankings are all in the snapshot, so
    // switching needs no recompute.
    const QString headings[3] = {t("Receita YTD", "Revenue YTD"), QStringLiteral("EBITDA YTD"),
                                 t("Caixa YTD", "Cash YTD")};
    m_top5->setTexts({t("Receita", "Revenue"), QStringLiteral("EBITDA"), t("Caixa", "Cash")},
                     headings[_top5Metric]);
    m_top5->setMetric(_top5Metric);
    m_top5->setEntries(s.top5[std::size_t(_top5Metric)]);

    // Heat map and trends.
    m_heatPanel->setTexts(t("Heatmap 12 meses", "12-month heatmap"),
                          t("Leitura rápida de performance mensal (EBITDA)", "Quick monthly performance view (EBITDA)"));
    m_heatmap->setHeading(QStringLiteral("EBITDA"));
    m_heatmap->setValues(s.serieEbitda);
    const QString range = t("Jan–Dez (", "Jan–Dec (") + ano + QLatin1Char(')');
    m_trendPanels[0]->setTexts(t("Receita — evolução mensal", "Revenue — monthly trend"), range);
    m_trendPanels[1]->setTexts(t("EBITDA — evolução mensal", "EBITDA — monthly trend"), range);
    m_trendPanels[2]->setTexts(t("Caixa acumulada (YTD)", "Cash (YTD)"),
                               t("Acumulado do cashflow operacional", "Cumulative operating cashflow"));
    // Pointers into m_snap, used only within this call, since recompute replaces the snapshot. The
    // third series is the accumulated cash, unlike the cash flow card, which draws serieCashflow.
    const QList<double> *series[3] = {&s.serieReceita, &s.serieEbitda, &s.serieCaixaAcumulada};
    const QString labels[3] = {t("Receita", "Revenue"), QStringLiteral("EBITDA"), t("Caixa", "Cash")};
    for (std::size_t i = 0; i < 3; ++i) {
        m_trends[i]->setValues(*series[i]);
        m_trends[i]->setLabel(labels[i]);
        m_trends[i]->setCaptions(t("mín", "min"), t("máx", "max"));
        m_trends[i]->setTooltipYear(s.ano);
        m_trends[i]->setXLabels(months);
        m_trendPanels[i]->setVisible(_showTrend);
    }

    // Wallet panel.
    m_walletPanel->setTexts(t("Carteira Digital", "Digital Wallet"),
                            t("Distribuição e resumo (ano)", "Distribution and summary (year)"));
    // build puts only Pill objects into m_walletPills, which makes these casts valid; the array
    // holds plain widgets because Pill is known only in this source.
    static_cast<Pill *>(m_walletPills[0])->setText(t("Cripto: ", "Crypto: ") + QString::number(s.wallet.countCripto));
    static_cast<Pill *>(m_walletPills[1])->setText(t("Ações: ", "Stocks: ") + QString::number(s.wallet.countAcoes));
    static_cast<Pill *>(m_walletPills[2])->setText(t("Investido: ", "Invested: ") + eur(s.wallet.investido));
    static_cast<Pill *>(m_walletPills[3])
        ->setText(s.wallet.potencial > 0 ? t("Potencial: ", "Potential: ") + eur(s.wallet.potencial)
                                         : t("Potencial: —", "Potential: —"));
    // A share of the ring cannot be negative, so an invested sum of -200 goes in as 200; the
    // centre text keeps the sign of the total.
    m_walletDonut->setSegments({
        {std::abs(s.wallet.investidoCripto), QColor(0xFF, 0xC1, 0x07), t("Cripto", "Crypto")},
        {std::abs(s.wallet.investidoAcoes), QColor(0x8B, 0xC3, 0x4A), t("Ações", "Stocks")},
    });
    m_walletDonut->setCenterTexts(eur(s.wallet.investido), t("Investido", "Invested"));
    m_walletPanel->setVisible(_showWallet);

    {
        // Brings the chips in line when a switch was set by code; with the signals blocked this
        // does not come back as a toggle.
        const QSignalBlocker b1(m_trendChip), b2(m_walletChip);
        m_trendChip->setChecked(_showTrend);
        m_walletChip->setChecked(_showWallet);
    }
    m_applying = false;
}

void DashboardPage::applyClock()
{
    static_cast<ClockPill *>(m_clock)->setText(DashboardTexts::_fmtNow(_clockNow));
}

// Starts the card animation when the year, month, client or trend switch differs from the last
// key. The wallet switch and the top five metric are not part of the key, and refresh does not
// call this, so new data for the same selection appears without movement. Callers run it after
// apply, so the cards move with their new values.
void DashboardPage::animateIfKeyChanged()
{
    const Key key(_selectedYear.value_or(0), _selectedMonth, _selectedClienteId, _showTrend);
    if (m_animKey && *m_animKey == key)
        return;
    m_animKey = key;
    m_kpiFade->start();
}

// The order matters: apply reads the snapshot that recompute makes, and the animation starts on
// the finished cards. The same id again does no work.
void DashboardPage::setSelectedClienteId(const QString &id)
{
    if (id == _selectedClienteId)
        return;
    _selectedClienteId = id;
    recompute();
    apply();
    animateIfKeyChanged();
}

void DashboardPage::setSelectedYear(int year)
{
    // Set before the check for an equal year, so choosing the default already shown makes it the
    // user's choice. If 2025 stood there for want of years and is chosen, a list that later ends
    // in 2024 no longer replaces it.
    m_yearPicked = true;
    if (_selectedYear == year)
        return;
    _selectedYear = year;
    recompute();
    apply();
    animateIfKeyChanged();
}

void DashboardPage::setSelectedMonth(int month)
{
    // Keeps the month in 1 to 12, which applyCombos needs for its index; entry data that is not a
    // number becomes 0 and is turned away here.
    if (month < 1 || month > 12 || month == _selectedMonth)
        return;
    _selectedMonth = month;
    recompute();
    apply();
    animateIfKeyChanged();
}

void DashboardPage::setShowTrend(bool on)
{
    // m_applying catches a toggle sent while apply itself sets the chip. No recompute follows
    // below, as the snapshot holds the monthly series whether or not the charts are shown.
    if (on == _showTrend || m_applying)
        return;
    _showTrend = on;
    apply();
    animateIfKeyChanged();
}

void DashboardPage::setShowWallet(bool on)
{
    if (on == _showWallet || m_applying)
        return;
    _showWallet = on;
    apply();
}

void DashboardPage::setTop5Metric(int metric)
{
    // The headings in apply have three entries, so an index outside 0 to 2 must not get in.
    if (metric < 0 || metric > 2 || metric == _top5Metric)
        return;
    _top5Metric = metric;
    apply();
}

void DashboardPage::refresh()
{
    // This call does what a queued refresh would do, so the queued one is dropped and the figures
    // are not computed twice.
    m_refreshSoon.cancel();
    recompute();
    apply();
}

void DashboardPage::refreshSoon()
{
    m_refreshSoon.ask();
}

void DashboardPage::tick()
{
    const Timestamp before = _clockNow;
    _clockNow = Timestamp::now();
    applyClock();
    // The minute alone is not enough: after a pause the clock may go from 10:15 to 11:15, or to
    // the same time on the next day. The clock does not move the selected month; a page open over
    // the end of a month keeps its selection.
    if (_clockNow.minute() != before.minute() || _clockNow.hour() != before.hour() || _clockNow.day() != before.day()) {
        // Once a minute: a cheap look at the data's shape, in case it moved without a refresh.
        if (DashboardDataStamp::of(clientes()) != m_stamp)
            refresh();
    }
}

void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock runs only while the page is on screen.
    if (!_clockTimer.isActive()) {
        // Ticks at once, or the old time would stand for another second.
        tick();
        _clockTimer.start();
    }
    // Catches a change within the same minute as well. If tick has just refreshed, m_stamp is
    // already new and nothing is computed twice.
    if (DashboardDataStamp::of(clientes()) != m_stamp)
        refresh();
}

void DashboardPage::hideEvent(QHideEvent *event)
{
    _clockTimer.stop();
    QWidget::hideEvent(event);
}

void DashboardPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

int DashboardPage::kpiAnimationRuns() const { return m_kpiFade->runs(); }
bool DashboardPage::kpiAnimationRunning() const { return m_kpiFade->isRunning(); }
int DashboardPage::kpiColumns() const { return m_kpiGrid->columnsFor(m_kpiHost->width()); }

int DashboardPage::visualColumns() const
{
    // This row is a layout without a widget of its own, so its width comes from its geometry,
    // where kpiColumns can ask the host widget.
    return m_row1->columnsFor(m_row1->geometry().width());
}

int DashboardPage::trendColumns() const
{
    return m_trendRow->columnsFor(m_trendRow->geometry().width());
}

QStringList DashboardPage::walletPillTexts() const
{
    QStringList out;
    for (QWidget *w : m_walletPills)
        out << static_cast<Pill *>(w)->text();
    return out;
}

QString DashboardPage::clockText() const
{
    return static_cast<ClockPill *>(m_clock)->text();
}

} // namespace folvarin
