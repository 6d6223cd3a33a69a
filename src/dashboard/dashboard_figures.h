#pragma once

#include "dashboard/agg_mes.h"
#include "dashboard/dashboard_alert.h"
#include "dashboard/dashboard_snapshot.h"
#include "dashboard/top5_entry.h"
#include "dashboard/wallet_agg.h"
#include "model/app_lang.h"
#include "model/cliente.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace folvarin {

// The arithmetic of the cross-client dashboard over the shell's client list, its language and
// the client filter. Reads the clients only: a missing year or month counts as empty and no
// lookup creates an entry.
class DashboardFigures
{
public:
    static inline const QString kAll = QStringLiteral("__ALL__");

    DashboardFigures(const std::vector<ClientePtr> &clientes, AppLang lang, QString selectedClienteId = kAll);

    const std::vector<ClientePtr> &clientes() const { return *m_clientes; }
    AppLang lang() const { return m_lang; }
    const QString &selectedClienteId() const { return m_selected; }
    bool isSelected(const Cliente &c) const { return m_selected == kAll || c.id() == m_selected; }

    // Every figure of one redraw, in one pass over the clients (months and staff costs are
    // evaluated once each; the sums run in the same order as the single operations below).
    DashboardSnapshot compute(int ano, int mes) const;

    // The single operations, each straight from its rule.
    std::vector<int> _anosDisponiveis() const;
    std::vector<PressupostoItem> _itensMes(int ano, int mes) const;
    std::vector<FuncionarioPtr> _pessoalSelecionado(int ano) const;
    static double _sumTipo(const std::vector<PressupostoItem> &items, PressupostoTipo tipo);
    AggMes _aggMes(int ano, int mes) const;
    AggMes _aggYtd(int ano, int m) const;
    static std::vector<PressupostoItem> _itensAteDoCliente(const Cliente &cliente, int ano, int m);
    static AggMes _aggYtdCliente(const Cliente &cliente, int ano, int m);
    WalletAgg _walletAgg(int ano) const;
    QList<DashboardAlert> _alerts(int ano, int mes, double cashflowMes, double cashflowYtd, double margemEbitda,
                                  double pessoalMes, double receitaMes) const;
    // metric 0 revenue, 1 EBITDA, 2 cash flow; all clients whatever the filter.
    QList<Top5Entry> _top5Clientes(int ano, int mes, int metric) const;
    // Clients, with year, with staff, with assumptions, with wallet: all clients.
    QList<int> pipelineCounts(int ano) const;

    // Alerts from the month figures and the burn (mean cash flow of the last up to three months).
    static QList<DashboardAlert> alertsFrom(AppLang lang, double burn, double cashflowMes, double cashflowYtd,
                                            double margemEbitda, double pessoalMes, double receitaMes);
    // EBITDA margin in %, 0 without revenue.
    static double margem(const AggMes &mes);

    // Heat map: the scale of a series and the colour of one value on it.
    struct HeatScale {
        double min = 0;
        double range = 1;
        bool flat = false; // the values are all equal (or there are none)
    };
    static HeatScale heatScale(const QList<double> &values);
    static QColor colorFor(double v, const HeatScale &scale, bool dark);
    // White on dark cells, black on light ones (95% opacity).
    static QColor heatTextColor(const QColor &cell);
    // Top-five bar: fraction of the track and colour.
    static double barFraction(double v, const QList<Top5Entry> &entries);
    static QColor barColor(double v);

    // The wallet's automatic item holds the wallet's value in every month: it is not cash.
    static bool isCarteiraAutoItem(const PressupostoItem &item);

private:
    using TipoSums = std::array<double, 15>;
    static AggMes fromSums(const TipoSums &s, double pessoal, double cashflow);
    static void addItem(TipoSums &s, const PressupostoItem &item);
    static void addAmount(TipoSums &s, PressupostoTipo tipo, double valor, bool automatic);
    static QList<Top5Entry> rank(QList<Top5Entry> entries);

    const std::vector<ClientePtr> *m_clientes;
    AppLang m_lang;
    QString m_selected;
};

} // namespace folvarin
