#include "platform/net/bounded_reply.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace folvarin {

namespace {

// A chunk's size line is a few hex digits and perhaps an extension: anything longer is no chunk.
constexpr qsizetype kMaxChunkLine = 1024;

bool isToken(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool isPlainValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// The comma-separated values of every header of that name, trimmed and in lower case.
QList<QByteArray> listOf(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    QList<QByteArray> out;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : value.split(',')) {
            const QByteArray t = part.trimmed().toLower();
            if (!t.isEmpty())
                out << t;
        }
    }
    return out;
}

} // namespace

// The body's Content-Encoding undone as it comes, gzip or deflate (with or without its zlib wrapper).
struct BoundedReply::Inflater {
    z_stream z{};
    bool gzip = false;
    bool started = false; // a deflate body waits for its first two bytes to tell its form
    bool streamEnded = false;
    QByteArray first;
    QByteArray out = QByteArray(kReadBufferBytes, Qt::Uninitialized);

    ~Inflater()
    {
        if (started)
            inflateEnd(&z);
    }
    bool begin(int windowBits)
    {
        started = inflateInit2(&z, windowBits) == Z_OK;
        return started;
    }
};

BoundedReply *BoundedReply::get(const QNetworkRequest &request, Limits limits, QObject *parent)
{
    return new BoundedReply(request, "GET", {}, limits, parent);
}

BoundedReply *BoundedReply::send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                                 Limits limits, QObject *parent)
{
    return new BoundedReply(request, verb, body, limits, parent);
}

BoundedReply::BoundedReply(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                           Limits limits, QObject *parent)
    : QObject(parent), m_request(request), m_verb(verb), m_requestBody(body), m_url(request.url()), m_limits(limits)
{
    if (limits.deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            fail(Failure::TimedOut, QStringLiteral("No answer within %1 ms").arg(m_limits.deadlineMs));
        });
        m_deadline->start(limits.deadlineMs);
    }
    if (request.transferTimeout() > 0) {
        m_silence = new QTimer(this);
        m_silence->setSingleShot(true);
        connect(m_silence, &QTimer::timeout, this, [this] {
            fail(Failure::TimedOut, QStringLiteral("Nothing came for %1 ms").arg(m_request.transferTimeout()));
        });
        m_silence->start(request.transferTimeout());
    }
    start();
}

BoundedReply::~BoundedReply()
{
    // Deleted before its end (its owner went away): the connection closes with it, without a word.
    m_ended = true;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QByteArray BoundedReply::takeBody()
{
    return std::exchange(m_body, QByteArray());
}

QByteArray BoundedReply::rawHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString BoundedReply::sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void BoundedReply::abort()
{
    fail(Failure::Aborted, QStringLiteral("The call was abandoned"));
}

void BoundedReply::start()
{
    const auto failLater = [this](Failure failure, const QString &text) {
        QTimer::singleShot(0, this, [this, failure, text] { fail(failure, text); });
    };
    const bool tls = m_url.scheme() == QLatin1String("https");
    if (!m_url.isValid() || m_url.host().isEmpty() || (!tls && m_url.scheme() != QLatin1String("http")))
        return failLater(Failure::Protocol, QStringLiteral("Not an http or https address: %1").arg(m_url.toString()));
    for (const QByteArray &name : m_request.rawHeaderList()) {
        if (!isToken(name) || !isPlainValue(m_request.rawHeader(name)))
            return failLater(Failure::Protocol, QStringLiteral("A request header is malformed"));
    }
    if (!isToken(m_verb))
        return failLater(Failure::Protocol, QStringLiteral("Not a request method"));
    if (tls && !QSslSocket::supportsSsl())
        return failLater(Failure::Network, QStringLiteral("TLS is not available on this computer"));

    m_socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    // The socket holds no more than this of the answer; the rest waits in the system's buffers.
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &BoundedReply::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &BoundedReply::peerClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return peerClosed();
        fail(Failure::Network, m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_silence)
            m_silence->start();
    });
    const quint16 port = quint16(m_url.port(tls ? 443 : 80));
    if (tls) {
        auto *ssl = static_cast<QSslSocket *>(m_socket);
        ssl->setSslConfiguration(m_request.sslConfiguration());
        connect(ssl, &QSslSocket::encrypted, this, &BoundedReply::writeRequest);
        ssl->connectToHostEncrypted(m_url.host(), port);
    } else {
        connect(m_socket, &QTcpSocket::connected, this, &BoundedReply::writeRequest);
        m_socket->connectToHost(m_url.host(), port);
    }
}

