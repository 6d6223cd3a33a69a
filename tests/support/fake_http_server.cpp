/*
 * Plays an HTTP/1.1 server inside the test's own event loop, so it makes progress only while that
 * loop runs. Incoming bytes gather in a buffer per connection; each complete request is cut off
 * it, recorded, announced by signal and then answered in one of several ways: at once, late, byte
 * by byte, repeatedly or without end. The connection table doubles as the list of live sockets:
 * the timers that send later check it before each write and give up once their socket has left it.
 */
#include "fake_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace folvarin::test {

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status without an entry still gets a well-formed status line: 418 goes out as "HTTP/1.1
    // 418 Status".
    default: return "Status";
    }
}

} // namespace

QByteArray FakeHttpRequest::header(const QByteArray &name) const
{
    // The first match wins when a name repeats. An absent header and one sent without a value both
    // come back empty; hasHeader() tells them apart.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FakeHttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeHttpRequest::queryValue(const QString &key) const
{
    // Gives the first value when the key repeats. QUrlQuery does not read "+" as a space, so "a+b"
    // stays "a+b" while "a%20b" becomes "a b".
    return query().queryItemValue(key, QUrl::FullyDecoded);
}

QStringList FakeHttpRequest::queryValues(const QString &key) const
{
    return query().allQueryItemValues(key, QUrl::FullyDecoded);
}

FakeHttpResponse FakeHttpResponse::json(int status, const QByteArray &body)
{
    FakeHttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

FakeHttpResponse FakeHttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeHttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return r;
}

FakeHttpResponse FakeHttpResponse::silence()
{
    FakeHttpResponse r;
    r.silent = true;
    return r;
}

FakeHttpResponse FakeHttpResponse::rawBytes(const QByteArray &bytes)
{
    FakeHttpResponse r;
    // The raw path is chosen by these bytes being non-empty; with none, the response falls back to
    // an ordinary 200 with an empty body.
    r.raw = bytes;
    return r;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    dropConnections();
}

bool FakeHttpServer::listen(quint16 port)
{
    return listen(QHostAddress(QHostAddress::LocalHost), port);
}

bool FakeHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

bool FakeHttpServer::listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    // The plain server from the constructor is replaced, along with any port it was listening on,
    // so call this instead of listen(), not after it.
    delete m_server;
    auto *server = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    server->setSslConfiguration(config);
    // A connection is handed over once its handshake is done.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::onNewConnection);
    m_server = server;
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::close()
{
    m_server->close();
    // Closing the server only stops new connections; the sockets already accepted stay open until
    // they are dropped here.
    dropConnections();
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_server->isListening() ? m_server->serverAddress().toString() : QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

void FakeHttpServer::enqueue(const FakeHttpResponse &response)
{
    m_queue.append(response);
}

void FakeHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The count is a total since the last clearRequests(), not a number of further requests: with
    // two recorded, a count of 3 waits for one more, and a count of 2 returns at once.
    while (m_requests.size() < count && !deadline.hasExpired())
        QTest::qWait(5);
    return m_requests.size() >= count;
}

void FakeHttpServer::dropConnections()
{
    // The table is emptied and our slots are disconnected before abort(), which emits
    // disconnected: its handler would otherwise run in the middle of this loop. deleteLater()
    // leaves a socket valid for callers further up the stack, since this can be reached from a
    // slot or handler that is serving that very socket.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void FakeHttpServer::onNewConnection()
{
    // Several connections may be waiting by the time this runs, so they are taken until none is
    // left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    // One read can bring several requests, so parsing goes on until bytes run short. The table is
    // checked first each time because serving a request may have dropped the connection, and the
    // lookup with [] in tryParse() would put a dead socket back.
    while (m_connections.contains(socket) && tryParse(socket)) {
    }
}

// Parses one complete request off the connection's buffer; false when more bytes are needed.
bool FakeHttpServer::tryParse(QTcpSocket *socket)
{
    Connection &c = m_connections[socket];
    const int headerEnd = int(c.buffer.indexOf("\r\n\r\n"));
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = c.buffer.left(headerEnd).split('\n');
    if (lines.isEmpty())
        return false;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2) {
        writeResponse(socket, FakeHttpResponse::text(400, "bad request line"), true);
        c.buffer.clear();
        return false;
    }
    FakeHttpRequest req;
    req.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    // Only the first "?" splits the target: "/a%20b?x=%31" gives the path "/a b" and the raw query
    // "x=%31", which is decoded later, when a value is asked for.
    const int q = int(target.indexOf('?'));
    req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    req.rawQuery = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
    qsizetype contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = int(line.indexOf(':'));
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        req.headers.append(qMakePair(QByteArray(name), QByteArray(value)));
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line that ends the head. With a head of 80 bytes and a Content-Length of
    // 5 the request takes 89 bytes; at 86 this returns false, leaves the buffer alone and parses
    // the head again when more arrives. Without a Content-Length the body counts as empty.
    const qsizetype total = headerEnd + 4 + contentLength;
    if (c.buffer.size() < total)
        return false;
    req.body = c.buffer.mid(headerEnd + 4, contentLength);
    // The bytes beyond this request stay for the next round. The buffer reference must not be used
    // past this point, as a slot on the signal below may drop the connections and take it away.
    c.buffer.remove(0, total);

    m_requests.append(req);
    Q_EMIT requestReceived(req);
    answer(socket, req);
    return true;
}

// The checks below set which field wins when several are set: silent, then raw, then endless, then
// dripMs, then delayMs. A dripped or raw answer therefore ignores delayMs.
void FakeHttpServer::answer(QTcpSocket *socket, const FakeHttpRequest &request)
{
    FakeHttpResponse response;
    if (!m_queue.isEmpty())
        response = m_queue.takeFirst();
    else if (m_handler)
        response = m_handler(request);
    else
        response = FakeHttpResponse::text(404, "no scripted response");
    if (response.silent)
        return;
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        socket->flush();
        if (response.repeatMs > 0)
            repeat(socket, response);
        else if (!response.keptOpen)
            socket->disconnectFromHost();
        return;
    }
    // Counted when the answer is chosen, so a delayed body counts before it is sent; raw answers
    // have already returned and are left out.
    if (!response.endless)
        m_largestBody = std::max(m_largestBody, qint64(response.body.size()));
    const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    if (response.endless) {
        stream(socket, response);
        return;
    }
    if (response.dripMs > 0) {
        drip(socket, response, close);
        return;
    }
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response, close] {
            // Both checks are needed: the guard turns null once the socket is deleted, while the
            // table already lacks a dropped socket that still awaits its deletion.
            if (guard && m_connections.contains(guard.data()))
                writeResponse(guard.data(), response, close);
        });
        return;
    }
    writeResponse(socket, response, close);
}

