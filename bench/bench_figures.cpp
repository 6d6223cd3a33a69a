#include "synthetic_accounts.h"

#include "dashboard/dashboard_data_stamp.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/home_figures.h"

#include <benchmark/benchmark.h>

using namespace folvarin;

namespace {

constexpr int kAno = 2026;

// December selected: the longest year to date.
void DashboardRecompute(benchmark::State &state)
{
    const auto clientes = bench::syntheticAccounts(int(state.range(0)), kAno);
    const DashboardFigures figures(clientes, AppLang::pt);
    for (auto _ : state)
        benchmark::DoNotOptimize(figures.compute(kAno, 12));
}

// The same figures evaluated rule by rule, as a redraw would without the one-pass walk:
// 152 month aggregates, the burn, and one year to date per client for the top five.
void DashboardRuleByRule(benchmark::State &state)
{
    const auto clientes = bench::syntheticAccounts(int(state.range(0)), kAno);
    const DashboardFigures f(clientes, AppLang::pt);
    const int m = 12;
    for (auto _ : state) {
        const AggMes mes = f._aggMes(kAno, m);
        const AggMes ytd = f._aggYtd(kAno, m);
        benchmark::DoNotOptimize(f._aggMes(kAno, m - 1));
        for (int series = 0; series < 5; ++series) {
            for (int i = 1; i <= 12; ++i)
                benchmark::DoNotOptimize(f._aggMes(kAno, i));
        }
        for (int i = 1; i <= 12; ++i)
            benchmark::DoNotOptimize(f._aggYtd(kAno, i));
        benchmark::DoNotOptimize(f._alerts(kAno, m, mes.cashflow, ytd.cashflow, DashboardFigures::margem(mes),
                                           mes.pessoal, mes.receita));
        benchmark::DoNotOptimize(f._top5Clientes(kAno, m, 0));
        benchmark::DoNotOptimize(f._walletAgg(kAno));
        benchmark::DoNotOptimize(f.pipelineCounts(kAno));
    }
}

void HomeRecompute(benchmark::State &state)
{
    const auto clientes = bench::syntheticAccounts(int(state.range(0)), kAno);
    for (auto _ : state)
        benchmark::DoNotOptimize(HomeFigures::compute(clientes, 12, kAno));
}

// A clock tick within the same minute: the clock texts only, no figure is touched.
void ClockTickNoChange(benchmark::State &state)
{
    for (auto _ : state) {
        const Timestamp now = Timestamp::now();
        benchmark::DoNotOptimize(DashboardTexts::_fmtNow(now));
        benchmark::DoNotOptimize(HomeFigures::clockDate(now));
        benchmark::DoNotOptimize(HomeFigures::clockTime(now));
    }
}

// The tick that turns the displayed minute also compares the data fingerprint.
void MinuteTickNoChange(benchmark::State &state)
{
    const auto clientes = bench::syntheticAccounts(int(state.range(0)), kAno);
    const std::uint64_t stamp = DashboardDataStamp::of(clientes);
    for (auto _ : state) {
        const Timestamp now = Timestamp::now();
        benchmark::DoNotOptimize(DashboardTexts::_fmtNow(now));
        benchmark::DoNotOptimize(HomeFigures::clockTime(now));
        if (DashboardDataStamp::of(clientes) != stamp)
            state.SkipWithError("fingerprint moved without a change");
    }
}

} // namespace

BENCHMARK(DashboardRecompute)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(HomeRecompute)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClockTickNoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(MinuteTickNoChange)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DashboardRuleByRule)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
