// The update check's release feed answered by a server in another process with a body that never
// ends, as fast as the socket takes it: the check fails by its ceiling (not its time limit) at
// little memory and leaves the footer as it was, as when the feed cannot be reached, and the next
// check reads the feed. The real program started so reaches its sign-in window and stays small. So too with the
// other roads of a hostile feed: a header that never ends, short header lines that never end, a
// chunk size line that never ends, a redirect to an endless body on another host name, a
// compressed bomb; and after each the process is idle.
#include "app/remote_build_info_cache.h"

#include "flood_peer.h"
#include "memory_probe.h"
#include "real_program.h"
#include "screenshot.h"
#include "test_main.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

namespace tst_flooded_start_up {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr qint64 kProgramLimitKb = 200 * 1024;
const QByteArray kFeed = R"({"latestVersion":"1.4.2"})";

// The hostile feeds beyond an endless body, and what the check says of each.
struct Road {
    const char *name;
    FloodPeer::Kind kind;
};
constexpr Road kRoads[] = {
    {"endless header", FloodPeer::Kind::Header},
    {"endless short header lines", FloodPeer::Kind::Headers},
    {"endless chunk size line", FloodPeer::Kind::ChunkLine},
    {"302 to an endless body", FloodPeer::Kind::Redirect302},
    {"307 to an endless body", FloodPeer::Kind::Redirect307},
    {"gzip bomb, declared length", FloodPeer::Kind::GzipLength},
    {"gzip bomb, chunked", FloodPeer::Kind::GzipChunked},
    {"deflate bomb, declared length", FloodPeer::Kind::DeflateLength},
    {"deflate bomb, chunked", FloodPeer::Kind::DeflateChunked},
};

QString expectedError(FloodPeer::Kind kind, const QUrl &base)
{
    switch (kind) {
    case FloodPeer::Kind::Header:
    case FloodPeer::Kind::Headers:
        return QStringLiteral("The answer's headers are larger than 64 KiB");
    case FloodPeer::Kind::Redirect302:
    case FloodPeer::Kind::Redirect307:
        return QStringLiteral("The release feed answered with a redirect (HTTP %1) to http://localhost:%2/endless, "
                              "not followed")
            .arg(kind == FloodPeer::Kind::Redirect302 ? 302 : 307)
            .arg(base.port());
    default:
        return QStringLiteral("The answer is larger than 1 MiB");
    }
}

// ---- the child: the flooded check and the next one ----------------------------------------------

int child(const QUrl &base, int idleMs)
{
    RemoteBuildInfoCache *cache = RemoteBuildInfoCache::notifier();
    const QString url = base.toString() + QStringLiteral("/releases.osx.json");
    return reportFloodedCall([&](std::function<void(CallEnd)> done) {
        cache->sync(url, RemoteBuildInfoCache::defaultTimeoutMs, [done, cache](bool published) {
            done(CallEnd{published, published ? cache->value().version : QStringLiteral("not published: ") + cache->lastError()});
        });
    }, RemoteBuildInfoCache::defaultTimeoutMs + 30000, [cache] { return cache->value().version; }, idleMs);
}

ChildRun runChild(const QUrl &base, int idleMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return runSelfAsChild({QStringLiteral("--flooded"), base.toString(), QString::number(idleMs)},
                          2 * (RemoteBuildInfoCache::defaultTimeoutMs + 30000) + idleMs + 60000, env);
}

// The sign-in window settled: the same screen twice, a second apart, and not one colour all over.
QImage settledScreen(RealProgram &program, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QImage last;
    while (!deadline.hasExpired() && program.isRunning()) {
        const QImage now = program.screen();
        if (!now.isNull() && now == last && now.pixel(0, 0) != now.pixel(now.width() / 2, now.height() / 2))
            return now;
        last = now;
        QTest::qWait(1000);
    }
    return {};
}

} // namespace

class TestFloodedStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFloodedFeedFailsAndTheNextIsRead_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("endless chunked") << int(FloodPeer::Kind::Chunked);
        QTest::newRow("1 GB declared") << int(FloodPeer::Kind::Length);
    }
    void aFloodedFeedFailsAndTheNextIsRead()
    {
        QFETCH(int, kind);
        FloodPeer peer;
        QVERIFY2(peer.start(FloodPeer::Kind(kind), kFeed), qPrintable(peer.error()));
        const ChildRun run = runChild(peer.baseUrl(), 0);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.said.value(QStringLiteral("ended")), QStringLiteral("1"));
        // Ended by its ceiling, in its words, not by its deadline.
        QCOMPARE(run.said.value(QStringLiteral("error")), QStringLiteral("not published: The answer is larger than 1 MiB"));
        const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
        const qint64 grown = run.said.value(QStringLiteral("grownKb")).toLongLong();
        QVERIFY2(grown < kGrowthLimitKb, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
        QCOMPARE(run.said.value(QStringLiteral("state")), QStringLiteral("?")); // the footer's "Servidor: v?"
        QCOMPARE(run.said.value(QStringLiteral("next")), QStringLiteral("ok"));
        QCOMPARE(run.said.value(QStringLiteral("detail")), QStringLiteral("1.4.2"));
        const std::optional<QString> dropped = peer.waitForLine(QStringLiteral("dropped "), 30000);
        QVERIFY(dropped);
        qInfo("%s: failed after %lld ms, peak memory +%lld KiB", QTest::currentDataTag(), ms, grown);
    }

    // Once with a feed nobody answers, for the sign-in window as it should look and the memory it
    // takes; then with the feed flooding: the same window, drawn again seconds after the program
    // cut the feed off itself, and the memory under 200 MB.
    void theProgramReachesItsSignInWindow()
    {
        if (RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        quint16 closed = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        QImage expected;
        qint64 plainKb = 0;
        {
            RealProgram plain;
            QProcessEnvironment env;
            env.insert(QStringLiteral("FOLVARIN_UPDATE_BASE_URL"), QStringLiteral("http://127.0.0.1:%1/").arg(closed));
            QVERIFY2(plain.start(dir.filePath(QStringLiteral("plain")), env), qPrintable(plain.error()));
            // A slow, sanitised machine starts the program slowly.
            expected = settledScreen(plain, 120000);
            QVERIFY2(!expected.isNull(), qPrintable(plain.errors()));
            plainKb = peakResidentKb(plain.processId());
        }

        FloodPeer peer;
        QVERIFY2(peer.start(FloodPeer::Kind::Chunked, kFeed, 1000), qPrintable(peer.error()));
        RealProgram flooded;
        QProcessEnvironment env;
        env.insert(QStringLiteral("FOLVARIN_UPDATE_BASE_URL"), peer.baseUrl().toString() + QStringLiteral("/feed/"));
        QVERIFY2(flooded.start(dir.filePath(QStringLiteral("flooded")), env), qPrintable(flooded.error()));
        // Watched from here: a program that takes the machine's memory is stopped at 1 GiB.
        qint64 peakKb = 0;
        const auto watch = [&] {
            peakKb = std::max(peakKb, peakResidentKb(flooded.processId()));
            if (peakKb > 1024 * 1024)
                flooded.kill();
        };
        const QDeadlineTimer deadline(120000);
        std::optional<QString> request;
        std::optional<QString> dropped;
        QImage shown;
        while (flooded.isRunning() && !deadline.hasExpired() && (!dropped || shown != expected)) {
            watch();
            if (!request)
                request = peer.waitForLine(QStringLiteral("request "), 50);
            if (request && !dropped)
                dropped = peer.waitForLine(QStringLiteral("dropped "), 50);
            if (shown != expected)
                shown = flooded.screen(5000);
            watch();
        }
        QVERIFY2(flooded.isRunning(), qPrintable(QStringLiteral("peak %1 KiB; %2").arg(peakKb).arg(flooded.errors())));
        QVERIFY2(request && request->endsWith(QLatin1String("/feed/releases.osx.json")), qPrintable(request.value_or("none")));
        QVERIFY(dropped); // by the program, while it runs
        QVERIFY(shown == expected);
        // Seconds later it still draws its window when asked.
        QTest::qWait(3000);
        watch();
        QVERIFY(flooded.isRunning());
        const QImage later = flooded.screen(30000);
        QVERIFY(later == expected);
        watch();
        grabToPng(later, QStringLiteral("flooded_start_sign_in"));
        qInfo("sign-in window with the feed flooding: peak %lld KiB (%lld KiB with the feed unreachable), %s",
              peakKb, plainKb, qPrintable(*dropped));
        QVERIFY2(peakKb < kProgramLimitKb, qPrintable(QStringLiteral("%1 KiB").arg(peakKb)));
        QVERIFY2(peakKb - plainKb < kGrowthLimitKb, qPrintable(QStringLiteral("%1 KiB over %2").arg(peakKb).arg(plainKb)));
    }

    // Every other road at once, each check in a process of its own against a peer of its own.
    void aHostileFeedFailsFastAndLeavesNothing()
    {
        std::vector<std::unique_ptr<FloodPeer>> peers;
        std::vector<std::future<ChildRun>> runs;
        for (const Road &road : kRoads) {
            peers.push_back(std::make_unique<FloodPeer>());
            QVERIFY2(peers.back()->start(road.kind, kFeed), qPrintable(peers.back()->error()));
            const QUrl base = peers.back()->baseUrl();
            runs.push_back(std::async(std::launch::async, [base] { return runChild(base, kIdleWindowMs); }));
        }
        // Every road's verdict, so that one failing does not hide the others.
        QStringList failures;
        for (size_t i = 0; i < std::size(kRoads); ++i) {
            const Road &road = kRoads[i];
            const ChildRun run = runs[i].get();
            FloodPeer &peer = *peers[i];
            const QString who = QString::fromUtf8(road.name);
            const QString measured = checkHostileRun(run, peer, road.kind, who, &failures);
            if (measured.isEmpty())
                continue;
            const auto check = [&](bool ok, const QString &what) {
                if (!ok)
                    failures << who + QStringLiteral(": ") + what;
            };
            const QString said = run.said.value(QStringLiteral("error"));
            const QString expected = QStringLiteral("not published: ") + expectedError(road.kind, peer.baseUrl());
            check(said == expected, QStringLiteral("said \"%1\", expected \"%2\"").arg(said, expected));
            check(run.said.value(QStringLiteral("state")) == QLatin1String("?"), QStringLiteral("the footer changed")); // "Servidor: v?"
            check(run.said.value(QStringLiteral("next")) == QLatin1String("ok")
                      && run.said.value(QStringLiteral("detail")) == QLatin1String("1.4.2"),
                  QStringLiteral("the next check: ") + run.said.value(QStringLiteral("next")));
            qInfo("%s: %s", road.name, qPrintable(measured));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    // The real program with its feed answered so, every road at once: each reaches its sign-in
    // window, stays under 200 MB, and is idle in the 10 s after its window shows.
    void theProgramIdlesAtItsSignInWindowWhateverTheFeed()
    {
        if (RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        struct Run {
            const Road *road = nullptr;
            std::unique_ptr<FloodPeer> peer = std::make_unique<FloodPeer>();
            std::unique_ptr<RealProgram> program = std::make_unique<RealProgram>();
            qint64 peakKb = 0;
            std::optional<QString> request;
            bool shown = false;
            QElapsedTimer idle;
            qint64 cpuAtWindow = -1;
            qint64 idleCpuMs = -1;
        };
        std::vector<Run> runs;
        for (const Road &road : kRoads) {
            Run &r = runs.emplace_back();
            r.road = &road;
            QVERIFY2(r.peer->start(road.kind, kFeed, 1000), qPrintable(r.peer->error()));
            QProcessEnvironment env;
            env.insert(QStringLiteral("FOLVARIN_UPDATE_BASE_URL"), r.peer->baseUrl().toString() + QStringLiteral("/feed/"));
            QVERIFY2(r.program->start(dir.filePath(QString::number(runs.size())), env), qPrintable(r.program->error()));
        }
        // A program that takes the machine's memory is stopped at 1 GiB.
        const auto watch = [](Run &r) {
            r.peakKb = std::max(r.peakKb, peakResidentKb(r.program->processId()));
            if (r.peakKb > 1024 * 1024)
                r.program->kill();
        };
        // Its window shows once it has asked for its feed and its screen has settled; from then on
        // it is not looked at until its idle window is over (drawing the screen takes its time).
        const QDeadlineTimer deadline(240000);
        auto pending = [&] {
            return std::count_if(runs.begin(), runs.end(), [](const Run &r) { return r.idleCpuMs < 0 && r.program->isRunning(); });
        };
        std::vector<QImage> last(runs.size());
        while (pending() > 0 && !deadline.hasExpired()) {
            for (size_t i = 0; i < runs.size(); ++i) {
                Run &r = runs[i];
                if (!r.program->isRunning() || r.idleCpuMs >= 0)
                    continue;
                watch(r);
                if (!r.request)
                    r.request = r.peer->waitForLine(QStringLiteral("request "), 10);
                if (!r.shown) {
                    const QImage now = r.program->screen(5000);
                    r.shown = r.request && !now.isNull() && now == last[i]
                        && now.pixel(0, 0) != now.pixel(now.width() / 2, now.height() / 2);
                    last[i] = now;
                    if (r.shown) {
                        r.cpuAtWindow = processorMs(r.program->processId());
                        r.idle.start();
                    }
                } else if (r.idle.elapsed() >= kIdleWindowMs) {
                    const qint64 now = processorMs(r.program->processId());
                    r.idleCpuMs = r.cpuAtWindow > 0 && now >= r.cpuAtWindow ? now - r.cpuAtWindow : kIdleCpuLimitMs * 1000;
                }
                watch(r);
            }
            QTest::qWait(200);
        }
        QStringList failures;
        for (Run &r : runs) {
            const auto check = [&](bool ok, const QString &what) {
                if (!ok)
                    failures << QString::fromUtf8(r.road->name) + QStringLiteral(": ") + what;
                return ok;
            };
            if (!check(r.program->isRunning(), QStringLiteral("stopped at a peak of %1 KiB; ").arg(r.peakKb) + r.program->errors().right(1000)))
                continue;
            check(r.request && r.request->endsWith(QLatin1String("/feed/releases.osx.json")),
                  QStringLiteral("asked for ") + r.request.value_or(QStringLiteral("nothing")));
            if (!check(r.shown, QStringLiteral("its sign-in window never settled")))
                continue;
            check(r.idleCpuMs >= 0 && r.idleCpuMs < kIdleCpuLimitMs,
                  QStringLiteral("%1 ms of processor time in the 10 s after its window showed").arg(r.idleCpuMs));
            // It still draws the same window when asked.
            const QImage later = r.program->screen(30000);
            check(!later.isNull() && later == last[size_t(&r - runs.data())], QStringLiteral("its window changed"));
            watch(r);
            check(r.peakKb < kProgramLimitKb, QStringLiteral("peak %1 KiB").arg(r.peakKb));
            check(r.peer->lines().filter(QStringLiteral("/endless")).isEmpty(), QStringLiteral("it followed the redirect"));
            qInfo("%s: sign-in window, peak %lld KiB, %lld ms of processor time in the 10 s after it showed (%lld ms "
                  "before)",
                  r.road->name, r.peakKb, r.idleCpuMs, r.cpuAtWindow);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }
};

FOLVARIN_TEST_MAIN(tst_flooded_start_up)
{
    if (argc == 4 && qstrcmp(argv[1], "--flooded") == 0) {
        QCoreApplication app(argc, argv);
        return child(QUrl(QString::fromLocal8Bit(argv[2])), QByteArray(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TestFloodedStartUp t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_flooded_start_up
#include "tst_flooded_start_up.moc"
