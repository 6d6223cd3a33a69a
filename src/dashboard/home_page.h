#pragma once

#include "dashboard/home_figures.h"
#include "dashboard/next_turn_call.h"
#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/timestamp.h"
#include "platform/services.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace folvarin {

class ClienteAnoLoadLine;
class DashboardLabel;
class DashboardRowsLayout;
class _DonutChart;
class _HeroHeader;
class _InsightCard;
class _KpiTile;
class _LineChart;
class _PipelinePyramid;

// The Home section: the year's figures across all clients, a live clock, the setup pipeline,
// the data-maturity donut, the monthly result trend and shortcuts to other sections.
// Widgets are built once; a redraw only feeds them new figures, so hover and selection stay.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    using ClientesFn = std::function<const std::vector<ClientePtr> &()>;
    using SelectSectionFn = std::function<void(int)>;

    HomePage(const Services &services, ClientesFn clientes, SelectSectionFn selectSection, QWidget *parent = nullptr);
    ~HomePage() override;

    AppLang lang() const;
    const HomeFigures::Snapshot &figures() const { return m_snap; }
    Timestamp now() const { return _now; }
    // How many times the figures were worked out (tests: a clock tick alone does not).
    int recomputeCount() const { return m_recomputes; }
    const QTimer &clockTimer() const { return _clockTimer; }

    _HeroHeader *header() const { return m_header; }
    _KpiTile *kpiTile(int i) const { return m_tiles[std::size_t(i)]; }
    _PipelinePyramid *pipeline() const { return m_pipeline; }
    _DonutChart *donut() const { return m_donut; }
    _LineChart *trend() const { return m_trend; }
    QPushButton *openClientesButton() const { return m_openClientes; }
    QPushButton *openDashboardButton() const { return m_openDashboard; }
    // The line shown while the home year's stored data is being read (or could not be).
    ClienteAnoLoadLine *loadLine() const { return m_loadLine; }
    int kpiColumns() const;

public Q_SLOTS:
    // The shell's client list changed: work the figures out again.
    void refresh();
    // The data moved: refresh on the next turn of the loop, once for all the news of this turn.
    void refreshSoon();
    // One clock second: the clock moves; the figures follow only a new month or changed data.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void recompute();
    // Reads the home year of every client once, unless it is in memory (or its last read failed:
    // the line's retry tries again).
    void ensureYearLoaded();
    void apply();
    void applyClock();
    void restyle();
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientesFn m_clientes;
    SelectSectionFn m_selectSection;

    Timestamp _now;
    QTimer _clockTimer;
    HomeFigures::Snapshot m_snap;
    std::uint64_t m_stamp = 0;
    int m_recomputes = 0;
    NextTurnCall m_refreshSoon{this, [this] { refresh(); }};

    QScrollArea *m_scroll = nullptr;
    _HeroHeader *m_header = nullptr;
    ClienteAnoLoadLine *m_loadLine = nullptr;
    DashboardRowsLayout *m_kpiGrid = nullptr;
    std::array<_KpiTile *, 4> m_tiles{};
    _InsightCard *m_pipelineCard = nullptr;
    _InsightCard *m_donutCard = nullptr;
    _InsightCard *m_trendCard = nullptr;
    _PipelinePyramid *m_pipeline = nullptr;
    _DonutChart *m_donut = nullptr;
    _LineChart *m_trend = nullptr;
    DashboardLabel *m_shortcutsTitle = nullptr;
    DashboardLabel *m_shortcutsSubtitle = nullptr;
    QPushButton *m_openClientes = nullptr;
    QPushButton *m_openDashboard = nullptr;
    DashboardLabel *m_tip = nullptr;
};

} // namespace folvarin
