#include "await_answer.h"
#include "synthetic_accounts.h"

#include "app/client_repository.h"
#include "dashboard/dashboard_data_stamp.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/home_figures.h"
#include "model/json_text.h"
#include "planning/cliente_ano_loader.h"
#include "planning/pessoal_document.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pressupostos_document.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_resumo_cache.h"
#include "platform/backend/embedded_backend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

using namespace folvarin;

namespace {

constexpr int kAno = 2026;

// December selected: the longest year to date.
void DashboardRecompute(benchmark::State &state)
{
    const auto clientes = test::syntheticAccounts(int(state.range(0)), kAno);
    const DashboardFigures figures(clientes, AppLang::pt);
    for (auto _ : state)
        benchmark::DoNotOptimize(figures.compute(kAno, 12));
}

// The same figures evaluated rule by rule, as a redraw would without the one-pass walk:
// 152 month aggregates, the burn, and one year to date per client for the top five.
void DashboardRuleByRule(benchmark::State &state)
{
    const auto clientes = test::syntheticAccounts(int(state.range(0)), kAno);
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
    const auto clientes = test::syntheticAccounts(int(state.range(0)), kAno);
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
    const auto clientes = test::syntheticAccounts(int(state.range(0)), kAno);
    const std::uint64_t stamp = DashboardDataStamp::of(clientes);
    for (auto _ : state) {
        const Timestamp now = Timestamp::now();
        benchmark::DoNotOptimize(DashboardTexts::_fmtNow(now));
        benchmark::DoNotOptimize(HomeFigures::clockTime(now));
        if (DashboardDataStamp::of(clientes) != stamp)
            state.SkipWithError("fingerprint moved without a change");
    }
}

using bench::await;

const QString kEmail = QStringLiteral("bench@folvarin.test");
const QString kPassword = QStringLiteral("bench-password-1");

EmbeddedBackend::Options storeOptions(const QString &dir)
{
    EmbeddedBackend::Options options;
    options.dataDir = dir;
    options.passwordIterations = 1000;
    return options;
}

// An embedded store holding the client rows and the budget and staff rows of n synthetic clients
// for the year.
struct StoredAccounts {
    QTemporaryDir dir;
    std::unique_ptr<EmbeddedBackend> backend;
    std::vector<QString> ids;
    QString error;

    explicit StoredAccounts(int n)
    {
        backend = std::make_unique<EmbeddedBackend>(storeOptions(dir.path()), nullptr);
        const QString email = kEmail;
        const QString password = kPassword;
        await<Result<Session>>([&](QObject *c, SessionCallback done) {
            backend->signUp(email, password, Json::object(), QString(), c, std::move(done));
        });
        const auto in = await<Result<Session>>([&](QObject *c, SessionCallback done) {
            backend->signInWithPassword(email, password, c, std::move(done));
        });
        if (!in || !in->ok()) {
            error = QStringLiteral("sign-in failed");
            return;
        }
        const QString owner = in->value.userId;
        const auto clientes = test::syntheticAccounts(n, kAno);
        Json rows = Json::array();
        Json budget = Json::array();
        Json staff = Json::array();
        for (const ClientePtr &c : clientes) {
            ids.push_back(c->id());
            rows.push_back(c->toDb(owner));
            budget.push_back(PressupostosDocument::buildRow(
                owner, c->id(), kAno, PressupostosDocument::buildData(c->pressupostosPorAnoMes().value(kAno)),
                Timestamp::now()));
            staff.push_back(PessoalDocument::buildRow(owner, c->id(), kAno,
                                                      PessoalDocument::buildData(c->pessoalPorAno().at(kAno)),
                                                      Timestamp::now()));
        }
        for (const auto &entry : {std::pair{QStringLiteral("clientes"), rows},
                                  std::pair{PressupostosDocument::table(), budget},
                                  std::pair{PessoalDocument::table(), staff}}) {
            const QString &table = entry.first;
            const Json &rows = entry.second;
            const QString key = table == QLatin1String("clientes") ? QStringLiteral("id")
                                                                    : QStringLiteral("owner_id,cliente_id,ano");
            const auto r = await<Result<Json>>([&](QObject *c, JsonCallback done) {
                backend->upsert(table, rows, key, c, std::move(done));
            });
            if (!r || !r->ok())
                error = QStringLiteral("could not store ") + table;
        }
    }
};

// The stores are made once per size and closed by main while the application object lives: the
// SQL connections cannot outlive it.
std::map<int, std::unique_ptr<StoredAccounts>> g_stores;

StoredAccounts *storeOf(benchmark::State &state, int n)
{
    auto &store = g_stores[n];
    if (!store)
        store = std::make_unique<StoredAccounts>(n);
    if (!store->error.isEmpty()) {
        state.SkipWithError(store->error.toStdString().c_str());
        return nullptr;
    }
    return store.get();
}

// A start's client objects, their year read from the embedded store. `kept`: as every start after
// the first, with the budget's summaries kept by the one before; else as the first start (or one
// after another computer saved every year), the budget read whole and its summaries kept.
void loadYear(benchmark::State &state, bool kept)
{
    const int n = int(state.range(0));
    StoredAccounts *store = storeOf(state, n);
    if (!store)
        return;
    const QString keptFile = PressupostosResumoCache::fileIn(store->backend->localCacheFolder());
    const auto forget = [&keptFile] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(keptFile + suffix);
    };
    // One start: `timed` brackets the wait from the ask to the year in the client objects.
    const auto start = [&](const std::function<void(bool)> &timed) {
        std::vector<ClientePtr> clientes;
        clientes.reserve(store->ids.size());
        for (const QString &id : store->ids)
            clientes.push_back(std::make_shared<Cliente>(ClienteFields{.id = id, .anos = {kAno}}));
        // The registries live for the session: their teardown is no part of the wait.
        std::optional<PressupostosLoadRegistry> budget(std::in_place, store->backend.get());
        std::optional<PessoalLoadRegistry> staff(std::in_place);
        std::optional<ClienteAnoLoader> loader(std::in_place, store->backend.get(), &*budget, &*staff);
        timed(true);
        const auto ok = await<bool>([&](QObject *c, std::function<void(bool)> done) {
            loader->ensureYearLoaded(clientes, kAno, c, [done](bool r, const QString &) { done(r); });
        });
        timed(false);
        if (!ok || !*ok || !loader->isYearLoaded(clientes, kAno))
            state.SkipWithError("the year did not load");
        benchmark::DoNotOptimize(clientes.back()->pressupostosPorAnoMes().size());
        // Kept on the cache's thread after the figures, for the next start.
        budget->resumos().waitForJobs();
    };
    forget();
    if (kept)
        start([](bool) {}); // the first start, which keeps the summaries
    for (auto _ : state) {
        state.PauseTiming();
        if (!kept)
            forget();
        start([&state](bool begin) {
            if (begin)
                state.ResumeTiming();
            else
                state.PauseTiming();
        });
        state.ResumeTiming();
    }
}

