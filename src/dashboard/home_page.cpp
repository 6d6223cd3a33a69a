/*
 * Builds the home page and keeps it in step with the client data, the clock, the language and the
 * theme. recompute turns the client list into a snapshot and a data stamp; apply writes the
 * snapshot and the translated texts into the widgets without touching the clients. A timer moves
 * the clock each second, and a new month or a differing stamp leads to refresh, which does both
 * steps. Language and theme changes only run apply or restyle on the snapshot already there.
 */
#include "dashboard/home_page.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/charts/donut_chart.h"
#include "dashboard/charts/line_chart.h"
#include "dashboard/charts/pipeline_pyramid.h"
#include "dashboard/dashboard_data_stamp.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_label.h"
#include "dashboard/dashboard_rows_layout.h"
#include "dashboard/home_hero_header.h"
#include "dashboard/home_insight_card.h"
#include "dashboard/home_kpi_tile.h"
#include "planning/cliente_ano_load_line.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

namespace {

using Pair = std::pair<QColor, QColor>;

// The limits are inclusive: 900 px gives three columns and 899 gives two.
int homeKpiColumns(int width)
{
    return width >= 1200 ? 4 : width >= 900 ? 3 : width >= 600 ? 2 : 1;
}

} // namespace

HomePage::HomePage(const Services &services, ClientesFn clientes, SelectSectionFn selectSection, QWidget *parent)
    : QWidget(parent), m_services(services), m_clientes(std::move(clientes)), m_selectSection(std::move(selectSection))
{
    setObjectName(QStringLiteral("homePage"));
    // Set first, since recompute takes month and year from it and applyClock shows it.
    _now = Timestamp::now();
    // Has to come before recompute, which already uses the load line, and before apply, which
    // fills every widget made here.
    build();
    recompute();
    apply();
    applyClock();
    // Without a UiState the page stays in Portuguese and hears of no language or theme change.
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, [this] {
            // The load line keeps its own language, so apply alone would not reach it.
            m_loadLine->setLang(lang());
            apply();
        });
        connect(m_services.ui, &UiState::themeChanged, this, [this] { restyle(); });
    }
    _clockTimer.setInterval(1000);
    connect(&_clockTimer, &QTimer::timeout, this, &HomePage::tick);
    // Runs until the page is hidden; showEvent starts it again.
    _clockTimer.start();
}

HomePage::~HomePage()
{
    _clockTimer.stop();
}

AppLang HomePage::lang() const
{
    return m_services.ui ? m_services.ui->lang() : AppLang::pt;
}

// The literals hold accented letters, so they are read as UTF-8. A language other than pt gets the
// English text.
QString HomePage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(lang() == AppLang::pt ? pt : en);
}

