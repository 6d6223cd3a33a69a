// The shared reading of an answer from outside: a body up to its ceiling is read whole, one past it
// (declared or brought) is cut off and nothing of it kept, a deadline ends the whole exchange, and
// the reply holds a small read buffer over HTTP/1.1.
#include "platform/net/bounded_reply.h"

#include "fake_http_server.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

Q_DECLARE_METATYPE(folvarin::test::FakeHttpResponse)

namespace tst_bounded_reply {

using namespace folvarin;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;

namespace {

constexpr qint64 kCeiling = 256 * 1024;

struct Ended {
    bool tooLarge = false;
    bool timedOut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

} // namespace

class TestBoundedReply : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

    std::optional<Ended> await(BoundedReply *bounded)
    {
        std::optional<Ended> out;
        connect(bounded, &BoundedReply::finished, this, [&out, bounded] {
            out = Ended{bounded->tooLarge(), bounded->timedOut(), bounded->reply()->error(), bounded->takeBody()};
        });
        const bool answered = QTest::qWaitFor([&] { return out.has_value(); }, 10000);
        Q_UNUSED(answered);
        return out;
    }

private Q_SLOTS:
    void theCeilingHolds_data()
    {
        QTest::addColumn<FakeHttpResponse>("answer");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::newRow("at the ceiling") << FakeHttpResponse::json(200, QByteArray(kCeiling, ' ')) << false << kCeiling;
        QTest::newRow("one byte past, declared") << FakeHttpResponse::json(200, QByteArray(kCeiling + 1, ' ')) << true
                                                 << qint64(0);
        FakeHttpResponse endless = FakeHttpResponse::json(200, QByteArray(1000, ' '));
        endless.endless = true;
        QTest::newRow("endless chunked") << endless << true << qint64(0);
        QTest::newRow("an error page past it") << FakeHttpResponse::text(500, QByteArray(kCeiling + 1, 'x')) << true
                                               << qint64(0);
        QTest::newRow("empty") << FakeHttpResponse::json(204, {}) << false << qint64(0);
    }
    void theCeilingHolds()
    {
        QFETCH(FakeHttpResponse, answer);
        QFETCH(bool, tooLarge);
        QFETCH(qint64, bodyBytes);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(answer);
        BoundedReply *bounded = BoundedReply::get(&m_network, QNetworkRequest(server.baseUrl()), {kCeiling, 0});
        QPointer<QNetworkReply> reply = bounded->reply();
        // Qt's network layer holds little of the answer, and only over HTTP/1.1, where it stops
        // reading the socket while that is full.
        QCOMPARE(reply->readBufferSize(), BoundedReply::kReadBufferBytes);
        QCOMPARE(reply->request().attribute(QNetworkRequest::Http2AllowedAttribute).toBool(), false);
        const std::optional<Ended> ended = await(bounded);
        QVERIFY(ended);
        QCOMPARE(ended->tooLarge, tooLarge);
        QVERIFY(!ended->timedOut);
        QCOMPARE(ended->body.size(), bodyBytes);
        if (tooLarge)
            QCOMPARE(ended->error, QNetworkReply::OperationCanceledError);
        QTRY_VERIFY(!reply); // deleted once it has ended
        if (answer.endless)
            QTRY_COMPARE(server.openStreams(), 0);
    }

    void aBodyWithTheRequestIsSentAndItsAnswerRead()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(201, R"({"ok":true})"));
        BoundedReply *bounded = BoundedReply::send(&m_network, QNetworkRequest(server.baseUrl()), "PATCH", "{\"a\":1}",
                                                   {kCeiling, 0});
        const std::optional<Ended> ended = await(bounded);
        QVERIFY(ended);
        QCOMPARE(ended->body, QByteArray(R"({"ok":true})"));
        QCOMPARE(server.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(server.lastRequest().body, QByteArray("{\"a\":1}"));
    }

    // The deadline counts from the start, however the bytes come.
    void theDeadlineEndsTheExchange_data()
    {
        QTest::addColumn<FakeHttpResponse>("answer");
        QTest::newRow("silence") << FakeHttpResponse::silence();
        FakeHttpResponse drip = FakeHttpResponse::json(200, QByteArray(100, ' '));
        drip.dripMs = 50;
        QTest::newRow("a byte every 50 ms") << drip;
    }
    void theDeadlineEndsTheExchange()
    {
        QFETCH(FakeHttpResponse, answer);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(answer);
        BoundedReply *bounded = BoundedReply::get(&m_network, QNetworkRequest(server.baseUrl()), {kCeiling, 300});
        const std::optional<Ended> ended = await(bounded);
        QVERIFY(ended);
        QVERIFY(ended->timedOut);
        QVERIFY(!ended->tooLarge);
        QVERIFY(ended->body.isEmpty());
    }

    void sizesAreNamed()
    {
        QCOMPARE(BoundedReply::sizeText(1024 * 1024), QStringLiteral("1 MiB"));
        QCOMPARE(BoundedReply::sizeText(176LL * 1024 * 1024), QStringLiteral("176 MiB"));
        QCOMPARE(BoundedReply::sizeText(256 * 1024), QStringLiteral("256 KiB"));
        QCOMPARE(BoundedReply::sizeText(1500), QStringLiteral("1500 bytes"));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_bounded_reply, TestBoundedReply)

} // namespace tst_bounded_reply
#include "tst_bounded_reply.moc"
