// Calls over TLS to peers of the tests' own in other processes: a head past its ceiling ends an
// HTTP/2 answer at once with the head's message, and so does a proxy's CONNECT answer that never
// ends; the peer's certificate and its name are checked against authorities loaded once for every
// connection, and many calls at once to one HTTP/2 server share its connection; interim heads without
// end meet the deadline.
#include "platform/net/bounded_reply.h"
#include "platform/net/tls_trust_store.h"

#include "flood_peer.h"
#include "test_certificate.h"
#include "test_main.h"
#include "tls_peer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(folvarin::test::TestIdentity)
Q_DECLARE_METATYPE(folvarin::test::TlsPeer::Protocol)
Q_DECLARE_METATYPE(folvarin::test::TlsPeer::Answer)
Q_DECLARE_METATYPE(folvarin::test::FloodPeer::Kind)
Q_DECLARE_METATYPE(folvarin::BoundedReply::Failure)

namespace tst_https_road {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr qint64 kCeiling = 256 * 1024;
// Far past the time any of these calls takes, and inside the tests' wait for them: a call that
// only its deadline ends says so.
constexpr int kDeadlineMs = kWorkWaitMs / 2;
const QString kHeadText = QStringLiteral("The answer's headers are larger than 64 KiB");

struct Ended {
    BoundedReply::Failure failure = BoundedReply::Failure::None;
    QString error;
    QByteArray body;
};

// A GET of `url` that trusts exactly the authority of `trusted`.
QNetworkRequest requestTrusting(const QUrl &url, TestIdentity trusted)
{
    QNetworkRequest request(url);
    QSslConfiguration config = request.sslConfiguration();
    config.setCaCertificates({testCertificate(trusted)});
    request.setSslConfiguration(config);
    return request;
}

// Starts `request` for each of `ended`, which fills as the calls end.
void startCalls(const QNetworkRequest &request, std::vector<std::optional<Ended>> &ended, QObject *owner,
                int deadlineMs = kDeadlineMs)
{
    for (std::optional<Ended> &out : ended) {
        BoundedReply *reply = BoundedReply::get(request, {kCeiling, deadlineMs}, owner);
        QObject::connect(reply, &BoundedReply::finished, owner, [&out, reply] {
            out = Ended{reply->failure(), reply->errorString(), reply->takeBody()};
        });
    }
}

std::optional<Ended> await(const QNetworkRequest &request, QObject *owner, int deadlineMs = kDeadlineMs)
{
    std::vector<std::optional<Ended>> ended(1);
    startCalls(request, ended, owner, deadlineMs);
    const bool done = QTest::qWaitFor([&] { return ended[0].has_value(); }, kWorkWaitMs);
    Q_UNUSED(done);
    return ended[0];
}

// ---- the child: one https call under the proxy its environment names ---------------------------

int connectChild(const QUrl &url)
{
    QObject owner;
    const std::optional<Ended> ended = await(requestTrusting(url, TestIdentity::Own), &owner);
    sayToParent(QStringLiteral("failure"), ended ? QString::number(int(ended->failure)) : QStringLiteral("none"));
    sayToParent(QStringLiteral("error"), ended ? ended->error : QStringLiteral("no end"));
    return 0;
}

} // namespace

class TestHttpsRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // However the head passes its ceiling, the call ends as soon as it has, not at its deadline;
    // a head under it is read whole, however many reads it takes.
    void theHeadsCeilingHoldsOverHttp2_data()
    {
        QTest::addColumn<TlsPeer::Protocol>("protocol");
        QTest::addColumn<TlsPeer::Answer>("answer");
        QTest::addColumn<BoundedReply::Failure>("failure");
        using F = BoundedReply::Failure;
        QTest::newRow("HTTP/2, one header of 70 KB") << TlsPeer::Protocol::Http2 << TlsPeer::Answer::LongHeader << F::HeadTooLarge;
        QTest::newRow("HTTP/2, 3 000 headers") << TlsPeer::Protocol::Http2 << TlsPeer::Answer::ManyHeaders << F::HeadTooLarge;
        QTest::newRow("HTTP/2, a head of 40 KB") << TlsPeer::Protocol::Http2 << TlsPeer::Answer::WideHead << F::None;
        QTest::newRow("HTTP/1.1, 3 000 headers") << TlsPeer::Protocol::Http11 << TlsPeer::Answer::ManyHeaders << F::HeadTooLarge;
    }
    void theHeadsCeilingHoldsOverHttp2()
    {
        QFETCH(TlsPeer::Protocol, protocol);
        QFETCH(TlsPeer::Answer, answer);
        QFETCH(BoundedReply::Failure, failure);
        TlsPeer peer;
        QVERIFY2(peer.start(protocol, answer), qPrintable(peer.error()));
        const std::optional<Ended> ended = await(requestTrusting(peer.baseUrl(), TestIdentity::Own), this);
        QVERIFY(ended);
        QCOMPARE(ended->error, failure == BoundedReply::Failure::None ? QString() : kHeadText);
        QCOMPARE(ended->failure, failure);
        QCOMPARE(ended->body, failure == BoundedReply::Failure::None ? QByteArray(R"({"ok":true})") : QByteArray());
        QCOMPARE(peer.count(QStringLiteral("request ")), 1);
    }

    // Interim heads that never end hold the call to its deadline, which ends it in its own words.
    void interimHeadsWithoutEndMeetTheDeadline_data()
    {
        QTest::addColumn<TlsPeer::Protocol>("protocol");
        QTest::newRow("HTTP/2") << TlsPeer::Protocol::Http2;
        QTest::newRow("HTTP/1.1") << TlsPeer::Protocol::Http11;
    }
    void interimHeadsWithoutEndMeetTheDeadline()
    {
        QFETCH(TlsPeer::Protocol, protocol);
        TlsPeer peer;
        QVERIFY2(peer.start(protocol, TlsPeer::Answer::Interim), qPrintable(peer.error()));
        // The call's own deadline, 2 s.
        const std::optional<Ended> ended = await(requestTrusting(peer.baseUrl(), TestIdentity::Own), this, 2000);
        QVERIFY(ended);
        QVERIFY(peer.waitForLine(QStringLiteral("request "), kWorkWaitMs));
        QCOMPARE(ended->error, QStringLiteral("No answer within 2000 ms"));
        QCOMPARE(ended->failure, BoundedReply::Failure::TimedOut);
        QVERIFY(ended->body.isEmpty());
    }

    // A proxy whose answer to CONNECT never ends is held to the same ceiling, and named the same.
    void aProxysEndlessConnectHeadEndsTheCall_data()
    {
        QTest::addColumn<FloodPeer::Kind>("kind");
        QTest::newRow("short header lines") << FloodPeer::Kind::Headers;
        QTest::newRow("one header line") << FloodPeer::Kind::Header;
    }
    void aProxysEndlessConnectHeadEndsTheCall()
    {
        QFETCH(FloodPeer::Kind, kind);
        FloodPeer proxy;
        QVERIFY2(proxy.start(kind, "{}"), qPrintable(proxy.error()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"http_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("https_proxy"), proxy.baseUrl().toString());
        // The server's port is closed: only the proxy's answer can end the call.
        const ChildRun run = runSelfAsChild({QStringLiteral("--connect"), QStringLiteral("https://127.0.0.1:1/feed")},
                                            3 * kWorkWaitMs, env);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors.right(1000)));
        QVERIFY2(proxy.waitForLine(QStringLiteral("request 127.0.0.1:1"), kWorkWaitMs), qPrintable(proxy.lines().join(u'\n')));
        QCOMPARE(run.said.value(QStringLiteral("error")), kHeadText);
        QCOMPARE(run.said.value(QStringLiteral("failure")), QString::number(int(BoundedReply::Failure::HeadTooLarge)));
    }

    // The peer's certificate must come from an authority the call trusts and name the address the
    // call went to; nothing is asked of a peer that fails either.
    void thePeersCertificateAndNameAreChecked_data()
    {
        QTest::addColumn<TestIdentity>("presented");
        QTest::addColumn<TestIdentity>("trusted");
        QTest::addColumn<bool>("answered");
        QTest::newRow("trusted, for its address") << TestIdentity::Own << TestIdentity::Own << true;
        QTest::newRow("trusted, for another name") << TestIdentity::OtherName << TestIdentity::OtherName << false;
        QTest::newRow("from an authority not trusted") << TestIdentity::Stranger << TestIdentity::Own << false;
    }
    void thePeersCertificateAndNameAreChecked()
    {
        QFETCH(TestIdentity, presented);
        QFETCH(TestIdentity, trusted);
        QFETCH(bool, answered);
        for (const TlsPeer::Protocol protocol : {TlsPeer::Protocol::Http11, TlsPeer::Protocol::Http2}) {
            TlsPeer peer;
            QVERIFY2(peer.start(protocol, TlsPeer::Answer::Ok, presented), qPrintable(peer.error()));
            const std::optional<Ended> ended = await(requestTrusting(peer.baseUrl(), trusted), this);
            QVERIFY(ended);
            QCOMPARE(ended->failure, answered ? BoundedReply::Failure::None : BoundedReply::Failure::Network);
            QCOMPARE(ended->body, answered ? QByteArray(R"({"ok":true})") : QByteArray());
            QCOMPARE(peer.count(QStringLiteral("request ")), answered ? 1 : 0);
        }
    }

    // Many calls at once, each connection handed the authorities loaded once: every call answered,
    // over HTTP/2 on one connection or two, and a peer the authorities do not vouch for refused.
    void manyCallsAtOnceShareOneTrustStore_data()
    {
        QTest::addColumn<TlsPeer::Protocol>("protocol");
        QTest::addColumn<int>("maxConnections");
        QTest::newRow("HTTP/1.1, a connection each") << TlsPeer::Protocol::Http11 << 100;
        QTest::newRow("HTTP/2, multiplexed") << TlsPeer::Protocol::Http2 << 3;
    }
    void manyCallsAtOnceShareOneTrustStore()
    {
        QFETCH(TlsPeer::Protocol, protocol);
        QFETCH(int, maxConnections);
        TlsPeer peer;
        QVERIFY2(peer.start(protocol, TlsPeer::Answer::Ok), qPrintable(peer.error()));
        const int builtBefore = TlsTrustStore::buildCount();
        QObject owner;
        std::vector<std::optional<Ended>> ended(100);
        startCalls(requestTrusting(peer.baseUrl(), TestIdentity::Own), ended, &owner);
        QTRY_VERIFY(std::all_of(ended.begin(), ended.end(), [](const auto &e) { return e.has_value(); }));
        for (const std::optional<Ended> &e : ended) {
            QCOMPARE(e->error, QString());
            QCOMPARE(e->body, QByteArray(R"({"ok":true})"));
        }
        QCOMPARE(peer.count(QStringLiteral("request ")), 100);
        const int connections = peer.count(QStringLiteral("connection"));
        QVERIFY2(connections <= maxConnections, qPrintable(QString::number(connections)));
        // Built for the first connection that needed it (or by an earlier test), never again.
        QVERIFY2(TlsTrustStore::buildCount() - builtBefore <= 1, qPrintable(QString::number(TlsTrustStore::buildCount() - builtBefore)));

        TlsPeer stranger;
        QVERIFY2(stranger.start(protocol, TlsPeer::Answer::Ok, TestIdentity::Stranger), qPrintable(stranger.error()));
        const int built = TlsTrustStore::buildCount();
        const std::optional<Ended> refused = await(requestTrusting(stranger.baseUrl(), TestIdentity::Own), this);
        QVERIFY(refused);
        QCOMPARE(refused->failure, BoundedReply::Failure::Network);
        QCOMPARE(stranger.count(QStringLiteral("request ")), 0);
        QCOMPARE(TlsTrustStore::buildCount(), built);
    }

    // A call that names no authorities trusts the system's alone, loaded once however many
    // connections need them, whatever authorities other calls named before it; a peer of the
    // tests' own is none of the system's.
    void aCallNamingNoAuthoritiesTrustsTheSystemsAlone()
    {
        TlsPeer peer;
        QVERIFY2(peer.start(TlsPeer::Protocol::Http11, TlsPeer::Answer::Ok), qPrintable(peer.error()));
        const std::optional<Ended> trusted = await(requestTrusting(peer.baseUrl(), TestIdentity::Own), this);
        QVERIFY(trusted);
        QCOMPARE(trusted->error, QString());
        const int builtBefore = TlsTrustStore::buildCount();
        QObject owner;
        std::vector<std::optional<Ended>> ended(5);
        startCalls(QNetworkRequest(peer.baseUrl()), ended, &owner);
        QTRY_VERIFY(std::all_of(ended.begin(), ended.end(), [](const auto &e) { return e.has_value(); }));
        for (const std::optional<Ended> &e : ended)
            QCOMPARE(e->failure, BoundedReply::Failure::Network);
        QCOMPARE(peer.count(QStringLiteral("request ")), 1);
        QVERIFY2(TlsTrustStore::buildCount() - builtBefore <= 1, qPrintable(QString::number(TlsTrustStore::buildCount() - builtBefore)));
    }
};

FOLVARIN_TEST_MAIN(tst_https_road)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--connect") == 0)
        return connectChild(QUrl(QString::fromLocal8Bit(argv[2])));
    TestHttpsRoad t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_https_road
#include "tst_https_road.moc"
