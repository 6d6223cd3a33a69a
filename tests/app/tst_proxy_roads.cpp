// An office whose direct route out is closed and whose way out is a proxy: the hosted sign-in and a
// select, both quote services and the release feed each go through the proxy the environment names
// (https_proxy, HTTPS_PROXY, http_proxy, with its credentials), plain http as an absolute-form GET
// and https through a tunnel, and straight to the server where no_proxy says so or the system
// names no proxy. The proxy is a program of the tests' own in another process; the servers' ports
// the clients are given are closed, and only the proxy reaches the servers behind them. Each road
// runs in a child process whose environment alone holds the proxy settings.
#include "app/remote_build_info_cache.h"
#include "platform/backend/rest_backend.h"
#include "platform/quotes/http_quote_service.h"

#include "budget_await.h"
#include "fake_http_server.h"
#include "forward_proxy.h"
#include "peer_answers.h"
#include "test_certificate.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <future>

namespace tst_proxy_roads {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QStringList kCalls{QStringLiteral("sign-in"), QStringLiteral("select"), QStringLiteral("ticker"),
                         QStringLiteral("close"), QStringLiteral("feed")};
// What each call reads when it went through.
const QStringList kAnswers{QStringLiteral("user-1"), QStringLiteral("Alfa Lda"), QStringLiteral("64000.50"),
                           QStringLiteral("173.03"), QStringLiteral("1.4.2")};

// The servers' side: the hosted service, both quote services and the release feed on one server.
FakeHttpResponse answer(const FakeHttpRequest &r)
{
    if (r.path == QLatin1String("/auth/v1/token"))
        return FakeHttpResponse::json(200, kSessionAnswer);
    if (r.path == QLatin1String("/rest/v1/clientes"))
        return FakeHttpResponse::json(200, kClientRowsAnswer);
    if (r.path == QLatin1String("/api/v3/ticker/price"))
        return FakeHttpResponse::json(200, kTickerAnswer);
    if (r.path == QLatin1String("/q/l/"))
        return FakeHttpResponse::text(200, kCloseAnswer, "text/csv");
    if (r.path == QLatin1String("/releases.osx.json"))
        return FakeHttpResponse::json(200, R"({"latestVersion":"1.4.2"})");
    return FakeHttpResponse::text(404, "no such thing");
}

// ---- the child: the five calls, one after the other, under the environment it was given ---------

int child(const QString &backend, const QString &quotes, const QString &feed)
{
    trustTestCertificate();
    RestBackend::Options bo;
    bo.baseUrl = backend;
    bo.anonKey = QStringLiteral("anon-key");
    RestBackend hosted(bo, nullptr);
    if (const auto r = budgetAwait<Result<Session>>([&](QObject *c, auto done) {
            hosted.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, done);
        }))
        sayToParent(QStringLiteral("sign-in"), r->ok() ? r->value.userId : r->error->message);
    if (const auto r = budgetAwait<Result<Json>>([&](QObject *c, auto done) {
            hosted.select(TableQuery(QStringLiteral("clientes")), c, done);
        }))
        sayToParent(QStringLiteral("select"),
                    r->ok() && r->value.size() == 1 ? QString::fromStdString(r->value[0]["nome"].get<std::string>())
                        : r->ok()                   ? QStringLiteral("no rows")
                                                    : r->error->message);
    HttpQuoteService::Options qo;
    qo.binanceBaseUrl = quotes;
    qo.stooqBaseUrl = quotes;
    HttpQuoteService service(qo);
    for (const QString &call : {QStringLiteral("ticker"), QStringLiteral("close")}) {
        const QUrl url = call == QLatin1String("ticker") ? service.tickerPriceUrl(QStringLiteral("BTCUSDT"))
                                                         : service.lastCloseUrl(QStringLiteral("AAPL.US"));
        const auto r = budgetAwait<HttpQuoteService::GetResult>([&](QObject *c, auto done) { service._httpGet(url, c, done); });
        if (!r)
            continue;
        const auto price = !r->ok() ? std::nullopt
            : call == QLatin1String("ticker") ? HttpQuoteService::readTickerPrice(*r->body)
                                              : HttpQuoteService::readLastClose(*r->body);
        sayToParent(call, !r->ok() ? r->error : price ? QString::number(*price, 'f', 2) : QStringLiteral("no price"));
    }
    RemoteBuildInfoCache *cache = RemoteBuildInfoCache::notifier();
    if (const auto published = budgetAwait<bool>([&](QObject *, auto done) {
            cache->sync(feed, RemoteBuildInfoCache::defaultTimeoutMs, done);
        }))
        sayToParent(QStringLiteral("feed"), *published ? cache->value().version : cache->lastError());
    return 0;
}

// A port nobody listens on: the direct route to a server behind it is closed.
quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

class TestProxyRoads : public QObject
{
    Q_OBJECT

    FakeHttpServer m_plain; // http
    FakeHttpServer m_tls;   // https
    quint16 m_plainClosed = 0;
    quint16 m_tlsClosed = 0;