void BoundedReply::writeRequest()
{
    m_state = State::StatusLine;
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = m_url.scheme() == QLatin1String("https") ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(m_url.port());

    QByteArray head = m_verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    static const QList<QByteArray> ours{"host", "content-length", "connection", "transfer-encoding",
                                        "accept-encoding", "te", "upgrade"};
    bool agent = false;
    for (const QByteArray &name : m_request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (ours.contains(lower))
            continue;
        agent = agent || lower == "user-agent";
        head += name + ": " + m_request.rawHeader(name) + "\r\n";
    }
    if (!agent)
        head += "User-Agent: Mozilla/5.0\r\n";
    head += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n";
    if (!m_requestBody.isEmpty() || m_verb == "POST" || m_verb == "PUT" || m_verb == "PATCH")
        head += "Content-Length: " + QByteArray::number(m_requestBody.size()) + "\r\n";
    head += "\r\n";
    m_socket->write(head + std::exchange(m_requestBody, QByteArray()));
    if (m_silence)
        m_silence->start();
    readAvailable();
}

void BoundedReply::readAvailable()
{
    while (!m_ended && m_socket && m_state != State::Connecting && m_socket->bytesAvailable() > 0) {
        if (m_silence)
            m_silence->start();
        m_in.remove(0, m_pos);
        m_pos = 0;
        const qsizetype at = m_in.size();
        m_in.resize(at + kReadBufferBytes);
        const qint64 got = m_socket->read(m_in.data() + at, kReadBufferBytes);
        m_in.resize(at + std::max<qint64>(got, 0));
        if (got <= 0)
            return;
        parse();
    }
}

// One line of the head, counted against its ceiling; false when it has not all come yet.
bool BoundedReply::takeLine(QByteArray *line, qint64 maxLine)
{
    const qsizetype nl = m_in.indexOf('\n', m_pos);
    const bool head = m_state != State::ChunkSize && m_state != State::ChunkEnd;
    const qint64 length = nl < 0 ? m_in.size() - m_pos : nl + 1 - m_pos;
    if ((head ? m_headBytes + length : length) > maxLine) {
        if (head)
            fail(Failure::HeadTooLarge, QStringLiteral("The answer's headers are larger than %1").arg(sizeText(kMaxHeadBytes)));
        else
            fail(Failure::Protocol, QStringLiteral("Malformed chunked answer"));
        return false;
    }
    if (nl < 0)
        return false;
    if (head) {
        m_headBytes += length;
    } else if ((m_wireBytes += length) > m_limits.maxBytes) {
        // A chunk's framing counts with its body: tiny chunks with long lines are no way around the ceiling.
        fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1").arg(sizeText(m_limits.maxBytes)));
        return false;
    }
    *line = m_in.mid(m_pos, nl - m_pos);
    m_pos = nl + 1;
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

void BoundedReply::parse()
{
    QByteArray line;
    while (!m_ended) {
        switch (m_state) {
        case State::Connecting:
        case State::Done:
            return;
        case State::StatusLine:
            if (!takeLine(&line, kMaxHeadBytes) || !readStatusLine(line))
                return;
            break;
        case State::Headers:
            if (!takeLine(&line, kMaxHeadBytes))
                return;
            if (line.isEmpty()) {
                headEnded();
                break;
            }
            if (!readHeaderLine(line))
                return;
            break;
        case State::Trailers:
            if (!takeLine(&line, kMaxHeadBytes))
                return;
            if (line.isEmpty())
                bodyEnded();
            break;
        case State::ChunkSize: {
            if (!takeLine(&line, kMaxChunkLine))
                return;
            const qsizetype semi = line.indexOf(';');
            const QByteArray digits = (semi < 0 ? line : line.left(semi)).trimmed();
            bool ok = !digits.isEmpty() && digits.size() <= 15;
            const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok || size < 0)
                return fail(Failure::Protocol, QStringLiteral("Malformed chunked answer"));
            if (size == 0) {
                m_state = State::Trailers;
                break;
            }
            m_remaining = size;
            m_state = State::ChunkData;
            break;
        }
        case State::ChunkEnd:
            if (!takeLine(&line, kMaxChunkLine))
                return;
            if (!line.isEmpty())
                return fail(Failure::Protocol, QStringLiteral("Malformed chunked answer"));
            m_state = State::ChunkSize;
            break;
        case State::Body:
        case State::ChunkData: {
            const qint64 available = m_in.size() - m_pos;
            if (available == 0)
                return;
            const qint64 n = m_framing == Framing::UntilClose ? available : std::min(available, m_remaining);
            const qsizetype at = m_pos;
            m_pos += n;
            bodyBytes(m_in.constData() + at, n);
            if (m_ended || m_framing == Framing::UntilClose)
                break;
            m_remaining -= n;
            if (m_remaining > 0)
                break;
            if (m_state == State::ChunkData)
                m_state = State::ChunkEnd;
            else
                bodyEnded();
            break;
        }
        }
    }
}

