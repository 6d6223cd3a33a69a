/*
 * Runs the home page and the dashboard page over a fixture of clients, mostly at a set time, and
 * checks the texts, figures, chart values and column counts they show. Each harness owns the UI
 * state, the services and the client list that its page reads through a callback, so a test can
 * change the list and then call refresh() or tick(). Counters for recomputing, repaint requests
 * and animation runs are read before and after a step to prove what it left alone. The theme is
 * shared by the whole process, so a test that switches to light switches back at its end.
 */
#include "dashboard/charts/donut_chart.h"
#include "dashboard/charts/line_chart.h"
#include "dashboard/charts/pipeline_pyramid.h"
#include "dashboard/charts/hover_sparkline.h"
#include "dashboard/dashboard_alerts_panel.h"
#include "dashboard/dashboard_chip.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_heatmap.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_panel.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/dashboard_top5_panel.h"
#include "dashboard/home_hero_header.h"
#include "dashboard/home_kpi_tile.h"
#include "dashboard/home_page.h"
#include "platform/ui/ui_state.h"

#include "dashboard_fixture.h"
#include "model_fixtures.h"
#include "screenshot.h"
#include "test_theme.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace tst_dashboard_pages {

using namespace folvarin;

namespace {

// page is the last member and so is destroyed first, while the state, services, list and index log
// that it refers to still exist. selected collects the indexes the page passes to its second
// callback, in order of arrival.
struct HomeHarness {
    UiState ui;
    Services services;
    std::vector<ClientePtr> clientes = test::dashboardFixture();
    QList<int> selected;
    std::unique_ptr<HomePage> page;

    // The language is set before the page is built, so its first texts are already in it. Both
    // callbacks capture this, so a harness must stay at its address while its page lives.
    explicit HomeHarness(AppLang lang = AppLang::pt)
    {
        ui.setLang(lang);
        services.ui = &ui;
        page = std::make_unique<HomePage>(
            services, [this]() -> const std::vector<ClientePtr> & { return clientes; },
            [this](int i) { selected << i; });
        page->resize(1280, 900);
    }
};

// The same ownership as in HomeHarness: page comes last, so it goes before the list and the
// services it uses. This page takes no callback for selecting another page.
struct DashHarness {
    UiState ui;
    Services services;
    std::vector<ClientePtr> clientes = test::dashboardFixture();
    std::unique_ptr<DashboardPage> page;

    // The width decides how many columns the page lays out, so tests that check columns choose it
    // here.
    explicit DashHarness(AppLang lang = AppLang::pt, int width = 1400)
    {
        ui.setLang(lang);
        services.ui = &ui;
        page = std::make_unique<DashboardPage>(services,
                                               [this]() -> const std::vector<ClientePtr> & { return clientes; });
        page->resize(width, 1000);
    }
};

// Sends a mouse move with no button held straight to the widget, wherever the real cursor is.
// sendEvent returns after delivery, so the hover index can be read on the next line. The point is
// in the widget's own coordinates.
void hover(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::applyTestTheme(true); }

    void figuresOnScreen()
    {
        // The clock has to be set before the harness, because the page takes its date while it is
        // built. It stays in force until the end of the test.
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        HomeHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QCOMPARE(h.page->kpiTile(0)->value(), QStringLiteral("3"));
        QCOMPARE(h.page->kpiTile(1)->value(), QStringLiteral("3"));
        QCOMPARE(h.page->kpiTile(1)->subtitle(), QStringLiteral("Ano 2026"));
        // 24 typed lines: the wallet's automatic item in every month is none of them.
        QCOMPARE(h.page->kpiTile(2)->value(), QStringLiteral("24"));
        const auto &s = h.page->figures();
        // The expected text comes from the page's own figures, so this checks the formatting and
        // the choice of figure, not the sum behind it.
        QCOMPARE(h.page->kpiTile(3)->value(), HomeFigures::_fmtMoney(s.mesTotais.resultado));
        QVERIFY(h.page->kpiTile(3)->showsNegative());
        QCOMPARE(h.page->kpiTile(3)->valueColor(), ChartTheme::fromPalette(h.page->palette()).error);
        QVERIFY(!h.page->kpiTile(0)->showsNegative());
        // Four rows here; the dashboard's pyramid over the same clients has a fifth.
        QCOMPARE(h.page->pipeline()->values(), (QList<int>{3, 3, 3, 2}));
        QCOMPARE(h.page->donut()->centerBottom(), QStringLiteral("3"));
        QCOMPARE(h.page->trend()->values(), s.serieResultado);
        QCOMPARE(h.page->trend()->rightCaption(), QStringLiteral("Dez"));
        QCOMPARE(h.page->header()->clockDate(), QStringLiteral("2026-03-07"));
        QCOMPARE(h.page->header()->clockTime(), QStringLiteral("09:05:07"));
        QCOMPARE(h.page->kpiColumns(), 4);
        test::grabToPng(h.page.get(), QStringLiteral("home-dark"));
    }

