// Answers that never end, sent by a server in another process as fast as the socket takes them: an
// endless chunked body, and a declared Content-Length of 1 GB that then streams. The hosted
// backend's sign-in and select and the quote service's request each fail with a clear error well
// within their deadline, their process's peak memory hardly moves, and their next call goes.
#include "platform/backend/rest_backend.h"
#include "platform/quotes/http_quote_service.h"

#include "flood_peer.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QtTest>

namespace tst_flooded_answers {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr qint64 kGrowthLimitKb = 64 * 1024;

const QByteArray kSession = R"({"access_token":"access-1","token_type":"bearer","expires_in":3600,)"
                            R"("refresh_token":"refresh-1","user":{"id":"user-1","email":"ana@example.pt"}})";

// What the peer answers once its flood is over, for each client.
QByteArray answerFor(const QString &client)
{
    if (client == QLatin1String("sign-in"))
        return kSession;
    if (client == QLatin1String("select"))
        return R"([{"id":"c1","nome":"Alfa Lda"}])";
    return R"({"symbol":"BTCUSDT","price":"64000.5"})";
}

// ---- the child: one client, its flooded call and the next one ------------------------------------

// `dataCeiling` > 0: the backend's ceiling on data answers, instead of its own.
int child(const QString &client, const QUrl &base, qint64 dataCeiling)
{
    QObject context;
    if (client == QLatin1String("quote")) {
        HttpQuoteService::Options o;
        o.binanceBaseUrl = base.toString();
        HttpQuoteService quotes(o);
        const QUrl url = quotes.tickerPriceUrl(QStringLiteral("BTCUSDT"));
        return reportFloodedCall([&](std::function<void(CallEnd)> done) {
            quotes._httpGet(url, &context, [done](const HttpQuoteService::GetResult &r) {
                const auto price = r.ok() ? HttpQuoteService::readTickerPrice(*r.body) : std::nullopt;
                done(CallEnd{r.ok(), r.ok() ? QString::number(price.value_or(-1), 'f', 2) : r.error});
            });
        }, o.deadlineMs + 30000);
    }
    RestBackend::Options o;
    o.baseUrl = base.toString();
    o.anonKey = QStringLiteral("anon-key");
    if (dataCeiling > 0)
        o.maxDataAnswerBytes = dataCeiling;
    RestBackend backend(o, nullptr);
    const auto session = [&] {
        const auto s = backend.currentSession();
        return s ? s->userId : QStringLiteral("none");
    };
    if (client == QLatin1String("sign-in")) {
        return reportFloodedCall([&](std::function<void(CallEnd)> done) {
            backend.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), &context,
                                       [done](Result<Session> r) {
                                           done(CallEnd{r.ok(), r.ok() ? r.value.userId : r.error->message});
                                       });
        }, o.timeoutMs + 30000, session);
    }
    return reportFloodedCall([&](std::function<void(CallEnd)> done) {
        backend.select(TableQuery(QStringLiteral("clientes")), &context, [done](Result<Json> r) {
            done(CallEnd{r.ok(), r.ok() ? QString::fromStdString(r.value.dump()) : r.error->message});
        });
    }, o.timeoutMs + 30000, session);
}

} // namespace

class TestFloodedAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFloodedCallFailsAndTheNextGoes_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");    // the flooded call's error (quotes: how it starts)
        QTest::addColumn<int>("deadlineMs");   // the call's own
        QTest::addColumn<QString>("detail");   // what the next call reads
        QTest::addColumn<qint64>("dataCeiling"); // 0: the backend's own
        const int rest = RestBackend::Options{}.timeoutMs;
        const int quote = HttpQuoteService::kDeadlineMs;
        const QString tooLarge = QStringLiteral("The server's answer is larger than %1 and was not read");
        const QString quoteTooLarge = QStringLiteral("Answer too large for ");
        const int chunked = int(FloodPeer::Kind::Chunked);
        const int length = int(FloodPeer::Kind::Length);
        const QString rows = QStringLiteral(R"([{"id":"c1","nome":"Alfa Lda"}])");
        const QString auth = tooLarge.arg(QStringLiteral("256 KiB"));
        QTest::newRow("sign-in, endless chunked") << "sign-in" << chunked << auth << rest << "user-1" << qint64(0);
        QTest::newRow("sign-in, 1 GB declared") << "sign-in" << length << auth << rest << "user-1" << qint64(0);
        QTest::newRow("select, 1 GB declared") << "select" << length << tooLarge.arg(QStringLiteral("176 MiB")) << rest << rows
                                               << qint64(0);
        // The data ceiling lets a large account's year through; a small one shows the same road.
        QTest::newRow("select, endless chunked") << "select" << chunked << tooLarge.arg(QStringLiteral("4 MiB")) << rest << rows
                                                 << qint64(4 * 1024 * 1024);
        QTest::newRow("quote, endless chunked") << "quote" << chunked << quoteTooLarge << quote << "64000.50" << qint64(0);
        QTest::newRow("quote, 1 GB declared") << "quote" << length << quoteTooLarge << quote << "64000.50" << qint64(0);
    }
    void aFloodedCallFailsAndTheNextGoes()
    {
        QFETCH(QString, client);
        QFETCH(int, kind);
        QFETCH(QString, error);
        QFETCH(int, deadlineMs);
        QFETCH(QString, detail);
        QFETCH(qint64, dataCeiling);
        FloodPeer peer;
        QVERIFY2(peer.start(FloodPeer::Kind(kind), answerFor(client)), qPrintable(peer.error()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const ChildRun run = runSelfAsChild({QStringLiteral("--flooded"), client, peer.baseUrl().toString(),
                                             QString::number(dataCeiling)},
                                            2 * (deadlineMs + 30000) + 60000, env);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.said.value(QStringLiteral("ended")), QStringLiteral("1"));
        const QString said = run.said.value(QStringLiteral("error"));
        QVERIFY2(said.startsWith(error), qPrintable(said));
        const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
        QVERIFY2(ms < deadlineMs, qPrintable(QString::number(ms)));
        const qint64 grown = run.said.value(QStringLiteral("grownKb")).toLongLong();
        QVERIFY2(grown < kGrowthLimitKb, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
        if (client != QLatin1String("quote"))
            QCOMPARE(run.said.value(QStringLiteral("state")), QStringLiteral("none")); // no session taken
        QCOMPARE(run.said.value(QStringLiteral("next")), QStringLiteral("ok"));
        QCOMPARE(run.said.value(QStringLiteral("detail")), detail);
        // The flood was left long before its end, and the next call was a request of its own.
        const std::optional<QString> dropped = peer.waitForLine(QStringLiteral("dropped "), 30000);
        QVERIFY(dropped);
        QVERIFY2(dropped->mid(8).toLongLong() < (1LL << 30), qPrintable(*dropped));
        QCOMPARE(peer.lines().filter(QStringLiteral("request ")).size(), 2);
        qInfo("%s: failed after %lld ms, peak memory +%lld KiB, %lld body bytes sent", QTest::currentDataTag(), ms,
              grown, dropped->mid(8).toLongLong());
    }
};

FOLVARIN_TEST_MAIN(tst_flooded_answers)
{
    if (argc == 5 && qstrcmp(argv[1], "--flooded") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QUrl(QString::fromLocal8Bit(argv[3])), QByteArray(argv[4]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    TestFloodedAnswers t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_flooded_answers
#include "tst_flooded_answers.moc"
