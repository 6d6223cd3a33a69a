#include "app/build_info_footer.h"
#include "app/remote_build_info_cache.h"
#include "fake_http_server.h"
#include "test_main.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace tst_release_feed {

using namespace folvarin;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;

class TestReleaseFeed : public QObject
{
    Q_OBJECT

    // Runs one sync and waits for its end; returns whether it published.
    bool syncOnce(const QString &url, int timeoutMs = folvarin::test::kWorkWaitMs)
    {
        bool ended = false;
        bool published = false;
        RemoteBuildInfoCache::notifier()->sync(url, timeoutMs, [&](bool p) {
            ended = true;
            published = p;
        });
        if (!QTest::qWaitFor([&] { return ended; }, timeoutMs + 3000))
            qWarning("sync did not end");
        return published;
    }

private Q_SLOTS:
    void extract_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version"); // empty: none
        QTest::newRow("padded latestVersion") << QByteArray(R"({"latestVersion":"  1.4.2 "})") << "1.4.2";
        QTest::newRow("null latest, current") << QByteArray(R"({"latestVersion":null,"currentVersion":"1.3.0"})") << "1.3.0";
        QTest::newRow("number stops the keys") << QByteArray(R"({"latestVersion":5,"currentVersion":"9.9.9","releases":["1.3.0"]})") << "1.3.0";
        QTest::newRow("blank text falls to releases") << QByteArray(R"({"version":"  ","releases":["0.9.0"]})") << "0.9.0";
        QTest::newRow("tag, text, name") << QByteArray(R"({"releases":[{"tag":"v1.2.0"},"1.1.9",{"name":"1.2.0-beta"}]})") << "1.2.0-beta";
        QTest::newRow("numbers not text order") << QByteArray(R"(["1.0.9","1.0.10"])") << "1.0.10";
        QTest::newRow("equal: the last kept") << QByteArray(R"(["1.2","1.2.0"])") << "1.2.0";
        QTest::newRow("object key not text is skipped") << QByteArray(R"([{"version":3,"tag":"2.0.0"},"1.0.0"])") << "1.0.0";
        QTest::newRow("nothing usable") << QByteArray(R"({"releases":[1,2,null]})") << "";
        QTest::newRow("not json") << QByteArray("<html>") << "";
        QTest::newRow("plain string") << QByteArray(R"("1.0.0")") << "";
        // A feed nested 100 000 levels deep is unreadable, not a crash.
        QTest::newRow("nested too deep") << QByteArray(R"({"latestVersion":"9.9.9","x":)") + QByteArray(100000, '[')
                + QByteArray(100000, ']') + "}" << "";
    }
    void extract()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        const auto got = RemoteBuildInfoCache::_extractLatestVersion(body);
        if (version.isEmpty())
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(QStringLiteral("<none>")), version);
    }

    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("minor") << "1.2.0" << "1.10.0" << -1;
        QTest::newRow("leading v is zero") << "v9.9.9" << "0.0.0" << 0;
        QTest::newRow("suffix cut") << "1.2.0-beta" << "1.2.0" << 0;
        QTest::newRow("missing pieces") << "2" << "1.9.9" << 1;
        QTest::newRow("fourth piece ignored") << "1.2.3.9" << "1.2.3" << 0;
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = RemoteBuildInfoCache::_compareSemverLike(a, b);
        QCOMPARE((c > 0) - (c < 0), sign);
    }

    void httpDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("rfc 1123") << "Sun, 06 Nov 1994 08:49:37 GMT";
        QTest::newRow("rfc 850") << "Sunday, 06-Nov-94 08:49:37 GMT";
        QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994";
    }
    void httpDates()
    {
        QFETCH(QString, text);
        const auto dt = RemoteBuildInfoCache::parseHttpDate(text);
        QVERIFY(dt);
        QCOMPARE(dt->toUTC(), QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc()));
        QVERIFY(!RemoteBuildInfoCache::parseHttpDate(QStringLiteral("yesterday")));
    }

    void feedWithLastModified()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, R"({"latestVersion":"1.4.2"})")
                           .withHeader("Last-Modified", "Mon, 14 Dec 2026 09:05:00 GMT"));
        BuildInfoFooter footer(nullptr);
        const QString url = server.baseUrl().toString() + QStringLiteral("/folvarin/imac/releases.osx.json");
        QVERIFY(syncOnce(url));
        QCOMPARE(server.lastRequest().path, QStringLiteral("/folvarin/imac/releases.osx.json"));
        QCOMPARE(server.lastRequest().method, QByteArray("GET"));
        const RemoteBuildInfo info = RemoteBuildInfoCache::notifier()->value();
        QCOMPARE(info.version, QStringLiteral("1.4.2"));
        QVERIFY(info.lastModified);
        const QDateTime local = QDateTime(QDate(2026, 12, 14), QTime(9, 5), QTimeZone::utc()).toLocalTime();
        QCOMPARE(*info.lastModified, local);
        QCOMPARE(footer.findChild<QLabel *>(QStringLiteral("buildInfoServer"))->text(),
                 QStringLiteral("Servidor: v1.4.2 • ") + local.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }

    void feedWithoutLastModifiedShowsTheVersionAlone()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, R"(["1.0.9","1.0.10"])"));
        BuildInfoFooter footer(nullptr);
        QVERIFY(syncOnce(server.baseUrl().toString() + QStringLiteral("/releases.osx.json")));
        QVERIFY(!RemoteBuildInfoCache::notifier()->value().lastModified);
        QCOMPARE(footer.serverLine(), QStringLiteral("Servidor: v1.0.10"));
    }

    void unreadableBodyPublishesUnknownVersion()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::text(200, "not json"));
        QVERIFY(syncOnce(server.baseUrl().toString() + QStringLiteral("/releases.osx.json")));
        QCOMPARE(RemoteBuildInfoCache::notifier()->value().version, QStringLiteral("?"));
    }

    void failuresLeaveTheEarlierValue_data()
    {
        QTest::addColumn<int>("kind"); // 0: 404, 1: silence past the limit, 2: 500, 3: nobody listening
        QTest::newRow("404") << 0;
        QTest::newRow("silence") << 1;
        QTest::newRow("500") << 2;
        QTest::newRow("no server") << 3;
    }
    void failuresLeaveTheEarlierValue()
    {
        QFETCH(int, kind);
        RemoteBuildInfoCache::notifier()->publish(RemoteBuildInfo{QStringLiteral("1.1.1"), std::nullopt});
        QSignalSpy published(RemoteBuildInfoCache::notifier(), &RemoteBuildInfoCache::changed);
        FakeHttpServer server;
        QVERIFY(server.listen());
        QString url = server.baseUrl().toString() + QStringLiteral("/releases.osx.json");
        switch (kind) {
        case 0: server.enqueue(FakeHttpResponse::json(404, R"({"latestVersion":"9.9.9"})")); break;
        case 1: server.enqueue(FakeHttpResponse::silence()); break;
        case 2: server.enqueue(FakeHttpResponse::json(500, R"({"latestVersion":"9.9.9"})")); break;
        default: {
            const quint16 port = server.port();
            server.close();
            url = QStringLiteral("http://127.0.0.1:%1/releases.osx.json").arg(port);
        }
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!syncOnce(url, 300));
        if (kind == 1)
            QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(published.count(), 0);
        QCOMPARE(RemoteBuildInfoCache::notifier()->value().version, QStringLiteral("1.1.1"));
    }

    // "Not modified" is an answer of its own, not a redirect to nowhere.
    void aNotModifiedFeedSaysSo()
    {
        RemoteBuildInfoCache::notifier()->publish(RemoteBuildInfo{QStringLiteral("1.1.1"), std::nullopt});
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(304, {}));
        QVERIFY(!syncOnce(server.baseUrl().toString() + QStringLiteral("/releases.osx.json")));
        QCOMPARE(RemoteBuildInfoCache::notifier()->lastError(), QStringLiteral("The release feed answered with HTTP 304"));
        QCOMPARE(RemoteBuildInfoCache::notifier()->value().version, QStringLiteral("1.1.1"));
    }

    // A feed address with a user name and password sends them (Basic), and neither the failure
    // text nor the log line shows them, whatever the server answers.
    void credentialsInTheFeedAddressGoButAreNeverShown()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QByteArray expected = "Basic " + QStringLiteral("ana:ségr@do").toUtf8().toBase64();
        server.setHandler([&](const folvarin::test::FakeHttpRequest &r) {
            return r.header("Authorization") == expected ? FakeHttpResponse::json(200, R"({"latestVersion":"2.0.1"})")
                                                          : FakeHttpResponse::json(401, R"({"msg":"who?"})");
        });
        const QString url = QStringLiteral("http://ana:s%C3%A9gr%40do@127.0.0.1:%1/releases.osx.json").arg(server.port());
        QVERIFY(syncOnce(url));
        QCOMPARE(RemoteBuildInfoCache::notifier()->value().version, QStringLiteral("2.0.1"));

        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            logged << text;
        });
        const bool published = syncOnce(QStringLiteral("http://ana:errada@127.0.0.1:%1/releases.osx.json").arg(server.port()));
        qInstallMessageHandler(previous);
        QVERIFY(!published);
        const QString error = RemoteBuildInfoCache::notifier()->lastError();
        QCOMPARE(error, QStringLiteral("The release feed answered with HTTP 401"));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first(), QStringLiteral("Release feed http://127.0.0.1:%1/releases.osx.json: %2").arg(server.port()).arg(error));
    }

    void freshFooterShowsUnknown()
    {
        RemoteBuildInfoCache::notifier()->publish(RemoteBuildInfo{});
        BuildInfoFooter footer(nullptr);
        QCOMPARE(footer.serverLine(), QStringLiteral("Servidor: v?"));
    }
};

FOLVARIN_QTEST_MAIN(tst_release_feed, TestReleaseFeed)

} // namespace tst_release_feed
#include "tst_release_feed.moc"