// Creates each widget once and stacks them from top to bottom. Texts stay empty until apply, and
// tile order matters, as apply addresses the tiles by index.
void HomePage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    // The content follows the viewport's width and there is no horizontal scroll bar, so the grid
    // and the flow layouts have to fit their items to that width.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(18, 18, 18, 18);
    // No automatic spacing: the gaps between blocks are the addSpacing calls, each with its own
    // size.
    col->setSpacing(0);
    col->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_header = new _HeroHeader(content);
    m_header->setObjectName(QStringLiteral("homeHeader"));
    col->addWidget(m_header);
    m_loadLine = new ClienteAnoLoadLine(lang(), content);
    col->addSpacing(8);
    col->addWidget(m_loadLine);
    // Later: a read that ends at once must not recompute inside the recompute that asked for it.
    connect(m_loadLine, &ClienteAnoLoadLine::finished, this, &HomePage::refreshSoon);
    col->addSpacing(6);

    auto *grid = new QWidget(content);
    grid->setObjectName(QStringLiteral("homeKpiGrid"));
    // The column rule also chooses the ratio: 2.35 for one or two columns, 2.15 for three or four.
    m_kpiGrid = new DashboardRowsLayout(homeKpiColumns, [](int w) { return homeKpiColumns(w) < 3 ? 2.35 : 2.15; }, 12,
                                        grid);
    const std::array<DashboardIcons::Icon, 4> icons = {DashboardIcons::People, DashboardIcons::Badge,
                                                       DashboardIcons::Sliders, DashboardIcons::LineChart};
    // Functions instead of fixed colours, so a tile can ask again under a new palette. Entries
    // pair by position with icons and names.
    const std::array<_KpiTile::Colors, 4> colors = {
        _KpiTile::Colors([](const QPalette &p) {
            const ChartTheme t = ChartTheme::fromPalette(p);
            return Pair(t.primary, t.tertiaryOrSecondary());
        }),
        _KpiTile::Colors([](const QPalette &p) {
            const ChartTheme t = ChartTheme::fromPalette(p);
            return Pair(t.secondary, t.primary);
        }),
        _KpiTile::Colors([](const QPalette &p) {
            const ChartTheme t = ChartTheme::fromPalette(p);
            return Pair(t.tertiaryOrSecondary(), t.secondary);
        }),
        _KpiTile::Colors([](const QPalette &p) {
            const ChartTheme t = ChartTheme::fromPalette(p);
            return Pair(t.error, t.tertiaryOrSecondary());
        }),
    };
    const char *names[4] = {"kpiClientes", "kpiFuncionarios", "kpiPressupostos", "kpiResultado"};
    for (int i = 0; i < 4; ++i) {
        // Only the last tile, the month's result, may turn to the error colour; the other three
        // show counts.
        m_tiles[std::size_t(i)] = new _KpiTile(icons[std::size_t(i)], colors[std::size_t(i)], i == 3, grid);
        m_tiles[std::size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
        m_kpiGrid->addWidget(m_tiles[std::size_t(i)]);
    }
    col->addWidget(grid);
    col->addSpacing(14);

    auto *insights = new QWidget(content);
    insights->setObjectName(QStringLiteral("homeInsights"));
    auto *flow = new FlowLayout(insights, 12, 12);
    flow->setOneRowSizeHint(true);
    flow->setFitItemsToWidth(true);
    // Made without a parent, as the three charts each get one from their _InsightCard.
    m_pipeline = new _PipelinePyramid;
    m_pipeline->setObjectName(QStringLiteral("homePipeline"));
    m_pipelineCard = new _InsightCard(m_pipeline, insights);
    m_donut = new _DonutChart;
    m_donut->setObjectName(QStringLiteral("homeDonut"));
    m_donutCard = new _InsightCard(m_donut, insights);
    m_trend = new _LineChart;
    m_trend->setObjectName(QStringLiteral("homeTrend"));
    m_trendCard = new _InsightCard(m_trend, insights);
    flow->addWidget(m_pipelineCard);
    flow->addWidget(m_donutCard);
    flow->addWidget(m_trendCard);
    col->addWidget(insights);
    col->addSpacing(14);

    auto *shortcuts = new DashboardCard(content);
    shortcuts->setObjectName(QStringLiteral("homeShortcuts"));
    auto *sRow = new QHBoxLayout(shortcuts);
    sRow->setContentsMargins(12, 12, 12, 12);
    sRow->setSpacing(12);
    auto *sTexts = new QVBoxLayout;
    sTexts->setSpacing(2);
    m_shortcutsTitle = new DashboardLabel(shortcuts);
    m_shortcutsTitle->setFontStyle(font().pointSizeF() * 1.5, QFont::Black);
    m_shortcutsSubtitle = new DashboardLabel(shortcuts);
    m_shortcutsSubtitle->setMaxLines(2);
    m_shortcutsSubtitle->setColorRole(QPalette::PlaceholderText);
    sTexts->addWidget(m_shortcutsTitle);
    sTexts->addWidget(m_shortcutsSubtitle);
    sRow->addLayout(sTexts, 1);
    auto *buttons = new QWidget(shortcuts);
    auto *bFlow = new FlowLayout(buttons, 10, 10);
    bFlow->setOneRowSizeHint(true);
    bFlow->setFitItemsToWidth(true);
    m_openClientes = new QPushButton(buttons);
    m_openClientes->setObjectName(QStringLiteral("openClientes"));
    m_openClientes->setCursor(Qt::PointingHandCursor);
    m_openDashboard = new QPushButton(buttons);
    m_openDashboard->setObjectName(QStringLiteral("openDashboard"));
    m_openDashboard->setCursor(Qt::PointingHandCursor);
    bFlow->addWidget(m_openClientes);
    bFlow->addWidget(m_openDashboard);
    sRow->addWidget(buttons, 0, Qt::AlignVCenter);
    // The selection function is optional, and without it the click does nothing. This button asks
    // for section 2, the other for section 1.
    connect(m_openClientes, &QPushButton::clicked, this, [this] {
        if (m_selectSection)
            m_selectSection(2);
    });
    connect(m_openDashboard, &QPushButton::clicked, this, [this] {
        if (m_selectSection)
            m_selectSection(1);
    });
    col->addWidget(shortcuts);
    col->addSpacing(10);

    m_tip = new DashboardLabel(content);
    m_tip->setObjectName(QStringLiteral("homeTip"));
    m_tip->setMaxLines(3);
    m_tip->setFontStyle(font().pointSizeF() * 0.9);
    m_tip->setColorRole(QPalette::PlaceholderText);
    col->addWidget(m_tip);
    col->addSpacing(12);
    col->addStretch(1);

    // Hands the content to the scroll area, which owns it from here on, once its layout is
    // complete.
    m_scroll->setWidget(content);
    // Placed at the end because it writes to both shortcut buttons.
    restyle();
}

