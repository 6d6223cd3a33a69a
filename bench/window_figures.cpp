// The window as a user meets it on a large account, measured on the real shell over the embedded store:
//
//   folvarin_window_bench prepare <folder> <clients>   stores the accounts and a signed-in session
//   folvarin_window_bench measure <folder>             starts on the stored session and prints
//
// start to the Dashboard's figures, the longest gap of a 5 ms timer until then (while the window is
// built, and while the data comes in), the peak resident
// memory with the Dashboard drawn, the client list opened, and shown again after a client's
// years, and three of a client-year's tools opened from its hub to their figures drawn with the
// year before read (min / median / max over five clients). Run each step as its own process
// (prepare's memory is not the window's).
#include "await_answer.h"
#include "synthetic_accounts.h"

#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "app/folvarin_app.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/cliente_ano_loader.h"
#include "planning/demonstracoes_page.h"
#include "planning/pessoal_document.h"
#include "planning/pressupostos_document.h"
#include "platform/backend/embedded_backend.h"
#include "platform/secrets/file_secret_store.h"
#include "platform/services.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <memory>
#include <optional>

using namespace folvarin;

namespace {

constexpr int kAno = 2026;
const QString kEmail = QStringLiteral("bench@folvarin.test");
const QString kPassword = QStringLiteral("bench-password-1");
// The clients c1..c15 whose tools are opened, five for each tool.
constexpr int kToolClients = 15;

EmbeddedBackend::Options storeOptions(const QString &folder)
{
    EmbeddedBackend::Options o;
    o.dataDir = QDir(folder).filePath(QStringLiteral("data"));
    return o;
}

// Where the program keeps the stored session without a keychain, so that the program itself starts
// on it too (scripts/start_bench.sh).
QString secretsFile(const QString &folder)
{
    return QDir(storeOptions(folder).dataDir).filePath(QStringLiteral("secrets.json"));
}

using bench::await;

// 15 budget items a month and 5 employees per client, as a consultant's full year.
int prepare(const QString &folder, int n)
{
    FileSecretStore secrets(secretsFile(folder));
    EmbeddedBackend::Options options = storeOptions(folder);
    options.passwordIterations = 1000;
    EmbeddedBackend backend(options, &secrets);
    await<Result<Session>>([&](QObject *c, SessionCallback done) {
        backend.signUp(kEmail, kPassword, Json::object(), QString(), c, std::move(done));
    });
    const auto in = await<Result<Session>>([&](QObject *c, SessionCallback done) {
        backend.signInWithPassword(kEmail, kPassword, c, std::move(done));
    });
    if (!in || !in->ok()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    const QString owner = in->value.userId;
    const auto clientes = test::syntheticAccounts(n, kAno, 15, 5);
    Json rows = Json::array();
    Json budget = Json::array();
    Json staff = Json::array();
    for (const ClientePtr &c : clientes) {
        rows.push_back(c->toDb(owner));
        budget.push_back(PressupostosDocument::buildRow(
            owner, c->id(), kAno, PressupostosDocument::buildData(c->pressupostosPorAnoMes().value(kAno)),
            Timestamp::now()));
        staff.push_back(PessoalDocument::buildRow(owner, c->id(), kAno,
                                                  PessoalDocument::buildData(c->pessoalPorAno().at(kAno)),
                                                  Timestamp::now()));
    }
    // The year before's budget of the clients whose tools are opened, for their comparisons.
    for (const ClientePtr &c : test::syntheticAccounts(std::min(n, kToolClients + 1), kAno - 1, 15, 5)) {
        if (c->id() != QStringLiteral("c0"))
            budget.push_back(PressupostosDocument::buildRow(
                owner, c->id(), kAno - 1,
                PressupostosDocument::buildData(c->pressupostosPorAnoMes().value(kAno - 1)), Timestamp::now()));
    }
    for (const auto &[table, key, data] :
         {std::tuple{QStringLiteral("clientes"), QStringLiteral("id"), rows},
          std::tuple{PressupostosDocument::table(), QStringLiteral("owner_id,cliente_id,ano"), budget},
          std::tuple{PessoalDocument::table(), QStringLiteral("owner_id,cliente_id,ano"), staff}}) {
        // Named copies: clang captures no structured binding.
        const auto r = await<Result<Json>>([&, table = table, key = key, data = data](QObject *c, JsonCallback done) {
            backend.upsert(table, data, key, c, std::move(done));
        });
        if (!r || !r->ok()) {
            std::fprintf(stderr, "could not store %s\n", qPrintable(table));
            return 1;
        }
    }
    // The session stays stored for the next start.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    std::printf("stored %d clients in %s\n", n, qPrintable(options.dataDir));
    return 0;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs the event loop until `done` holds (looked at every 2 ms), at most `limitMs`. The loop sleeps
// in between, as the application's does.
bool runUntil(const std::function<bool()> &done, int limitMs = 120000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(2);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    loop.exec();
    return done();
}

struct Shown {
    double built = 0, laidOut = 0, painted = 0;
    double total() const { return built + laidOut + painted; }
};

// The page shown and painted: posted layouts and deferred deletions done, then one paint.
Shown shownMs(QWidget *window, const std::function<void()> &act)
{
    Shown s;
    QElapsedTimer t;
    t.start();
    act();
    s.built = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.laidOut = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    window->repaint();
    s.painted = double(t.nsecsElapsed()) / 1e6;
    return s;
}

// A tool of a client-year's hub opened as the user does (client, year, card) until its figures are
// drawn with the stored data they read (its load line done), in ms: min, median and max over the
// clients c<first>..c<first + 4>, each opened once (a tool opened again finds its years in memory).
struct Opened {
    double min = 0, median = 0, max = 0;
};

std::optional<Opened> openedMs(QWidget *window, AppShell *shell, const QString &card, int first)
{
    std::vector<double> times;
    for (int k = first; k < first + 5; ++k) {
        ClientePtr cliente;
        for (const ClientePtr &c : shell->clientes()) {
            if (c->id() == QStringLiteral("c%1").arg(k))
                cliente = c;
        }
        if (!cliente)
            return std::nullopt;
        shell->openCliente(cliente);
        auto *anos = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        if (!anos)
            return std::nullopt;
        anos->openHub(kAno);
        auto *hub = qobject_cast<ClienteHubPage *>(shell->sectionStack()->top());
        if (!hub)
            return std::nullopt;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->repaint();

        QElapsedTimer t;
        t.start();
        hub->_open(card);
        auto *page = qobject_cast<DemonstracoesPage *>(shell->sectionStack()->top());
        if (!page || page == static_cast<QWidget *>(hub))
            return std::nullopt;
        ClienteAnoLoadLine *line = page->loadLine();
        if (line->state() != ClienteAnoLoadLine::State::Done) {
            QEventLoop loop;
            QObject::connect(line, &ClienteAnoLoadLine::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
            if (line->state() != ClienteAnoLoadLine::State::Done)
                return std::nullopt;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        shell->sectionStack()->popToRoot();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(times.begin(), times.end());
    return Opened{times.front(), times[times.size() / 2], times.back()};
}

int measure(const QString &folder, QElapsedTimer &sinceStart)
{
    // The longest time the window's thread did not come back to its event loop.
    qint64 longestGapNs = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, gap.nsecsElapsed());
        gap.restart();
    });
    ticker.start(5);

    FileSecretStore secrets(secretsFile(folder));
    EmbeddedBackend backend(storeOptions(folder), &secrets);
    // As at start-up: the stored session is restored before the window shows.
    runUntil([&] { return !backend.isRestoringSession(); });
    if (!backend.currentSession()) {
        std::fprintf(stderr, "no stored session\n");
        return 1;
    }
    UiState ui;
    Services services;
    services.backend = &backend;
    services.ui = &ui;
    services.secrets = &secrets;
    QWidget window;
    auto *app = new FolvarinApp(services, &window);
    window.resize(1280, 840);
    app->resize(window.size());
    window.show();

    AppShell *shell = nullptr;
    if (!runUntil([&] { return (shell = window.findChild<AppShell *>()) != nullptr; })) {
        std::fprintf(stderr, "no shell\n");
        return 1;
    }
    // The window built and shown; from here the data comes in.
    const double startUpGap = double(std::max(longestGapNs, gap.nsecsElapsed())) / 1e6;
    longestGapNs = 0;
    // The user goes to the Dashboard as soon as the shell shows.
    shell->selectSection(AppShell::Dashboard);
    auto *loader = shell->findChild<ClienteAnoLoader *>();
    const bool drawn = runUntil([&] {
        QWidget *page = shell->sectionPage();
        auto *line = page ? page->findChild<ClienteAnoLoadLine *>() : nullptr;
        return line && line->state() == ClienteAnoLoadLine::State::Done && shell->clientes().size() > 0
            && loader->isYearLoaded(shell->clientes(), kAno);
    });
    if (!drawn) {
        std::fprintf(stderr, "the Dashboard's figures did not come\n");
        return 1;
    }
    // Its redraw on the finished load, then the paint.
    QCoreApplication::sendPostedEvents();
    window.repaint();
    const double toFigures = double(sinceStart.nsecsElapsed()) / 1e6;
    longestGapNs = std::max(longestGapNs, gap.nsecsElapsed());
    const double longestGap = double(longestGapNs) / 1e6;
    const double rss = peakRssMb();
    const int n = int(shell->clientes().size());

    const Shown open = shownMs(&window, [&] { shell->selectSection(AppShell::Clients); });
    QWidget *tile = shell->sectionPage()->findChild<QWidget *>(QStringLiteral("clienteTile_c0"));
    if (!tile) {
        std::fprintf(stderr, "no client tile\n");
        return 1;
    }
    shell->openCliente(shell->clientes().front());
    QCoreApplication::sendPostedEvents();
    window.repaint();
    const Shown back = shownMs(&window, [&] { shell->sectionStack()->pop(); });

    const QList<std::pair<const char *, QString>> tools = {
        {"diagnosis opened             ", QStringLiteral("Diagnóstico")},
        {"digital report opened        ", QStringLiteral("Relatório")},
        {"forward planner opened       ", QStringLiteral("Projetar o Futuro")},
    };
    std::vector<std::pair<const char *, Opened>> opened;
    int first = 1;
    for (const auto &[label, card] : tools) {
        const std::optional<Opened> o = openedMs(&window, shell, card, first);
        if (!o) {
            std::fprintf(stderr, "%s: the page did not open with its figures\n", qPrintable(card));
            return 1;
        }
        opened.emplace_back(label, *o);
        first += 5;
    }

    std::printf("clients                        %d\n", n);
    std::printf("start to Dashboard figures     %.0f ms\n", toFigures);
    std::printf("longest timer gap, start-up    %.0f ms (window built and shown)\n", startUpGap);
    std::printf("longest timer gap, load        %.0f ms (Dashboard chosen to its figures drawn)\n", longestGap);
    std::printf("peak resident memory           %.0f MB\n", rss);
    std::printf("client list opened             %.1f ms (built %.1f, laid out %.1f, painted %.1f)\n", open.total(),
                open.built, open.laidOut, open.painted);
    std::printf("client list after a client     %.1f ms (built %.1f, laid out %.1f, painted %.1f)\n", back.total(),
                back.built, back.laidOut, back.painted);
    for (const auto &[label, o] : opened)
        std::printf("%s  %.1f ms (min %.1f, max %.1f; 5 clients)\n", label, o.median, o.min, o.max);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
#if defined(__GLIBC__)
    // As the application's main does.
    mallopt(M_ARENA_MAX, 4);
#endif
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("prepare"))
        return prepare(args.at(2), args.at(3).toInt());
    if (args.size() >= 3 && args.at(1) == QLatin1String("measure"))
        return measure(args.at(2), sinceStart);
    std::fprintf(stderr, "usage: %s prepare <folder> <clients> | measure <folder>\n", argv[0]);
    return 2;
}