void LoadYearFromStore(benchmark::State &state)
{
    loadYear(state, true);
}

void LoadYearFromStoreWhole(benchmark::State &state)
{
    loadYear(state, false);
}

// An answer of n small rows, as an outside service sends it.
QByteArray answerOfRows(int n)
{
    QByteArray text = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":\"c" + QByteArray::number(i) + "\",\"ano\":2026,\"valor\":1500.5}";
    }
    return text + ']';
}

// The reader of outside JSON, its depth limit included.
void JsonReaderLimited(benchmark::State &state)
{
    const QByteArray text = answerOfRows(int(state.range(0)));
    for (auto _ : state) {
        std::optional<Json> doc = parseJsonLimited(text);
        if (!doc)
            state.SkipWithError("the answer did not read");
        benchmark::DoNotOptimize(doc);
    }
}

// The library's plain parse of the same text, without a limit.
void JsonPlainParse(benchmark::State &state)
{
    const QByteArray text = answerOfRows(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text.begin(), text.end(), nullptr, false));
}

// From the sign-in to the first figures, on a new backend object over the stored accounts: the
// password check, the client list, the year's budget and staff in the client objects, and the first
// recompute of the Dashboard and of Home. The cpu time is the window's thread's; the process line
// adds the store's thread.
void SignInToFigures(benchmark::State &state)
{
    const int n = int(state.range(0));
    StoredAccounts *store = storeOf(state, n);
    if (!store)
        return;
    for (auto _ : state) {
        auto backend = std::make_unique<EmbeddedBackend>(storeOptions(store->dir.path()), nullptr);
        const auto in = await<Result<Session>>([&](QObject *c, SessionCallback done) {
            backend->signInWithPassword(kEmail, kPassword, c, std::move(done));
        });
        if (!in || !in->ok()) {
            state.SkipWithError("sign-in failed");
            return;
        }
        auto repository = std::make_unique<ClientRepository>(backend.get());
        await<bool>([&](QObject *, std::function<void(bool)> done) {
            repository->_loadClientesFromDb([done] { done(true); });
        });
        const ClienteList &clientes = repository->clientes();
        auto budget = std::make_unique<PressupostosLoadRegistry>(backend.get());
        auto staff = std::make_unique<PessoalLoadRegistry>();
        auto loader = std::make_unique<ClienteAnoLoader>(backend.get(), budget.get(), staff.get());
        const auto ok = await<bool>([&](QObject *c, std::function<void(bool)> done) {
            loader->ensureYearLoaded(clientes, kAno, c, [done](bool r, const QString &) { done(r); });
        });
        if (int(clientes.size()) != n || !ok || !*ok || !loader->isYearLoaded(clientes, kAno)) {
            state.SkipWithError("the year did not load");
            return;
        }
        benchmark::DoNotOptimize(DashboardFigures(clientes, AppLang::pt).compute(kAno, 12));
        benchmark::DoNotOptimize(HomeFigures::compute(clientes, 12, kAno));
        state.PauseTiming();
        loader.reset();
        budget.reset();
        staff.reset();
        repository.reset();
        backend.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(DashboardRecompute)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(HomeRecompute)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClockTickNoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(MinuteTickNoChange)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DashboardRuleByRule)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadYearFromStore)->Arg(100)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadYearFromStoreWhole)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonReaderLimited)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonPlainParse)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(SignInToFigures)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SignInToFigures)->Arg(1000)->Iterations(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The loads answer on the event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stores.clear();
    return 0;
}
