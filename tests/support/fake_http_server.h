#pragma once

#include "test_main.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QHostAddress;
class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

namespace folvarin::test {

// One request as the fake server received it.
struct FakeHttpRequest {
    QByteArray method;                              // "GET", "POST", ...
    QString path;                                   // decoded path, e.g. "/rest/v1/clientes"
    QString rawQuery;                               // query as sent (still percent-encoded)
    QList<QPair<QByteArray, QByteArray>> headers;   // in arrival order, names as sent
    QByteArray body;

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Query items decoded (a key may repeat; queryValues returns every value in order).
    QUrlQuery query() const { return QUrlQuery(rawQuery); }
    QString queryValue(const QString &key) const;
    QStringList queryValues(const QString &key) const;
};

// A scripted answer. `silent` keeps the connection open without answering (for time-outs).
struct FakeHttpResponse {
    int status = 200;
    QByteArray reason;                              // empty: the usual text for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool silent = false;
    int delayMs = 0;                                // answer after this many milliseconds
    int dripMs = 0;                                 // > 0: the body goes one byte every dripMs
    bool endless = false;                           // chunks of `body` go for as long as the client reads
    QByteArray raw;                                 // non-empty: these bytes alone (head, framing, body) go,
                                                    // and the connection closes after them
    bool keptOpen = false;                          // with `raw`: the connection stays open after them
    int repeatMs = 0;                               // with `raw`, > 0: they go again every repeatMs for as
                                                    // long as the client stays (interim heads without end)

    static FakeHttpResponse json(int status, const QByteArray &body);
    static FakeHttpResponse text(int status, const QByteArray &body,
                                 const QByteArray &contentType = "text/plain; charset=utf-8");
    static FakeHttpResponse silence();
    static FakeHttpResponse rawBytes(const QByteArray &bytes);
    FakeHttpResponse &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(QByteArray(name), QByteArray(value)));
        return *this;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 for tests. Every request is recorded; the answer is the next
// queued response, else the handler's, else 404. Keep-alive connections are served request by request.
//
//   FakeHttpServer server;
//   QVERIFY(server.listen());
//   server.enqueue(FakeHttpResponse::json(200, R"({"ok":true})"));
//   ... point the client at server.baseUrl() ...
//   QVERIFY(server.waitForRequests(1));
//   QCOMPARE(server.requests().at(0).path, QStringLiteral("/x"));
class FakeHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 (or `address`, such as ::1); port 0 picks a free one.
    bool listen(quint16 port = 0);
    bool listen(const QHostAddress &address, quint16 port = 0);
    // Speaks https on 127.0.0.1 with `certificate` (test_certificate.h has one); baseUrl() says so.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    void close();
    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:<port>", "http://[::1]:<port>", "https://127.0.0.1:<port>"

    // Scripted answers, used first in first out before the handler.
    void enqueue(const FakeHttpResponse &response);
    void setHandler(Handler handler);

    const QList<FakeHttpRequest> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    const FakeHttpRequest &lastRequest() const { return m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    // Spins the event loop until `count` requests in total were received (true) or time runs out.
    bool waitForRequests(int count, int timeoutMs = kWorkWaitMs);

    // Drops every open connection (silent ones included).
    void dropConnections();

    // Bytes of endless bodies handed to the network so far.
    qint64 streamedBytes() const { return m_streamed; }
    // Endless answers still being sent.
    int openStreams() const { return m_openStreams; }
    // The largest body answered so far, in bytes (endless ones aside).
    qint64 largestBodySent() const { return m_largestBody; }

Q_SIGNALS:
    void requestReceived(const folvarin::test::FakeHttpRequest &request);

private:
    struct Connection {
        QByteArray buffer;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool tryParse(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeHttpRequest &request);
    static void writeResponse(QTcpSocket *socket, const FakeHttpResponse &response, bool close);
    static QByteArray head(const FakeHttpResponse &response, bool close);
    void drip(QTcpSocket *socket, const FakeHttpResponse &response, bool close);
    void stream(QTcpSocket *socket, const FakeHttpResponse &response);
    void repeat(QTcpSocket *socket, const FakeHttpResponse &response);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QList<FakeHttpResponse> m_queue;
    Handler m_handler;
    QList<FakeHttpRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    qint64 m_streamed = 0;
    int m_openStreams = 0;
    qint64 m_largestBody = 0;
};

} // namespace folvarin::test
