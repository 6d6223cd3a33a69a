// The shared reading of an answer from outside: a body up to its ceiling is read whole, one past it
// (declared or brought, on the wire or once decompressed) is cut off and nothing of it kept, a head
// has a ceiling of its own, a redirect's body is not read, a deadline ends the whole exchange, and
// the connection closes when the call ends.
#include "platform/net/bounded_reply.h"

#include "platform/background_work.h"
#include "platform/net/curl_multi.h"
#include "platform/net/proxy_lookup.h"

#include "compressed_body.h"
#include "fake_http_server.h"
#include "test_certificate.h"
#include "test_main.h"

#include <QNetworkProxyFactory>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(folvarin::test::FakeHttpResponse)
Q_DECLARE_METATYPE(folvarin::BoundedReply::Failure)

namespace tst_bounded_reply {

using namespace folvarin;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;
using folvarin::test::brokenGzipBody;
using folvarin::test::compressedBody;

namespace {

constexpr qint64 kCeiling = 256 * 1024;

struct Ended {
    bool tooLarge = false;
    bool timedOut = false;
    BoundedReply::Failure failure = BoundedReply::Failure::None;
    QByteArray body;
    int status = 0;
    QString error;
    QByteArray location;
};

// Answers every query with a direct connection, and keeps what it was asked.
class RecordingProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_asked << query.url();
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    QList<QUrl> asked()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    std::mutex m_mutex;
    QList<QUrl> m_asked;
};

// An https server on a thread of its own that takes a connection, then starts its side of the
// handshake only when told to, and says when the request came: a client can be held between the
// two without the server waiting on it.
class HeldTlsServer
{
public:
    HeldTlsServer()
    {
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        m_thread = std::thread([this, port = std::move(port)]() mutable { serve(port); });
        m_port = listening.get();
    }
    ~HeldTlsServer()
    {
        m_proceed.release();
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    // Released once the connection is taken, and once the whole request has come.
    QSemaphore accepted;
    QSemaphore requested;
    QString fault; // why it ended before the request came; read once `requested` is released
    void proceed() { m_proceed.release(); }

private:
    class Server : public QTcpServer
    {
    public:
        qintptr descriptor = -1;

    protected:
        void incomingConnection(qintptr socket) override { descriptor = socket; }
    };

    void serve(std::promise<quint16> &port)
    {
        // Whatever ends its side, the test hears of it, and why.
        auto told = qScopeGuard([this] { requested.release(); });
        Server server;
        port.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
        if (!server.isListening() || !server.waitForNewConnection(folvarin::test::kWorkWaitMs) || server.descriptor < 0)
            return;
        accepted.release();
        m_proceed.acquire();
        QSslSocket socket;
        QSslConfiguration own = QSslConfiguration::defaultConfiguration();
        own.setLocalCertificate(folvarin::test::testCertificate());
        own.setPrivateKey(folvarin::test::testPrivateKey());
        socket.setSslConfiguration(own);
        if (!socket.setSocketDescriptor(server.descriptor))
            return void(fault = QStringLiteral("no socket"));
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(folvarin::test::kWorkWaitMs))
            return void(fault = QStringLiteral("no handshake: ") + socket.errorString());
        // The request may have come with the handshake's last flight.
        QByteArray request = socket.readAll();
        while (!request.contains("\r\n\r\n") && socket.waitForReadyRead(folvarin::test::kWorkWaitMs))
            request += socket.readAll();
        if (!request.contains("\r\n\r\n"))
            return void(fault = QStringLiteral("no request: ") + socket.errorString());
        told.dismiss();
        requested.release();
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"tls\":1}");
        socket.waitForBytesWritten(folvarin::test::kWorkWaitMs);
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(folvarin::test::kWorkWaitMs);
    }

    QSemaphore m_proceed;
    std::thread m_thread;
    quint16 m_port = 0;
};

} // namespace

class TestBoundedReply : public QObject
{
    Q_OBJECT

