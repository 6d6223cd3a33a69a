/*
 * Drives the scripted HTTP server with a real QNetworkAccessManager over a local connection. A
 * test starts listening, sets up an answer (a queued response or a handler), sends a request and
 * waits for the reply's finished signal, then checks what the client received and what the server
 * recorded. With neither a queued response nor a handler the server answers 404. The answer has to
 * be in place before the request goes out.
 */
#include "await_signal.h"
#include "fake_http_server.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

namespace tst_fake_http_server {

using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;

class TestFakeHttpServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordsRequestAndAnswersScripted()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(201, R"({"a":1})").withHeader("X-Extra", "yes"));
        QNetworkAccessManager nam;
        QUrl url = server.baseUrl();
        url.setPath(QStringLiteral("/rest/v1/t"));
        // The space travels as %20 and is expected back decoded, as "eq.a b"; the second key
        // checks that the value ends at the ampersand.
        url.setQuery(QStringLiteral("id=eq.a%20b&x=1"));
        QNetworkRequest req(url);
        req.setRawHeader("apikey", "k");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = nam.post(req, QByteArrayLiteral(R"({"b":2})"));
        // The request progresses in the event loop, so a spy made right after post() cannot miss
        // the signal.
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->readAll(), QByteArrayLiteral(R"({"a":1})"));
        QCOMPARE(reply->rawHeader("X-Extra"), QByteArrayLiteral("yes"));
        QCOMPARE(server.requestCount(), 1);
        const auto &r = server.lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/t"));
        QCOMPARE(r.queryValue(QStringLiteral("id")), QStringLiteral("eq.a b"));
        // Sent as "apikey" and looked up as "APIKEY": header names are matched without regard to
        // case.
        QCOMPARE(r.header("APIKEY"), QByteArrayLiteral("k"));
        QCOMPARE(r.body, QByteArrayLiteral(R"({"b":2})"));
        reply->deleteLater();
    }

    void handlerAndKeepAlive()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        // Echoing the path makes each body differ, so an answer delivered to the wrong request
        // would show.
        server.setHandler([](const folvarin::test::FakeHttpRequest &r) {
            return FakeHttpResponse::text(200, r.path.toUtf8());
        });
        QNetworkAccessManager nam;
        // One manager serves the three requests in turn, which lets it reuse its connection; the
        // server must then find the start of the next request on a socket it has already answered
        // on.
        for (int i = 0; i < 3; ++i) {
            QUrl url = server.baseUrl();
            url.setPath(QStringLiteral("/p%1").arg(i));
            QNetworkReply *reply = nam.get(QNetworkRequest(url));
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(folvarin::test::awaitSignal(done));
            QCOMPARE(reply->readAll(), QStringLiteral("/p%1").arg(i).toUtf8());
            reply->deleteLater();
        }
        QCOMPARE(server.requestCount(), 3);
    }

    void silentResponseTimesOut()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::silence());
        QNetworkAccessManager nam;
        QNetworkRequest req(server.baseUrl());
        // The server will send nothing, so this limit of 300 ms without traffic is what ends the
        // request.
        req.setTransferTimeout(300);
        QNetworkReply *reply = nam.get(req);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(folvarin::test::awaitSignal(done));
        // Qt reports an expired transfer timeout as a cancelled operation. The request still
        // counts as received, which tells this apart from a failed connection.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(server.requestCount(), 1);
        reply->deleteLater();
    }

    void unscriptedIs404()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(server.baseUrl()));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        reply->deleteLater();
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_fake_http_server, TestFakeHttpServer)

} // namespace tst_fake_http_server
#include "tst_fake_http_server.moc"