bool BoundedReply::readStatusLine(const QByteArray &line)
{
    // HTTP/1.x 200 Reason
    const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") && (line[7] == '0' || line[7] == '1')
        && line[8] == ' ' && std::all_of(line.begin() + 9, line.begin() + 12, [](char c) { return c >= '0' && c <= '9'; })
        && (line.size() == 12 || line[12] == ' ');
    if (!ok) {
        fail(Failure::Protocol, QStringLiteral("Not an HTTP/1.1 answer"));
        return false;
    }
    m_status = line.mid(9, 3).toInt();
    if (m_status < 100 || m_status == 101) {
        fail(Failure::Protocol, QStringLiteral("Unexpected HTTP status %1").arg(m_status));
        return false;
    }
    m_headers.clear();
    m_state = State::Headers;
    return true;
}

bool BoundedReply::readHeaderLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
    if (!isToken(name)) { // a folded line too: a space where a name starts
        fail(Failure::Protocol, QStringLiteral("Malformed header in the answer"));
        return false;
    }
    m_headers.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

void BoundedReply::headEnded()
{
    if (m_status < 200) { // an interim answer: the real one follows
        m_status = 0;
        m_state = State::StatusLine;
        return;
    }
    // A redirect is not followed: its body is never read, whatever it is.
    if (isRedirect() || m_verb == "HEAD" || m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
        return bodyEnded();
    }

    QList<QByteArray> encodings = listOf(m_headers, "content-encoding");
    encodings.removeAll("identity");
    if (encodings.size() > 1 || (encodings.size() == 1 && encodings[0] != "gzip" && encodings[0] != "x-gzip"
                                 && encodings[0] != "deflate"))
        return fail(Failure::Decompression, QStringLiteral("The answer is encoded as \"%1\", which was not asked for")
                                                .arg(QString::fromLatin1(encodings.join(", ")).left(100)));
    if (!encodings.isEmpty()) {
        m_inflater = std::make_unique<Inflater>();
        m_inflater->gzip = encodings[0] != "deflate";
        if (m_inflater->gzip && !m_inflater->begin(16 + MAX_WBITS))
            return fail(Failure::Decompression, QStringLiteral("Cannot start decompressing the answer"));
    }

    const QList<QByteArray> transfer = listOf(m_headers, "transfer-encoding");
    if (!transfer.isEmpty()) {
        if (transfer != QList<QByteArray>{"chunked"})
            return fail(Failure::Protocol, QStringLiteral("The answer's transfer encoding is not chunked"));
        m_framing = Framing::Chunked;
        m_state = State::ChunkSize;
        return;
    }
    const QList<QByteArray> lengths = listOf(m_headers, "content-length");
    if (!lengths.isEmpty()) {
        bool ok = std::all_of(lengths.begin(), lengths.end(), [&](const QByteArray &v) {
            return v == lengths[0] && v.size() <= 18
                && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
        const qint64 length = ok ? lengths[0].toLongLong(&ok) : 0;
        if (!ok)
            return fail(Failure::Protocol, QStringLiteral("Malformed Content-Length in the answer"));
        // A length declared above the ceiling ends the answer before its body comes.
        if (length > m_limits.maxBytes)
            return fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1").arg(sizeText(m_limits.maxBytes)));
        m_framing = Framing::Length;
        m_remaining = length;
        if (length == 0)
            return bodyEnded();
        m_state = State::Body;
        return;
    }
    m_framing = Framing::UntilClose;
    m_state = State::Body;
}

void BoundedReply::bodyBytes(const char *data, qint64 size)
{
    // Counted as they come and once decompressed: neither may pass the ceiling.
    m_wireBytes += size;
    if (m_wireBytes > m_limits.maxBytes)
        return fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1").arg(sizeText(m_limits.maxBytes)));
    if (!m_inflater) {
        keep(data, size);
        return;
    }
    Inflater &f = *m_inflater;
    if (!f.started) {
        // deflate: a zlib stream names itself in its first two bytes; anything else is raw deflate.
        f.first.append(data, size);
        if (f.first.size() < 2)
            return;
        const auto b0 = uchar(f.first[0]);
        const auto b1 = uchar(f.first[1]);
        const bool zlib = (b0 & 0x0f) == 8 && ((b0 << 8) | b1) % 31 == 0;
        if (!f.begin(zlib ? MAX_WBITS : -MAX_WBITS))
            return fail(Failure::Decompression, QStringLiteral("Cannot start decompressing the answer"));
        const QByteArray first = std::exchange(f.first, QByteArray());
        return inflateBytes(first.constData(), first.size());
    }
    inflateBytes(data, size);
}

void BoundedReply::inflateBytes(const char *data, qint64 size)
{
    Inflater &f = *m_inflater;
    if (f.streamEnded) {
        if (!f.gzip)
            return fail(Failure::Decompression, QStringLiteral("Data after the end of the compressed answer"));
        inflateReset(&f.z); // gzip members one after the other
        f.streamEnded = false;
    }
    f.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    f.z.avail_in = uInt(size);
    for (;;) {
        f.z.next_out = reinterpret_cast<Bytef *>(f.out.data());
        f.z.avail_out = uInt(f.out.size());
        const int rc = inflate(&f.z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return fail(Failure::Decompression, QStringLiteral("The compressed answer does not decompress (%1)")
                                                    .arg(QString::fromLatin1(f.z.msg ? f.z.msg : "zlib error")));
        if (!keep(f.out.constData(), f.out.size() - qint64(f.z.avail_out)))
            return;
        if (rc == Z_STREAM_END) {
            f.streamEnded = true;
            if (f.z.avail_in == 0)
                return;
            if (!f.gzip)
                return fail(Failure::Decompression, QStringLiteral("Data after the end of the compressed answer"));
            inflateReset(&f.z);
            f.streamEnded = false;
            continue;
        }
        if (f.z.avail_out != 0 || rc == Z_BUF_ERROR)
            return; // all it was given is taken, and all it made is out
    }
}

bool BoundedReply::keep(const char *data, qint64 size)
{
    if (m_body.size() + size > m_limits.maxBytes) {
        fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1").arg(sizeText(m_limits.maxBytes)));
        return false;
    }
    m_body.append(data, size);
    return true;
}

void BoundedReply::bodyEnded()
{
    if (m_inflater && m_wireBytes > 0 && !m_inflater->streamEnded)
        return fail(Failure::Decompression, QStringLiteral("The compressed answer ended before its end"));
    m_state = State::Done;
    end();
}

void BoundedReply::peerClosed()
{
    if (m_ended)
        return;
    readAvailable();
    if (m_ended)
        return;
    if (m_state == State::Body && m_framing == Framing::UntilClose)
        return bodyEnded();
    fail(Failure::Network, m_status == 0 ? QStringLiteral("The server closed the connection without answering")
                                         : QStringLiteral("The server closed the connection before the answer's end"));
}

void BoundedReply::fail(Failure failure, const QString &text)
{
    if (m_ended)
        return;
    m_failure = failure;
    m_errorString = text;
    m_body = QByteArray();
    end();
}

void BoundedReply::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_deadline)
        m_deadline->stop();
    if (m_silence)
        m_silence->stop();
    // The connection goes with the call: nothing reads for it once it has ended.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_inflater.reset();
    m_in = QByteArray();
    m_pos = 0;
    Q_EMIT finished();
    deleteLater();
}

} // namespace folvarin