// Uses the grid's own width, which is smaller than the page's by at least the two 18 px margins: a
// 1220 px page leaves at most 1184, below the limit for four columns.
int HomePage::kpiColumns() const
{
    const QWidget *grid = m_kpiGrid->parentWidget();
    return m_kpiGrid->columnsFor(grid->width());
}

// The style sheets hold colours as plain text and do not follow the palette, so they have to be
// rebuilt when the theme changes.
void HomePage::restyle()
{
    const QPalette pal = palette();
    const ChartTheme t = ChartTheme::fromPalette(pal);
    const QString primary = t.primary.name();
    const QString onPrimary = pal.color(QPalette::HighlightedText).name();
    m_openClientes->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; padding: 8px 18px;"
                       " font-weight: 600; } QPushButton:hover { background: %3; }")
            .arg(primary, onPrimary, t.primary.lighter(112).name()));
    // The default colour name drops the alpha, so the see-through border and hover colours need
    // HexArgb. A padding of 7 plus the 1 px border equals the borderless button's 8, which keeps
    // both the same height.
    m_openDashboard->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 16px;"
                       " padding: 7px 18px; font-weight: 600; } QPushButton:hover { background: %3; }")
            .arg(primary, withOpacity(t.primary, 0.6).name(QColor::HexArgb), withOpacity(t.primary, 0.1).name(QColor::HexArgb)));
    m_openClientes->setIcon(DashboardIcons::icon(DashboardIcons::People, pal.color(QPalette::HighlightedText)));
    m_openDashboard->setIcon(DashboardIcons::icon(DashboardIcons::Dashboard, t.primary));
    update();
}

// Replaces the snapshot but changes no chart or tile, so apply must follow for the new figures to
// show.
void HomePage::recompute()
{
    static const std::vector<ClientePtr> kNone;
    // With no client source the figures come from an empty list: zero counts, for the clock's
    // year.
    const std::vector<ClientePtr> &clientes = m_clientes ? m_clientes() : kNone;
    m_snap = HomeFigures::compute(clientes, _now.month(), _now.year());
    // Taken from the same list as the snapshot, so a later mismatch means the data has moved since
    // these figures were made.
    m_stamp = DashboardDataStamp::of(clientes);
    ++m_recomputes;
    // Goes last because it needs the year just settled in m_snap.
    ensureYearLoaded();
}

// Asked after each recompute, as the year shown may have changed. When the load line emits
// finished, refreshSoon asks for another round of figures.
void HomePage::ensureYearLoaded()
{
    // The lambda gets its own copy of the function, so it does not reach back into the page when
    // called.
    ClientesFn clientes = m_clientes;
    if (clientes)
        m_loadLine->ensureYear(m_services.loader, [clientes] { return clientes(); }, m_snap.ano);
}