    // The office's proxy: the closed ports reach the servers, and only the https one by a tunnel.
    ForwardProxy::Options officeProxy() const
    {
        ForwardProxy::Options po;
        po.map = {{m_plainClosed, m_plain.port()}, {m_tlsClosed, m_tls.port()}};
        po.tunnels = {m_tlsClosed};
        return po;
    }

    // The child's run: the calls made with `environment` (and nothing else of the proxy kind).
    ChildRun runRoad(const QMap<QString, QString> &environment, const QString &backend, const QString &quotes,
                     const QString &feed)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                                 "all_proxy", "ALL_PROXY", "ftp_proxy", "FTP_PROXY"})
            env.remove(QString::fromLatin1(name));
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // The servers answer on this thread while the child runs.
        auto run = std::async(std::launch::async, [=] {
            return runSelfAsChild({QStringLiteral("--roads"), backend, quotes, feed}, 6 * kWorkWaitMs, env);
        });
        if (!QTest::qWaitFor([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             7 * kWorkWaitMs))
            qWarning("the child did not end");
        return run.get();
    }

    static QString plainBase(quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(port);
    }
    static QString tlsBase(quint16 port) { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
    static QString feedAt(const QString &base) { return base + QStringLiteral("/releases.osx.json"); }

    // Every call read its answer; `failures` gets those that did not.
    static void checkAnswered(const ChildRun &run, QStringList *failures)
    {
        if (!run.finished || run.exitCode != 0)
            *failures << QStringLiteral("the child failed: ") + run.errors.right(1000);
        for (qsizetype i = 0; i < kCalls.size(); ++i) {
            const QString said = run.said.value(kCalls.at(i), QStringLiteral("(nothing)"));
            if (said != kAnswers.at(i))
                *failures << kCalls.at(i) + QStringLiteral(": ") + said;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_plain.setHandler(answer);
        m_tls.setHandler(answer);
        QVERIFY(m_plain.listen());
        QVERIFY(m_tls.listenTls(testCertificate(), testPrivateKey()));
        m_plainClosed = closedPort();
        m_tlsClosed = closedPort();
        QVERIFY(m_plainClosed && m_tlsClosed && m_plainClosed != m_tlsClosed);
    }

    // The proxy the environment names, for the addresses it names it for: https through a tunnel,
    // plain http as an absolute-form GET (never a tunnel, which a stock proxy refuses to a plain
    // port). Every server is reached through the proxy alone.
    void theProxyOfTheEnvironmentIsTaken_data()
    {
        QTest::addColumn<QStringList>("variables"); // set to the proxy's address
        QTest::addColumn<bool>("tlsHosted");        // the hosted service over https
        QTest::addColumn<bool>("tlsOthers");        // the quotes and the feed over https
        QTest::newRow("https_proxy alone") << QStringList{QStringLiteral("https_proxy")} << true << true;
        QTest::newRow("HTTPS_PROXY alone") << QStringList{QStringLiteral("HTTPS_PROXY")} << true << true;
        QTest::newRow("http_proxy alone, plain http") << QStringList{QStringLiteral("http_proxy")} << false << false;
        QTest::newRow("http_proxy alone, https") << QStringList{QStringLiteral("http_proxy")} << true << true;
        QTest::newRow("both, plain http and https") << QStringList{QStringLiteral("https_proxy"), QStringLiteral("http_proxy")}
                                                    << true << false;
    }
    void theProxyOfTheEnvironmentIsTaken()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, tlsHosted);
        QFETCH(bool, tlsOthers);
        ForwardProxy proxy;
        ForwardProxy::Options po = officeProxy();
        QVERIFY2(proxy.start(po), qPrintable(proxy.error()));
        QMap<QString, QString> env;
        for (const QString &v : variables)
            env.insert(v, proxy.address());
        const QString hosted = tlsHosted ? tlsBase(m_tlsClosed) : plainBase(m_plainClosed);
        const QString others = tlsOthers ? tlsBase(m_tlsClosed) : plainBase(m_plainClosed);
        const ChildRun run = runRoad(env, hosted, others, feedAt(others));
        QStringList failures;
        checkAnswered(run, &failures);
        const QStringList said = proxy.said();
        const int tunnels = int(said.filter(QRegularExpression(QStringLiteral("^connect 127.0.0.1:%1$").arg(m_tlsClosed))).size());
        const int gets = int(said.filter(QRegularExpression(QStringLiteral("^get http://127.0.0.1:%1/").arg(m_plainClosed))).size());
        // Plain http goes as one GET a call; https calls may share a tunnel.
        const int plainCalls = (tlsHosted ? 0 : 2) + (tlsOthers ? 0 : 3);
        if (gets != plainCalls || (plainCalls < 5 && tunnels == 0) || tunnels + gets != said.size())
            failures << QStringLiteral("the proxy said: ") + said.join(QStringLiteral(" | "));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        qInfo("%s: %d tunnels, %d GETs through the proxy", QTest::currentDataTag(), tunnels, gets);
    }

    // Where no_proxy names the server (as curl reads it: a bare name, an address, or "*" for
    // every host), or only a setting the system does not read (all_proxy) names a proxy, every
    // call goes straight to the server and the proxy hears nothing.
    void noProxyGoesStraight_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<QString>("host"); // the quotes' and the feed's server in their addresses
        const QString address = QStringLiteral("127.0.0.1");
        QTest::newRow("no_proxy") << "no_proxy" << "example.test,127.0.0.1" << address;
        QTest::newRow("NO_PROXY") << "NO_PROXY" << "example.test,127.0.0.1" << address;
        QTest::newRow("no_proxy, a bare name") << "no_proxy" << "example.test,localhost,127.0.0.1" << "localhost";
        // (every name under localhost is this computer)
        QTest::newRow("no_proxy, a bare name's subdomain") << "no_proxy" << "localhost,127.0.0.1" << "quotes.localhost";
        QTest::newRow("no_proxy, *") << "no_proxy" << "*" << address;
        QTest::newRow("NO_PROXY, *") << "NO_PROXY" << "*" << address;
        QTest::newRow("all_proxy alone") << "all_proxy" << QString() << address;
    }
    void noProxyGoesStraight()
    {
        QFETCH(QString, road);
        QFETCH(QString, noProxy);
        QFETCH(QString, host);
        ForwardProxy proxy;
        ForwardProxy::Options po;
        po.tunnels = {m_tls.port()};
        QVERIFY2(proxy.start(po), qPrintable(proxy.error()));
        QMap<QString, QString> env;
        if (road == QLatin1String("all_proxy")) {
            env.insert(road, proxy.address());
        } else {
            env.insert(QStringLiteral("https_proxy"), proxy.address());
            env.insert(QStringLiteral("http_proxy"), proxy.address());
            env.insert(road, noProxy);
        }
        const QString others = plainBase(m_plain.port(), host);
        const ChildRun run = runRoad(env, tlsBase(m_tls.port()), others, feedAt(others));
        QStringList failures;
        checkAnswered(run, &failures);
        if (!proxy.said().isEmpty())
            failures << QStringLiteral("the proxy said: ") + proxy.said().join(QStringLiteral(" | "));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    // A proxy that asks for credentials gets those of the proxy setting; with the wrong ones every
    // call fails, and neither a message nor the log shows the password.
    void theProxysCredentialsGo_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << QStringLiteral("p@ss wörd") << true;
        QTest::newRow("wrong") << QStringLiteral("errada-segredo") << false;
    }
    void theProxysCredentialsGo()
    {
        QFETCH(QString, password);
        QFETCH(bool, right);
        ForwardProxy proxy;
        ForwardProxy::Options po = officeProxy();
        po.credentials = QStringLiteral("ana:p@ss wörd");
        QVERIFY2(proxy.start(po), qPrintable(proxy.error()));
        const QString userInfo = QStringLiteral("ana:") + QString::fromLatin1(QUrl::toPercentEncoding(password));
        QMap<QString, QString> env{{QStringLiteral("http_proxy"), proxy.address(userInfo)}};
        const QString others = plainBase(m_plainClosed);
        const ChildRun run = runRoad(env, tlsBase(m_tlsClosed), others, feedAt(others));
        QStringList failures;
        const QStringList said = proxy.said();
        if (right) {
            checkAnswered(run, &failures);
            if (!said.filter(QStringLiteral("denied")).isEmpty())
                failures << QStringLiteral("the proxy said: ") + said.join(QStringLiteral(" | "));
        } else {
            if (!run.finished || run.exitCode != 0)
                failures << QStringLiteral("the child failed: ") + run.errors.right(1000);
            for (qsizetype i = 0; i < kCalls.size(); ++i) {
                if (run.said.value(kCalls.at(i)) == kAnswers.at(i))
                    failures << kCalls.at(i) + QStringLiteral(" went through");
            }
            if (said.filter(QStringLiteral("denied")).size() != kCalls.size())
                failures << QStringLiteral("the proxy said: ") + said.join(QStringLiteral(" | "));
        }
        // Whatever happened, the password is in no message and no log line.
        const QString everything = QStringList(run.said.values()).join(u'\n') + u'\n' + run.errors;
        for (const QString &form : {password, QString::fromLatin1(QUrl::toPercentEncoding(password)),
                                    QString::fromLatin1(QStringLiteral("ana:%1").arg(password).toUtf8().toBase64())}) {
            if (everything.contains(form))
                failures << QStringLiteral("the password shows: ") + everything.right(1000);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(run.said.value(QStringLiteral("feed"))));
    }
};

FOLVARIN_TEST_MAIN(tst_proxy_roads)
{
    if (argc == 5 && qstrcmp(argv[1], "--roads") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestProxyRoads t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_proxy_roads
#include "tst_proxy_roads.moc"
