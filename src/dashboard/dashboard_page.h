#pragma once

#include "dashboard/dashboard_snapshot.h"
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
#include <optional>
#include <tuple>
#include <vector>

class QComboBox;
class QScrollArea;

namespace folvarin {

class ClienteAnoLoadLine;
class DashboardChip;
class DashboardLabel;
class DashboardRowsLayout;
class DashboardSlideFade;
class _AlertsPanel;
class _DashPanel;
class _DonutChart;
class _Heatmap12;
class _KpiGradient;
class _LineChart;
class _PipelinePyramid;
class _Top5Panel;

// The Dashboard section: one year and month across the clients (or one client), with KPI cards,
// the cost structure, the data pipeline, quick alerts, the top five, the EBITDA heat map, three
// twelve-month trends and the digital wallet. Widgets are built once and fed new figures, so a
// redraw keeps hover and selection; the figures are worked out only when an input changed.
class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    using ClientesFn = std::function<const std::vector<ClientePtr> &()>;
    using SelectSectionFn = std::function<void(int)>;

    DashboardPage(const Services &services, ClientesFn clientes, SelectSectionFn selectSection = {},
                  QWidget *parent = nullptr);
    ~DashboardPage() override;

    AppLang lang() const;

    // The page's state.
    std::optional<int> selectedYear() const { return _selectedYear; }
    int selectedMonth() const { return _selectedMonth; }
    const QString &selectedClienteId() const { return _selectedClienteId; }
    bool showTrend() const { return _showTrend; }
    bool showWallet() const { return _showWallet; }
    int top5Metric() const { return _top5Metric; }
    Timestamp clockNow() const { return _clockNow; }
    const QTimer &clockTimer() const { return _clockTimer; }

    void setSelectedClienteId(const QString &id);
    void setSelectedYear(int year);
    void setSelectedMonth(int month);
    void setShowTrend(bool on);
    void setShowWallet(bool on);
    void setTop5Metric(int metric);

    const DashboardSnapshot &figures() const { return m_snap; }
    int recomputeCount() const { return m_recomputes; }
    // Runs of the KPI grid's entry animation so far.
    int kpiAnimationRuns() const;
    bool kpiAnimationRunning() const;
    int kpiColumns() const;
    int visualColumns() const;
    int trendColumns() const;

    _KpiGradient *kpiCard(int i) const { return m_cards[std::size_t(i)]; }
    _DonutChart *costDonut() const { return m_costDonut; }
    _PipelinePyramid *pipeline() const { return m_pipeline; }
    _AlertsPanel *alertsPanel() const { return m_alerts; }
    _Top5Panel *top5Panel() const { return m_top5; }
    _Heatmap12 *heatmap() const { return m_heatmap; }
    _LineChart *trendChart(int i) const { return m_trends[std::size_t(i)]; }
    _DashPanel *trendPanel(int i) const { return m_trendPanels[std::size_t(i)]; }
    _DashPanel *walletPanel() const { return m_walletPanel; }
    _DonutChart *walletDonut() const { return m_walletDonut; }
    QStringList walletPillTexts() const;
    QString clockText() const;
    QComboBox *clienteBox() const { return m_clienteBox; }
    QComboBox *anoBox() const { return m_anoBox; }
    QComboBox *mesBox() const { return m_mesBox; }
    DashboardChip *trendChip() const { return m_trendChip; }
    DashboardChip *walletChip() const { return m_walletChip; }
    // The line shown while the selected year's stored data is being read (or could not be).
    ClienteAnoLoadLine *loadLine() const { return m_loadLine; }

    // A refresh asked for and not yet run.
    bool refreshPending() const { return m_refreshSoon.pending(); }

public Q_SLOTS:
    // The shell's client list changed: work the figures out again.
    void refresh();
    // The data moved: refresh on the next turn of the loop, once for all the news of this turn, so
    // that the answer's own handling and the figures' each stay short.
    void refreshSoon();
    // One clock second: the clock moves; the figures are left alone unless the data moved.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    using Key = std::tuple<int, int, QString, bool>;

    void build();
    QWidget *field(DashboardLabel **label, QComboBox *box);
    void recompute();
    void apply();
    void applyCombos();
    void applyClock();
    void animateIfKeyChanged();
    QString t(const char *pt, const char *en) const;
    const std::vector<ClientePtr> &clientes() const;

    Services m_services;
    ClientesFn m_clientes;
    SelectSectionFn m_selectSection;

    std::optional<int> _selectedYear;
    bool m_yearPicked = false;
    bool m_yearFromNoYears = false;
    int _selectedMonth = 1;
    QString _selectedClienteId;
    Timestamp _clockNow;
    QTimer _clockTimer;
    bool _showTrend = true;
    bool _showWallet = true;
    int _top5Metric = 0;

    DashboardSnapshot m_snap;
    std::uint64_t m_stamp = 0;
    int m_recomputes = 0;
    NextTurnCall m_refreshSoon{this, [this] { refresh(); }};
    std::optional<Key> m_animKey;
    bool m_applying = false;

    QScrollArea *m_scroll = nullptr;
    DashboardLabel *m_title = nullptr;
    DashboardLabel *m_subtitle = nullptr;
    QWidget *m_clock = nullptr;
    DashboardLabel *m_clienteLabel = nullptr;
    DashboardLabel *m_anoLabel = nullptr;
    DashboardLabel *m_mesLabel = nullptr;
    QComboBox *m_clienteBox = nullptr;
    QComboBox *m_anoBox = nullptr;
    QComboBox *m_mesBox = nullptr;
    DashboardChip *m_trendChip = nullptr;
    DashboardChip *m_walletChip = nullptr;
    ClienteAnoLoadLine *m_loadLine = nullptr;
    DashboardLabel *m_kpiHeading = nullptr;
    DashboardLabel *m_visualsHeading = nullptr;
    QWidget *m_kpiHost = nullptr;
    DashboardRowsLayout *m_kpiGrid = nullptr;
    DashboardSlideFade *m_kpiFade = nullptr;
    std::array<_KpiGradient *, 8> m_cards{};
    DashboardRowsLayout *m_row1 = nullptr;
    DashboardRowsLayout *m_trendRow = nullptr;
    _DashPanel *m_costPanel = nullptr;
    _DashPanel *m_pipelinePanel = nullptr;
    _DashPanel *m_alertsPanel = nullptr;
    _DashPanel *m_top5PanelCard = nullptr;
    _DashPanel *m_heatPanel = nullptr;
    std::array<_DashPanel *, 3> m_trendPanels{};
    _DashPanel *m_walletPanel = nullptr;
    _DonutChart *m_costDonut = nullptr;
    _PipelinePyramid *m_pipeline = nullptr;
    _AlertsPanel *m_alerts = nullptr;
    _Top5Panel *m_top5 = nullptr;
    _Heatmap12 *m_heatmap = nullptr;
    std::array<_LineChart *, 3> m_trends{};
    std::array<QWidget *, 4> m_walletPills{};
    _DonutChart *m_walletDonut = nullptr;
};

} // namespace folvarin