void FakeHttpServer::drip(QTcpSocket *socket, const FakeHttpResponse &response, bool close)
{
    socket->write(head(response, close));
    socket->flush();
    QPointer<QTcpSocket> guard(socket);
    auto *timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, guard, timer, sent, response, close] {
        // The head has already promised the full length. A body of 3 bytes with dripMs 20 goes out
        // at about 20, 40 and 60 ms, and the tick near 80 ms ends the timer and closes if asked.
        if (!guard || !m_connections.contains(guard.data()) || *sent >= response.body.size()) {
            timer->deleteLater();
            if (guard && close && *sent >= response.body.size())
                guard->disconnectFromHost();
            return;
        }
        guard->write(response.body.mid(*sent, 1));
        guard->flush();
        ++*sent;
    });
    timer->start(response.dripMs);
}

// A chunked body without an end; the next chunk goes only once the last one left, so the server
// itself holds little while the client decides when to stop.
void FakeHttpServer::stream(QTcpSocket *socket, const FakeHttpResponse &response)
{
    // Built here and not by head(), which always adds a Content-Length that cannot go with chunked
    // framing. A custom reason is not used on this path.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonFor(response.status) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(out);
    const QByteArray piece = response.body.isEmpty() ? QByteArray(64 * 1024, 'x') : response.body;
    // The size line is hexadecimal: "abc" becomes "3", the text and a line end, and the default
    // piece of 65536 bytes is announced as "10000".
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    QPointer<QTcpSocket> guard(socket);
    auto *timer = new QTimer(this);
    // Lowered again by the first tick that finds the client gone, so openStreams() drops only
    // after the event loop has run.
    ++m_openStreams;
    connect(timer, &QTimer::timeout, this, [this, guard, timer, chunk, size = qint64(piece.size())] {
        if (!guard || !m_connections.contains(guard.data()) || guard->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            timer->deleteLater();
            --m_openStreams;
            return;
        }
        // Adds a chunk while less than four pieces wait unsent, which is 256 KiB for the default
        // piece; a client that stops reading thus stops the growth. The total counts the pieces
        // without their framing.
        if (guard->bytesToWrite() < 4 * size) {
            guard->write(chunk);
            m_streamed += size;
        }
    });
    timer->start(1);
}

void FakeHttpServer::repeat(QTcpSocket *socket, const FakeHttpResponse &response)
{
    QPointer<QTcpSocket> guard(socket);
    auto *timer = new QTimer(this);
    // The first copy was sent by answer(), so this timer sends the second one repeatMs later.
    connect(timer, &QTimer::timeout, this, [this, guard, timer, raw = response.raw] {
        if (!guard || !m_connections.contains(guard.data()) || guard->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        guard->write(raw);
        guard->flush();
    });
    timer->start(response.repeatMs);
}

QByteArray FakeHttpServer::head(const FakeHttpResponse &response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
    bool hasType = false;
    for (const auto &h : response.headers) {
        // A scripted length is skipped in favour of the body's real size; a deliberately wrong one
        // has to be sent as raw bytes.
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasType = true;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasType && !response.body.isEmpty())
        out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    return out;
}

void FakeHttpServer::writeResponse(QTcpSocket *socket, const FakeHttpResponse &response, bool close)
{
    socket->write(head(response, close) + response.body);
    socket->flush();
    // disconnectFromHost() waits for pending data to be written, so the answer is not cut short.
    if (close)
        socket->disconnectFromHost();
}

} // namespace folvarin::test