    void lightTheme()
    {
        test::applyTestTheme(false);
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        HomeHarness h(AppLang::en);
        // At 1000 px the tiles fall into three columns, against four at the harness's own 1280.
        h.page->resize(1000, 900);
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QCOMPARE(h.page->kpiTile(3)->title(), QStringLiteral("This month result"));
        QCOMPARE(h.page->kpiColumns(), 3);
        test::grabToPng(h.page.get(), QStringLiteral("home-light-en"));
        // The tests that follow expect the dark theme set in initTestCase.
        test::applyTestTheme(true);
    }

    void shortcuts()
    {
        HomeHarness h;
        h.page->openDashboardButton()->click();
        h.page->openClientesButton()->click();
        // The dashboard button passes 1 and the clients button 2, in the order of the clicks.
        QCOMPARE(h.selected, (QList<int>{1, 2}));
        // Without a shell nothing happens.
        UiState ui;
        Services services;
        services.ui = &ui;
        std::vector<ClientePtr> none;
        // The empty braces give the page a callback with no target. Calling such a std::function
        // would throw, so the click below proves that the page checks it first.
        HomePage alone(services, [&none]() -> const std::vector<ClientePtr> & { return none; }, {});
        alone.openDashboardButton()->click();
        // With no clients the money reads as zero euros; the dashboard shows a dash in some of its
        // places instead.
        QCOMPARE(alone.kpiTile(3)->value(), QStringLiteral("0,00 €"));
        QCOMPARE(alone.kpiTile(3)->subtitle(), QStringLiteral("Receita 0,00 € • Custo 0,00 €"));
    }

    void tickKeepsStateAndFigures()
    {
        Timestamp now = Timestamp::fromParts(2026, 3, 7, 9, 5, 7);
        // The clock reads now through a reference, so assigning to now moves the time. now is
        // declared first and so outlives the clock.
        const ScopedClock clock([&now] { return now; });
        HomeHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        _PipelinePyramid *pyramid = h.page->pipeline();
        QTest::mouseClick(pyramid, Qt::LeftButton, {}, pyramid->rowRect(1).center().toPoint());
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(1));
        // The click starts an animation. It has to end first, or the check at the end of the test
        // could not tell it from one started by a tick.
        QTRY_VERIFY(!pyramid->isAnimating());
        _LineChart *trend = h.page->trend();
        hover(trend, QPoint(trend->plotRect().center().x(), trend->plotRect().center().y()));
        QVERIFY(trend->hoverIndex().has_value());
        // Both counters are read after the hover, so that the work it caused is not counted
        // against the ticks.
        const int repaints = trend->repaintRequests();
        const int computed = h.page->recomputeCount();

