// The update check's release feed answered by a server in another process with a body that never
// ends, as fast as the socket takes it: the check fails well within its limit at little memory and
// leaves the footer as it was, as when the feed cannot be reached, and the next check reads the
// feed. The real program started so reaches its sign-in window and stays small.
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
#include <QTemporaryDir>
#include <QtTest>

namespace tst_flooded_start_up {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr qint64 kGrowthLimitKb = 64 * 1024;
constexpr qint64 kProgramLimitKb = 200 * 1024;
const QByteArray kFeed = R"({"latestVersion":"1.4.2"})";

// ---- the child: the flooded check and the next one ----------------------------------------------

int child(const QUrl &base)
{
    RemoteBuildInfoCache *cache = RemoteBuildInfoCache::notifier();
    const QString url = base.toString() + QStringLiteral("/releases.osx.json");
    return reportFloodedCall([&](std::function<void(CallEnd)> done) {
        cache->sync(url, RemoteBuildInfoCache::defaultTimeoutMs, [done, cache](bool published) {
            done(CallEnd{published, published ? cache->value().version : QStringLiteral("not published")});
        });
    }, RemoteBuildInfoCache::defaultTimeoutMs + 30000, [cache] { return cache->value().version; });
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const ChildRun run = runSelfAsChild({QStringLiteral("--flooded"), peer.baseUrl().toString()},
                                            2 * (RemoteBuildInfoCache::defaultTimeoutMs + 30000) + 60000, env);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.said.value(QStringLiteral("ended")), QStringLiteral("1"));
        QCOMPARE(run.said.value(QStringLiteral("error")), QStringLiteral("not published"));
        const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
        QVERIFY2(ms < RemoteBuildInfoCache::defaultTimeoutMs, qPrintable(QString::number(ms)));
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
};

FOLVARIN_TEST_MAIN(tst_flooded_start_up)
{
    if (argc == 3 && qstrcmp(argv[1], "--flooded") == 0) {
        QCoreApplication app(argc, argv);
        return child(QUrl(QString::fromLocal8Bit(argv[2])));
    }
    QApplication app(argc, argv);
    TestFloodedStartUp t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_flooded_start_up
#include "tst_flooded_start_up.moc"