// Reads only the snapshot, the language and the palette, so it can be repeated at any time without
// another pass over the clients.
void HomePage::apply()
{
    const HomeFigures::Snapshot &s = m_snap;
    const QString ano = QString::number(s.ano);
    m_header->setTexts(t("Visão geral", "Overview"),
                       t("Resumo instantâneo do programa — indicadores + gráficos.", "Instant snapshot — KPIs + charts."));
    m_tiles[0]->setTexts(t("Clientes", "Clients"), QString::number(s.clientes),
                         t("Registados no programa", "Registered in the app"));
    m_tiles[1]->setTexts(t("Funcionários", "Employees"), QString::number(s.funcionarios),
                         t("Ano", "Year") + QLatin1Char(' ') + ano);
    m_tiles[2]->setTexts(t("Pressupostos", "Assumptions"), QString::number(s.pressupostosItens),
                         t("Linhas no ano", "Lines in year") + QLatin1Char(' ') + ano);
    // The formatted sign is what turns this tile to the error colour: revenue 3000 and cost 3500
    // give "-500,00 €", with both amounts in the subtitle.
    m_tiles[3]->setTexts(t("Resultado do mês", "This month result"), HomeFigures::_fmtMoney(s.mesTotais.resultado),
                         t("Receita", "Revenue") + QLatin1Char(' ') + HomeFigures::_fmtMoney(s.mesTotais.receita)
                             + QStringLiteral(" • ") + t("Custo", "Cost") + QLatin1Char(' ')
                             + HomeFigures::_fmtMoney(s.mesTotais.custo));

    m_pipelineCard->setTexts(t("Pipeline de setup", "Setup pipeline"),
                             t("Do registo ao uso completo", "From signup to full usage"));
    // Labels and counts pair by position. The counts are made independently, so they need not
    // shrink from step to step: a client can have staff for the year while its own list of years
    // is empty.
    m_pipeline->setData({t("Clientes", "Clients"), t("Com ano", "With year"), t("Com pessoal", "With staff"),
                         t("Com pressupostos", "With assumptions")},
                        {s.clientes, s.clientesComAno, s.clientesComPessoal, s.clientesComPressupostos});

    m_donutCard->setTexts(t("Maturidade dos dados", "Data maturity"),
                          t("Distribuição por estágio", "Distribution by stage"));
    const ChartTheme theme = ChartTheme::fromPalette(palette());
    // Each client has one stage, so the segments add up to the number in the centre: 2, 3, 1 and 4
    // make 10 clients.
    m_donut->setSegments({
        {double(s.stages[HomeFigures::SemAno]), theme.outlineVariant, t("Sem ano", "No year")},
        {double(s.stages[HomeFigures::AnoCriado]), theme.primary, t("Ano criado", "Year created")},
        {double(s.stages[HomeFigures::ComPessoal]), theme.secondary, t("Com pessoal", "With staff")},
        {double(s.stages[HomeFigures::Completo]), theme.tertiaryOrSecondary(), t("Completo", "Complete")},
    });
    m_donut->setCenterTexts(t("Clientes", "Clients"), QString::number(s.clientes));

    m_trendCard->setTexts(t("Tendência (resultado)", "Trend (result)"), t("Ano", "Year") + QLatin1Char(' ') + ano);
    // Twelve values from January to December, which is what the two captions below rely on.
    m_trend->setValues(s.serieResultado);
    m_trend->setLabel(t("Intervalo", "Range"));
    m_trend->setCaptions(QStringLiteral("Jan"), t("Dez", "Dec"));
    m_trend->setTooltipYear(s.ano);

    m_shortcutsTitle->setText(t("Atalhos", "Shortcuts"));
    m_shortcutsSubtitle->setText(
        t("Ações rápidas para acelerar o trabalho (sem complicações).", "Quick actions to speed things up."));
    m_openClientes->setText(t("Abrir Clientes", "Open Clients"));
    m_openDashboard->setText(t("Abrir Dashboard", "Open Dashboard"));
    m_tip->setText(t("Dica: se o “resultado do mês” estiver negativo, valida primeiro o peso de Pessoal e a "
                     "faturação atribuída.",
                     "Tip: if monthly result is negative, check payroll weight and assigned revenue first."));
}

// Kept apart from apply, so that each second rewrites two labels and not the whole page.
void HomePage::applyClock()
{
    m_header->setClock(HomeFigures::clockDate(_now), HomeFigures::clockTime(_now));
}

void HomePage::refresh()
{
    // The work asked for is done right here. Cancelling comes before recompute because a load
    // ending at once inside it asks anew, and that request must survive.
    m_refreshSoon.cancel();
    recompute();
    apply();
}

void HomePage::refreshSoon()
{
    m_refreshSoon.ask();
}

void HomePage::tick()
{
    // The old time is kept to tell which parts changed since the last tick, however long ago that
    // was.
    const Timestamp before = _now;
    _now = Timestamp::now();
    applyClock();
    if (_now.year() != before.year() || _now.month() != before.month()) {
        // The month figures follow the clock's month (and its year when there is no data).
        refresh();
        // refresh has just taken a new stamp, so the check below would find nothing.
        return;
    }
    // Hour and day are compared as well, so that a jump from 10:15 to 11:15, such as after sleep,
    // still counts as a new minute.
    if (_now.minute() != before.minute() || _now.hour() != before.hour() || _now.day() != before.day()) {
        // Once a minute: a cheap look at the data's shape, in case it moved without a refresh.
        static const std::vector<ClientePtr> kNone;
        // Compares stamps first, so the full pass over staff and budgets runs only when they
        // differ.
        if (DashboardDataStamp::of(m_clientes ? m_clientes() : kNone) != m_stamp)
            refresh();
    }
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock runs only while the page is on screen.
    if (!_clockTimer.isActive()) {
        // Brings the clock up to date at once instead of a second later, and catches a month that
        // changed while the page was hidden.
        tick();
        _clockTimer.start();
    }
    static const std::vector<ClientePtr> kNone;
    // tick looks at the stamp only when the minute has changed, so each showing checks it here
    // too. If tick has just refreshed, the stamps agree and no second pass follows.
    if (DashboardDataStamp::of(m_clientes ? m_clientes() : kNone) != m_stamp)
        refresh();
}

void HomePage::hideEvent(QHideEvent *event)
{
    // tick therefore does not run while the page is hidden; showEvent makes up for what was
    // missed.
    _clockTimer.stop();
    QWidget::hideEvent(event);
}

void HomePage::changeEvent(QEvent *event)
{
    // A palette change may arrive before build has made the buttons, and restyle uses them
    // unchecked.
    if (event->type() == QEvent::PaletteChange && m_openClientes) {
        restyle();
        // Donut colours come from the theme.
        apply();
    }
    QWidget::changeEvent(event);
}

} // namespace folvarin
