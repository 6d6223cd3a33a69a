// The window as a user meets it on a large account, measured on the real shell over the embedded store:
//
//   folvarin_window_bench prepare <folder> <clients>   stores the accounts and a signed-in session
//   folvarin_window_bench measure <folder>             starts on the stored session and prints
//
// start to the Dashboard's figures, the longest gap of a 5 ms timer until then (while the window is
// built, and while the data comes in), the peak resident
// memory with the Dashboard drawn, and the client list opened, and shown again after a client's
// years. Run each step as its own process (prepare's memory is not the window's).
#include "await_answer.h"
#include "synthetic_accounts.h"

#include "app/app_shell.h"
#include "app/folvarin_app.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/cliente_ano_loader.h"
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

EmbeddedBackend::Options storeOptions(const QString &folder)
{
    EmbeddedBackend::Options o;
    o.dataDir = QDir(folder).filePath(QStringLiteral("data"));
    return o;
}

QString secretsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("secrets.json"));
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
    for (const auto &[table, key, data] :
         {std::tuple{QStringLiteral("clientes"), QStringLiteral("id"), rows},
          std::tuple{PressupostosDocument::table(), QStringLiteral("owner_id,cliente_id,ano"), budget},
          std::tuple{PessoalDocument::table(), QStringLiteral("owner_id,cliente_id,ano"), staff}}) {
        const auto r = await<Result<Json>>([&](QObject *c, JsonCallback done) {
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

    std::printf("clients                        %d\n", n);
    std::printf("start to Dashboard figures     %.0f ms\n", toFigures);
    std::printf("longest timer gap, start-up    %.0f ms (window built and shown)\n", startUpGap);
    std::printf("longest timer gap, load        %.0f ms (Dashboard chosen to its figures drawn)\n", longestGap);
    std::printf("peak resident memory           %.0f MB\n", rss);
    std::printf("client list opened             %.1f ms (built %.1f, laid out %.1f, painted %.1f)\n", open.total(),
                open.built, open.laidOut, open.painted);
    std::printf("client list after a client     %.1f ms (built %.1f, laid out %.1f, painted %.1f)\n", back.total(),
                back.built, back.laidOut, back.painted);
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