    std::optional<Ended> await(BoundedReply *bounded)
    {
        std::optional<Ended> out;
        connect(bounded, &BoundedReply::finished, this, [&out, bounded] {
            out = Ended{bounded->tooLarge(), bounded->timedOut(), bounded->failure(), bounded->takeBody(),
                        bounded->status(), bounded->errorString(), bounded->rawHeader("location")};
        });
        const bool answered = QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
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
        QPointer<BoundedReply> bounded = BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this);
        const std::optional<Ended> ended = await(bounded);
        QVERIFY(ended);
        QCOMPARE(ended->tooLarge, tooLarge);
        QVERIFY(!ended->timedOut);
        QCOMPARE(ended->body.size(), bodyBytes);
        QCOMPARE(ended->failure, tooLarge ? BoundedReply::Failure::TooLarge : BoundedReply::Failure::None);
        QTRY_VERIFY(!bounded); // deleted once it has ended
        if (answer.endless)
            QTRY_COMPARE(server.openStreams(), 0);
    }

    void aBodyWithTheRequestIsSentAndItsAnswerRead()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(201, R"({"ok":true})"));
        BoundedReply *bounded = BoundedReply::send(QNetworkRequest(server.baseUrl()), "PATCH", "{\"a\":1}",
                                                   {kCeiling, 0}, this);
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
        // Interim heads keep the exchange from silence, never from its deadline.
        FakeHttpResponse continues = FakeHttpResponse::rawBytes("HTTP/1.1 100 Continue\r\n\r\n");
        continues.repeatMs = 50;
        QTest::newRow("a 100 Continue every 50 ms") << continues;
        FakeHttpResponse hints = FakeHttpResponse::rawBytes("HTTP/1.1 102 Processing\r\n\r\n"
                                                            "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n");
        hints.repeatMs = 50;
        QTest::newRow("102 and 103 heads every 50 ms") << hints;
    }
    void theDeadlineEndsTheExchange()
    {
        QFETCH(FakeHttpResponse, answer);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(answer);
        BoundedReply *bounded = BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 300}, this);
        const std::optional<Ended> ended = await(bounded);
        QVERIFY(ended);
        QVERIFY2(ended->timedOut, qPrintable(ended->error));
        QCOMPARE(ended->error, QStringLiteral("No answer within 300 ms"));
        QVERIFY(!ended->tooLarge);
        QVERIFY(ended->body.isEmpty());
    }

    // The ceiling counts the body as it is once decompressed; a body that does not decompress, or
    // comes in an encoding not asked for, is a failed call with its reason, and none of it is kept.
    void compressedAnswers_data()
    {
        QTest::addColumn<FakeHttpResponse>("answer");
        QTest::addColumn<BoundedReply::Failure>("failure");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QByteArray json = R"({"price":"64000.5"})";
        const auto encoded = [](const QByteArray &body, const QByteArray &encoding) {
            return FakeHttpResponse::json(200, body).withHeader("Content-Encoding", encoding);
        };
        using F = BoundedReply::Failure;
        QTest::newRow("gzip") << encoded(compressedBody(json, 31), "gzip") << F::None << json << QString();
        QTest::newRow("deflate, zlib") << encoded(compressedBody(json, 15), "deflate") << F::None << json << QString();
        QTest::newRow("deflate, raw") << encoded(compressedBody(json, -15), "deflate") << F::None << json << QString();
        const QByteArray atCeiling(kCeiling, ' ');
        QTest::newRow("gzip, at the ceiling once inflated") << encoded(compressedBody(atCeiling, 31), "gzip") << F::None
                                                            << atCeiling << QString();
        QTest::newRow("gzip, one byte past it once inflated")
            << encoded(compressedBody(QByteArray(kCeiling + 1, ' '), 31), "gzip") << F::TooLarge << QByteArray()
            << QStringLiteral("The answer is larger than 256 KiB");
        QTest::newRow("deflate, 64 MiB inflated") << encoded(compressedBody(QByteArray(64 << 20, ' '), 15), "deflate")
                                                  << F::TooLarge << QByteArray() << QStringLiteral("The answer is larger than 256 KiB");
        QTest::newRow("gzip that does not decompress") << encoded(brokenGzipBody(json), "gzip") << F::Decompression << QByteArray()
                                                       << QStringLiteral("The compressed answer does not decompress (");
        QTest::newRow("gzip cut short") << encoded(compressedBody(json, 31).left(12), "gzip") << F::Decompression
                                        << QByteArray() << QStringLiteral("The compressed answer ended before its end");
        QTest::newRow("gzip of two members") << encoded(compressedBody(json, 31) + compressedBody("[1,2]", 31), "gzip")
                                             << F::None << json + "[1,2]" << QString();
        QTest::newRow("gzip of two members, the second cut short")
            << encoded(compressedBody(json, 31) + compressedBody("[1,2]", 31).left(15), "gzip") << F::Decompression
            << QByteArray() << QStringLiteral("The compressed answer ended before its end");
        QTest::newRow("deflate with bytes after its end") << encoded(compressedBody(json, 15) + "tail", "deflate")
                                                          << F::Decompression << QByteArray()
                                                          << QStringLiteral("The compressed answer goes on after its end");
        QTest::newRow("raw deflate with bytes after its end") << encoded(compressedBody(json, -15) + "tail", "deflate")
                                                              << F::Decompression << QByteArray()
                                                              << QStringLiteral("The compressed answer goes on after its end");
        QTest::newRow("an encoding not asked for") << encoded(json, "br") << F::Decompression << QByteArray()
                                                   << QStringLiteral("The answer is encoded as \"br\", which was not asked for");
    }
    void compressedAnswers()
    {
        QFETCH(FakeHttpResponse, answer);
        QFETCH(BoundedReply::Failure, failure);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(answer);
        const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this));
        QVERIFY(ended);
        QCOMPARE(ended->failure, failure);
        QVERIFY2(ended->error.startsWith(error), qPrintable(ended->error));
        QCOMPARE(ended->body, body);
        QCOMPARE(ended->status, 200); // the failures came after the status
        QCOMPARE(server.lastRequest().header("Accept-Encoding"), QByteArray("gzip, deflate"));
    }

    // A compressed body cut short after any of its bytes, inside an answer whose framing is whole
    // (a declared length, or chunks with their last), fails as cut: never a short answer.
    void aCompressedBodyCutShortFails_data()
    {
        QTest::addColumn<int>("windowBits");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("chunked");
        for (const bool chunked : {false, true}) {
            const char *framing = chunked ? "chunked" : "declared length";
            QTest::addRow("gzip, %s", framing) << 31 << QByteArray("gzip") << chunked;
            QTest::addRow("deflate, %s", framing) << 15 << QByteArray("deflate") << chunked;
            QTest::addRow("raw deflate, %s", framing) << -15 << QByteArray("deflate") << chunked;
        }
    }
    void aCompressedBodyCutShortFails()
    {
        QFETCH(int, windowBits);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, chunked);
        const QByteArray whole = compressedBody(R"({"symbol":"BTCUSDT","price":"64000.5"})", windowBits);
        QVERIFY(whole.size() > 20);
        FakeHttpServer server;
        QVERIFY(server.listen());
        QStringList wrong;
        for (qsizetype cut = 1; cut < whole.size(); ++cut) {
            const QByteArray body = whole.left(cut);
            QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + encoding + "\r\n";
            if (chunked) {
                // Two chunks where there are bytes enough, the cut inside the second.
                answer += "Transfer-Encoding: chunked\r\n\r\n";
                for (const QByteArray &chunk : {body.left(cut / 2), body.mid(cut / 2)}) {
                    if (!chunk.isEmpty())
                        answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                }
                answer += "0\r\n\r\n";
            } else {
                answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            }
            server.enqueue(FakeHttpResponse::rawBytes(answer));
            const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this));
            if (!ended || ended->failure != BoundedReply::Failure::Decompression
                || ended->error != QLatin1String("The compressed answer ended before its end") || !ended->body.isEmpty())
                wrong << QStringLiteral("%1 of %2 bytes: %3").arg(cut).arg(whole.size()).arg(ended ? ended->error : QStringLiteral("no end"));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QCOMPARE(server.requestCount(), int(whole.size() - 1));
    }

    // An answer that is not whole, not final or not plain about its length is no answer: a body
    // shorter than it declared (the connection then closed cleanly), a switch of protocol nobody
    // asked for (ended as it is read, whether or not the peer then closes), two lengths that differ.
    void anAnswerNotWholeIsNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("keptOpen"); // the peer keeps the connection open after it
        QTest::addColumn<BoundedReply::Failure>("failure");
        QTest::addColumn<QString>("error"); // how it starts
        QTest::addColumn<QByteArray>("body");
        using F = BoundedReply::Failure;
        const QByteArray body60(60, 'x');
        QTest::newRow("100 bytes declared, 60 sent")
            << "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body60 << false << F::Network
            << QStringLiteral("transfer closed with 40 bytes remaining") << QByteArray();
        const QByteArray switched("HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\n"
                                  "{\"price\":\"1\"}");
        QTest::newRow("an unasked 101") << switched << false << F::Protocol << QStringLiteral("Unexpected HTTP status 101")
                                        << QByteArray();
        QTest::newRow("an unasked 101, the connection kept open")
            << switched << true << F::Protocol << QStringLiteral("Unexpected HTTP status 101") << QByteArray();
        QTest::newRow("two different lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 14\r\n\r\n"
                                                             "{\"a\":1}garbage")
                                               << false << F::Protocol << QStringLiteral("The answer declares two different lengths")
                                               << QByteArray();
        QTest::newRow("two different lengths in one header")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7, 14\r\n\r\n{\"a\":1}garbage") << false << F::Protocol
            << QStringLiteral("The answer declares two different lengths") << QByteArray();
        QTest::newRow("the same length twice") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 7\r\n\r\n"
                                                             "{\"a\":1}")
                                               << false << F::None << QString() << QByteArray("{\"a\":1}");
    }
    void anAnswerNotWholeIsNoAnswer()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, keptOpen);
        QFETCH(BoundedReply::Failure, failure);
        QFETCH(QString, error);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeHttpResponse answer = FakeHttpResponse::rawBytes(raw);
        answer.keptOpen = keptOpen;
        server.enqueue(answer);
        // A deadline of 30 s, which none of them comes near: what came ends each call, not the time it took.
        const std::optional<Ended> ended =
            await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 30000}, this));
        QVERIFY(ended);
        QVERIFY2(!ended->timedOut, qPrintable(ended->error));
        QVERIFY2(ended->error.startsWith(error), qPrintable(ended->error));
        QCOMPARE(ended->failure, failure);
        QCOMPARE(ended->body, body);
    }

    // The headers of the final answer are read, a folded line joined to its header; an interim
    // answer's are not taken for them.
    void theAnswersHeadersAreRead()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::rawBytes("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\nX-Kind: interim\r\n\r\n"
                                                  "HTTP/1.1 200 OK\r\nContent-Type:text/csv \r\nX-Kind: final\r\nX-Folded: a\r\n  b\r\n"
                                                  "Content-Length: 2\r\n\r\nok"));
        BoundedReply *bounded = BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this);
        QList<QByteArray> read;
        connect(bounded, &BoundedReply::finished, this, [&read, bounded] {
            read = {bounded->takeBody(), bounded->rawHeader("content-type"), bounded->rawHeader("X-KIND"),
                    bounded->rawHeader("x-folded"), bounded->rawHeader("Link")};
        });
        QTRY_VERIFY(!read.isEmpty());
        QCOMPARE(read, (QList<QByteArray>{"ok", "text/csv", "final", "a b", QByteArray()}));
    }

    // Only http and https are spoken, by two guards each of which holds alone: the address's
    // scheme is checked before libcurl sees it, with a message of its own, and libcurl is told to
    // speak nothing else.
    void onlyHttpIsSpoken()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile secret(dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("a secret") == 8);
        secret.close();
        QTcpServer ftp;
        QVERIFY(ftp.listen(QHostAddress::LocalHost));
        const QStringList addresses{QUrl::fromLocalFile(secret.fileName()).toString(),
                                    QStringLiteral("ftp://127.0.0.1:%1/x").arg(ftp.serverPort())};
        for (const QString &address : addresses) {
            const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(QUrl(address)), {kCeiling, 0}, this));
            QVERIFY(ended);
            QCOMPARE(ended->failure, BoundedReply::Failure::Protocol);
            QCOMPARE(ended->error, QStringLiteral("Not an http or https address: ") + address);
            QVERIFY(ended->body.isEmpty());

            // libcurl's own guard, as the calls set it, without the check.
            CURL *easy = newEasyHandle();
            QVERIFY(easy);
            auto cleanup = qScopeGuard([easy] { curl_easy_cleanup(easy); });
            QVERIFY(speakOnlyHttp(easy));
            QByteArray read;
            const auto write = +[](char *data, size_t size, size_t count, void *out) {
                static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
                return size * count;
            };
            curl_easy_setopt(easy, CURLOPT_URL, address.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &read);
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
            QCOMPARE(curl_easy_perform(easy), CURLE_UNSUPPORTED_PROTOCOL);
            QVERIFY(read.isEmpty());
        }
        QVERIFY(!ftp.waitForNewConnection(0));
    }

    // The status line and headers count against a ceiling of their own, whatever the body's.
    void theHeadHasItsOwnCeiling_data()
    {
        QTest::addColumn<int>("valueBytes");
        QTest::addColumn<BoundedReply::Failure>("failure");
        QTest::newRow("a header of 60 KiB") << 60 * 1024 << BoundedReply::Failure::None;
        QTest::newRow("a header of 64 KiB") << 64 * 1024 << BoundedReply::Failure::HeadTooLarge;
    }
    void theHeadHasItsOwnCeiling()
    {
        QFETCH(int, valueBytes);
        QFETCH(BoundedReply::Failure, failure);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, "{}").withHeader("X-A", QByteArray(valueBytes, 'a')));
        const std::optional<Ended> ended =
            await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling * 4, 0}, this));
        QVERIFY(ended);
        QCOMPARE(ended->failure, failure);
        QCOMPARE(ended->body, failure == BoundedReply::Failure::None ? QByteArray("{}") : QByteArray());
    }

    // A redirect is not followed, and its body, however large, not read: its status and address are
    // the answer.
    void aRedirectIsNotFollowed()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeHttpResponse redirect = FakeHttpResponse::json(307, QByteArray(1000, ' '));
        redirect.endless = true;
        redirect.withHeader("Location", "http://localhost:1/elsewhere");
        server.enqueue(redirect);
        const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this));
        QVERIFY(ended);
        QCOMPARE(ended->failure, BoundedReply::Failure::None);
        QCOMPARE(ended->status, 307);
        QCOMPARE(ended->location, QByteArray("http://localhost:1/elsewhere"));
        QVERIFY(ended->body.isEmpty());
        QCOMPARE(server.requestCount(), 1);
        QTRY_COMPARE(server.openStreams(), 0); // its connection closed with the call
    }

    // Ended by its owner, by abort() or by deleting it, a call closes its connection at once.
    void anEndedCallClosesItsConnection_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("aborted") << false;
        QTest::newRow("its owner deleted") << true;
    }
    void anEndedCallClosesItsConnection()
    {
        QFETCH(bool, deleted);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeHttpResponse endless = FakeHttpResponse::json(200, QByteArray(10, ' '));
        endless.endless = true;
        server.enqueue(endless);
        auto owner = std::make_unique<QObject>();
        QPointer<BoundedReply> bounded = BoundedReply::get(QNetworkRequest(server.baseUrl()), {1LL << 40, 0}, owner.get());
        std::optional<BoundedReply::Failure> failure;
        connect(bounded, &BoundedReply::finished, this, [&] { failure = bounded->failure(); });
        QTRY_VERIFY(server.streamedBytes() > 0);
        if (deleted)
            owner.reset();
        else
            bounded->abort();
        QCOMPARE(failure, deleted ? std::nullopt : std::optional(BoundedReply::Failure::Aborted));
        QTRY_COMPARE(server.openStreams(), 0);
        QTRY_VERIFY(!bounded);
    }

    // Calls deleted while the network thread runs their transfers, at any stage (before they
    // reach it, connecting, their bodies coming), leave it nothing of theirs to touch: every
    // connection is closed, and the next call is answered.
    void callsDeletedWhileTheirTransfersRunTouchNothing()
    {
        constexpr int kCalls = 12;
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeHttpResponse endless = FakeHttpResponse::json(200, QByteArray(4096, ' '));
        endless.endless = true;
        // The early calls never ask: these are the streaming calls' answers.
        for (int i = 0; i < kCalls; ++i)
            server.enqueue(endless);
        const QNetworkRequest request(server.baseUrl());
        auto early = std::make_unique<QObject>();
        auto streaming = std::make_unique<QObject>();
        for (int i = 0; i < kCalls; ++i) {
            BoundedReply::get(request, {1LL << 40, 0}, early.get());
            BoundedReply::get(request, {1LL << 40, 0}, streaming.get());
        }
        early.reset();
        QTRY_COMPARE(server.openStreams(), kCalls);
        const qint64 streamed = server.streamedBytes();
        QTRY_VERIFY(server.streamedBytes() > streamed);
        streaming.reset();
        QTRY_COMPARE(server.openStreams(), 0);
        server.enqueue(FakeHttpResponse::json(200, "{}"));
        const std::optional<Ended> next = await(BoundedReply::get(request, {kCeiling, 0}, this));
        QVERIFY(next);
        QCOMPARE(next->failure, BoundedReply::Failure::None);
        QCOMPARE(next->body, QByteArray("{}"));
    }

    // An owner that goes away when it hears the end, answered or failed, takes the call with it.
    void anOwnerDeletedOnTheEndTakesTheCall_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("failed") << false;
    }
    void anOwnerDeletedOnTheEndTakesTheCall()
    {
        QFETCH(bool, answered);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, "{}"));
        auto *owner = new QObject;
        const QUrl url = answered ? server.baseUrl() : QUrl(QStringLiteral("ftp://127.0.0.1/"));
        QPointer<BoundedReply> bounded = BoundedReply::get(QNetworkRequest(url), {kCeiling, 0}, owner);
        QPointer<QObject> watched = owner;
        bool ended = false;
        connect(bounded, &BoundedReply::finished, owner, [&] {
            ended = true;
            delete owner;
        });
        QTRY_VERIFY(ended);
        QVERIFY(!watched);
        QVERIFY(!bounded);
    }

    // A page that closes as its call ends (its owner deleted right as the answer comes, while the
    // network thread reads it and tells the end) is never told or touched after it went: calls
    // closed before their end was told hear nothing, and the next call is answered. A few rounds,
    // so that pages close at every moment of the network thread's way.
    void aPageClosedAsItsCallEndsIsNotTouched()
    {
        constexpr int kRounds = 4;
        constexpr int kCalls = 40;
        for (int round = 0; round < kRounds; ++round) {
            FakeHttpServer server;
            QVERIFY(server.listen());
            server.setHandler([](const folvarin::test::FakeHttpRequest &) { return FakeHttpResponse::json(200, "{}"); });
            QHash<QString, QObject *> pages;
            int closed = 0;
            int heard = 0;
            // The answer goes out as its request is read; the page closes on the next turn of this
            // thread, as the answer comes to the network thread.
            connect(&server, &FakeHttpServer::requestReceived, this, [&](const folvarin::test::FakeHttpRequest &request) {
                QObject *page = pages.take(request.path);
                if (!page)
                    return; // the next call's
                QTimer::singleShot(0, this, [&closed, page] {
                    delete page;
                    ++closed;
                });
            });
            for (int i = 0; i < kCalls; ++i) {
                auto *page = new QObject;
                QUrl url = server.baseUrl();
                url.setPath(QStringLiteral("/page/%1").arg(i));
                pages.insert(url.path(), page);
                BoundedReply *bounded = BoundedReply::get(QNetworkRequest(url), {kCeiling, 0}, page);
                connect(bounded, &BoundedReply::finished, page, [&heard, bounded] { heard += bounded->failed() ? 0 : 1; });
            }
            QTRY_COMPARE(closed, kCalls);
            QVERIFY(pages.isEmpty());
            const int heardWhenClosed = heard;
            const std::optional<Ended> next = await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this));
            QVERIFY(next);
            QCOMPARE(next->failure, BoundedReply::Failure::None);
            QCOMPARE(next->body, QByteArray("{}"));
            QCOMPARE(heard, heardWhenClosed); // none told after its page went
            QCOMPARE(server.requestCount(), kCalls + 1);
        }
    }

    // A chunked body counts its framing too: tiny chunks on long lines are no way past the ceiling.
    void chunkFramingCounts()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QByteArray chunk = "1;" + QByteArray(1000, 'e') + "\r\nx\r\n";
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, chunk] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
                for (int i = 0; i < 300; ++i)
                    answer += chunk;
                socket->write(answer + "0\r\n\r\n");
            });
        });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
        const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(url), {kCeiling, 5000}, this));
        QVERIFY(ended);
        QCOMPARE(ended->failure, BoundedReply::Failure::TooLarge);
        QVERIFY(ended->body.isEmpty());
    }

    // https: the answer is read over TLS, from a server whose certificate is trusted, and nothing is
    // sent to one whose certificate is not.
    void httpsIsSpokenAndItsCertificateChecked_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    void httpsIsSpokenAndItsCertificateChecked()
    {
        QFETCH(bool, trusted);
        if (!QSslSocket::supportsSsl())
            QSKIP("TLS is not available here");
        const QSslCertificate certificate = folvarin::test::testCertificate();
        QVERIFY(!certificate.isNull());
        QSslServer server;
        QSslConfiguration own = QSslConfiguration::defaultConfiguration();
        own.setLocalCertificate(certificate);
        own.setPrivateKey(folvarin::test::testPrivateKey());
        server.setSslConfiguration(own);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray request;
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &request] {
                request += socket->readAll();
                if (request.contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"tls\":1}");
            });
        });
        QNetworkRequest get(QUrl(QStringLiteral("https://127.0.0.1:%1/feed").arg(server.serverPort())));
        if (trusted) {
            QSslConfiguration config = get.sslConfiguration();
            config.addCaCertificate(certificate);
            get.setSslConfiguration(config);
        }
        const std::optional<Ended> ended = await(BoundedReply::get(get, {kCeiling, 5000}, this));
        QVERIFY(ended);
        if (trusted) {
            QCOMPARE(ended->failure, BoundedReply::Failure::None);
            QCOMPARE(ended->body, QByteArray(R"({"tls":1})"));
            QVERIFY2(request.startsWith("GET /feed HTTP/1.1\r\nHost: 127.0.0.1:"), request.constData());
        } else {
            QCOMPARE(ended->failure, BoundedReply::Failure::Network);
            QVERIFY(!ended->error.isEmpty());
            QVERIFY(request.isEmpty());
        }
    }

    // The handshake and the exchange go on while the caller's thread is held (as the window's is
    // by a long paint, or many calls' handshakes were): only the end waits for it, and comes there.
    void aCallGoesOnWhileItsCallersThreadIsHeld()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("TLS is not available here");
        HeldTlsServer server;
        QVERIFY(server.port() != 0);
        QNetworkRequest get(QUrl(QStringLiteral("https://127.0.0.1:%1/feed").arg(server.port())));
        QSslConfiguration config = get.sslConfiguration();
        config.addCaCertificate(folvarin::test::testCertificate());
        get.setSslConfiguration(config);
        QObject owner;
        BoundedReply *bounded = BoundedReply::get(get, {kCeiling, 0}, &owner);
        std::optional<Ended> ended;
        QThread *heardOn = nullptr;
        connect(bounded, &BoundedReply::finished, &owner, [&] {
            heardOn = QThread::currentThread();
            ended = Ended{false, false, bounded->failure(), bounded->takeBody(), bounded->status(), bounded->errorString(), {}};
        });
        // This thread's loop turns until the connection is made (the proxy lookup answers here)...
        QTRY_VERIFY(server.accepted.available() > 0 || ended);
        QVERIFY2(!ended, ended ? qPrintable(ended->error) : "");
        // ...and then none of its events: the handshake and the request need another thread.
        server.proceed();
        QVERIFY2(server.requested.tryAcquire(1, folvarin::test::kWorkWaitMs), "the call stood still while its caller's thread was held");
        QVERIFY2(server.fault.isEmpty(), qPrintable(server.fault));
        QVERIFY(!ended);
        QTRY_VERIFY(ended);
        QCOMPARE(heardOn, QThread::currentThread());
        QCOMPARE(ended->failure, BoundedReply::Failure::None);
        QCOMPARE(ended->body, QByteArray(R"({"tls":1})"));
    }

    // A call made on a worker's thread hears its end on that thread.
    void aWorkersCallEndsOnItsThread()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, R"({"worker":1})"));
        QThread worker;
        // Made, heard and deleted on the worker's thread.
        auto *owner = new QObject;
        owner->moveToThread(&worker);
        connect(&worker, &QThread::finished, owner, &QObject::deleteLater);
        std::atomic<QThread *> heardOn = nullptr;
        QByteArray body;
        std::atomic<bool> ended = false;
        const QUrl url = server.baseUrl();
        // Made as the worker starts: what the call needs is handed over by the thread's start,
        // which ThreadSanitizer sees (a queued call would not be).
        connect(&worker, &QThread::started, owner, [&, owner] {
            BoundedReply *bounded = BoundedReply::get(QNetworkRequest(url), {kCeiling, 0}, owner);
            connect(bounded, &BoundedReply::finished, owner, [&, bounded] {
                body = bounded->takeBody();
                heardOn = QThread::currentThread();
                ended = true;
            });
        });
        worker.start();
        auto stop = qScopeGuard([&] {
            worker.quit();
            worker.wait();
        });
        QTRY_VERIFY(ended.load());
        QCOMPARE(heardOn.load(), &worker);
        QCOMPARE(body, QByteArray(R"({"worker":1})"));
    }

    // Short work never waits behind long work: with every thread of Qt's global pool held, and more
    // long jobs running than it has threads (side by side, none queued behind another), a call to
    // a server that answers at once is answered.
    void aCallDoesNotWaitBehindLongWork()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, R"({"ok":true})"));
        std::promise<void> release;
        const std::shared_future<void> held = release.get_future().share();
        QSemaphore running;
        auto letGo = qScopeGuard([&] {
            release.set_value();
            QThreadPool::globalInstance()->waitForDone();
            longWorkPool()->waitForDone();
        });
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            QThreadPool::globalInstance()->start([held, &running] {
                running.release();
                held.wait();
            });
        }
        QObject context;
        for (int i = 0; i < threads + 1; ++i) {
            runInBackground(&context, [held, &running] {
                running.release();
                held.wait();
                return 0;
            }, [](int) {});
        }
        QVERIFY(running.tryAcquire(2 * threads + 1, folvarin::test::kWorkWaitMs));
        const std::optional<Ended> ended =
            await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 10000}, this));
        QVERIFY(ended);
        QCOMPARE(ended->error, QString());
        QCOMPARE(ended->body, QByteArray(R"({"ok":true})"));
    }

    // The system is asked for the proxy of the address without its user part, which still goes to
    // the server as Basic credentials.
    void theProxyIsAskedWithoutTheUserPart()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FakeHttpResponse::json(200, "{}"));
        RecordingProxyFactory factory;
        ProxyLookup::setFactory(&factory);
        auto restore = qScopeGuard([] { ProxyLookup::setFactory(nullptr); });
        QUrl url = server.baseUrl();
        url.setPath(QStringLiteral("/rest"));
        url.setUserName(QStringLiteral("ana"));
        url.setPassword(QStringLiteral("segredo"));
        const std::optional<Ended> ended = await(BoundedReply::get(QNetworkRequest(url), {kCeiling, 10000}, this));
        QVERIFY(ended);
        QCOMPARE(ended->failure, BoundedReply::Failure::None);
        QCOMPARE(server.lastRequest().header("Authorization"), "Basic " + QByteArray("ana:segredo").toBase64());
        const QList<QUrl> asked = factory.asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(asked[0].scheme(), QStringLiteral("http"));
        QVERIFY2(asked[0].userInfo().isEmpty() && !asked[0].toString().contains(QLatin1String("segredo")),
                 qPrintable(asked[0].toString()));
    }

    // Calls to one server at once ask the system once, and the next one soon after is not asked
    // again; another scheme or port is asked for its own.
    void callsToOneServerAskForItsProxyOnce()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const folvarin::test::FakeHttpRequest &) { return FakeHttpResponse::json(200, "{}"); });
        RecordingProxyFactory factory;
        ProxyLookup::setFactory(&factory);
        auto restore = qScopeGuard([] { ProxyLookup::setFactory(nullptr); });
        int answered = 0;
        for (int i = 0; i < 5; ++i) {
            BoundedReply *bounded = BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this);
            connect(bounded, &BoundedReply::finished, this, [&answered, bounded] { answered += !bounded->failed(); });
        }
        QTRY_COMPARE(answered, 5);
        QCOMPARE(factory.asked().size(), 1);
        QVERIFY(await(BoundedReply::get(QNetworkRequest(server.baseUrl()), {kCeiling, 0}, this)));
        QCOMPARE(factory.asked().size(), 1);
        QUrl tls = server.baseUrl();
        tls.setScheme(QStringLiteral("https"));
        BoundedReply::get(QNetworkRequest(tls), {kCeiling, 0}, this)->abort(); // asked at once, then abandoned
        QTRY_COMPARE(factory.asked().size(), 2);
        QCOMPARE(factory.asked().last().scheme(), QStringLiteral("https"));
        // Another port of the same host (no_proxy may name a port alone) is asked for its own.
        FakeHttpServer other;
        QVERIFY(other.listen());
        BoundedReply::get(QNetworkRequest(other.baseUrl()), {kCeiling, 0}, this)->abort();
        QTRY_COMPARE(factory.asked().size(), 3);
        QCOMPARE(factory.asked().last().port(), int(other.port()));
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
