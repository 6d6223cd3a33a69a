#pragma once

#include "dashboard/agg_mes.h"
#include "dashboard/dashboard_alert.h"
#include "dashboard/top5_entry.h"
#include "dashboard/wallet_agg.h"

#include <QList>

#include <array>
#include <optional>
#include <vector>

namespace folvarin {

// Every figure one dashboard redraw shows, for one year, month and client filter.
struct DashboardSnapshot {
    int ano = 0;
    int mes = 1;

    std::vector<int> anos;      // the year list, all clients
    int clientCount = 0;        // unfiltered

    std::array<AggMes, 12> meses{};  // month aggregates 1..12
    std::array<AggMes, 12> ytd{};    // months 1..i summed
    AggMes mesAgg;                   // the selected month
    AggMes ytdAgg;                   // months 1..selected
    std::optional<AggMes> anterior;  // previous month, when the month is above 1

    double margem = 0;               // month EBITDA / revenue, %
    int staffCount = 0;
    double payroll = 0;
    double employeeRevenue = 0;
    double monthTotalCost = 0;
    std::array<double, 4> costSegments{}; // goods, services, payroll, other + depreciation

    QList<double> serieReceita;
    QList<double> serieEbitda;
    QList<double> serieLucro;
    QList<double> serieCashflow;
    QList<double> seriePessoal;
    QList<double> serieCaixaAcumulada;

    QList<int> pipeline;             // clients, with year, with staff, with assumptions, with wallet
    WalletAgg wallet;
    QList<DashboardAlert> alerts;
    std::array<QList<Top5Entry>, 3> top5; // revenue, EBITDA, cash
};

} // namespace folvarin