        now = Timestamp::fromParts(2026, 3, 7, 9, 5, 8);
        // Called by hand, so the test need not wait for the page's timer. Only the second has
        // changed, and only the clock text may follow.
        h.page->tick();
        QCOMPARE(h.page->header()->clockTime(), QStringLiteral("09:05:08"));
        QCOMPARE(h.page->recomputeCount(), computed);
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(1));
        QVERIFY(trend->hoverIndex().has_value());
        QCOMPARE(trend->repaintRequests(), repaints);

        // A new minute looks at the data; unchanged, nothing is worked out.
        now = Timestamp::fromParts(2026, 3, 7, 9, 6, 0);
        h.page->tick();
        QCOMPARE(h.page->recomputeCount(), computed);

        // A new month brings new month figures, and the widgets stay.
        now = Timestamp::fromParts(2026, 4, 1, 0, 0, 1);
        h.page->tick();
        // Exactly one more: the step from March to April works the figures out once, though the
        // client list is the same.
        QCOMPARE(h.page->recomputeCount(), computed + 1);
        QCOMPARE(h.page->figures().mes, 4);
        // Compares addresses: the pyramid must be the same object, since one built anew would have
        // lost its selected row.
        QCOMPARE(h.page->pipeline(), pyramid);
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(1));
        QVERIFY(!pyramid->isAnimating());
    }

    void themeSwitch()
    {
        HomeHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        _PipelinePyramid *pyramid = h.page->pipeline();
        QTest::mouseClick(pyramid, Qt::LeftButton, {}, pyramid->rowRect(0).center().toPoint());
        // The colour is copied out before the switch, since the segments are given new colours
        // with the theme.
        const QColor before = h.page->donut()->segments().at(1).color;
        test::applyTestTheme(false);
        // Delivers the events posted by the theme change, so that the page has taken the new
        // palette before its colours are read.
        QCoreApplication::processEvents();
        const QColor after = h.page->donut()->segments().at(1).color;
        QVERIFY(before != after);
        QCOMPARE(after, ChartTheme::fromPalette(h.page->palette()).primary);
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(0));
        test::applyTestTheme(true);
    }

    // The timer runs only while the page is visible: hide() stops it and show() starts it again at
    // its interval of 1000 ms.
    void clockStopsWhenHidden()
    {
        HomeHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QVERIFY(h.page->clockTimer().isActive());
        QCOMPARE(h.page->clockTimer().interval(), 1000);
        h.page->hide();
        QVERIFY(!h.page->clockTimer().isActive());
        h.page->show();
        QVERIFY(h.page->clockTimer().isActive());
    }

    void refreshAndLanguage()
    {
        HomeHarness h;
        h.clientes.pop_back();
        // The page keeps its old figures until it is told to look. After refresh() the count goes
        // from 3 to 2.
        h.page->refresh();
        QCOMPARE(h.page->kpiTile(0)->value(), QStringLiteral("2"));
        // No refresh() follows: the change of language in the UI state must by itself reach the
        // tile titles, the chart caption and the button.
        h.ui.setLang(AppLang::en);
        QCOMPARE(h.page->kpiTile(0)->title(), QStringLiteral("Clients"));
        QCOMPARE(h.page->trend()->rightCaption(), QStringLiteral("Dec"));
        QCOMPARE(h.page->openClientesButton()->text(), QStringLiteral("Open Clients"));
    }
};

class TestDashboardPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::applyTestTheme(true); }

    void figuresOnScreen()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        DashHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        DashboardPage &p = *h.page;
        // Nothing has been chosen yet, so year and month come from the clock: March 2026.
        QCOMPARE(p.selectedYear(), std::optional<int>(2026));
        QCOMPARE(p.selectedMonth(), 3);
        QCOMPARE(p.clockText(), QStringLiteral("07/03/2026 09:05"));
        QCOMPARE(p.anoBox()->currentText(), QStringLiteral("2026"));
        QCOMPARE(p.anoBox()->count(), 2);
        QCOMPARE(p.mesBox()->currentText(), QStringLiteral("03"));
        QCOMPARE(p.clienteBox()->currentText(), QStringLiteral("Todos"));
        // The entry for all clients and the three clients of the fixture.
        QCOMPARE(p.clienteBox()->count(), 4);

        QCOMPARE(p.kpiCard(0)->value(), QStringLiteral("3"));
        QCOMPARE(p.kpiCard(0)->subtitle(), QStringLiteral("Total registados"));
        QVERIFY(!p.kpiCard(0)->trendText());
        QCOMPARE(p.kpiCard(1)->subtitle(), QStringLiteral("Ano 2026"));
        QCOMPARE(p.kpiCard(2)->value(), QStringLiteral("€ 16000.00"));
        // The numbers hang together: January 10000, February 12000 and March 16000 make 38000 for
        // the year to date, and the step from February is 4000 / 12000 = 33.3%.
        QCOMPARE(p.kpiCard(2)->subtitle(), QStringLiteral("ΔM-1: +€ 4000.00 (+33.3%) • YTD: € 38000.00"));
        QCOMPARE(p.kpiCard(2)->trendText(), std::optional<QString>(QStringLiteral("+33.3%")));
        QCOMPARE(p.kpiCard(2)->trendIcon(), DashboardIcons::ArrowUp);
        QCOMPARE(p.kpiCard(2)->trendTooltip(), QStringLiteral("Receita vs mês anterior"));
        QCOMPARE(p.kpiCard(2)->sparkline()->values(), p.figures().serieReceita);
        QCOMPARE(p.kpiCard(3)->subtitleMaxLines(), 2);
        QVERIFY(p.kpiCard(3)->subtitle().contains(QStringLiteral("\nΔM-1: ")));
        // The month's cash is March's receipts and payments less March's payroll; the year to date
        // likewise less the payroll of January to March. Supplier debt and the typed financial
        // asset move no cash, as in the cash-flow statement.
        const DashboardSnapshot &fig = p.figures();
        QCOMPARE(fig.mesAgg.cashflow, 6650.0 - fig.payroll);
        QCOMPARE(fig.ytdAgg.cashflow, 25150.0 - fig.ytdAgg.pessoal);
        QCOMPARE(p.kpiCard(5)->value(), DashboardTexts::_eur(6650.0 - fig.payroll));
        // Built with the page's own text helpers, so it checks how the parts are put together.
        // Reading anterior needs a month before the chosen one, which March has.
        QCOMPARE(p.kpiCard(5)->subtitle(),
                 QStringLiteral("ΔM-1: ") + DashboardTexts::_deltaEur(fig.mesAgg.cashflow, fig.anterior->cashflow)
                     + QStringLiteral(" (") + DashboardTexts::_deltaPct(fig.mesAgg.cashflow, fig.anterior->cashflow)
                     + QStringLiteral(") • Caixa YTD: ") + DashboardTexts::_eur(25150.0 - fig.ytdAgg.pessoal));
        // Before payroll, January brings 5500 and March 6650, which leaves 25150 - 5500 - 6650 =
        // 13000 for February. March is far below that, so the arrow points down.
        QCOMPARE(p.kpiCard(5)->trendIcon(), DashboardIcons::ArrowDown);
        QCOMPARE(p.kpiCard(6)->value(), DashboardTexts::_eur(p.figures().payroll));
        QVERIFY(p.kpiCard(6)->subtitle().endsWith(QStringLiteral(" • Receita (Pessoal): € 4000.00")));
        QCOMPARE(p.kpiCard(7)->value(), QStringLiteral("€ 7000.00"));
        // The gain is the present value less the sum invested: 7000 - 6500 = 500.
        QCOMPARE(p.kpiCard(7)->subtitle(), QStringLiteral("Investido: € 6500.00 • P/L: € 500.00"));

        QCOMPARE(p.costDonut()->centerBottom(), QStringLiteral("Custos"));
        QCOMPARE(p.costDonut()->centerTop(), DashboardTexts::_eur(p.figures().monthTotalCost));
        QCOMPARE(p.pipeline()->values(), (QList<int>{3, 3, 3, 2, 2}));
        QCOMPARE(p.alertsPanel()->tileCount(), 1);
        QCOMPARE(p.top5Panel()->entries().size(), 3);
        QCOMPARE(p.top5Panel()->entries().first().nome, QStringLiteral("Alfa Lda"));
        QCOMPARE(p.top5Panel()->heading(), QStringLiteral("Receita YTD"));
        QCOMPARE(p.heatmap()->values(), p.figures().serieEbitda);
        // Cells count from 0, so index 2 is March. rgb() leaves out the alpha, so only the red,
        // green and blue parts have to match.
        QCOMPARE(p.heatmap()->cellColor(2).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
        QCOMPARE(p.trendChart(2)->values(), p.figures().serieCaixaAcumulada);
        QCOMPARE(p.trendChart(0)->xLabels().at(1), QStringLiteral("Fev"));
        QCOMPARE(p.walletPillTexts(), (QStringList{QStringLiteral("Cripto: 1"), QStringLiteral("Ações: 2"),
                                                   QStringLiteral("Investido: € 6500.00"),
                                                   QStringLiteral("Potencial: € 4750.00")}));
        QCOMPARE(p.walletDonut()->centerTop(), QStringLiteral("€ 6500.00"));
        // At 1400 px the three groups of panels have 3, 2 and 3 columns, as in the widest row of
        // widths_data.
        QCOMPARE(p.kpiColumns(), 3);
        QCOMPARE(p.visualColumns(), 2);
        QCOMPARE(p.trendColumns(), 3);
        test::grabToPng(h.page.get(), QStringLiteral("dashboard-dark"));
    }

    // January has no earlier month in its year to compare with, so the cards show no trend chip
    // and leave out the part on the month before. The year to date is then January alone.
    void january()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 1, 20, 12, 0, 0));
        DashHarness h(AppLang::en);
        DashboardPage &p = *h.page;
        QCOMPARE(p.kpiCard(2)->subtitle(), QStringLiteral("YTD: € 10000.00"));
        // Cards 2 to 6 are the ones that would carry a trend against the month before.
        for (int i = 2; i <= 6; ++i)
            QVERIFY(!p.kpiCard(i)->trendText());
        QVERIFY(!p.kpiCard(3)->subtitle().contains(QLatin1Char('\n')));
        // January's receipts and payments less January's payroll.
        QVERIFY(p.figures().ytdAgg.pessoal > 0);
        QCOMPARE(p.figures().ytdAgg.cashflow, 5500.0 - p.figures().ytdAgg.pessoal);
        QCOMPARE(p.kpiCard(5)->subtitle(),
                 QStringLiteral("Cash YTD: ") + DashboardTexts::_eur(5500.0 - p.figures().ytdAgg.pessoal));
        QCOMPARE(p.kpiCard(6)->subtitle(), QStringLiteral("Employee revenue: € 0.00"));
    }

    void flatChip()
    {
        // Revenue 0 in April after 0 in March for Gama: the chip reads a dash with the flat icon.
        const ScopedClock clock(Timestamp::fromParts(2026, 4, 2, 8, 0, 0));
        DashHarness h;
        h.page->setSelectedClienteId(QStringLiteral("c"));
        // From 0 to 0 there is no percentage to work out, hence the dash and not +0.0%.
        QCOMPARE(h.page->kpiCard(2)->trendText(), std::optional<QString>(QStringLiteral("—")));
        QCOMPARE(h.page->kpiCard(2)->trendIcon(), DashboardIcons::Flat);
        // Beta's payroll equal to the month before: +0.0% pointing up (Gama's employee starts in October).
        h.page->setSelectedClienteId(QStringLiteral("b"));
        // Rules out 0 after 0, the case that gives a dash above. An unchanged amount above zero
        // counts as a rise of 0.0%, with the arrow up.
        QVERIFY(h.page->figures().payroll > 0);
        QCOMPARE(h.page->kpiCard(6)->trendText(), std::optional<QString>(QStringLiteral("+0.0%")));
        QCOMPARE(h.page->kpiCard(6)->trendIcon(), DashboardIcons::ArrowUp);
    }

    // A chosen client narrows the money cards and the alerts. The client count, the pyramid and
    // the top five go on covering all clients, so they must equal what they were before.
    void filterChangesFilteredFiguresOnly()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        DashHarness h;
        DashboardPage &p = *h.page;
        const QList<Top5Entry> top = p.top5Panel()->entries();
        // Read as a base, because building the page may already have run the entry animation.
        const int runs = p.kpiAnimationRuns();
        p.setSelectedClienteId(QStringLiteral("b"));
        QCOMPARE(p.kpiAnimationRuns(), runs + 1);
        // Still all three clients; only the subtitle tells that a filter is on.
        QCOMPARE(p.kpiCard(0)->value(), QStringLiteral("3"));
        QCOMPARE(p.kpiCard(0)->subtitle(), QStringLiteral("Filtro ativo"));
        QCOMPARE(p.kpiCard(2)->value(), QStringLiteral("€ 5000.00"));
        // Beta has no current valuation, so the card shows a dash where a zero would look like a
        // real value.
        QCOMPARE(p.kpiCard(7)->value(), QStringLiteral("—"));
        QCOMPARE(p.kpiCard(7)->subtitle(), QStringLiteral("Sem valorização atual"));
        QCOMPARE(p.pipeline()->values(), (QList<int>{3, 3, 3, 2, 2}));
        QCOMPARE(p.top5Panel()->entries(), top);
        QCOMPARE(p.alertsPanel()->tileCount(), 2);
        QCOMPARE(p.clienteBox()->currentText(), QStringLiteral("Beta SA"));
        // Choosing the same again starts nothing.
        p.setSelectedClienteId(QStringLiteral("b"));
        QCOMPARE(p.kpiAnimationRuns(), runs + 1);
        // The combo drives the same state.
        p.clienteBox()->setCurrentIndex(0);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the test emits it. The index is set first, so the box already stands at 0 when the
        // signal arrives.
        Q_EMIT p.clienteBox()->activated(0);
        QCOMPARE(p.selectedClienteId(), QStringLiteral("__ALL__"));
    }

    void tickKeepsHoverSelectionAndAnimation()
    {
        Timestamp now = Timestamp::fromParts(2026, 3, 7, 9, 5, 7);
        const ScopedClock clock([&now] { return now; });
        DashHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        DashboardPage &p = *h.page;
        _PipelinePyramid *pyramid = p.pipeline();
        QTest::mouseClick(pyramid, Qt::LeftButton, {}, pyramid->rowRect(2).center().toPoint());
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(2));
        // Waits for the animation of the click, so that a later isAnimating() can only mean a new
        // one.
        QTRY_VERIFY(!pyramid->isAnimating());
        _HoverSparkline *spark = p.kpiCard(2)->sparkline();
        hover(spark, QPoint(spark->width() / 2, spark->height() / 2));
        QVERIFY(spark->hoverIndex().has_value());
        _LineChart *chart = p.trendChart(0);
        hover(chart, chart->plotRect().center());
        QVERIFY(chart->hoverIndex().has_value());
        // The base values are taken once both hovers are in place; from here on the ticks may not
        // raise any of the four.
        const int runs = p.kpiAnimationRuns();
        const int computed = p.recomputeCount();
        const int sparkPaints = spark->repaintRequests();
        const int chartPaints = chart->repaintRequests();

        // Five ticks within the same minute, then one that crosses into 09:06. That last one
        // changes the clock text, which shows no seconds, and checks the data, but finds nothing
        // new to work out.
        for (int s = 8; s <= 12; ++s) {
            now = Timestamp::fromParts(2026, 3, 7, 9, 5, s);
            p.tick();
        }
        now = Timestamp::fromParts(2026, 3, 7, 9, 6, 0);
        p.tick();
        QCOMPARE(p.clockText(), QStringLiteral("07/03/2026 09:06"));
        QCOMPARE(p.recomputeCount(), computed);
        QCOMPARE(p.kpiAnimationRuns(), runs);
        QVERIFY(!p.kpiAnimationRunning());
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(2));
        QVERIFY(!pyramid->isAnimating());
        QVERIFY(spark->hoverIndex().has_value());
        QVERIFY(chart->hoverIndex().has_value());
        QCOMPARE(spark->repaintRequests(), sparkPaints);
        QCOMPARE(chart->repaintRequests(), chartPaints);

        // The shell's refresh with unchanged data: figures again, widgets kept, no entry animation.
        p.refresh();
        // Unlike tick(), refresh() recomputes even when the data is the same. It does not replay
        // the animation, which is kept for changes such as a filter.
        QCOMPARE(p.recomputeCount(), computed + 1);
        QCOMPARE(p.kpiAnimationRuns(), runs);
        QCOMPARE(pyramid->selectedRow(), std::optional<int>(2));
        QVERIFY(spark->hoverIndex().has_value());

        // A client added while the page is on screen shows by the next minute at the latest.
        h.clientes.push_back(test::ClienteYearBuilder(2026, QStringLiteral("d"), QStringLiteral("Delta")).build());
        now = Timestamp::fromParts(2026, 3, 7, 9, 7, 0);
        // refresh() is not called: the look at the data when the minute changes has to find the
        // fourth client by itself.
        p.tick();
        QCOMPARE(p.kpiCard(0)->value(), QStringLiteral("4"));
    }

    void toggles()
    {
        DashHarness h;
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        DashboardPage &p = *h.page;
        // The trend and wallet sections are both on at the start, so one click on each chip turns
        // it off.
        const int runs = p.kpiAnimationRuns();
        p.trendChip()->click();
        QVERIFY(!p.showTrend());
        QVERIFY(!p.trendPanel(0)->isVisible());
        QVERIFY(!p.trendPanel(2)->isVisible());
        QCOMPARE(p.kpiAnimationRuns(), runs + 1);
        p.walletChip()->click();
        QVERIFY(!p.showWallet());
        QVERIFY(!p.walletPanel()->isVisible());
        // Card 7 shows the wallet's value but belongs to the row of cards, so hiding the wallet
        // panel leaves it in place.
        QVERIFY(p.kpiCard(7)->isVisible());
        // Still one more than at the start: switching the trend runs the card animation, switching
        // the wallet does not.
        QCOMPARE(p.kpiAnimationRuns(), runs + 1);
        p.top5Panel()->chip(2)->click();
        QCOMPARE(p.top5Metric(), 2);
        QCOMPARE(p.top5Panel()->heading(), QStringLiteral("Caixa YTD"));
        QCOMPARE(p.top5Panel()->entries(), p.figures().top5[2]);
        // A second click on the active chip must not uncheck it, because one metric is always
        // shown.
        p.top5Panel()->chip(2)->click();
        QCOMPARE(p.top5Metric(), 2);
        QVERIFY(p.top5Panel()->chip(2)->isChecked());
    }

    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("kpi");
        QTest::addColumn<int>("visual");
        QTest::addColumn<int>("trend");
        // The content is the page less its 18 px margins and the scroll bar.
        QTest::newRow("narrow") << 700 << 1 << 1 << 1;
        QTest::newRow("two") << 820 << 2 << 1 << 1;
        QTest::newRow("medium") << 1100 << 2 << 2 << 2;
        QTest::newRow("wide") << 1200 << 3 << 2 << 2;
        QTest::newRow("widest") << 1400 << 3 << 2 << 3;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(int, kpi);
        QFETCH(int, visual);
        QFETCH(int, trend);
        DashHarness h(AppLang::pt, width);
        // The page has to be on screen before the column counts are read, because they follow from
        // its real layout.
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QCOMPARE(h.page->kpiColumns(), kpi);
        QCOMPARE(h.page->visualColumns(), visual);
        QCOMPARE(h.page->trendColumns(), trend);
    }

    void yearChoice()
    {
        const ScopedClock clock(Timestamp::fromParts(2025, 3, 7, 9, 0, 0));
        DashHarness h;
        h.clientes = {test::ClienteYearBuilder(2024, QStringLiteral("x"), QStringLiteral("X")).build(),
                      test::ClienteYearBuilder(2025, QStringLiteral("y"), QStringLiteral("Y")).build()};
        // The harness built its page over the fixture. A new page is needed for the first choice
        // of year to be made from these two clients.
        h.page = std::make_unique<DashboardPage>(h.services,
                                                 [&h]() -> const std::vector<ClientePtr> & { return h.clientes; });
        // Both years have data; the clock's year, 2025, is the one chosen.
        QCOMPARE(h.page->selectedYear(), std::optional<int>(2025));
        QCOMPARE(h.page->mesBox()->currentText(), QStringLiteral("03"));
        h.page->setSelectedYear(2024);
        // The list changes and 2024 goes: no selection, the figures keep 2024.
        h.clientes.erase(h.clientes.begin());
        h.page->refresh();
        // The year box has no entry for 2024 any more, and -1 is Qt's index for no current item.
        // The page does not jump to 2025 on its own.
        QCOMPARE(h.page->anoBox()->currentIndex(), -1);
        QCOMPARE(h.page->figures().ano, 2024);
    }

    // The boxes get new texts with the language, so the chosen client has to be kept by its id and
    // not by the text or the place of an entry.
    void languageKeepsState()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        DashHarness h;
        h.page->setSelectedClienteId(QStringLiteral("b"));
        // Switched off before the language changes, so that a rebuild falling back to the starting
        // state would be noticed.
        h.page->setShowWallet(false);
        h.ui.setLang(AppLang::en);
        QCOMPARE(h.page->selectedClienteId(), QStringLiteral("b"));
        QVERIFY(!h.page->showWallet());
        QCOMPARE(h.page->kpiCard(0)->subtitle(), QStringLiteral("Filter active"));
        QCOMPARE(h.page->clienteBox()->itemText(0), QStringLiteral("All"));
        QCOMPARE(h.page->clienteBox()->currentText(), QStringLiteral("Beta SA"));
        // The alerts are worded anew as well, still for the chosen client.
        QCOMPARE(h.page->alertsPanel()->alerts().first().title, QStringLiteral("High payroll weight"));
    }

    // An empty list must give a usable page: the year comes from the clock though the year box has
    // no entries, and figures without data read as a dash.
    void noClients()
    {
        const ScopedClock clock(Timestamp::fromParts(2027, 6, 1, 10, 0, 0));
        DashHarness h;
        h.clientes.clear();
        h.page = std::make_unique<DashboardPage>(h.services,
                                                 [&h]() -> const std::vector<ClientePtr> & { return h.clientes; });
        QCOMPARE(h.page->selectedYear(), std::optional<int>(2027));
        QCOMPARE(h.page->anoBox()->count(), 0);
        QCOMPARE(h.page->costDonut()->centerTop(), QStringLiteral("—"));
        // The alert list is not empty even without clients; it holds a single entry.
        QCOMPARE(h.page->alertsPanel()->alerts().size(), 1);
        QVERIFY(h.page->top5Panel()->entries().isEmpty());
        QCOMPARE(h.page->walletPillTexts().last(), QStringLiteral("Potencial: —"));
    }

    void lightTheme()
    {
        test::applyTestTheme(false);
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        DashHarness h(AppLang::en, 1000);
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QCOMPARE(h.page->kpiCard(2)->title(), QStringLiteral("Revenue"));
        QWidget *content = h.page->findChild<QWidget *>(QStringLiteral("dashboardContent"));
        // Stretches the content to the full height it needs at this width, so that the picture
        // holds the whole page and not only the part inside the scroll area.
        content->resize(content->width(), content->heightForWidth(content->width()));
        test::grabToPng(content, QStringLiteral("dashboard-light-en-full"));
        test::applyTestTheme(true);
    }

    void fullDark()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 7, 9, 5, 7));
        DashHarness h(AppLang::pt, 1400);
        h.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.page.get(), folvarin::test::kWorkWaitMs));
        QWidget *content = h.page->findChild<QWidget *>(QStringLiteral("dashboardContent"));
        // As in lightTheme, the content is grown to its full height before it is grabbed, here at
        // the wide layout.
        content->resize(content->width(), content->heightForWidth(content->width()));
        test::grabToPng(content, QStringLiteral("dashboard-dark-full"));
    }
};

// One QApplication serves both classes, as Qt allows only one at a time and needs it before any
// widget. Each test object ends with its block.
FOLVARIN_TEST_MAIN(tst_dashboard_pages)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestHomePage t;
        // The results are joined with a bitwise or, so a failure in either class gives a non-zero
        // exit code, and the second class runs even if the first fails.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestDashboardPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_dashboard_pages
#include "tst_dashboard_pages.moc"
