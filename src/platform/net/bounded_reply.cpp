#include "platform/net/bounded_reply.h"

#include "platform/net/address_text.h"
#include "platform/net/curl_multi.h"
#include "platform/net/proxy_lookup.h"
#include "platform/net/tls_trust_store.h"

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <curl/curl.h>
#include <zlib.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace folvarin {

namespace {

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

// libcurl's own words for a failure it saw: its error buffer, or the code's text.
QString curlText(int code, const char *error)
{
    const QString text = QString::fromUtf8(error).trimmed();
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(code))) : text;
}

// A read buffer that takes the whole head libcurl keeps of an HTTP/2 answer.
constexpr long kHttp2HeadReadBytes = 128 * 1024 + 1024;

QString unexpectedStatusText(long status)
{
    return QStringLiteral("Unexpected HTTP status %1").arg(status);
}

QString headText()
{
    return QStringLiteral("The answer's headers are larger than %1").arg(BoundedReply::sizeText(BoundedReply::kMaxHeadBytes));
}

// A gzip or deflate body decoded with zlib as it comes: every member of a gzip body is read, a
// deflate body may come with its zlib wrapping or without, and the stream's end is known.
class Inflater
{
public:
    explicit Inflater(bool gzip) : m_gzip(gzip), m_probing(!gzip)
    {
        // gzip (or zlib, as curl takes it); deflate first as zlib-wrapped.
        m_ready = inflateInit2(&m_z, gzip ? MAX_WBITS + 32 : MAX_WBITS) == Z_OK;
    }
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Decodes `n` more bytes, handing each decoded piece to `keep`, which returns false to stop;
    // the error's text when the stream does not decode.
    template<typename Keep>
    QString feed(const char *data, size_t n, Keep keep)
    {
        if (!m_ready)
            return brokenText(QStringLiteral("zlib could not start"));
        if (n == 0)
            return {};
        m_fed = true;
        if (m_end && !m_gzip)
            return QStringLiteral("The compressed answer goes on after its end");
        if (m_probing)
            m_seen.append(data, qsizetype(n));
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(n);
        for (;;) {
            if (m_end) {
                // Another gzip member follows the one that ended.
                inflateReset(&m_z);
                m_end = false;
            }
            m_z.next_out = reinterpret_cast<Bytef *>(m_out);
            m_z.avail_out = uInt(sizeof m_out);
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && m_probing) {
                // No zlib wrapping: the bytes so far again, as raw deflate.
                m_probing = false;
                if (inflateReset2(&m_z, -MAX_WBITS) != Z_OK)
                    return brokenText(QStringLiteral("zlib could not start"));
                m_z.next_in = reinterpret_cast<Bytef *>(m_seen.data());
                m_z.avail_in = uInt(m_seen.size());
                continue;
            }
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return brokenText(m_z.msg ? QString::fromUtf8(m_z.msg) : QStringLiteral("zlib error %1").arg(rc));
            const size_t produced = sizeof m_out - m_z.avail_out;
            if (produced > 0 && !keep(m_out, produced))
                return {};
            if (m_probing && m_z.total_in >= 2) {
                // Its zlib header was read: no second reading.
                m_probing = false;
                m_seen = QByteArray();
            }
            if (rc == Z_STREAM_END) {
                m_end = true;
                if (m_z.avail_in == 0)
                    break;
                if (!m_gzip)
                    return QStringLiteral("The compressed answer goes on after its end");
            } else if (rc == Z_BUF_ERROR || (m_z.avail_in == 0 && m_z.avail_out > 0)) {
                break; // all taken and given out: more bytes are needed
            }
        }
        return {};
    }

    // The body ended: it was whole if its stream (its last gzip member) reached its end.
    bool whole() const { return m_end || !m_fed; }

private:
    static QString brokenText(const QString &why)
    {
        return QStringLiteral("The compressed answer does not decompress (%1)").arg(why);
    }

    z_stream m_z{};
    bool m_gzip;
    bool m_probing;
    bool m_ready = false;
    bool m_fed = false;
    bool m_end = false;
    QByteArray m_seen;
    char m_out[16 * 1024];
};

QString ceilingText(qint64 maxBytes)
{
    return QStringLiteral("The answer is larger than %1").arg(BoundedReply::sizeText(maxBytes));
}

bool isRedirectStatus(int status)
{
    return status >= 300 && status < 400 && status != 304;
}

} // namespace

struct BoundedReply::Transfer final : CurlTransfer {
    // Set where the call was made, before the transfer starts; read-only after.
    curl_slist *headers = nullptr;
    QByteArray verb;
    QByteArray requestBody; // libcurl reads it from here, after its caller may be gone
    qint64 maxBytes = 0;
    int deadlineMs = 0;
    QElapsedTimer clock;

    // Read by the caller's silence timer while the network thread moves it.
    std::atomic<qint64> lastHeardMs{0}; // on clock

    // The network thread's alone until the end is handed over.
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<Inflater> inflater; // a compressed body's decoder
    qint64 headBytes = 0;
    qint64 wireBytes = 0;
    bool headEnded = false;
    bool statusLineNext = true; // the head's next line is a status line
    Failure stopped = Failure::None; // why a callback ended the transfer
    QString stoppedText;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> heads;
    QByteArray body;
    // The end, as the caller reads it.
    Failure failure = Failure::None;
    QString errorString;

    // The caller, to be told of the end; cleared under the lock as it goes, so that nothing is
    // posted to it once it is being deleted. The end is recorded and told under the same lock, and
    // the caller reads it under that lock: the lock, not the queued call, hands it over.
    std::mutex ownerMutex;
    BoundedReply *owner = nullptr;
    bool endRecorded = false;

    ~Transfer() override { curl_slist_free_all(headers); }

    void disown()
    {
        const std::lock_guard<std::mutex> lock(ownerMutex);
        owner = nullptr;
    }

    void ended(bool started, int code) override
    {
        if (!started)
            conclude(Failure::Network, QStringLiteral("libcurl could not start the call"));
        else
            readEnd(code);
        // The caller hears of it on its own thread, and only if it is still there: a call by name,
        // which carries nothing of ours across.
        const std::lock_guard<std::mutex> lock(ownerMutex);
        endRecorded = true;
        if (owner)
            QMetaObject::invokeMethod(owner, "transferEnded", Qt::QueuedConnection);
    }

    void conclude(Failure f, const QString &text)
    {
        failure = f;
        errorString = text;
        if (f != Failure::None)
            body = QByteArray();
    }

    void readEnd(int code)
    {
        long code2 = 0;
        curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &code2);
        if (code2 >= 200)
            status = int(code2);

        // A redirect's whole head read, and its body left on purpose.
        if (headEnded && isRedirectStatus(status))
            return conclude(Failure::None, {});
        if (stopped != Failure::None)
            return conclude(stopped, stoppedText);
        // Ended after an interim head: no answer came, unless it was the deadline that ended the
        // call, which is named in its own words whatever heads came before it.
        if (code2 > 0 && code2 < 200 && CURLcode(code) != CURLE_OPERATION_TIMEDOUT)
            return conclude(Failure::Protocol, unexpectedStatusText(code2));
        if (wireBytes > maxBytes)
            return conclude(Failure::TooLarge, ceilingText(maxBytes));
        switch (CURLcode(code)) {
        case CURLE_OK:
            if (inflater && !inflater->whole())
                return conclude(Failure::Decompression, QStringLiteral("The compressed answer ended before its end"));
            return conclude(Failure::None, {});
        case CURLE_OPERATION_TIMEDOUT:
            return conclude(Failure::TimedOut, QStringLiteral("No answer within %1 ms").arg(deadlineMs));
        case CURLE_FILESIZE_EXCEEDED:
            // A redirect that declares a large body is still only a redirect.
            if (isRedirectStatus(status))
                return conclude(Failure::None, {});
            return conclude(Failure::TooLarge, ceilingText(maxBytes));
        case CURLE_OUT_OF_MEMORY:
            // libcurl keeps no header line longer than its own limit (100 KiB), well past ours.
            if (!headEnded)
                return conclude(Failure::HeadTooLarge, headText());
            break;
        case CURLE_RECV_ERROR:
            // Nor a line of a proxy's answer to CONNECT longer than 16 KiB.
            if (!headEnded && QByteArrayView(error) == "CONNECT response too large")
                return conclude(Failure::HeadTooLarge, headText());
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
            return conclude(Failure::Protocol, curlText(code, error));
        default:
            break;
        }
        // No connection, TLS refused, a proxy's refusal, or the answer cut before its end (a reset is
        // no end): whatever came is no answer.
        conclude(Failure::Network, curlText(code, error));
    }

    void stop(Failure f, const QString &text)
    {
        if (stopped != Failure::None)
            return;
        stopped = f;
        stoppedText = text;
    }

    void heard()
    {
        // A clock read, not a timer restarted: libcurl reports every header line.
        lastHeardMs.store(clock.elapsed(), std::memory_order_relaxed);
    }

    void keepHeaderLine(QByteArrayView line)
    {
        // Kept as they come: libcurl's own list walks all of them for each one it gives, which a head
        // of many short lines turns into seconds.
        if (std::exchange(statusLineNext, false))
            return;
        const bool folded = line.startsWith(' ') || line.startsWith('\t');
        line = line.trimmed();
        if (line.isEmpty())
            return;
        if (folded && !heads.isEmpty()) {
            heads.last().second += ' ' + line.toByteArray();
            return;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            heads.append({line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }

    // Every comma-separated part of the headers called `name`, trimmed.
    QList<QByteArray> headerParts(const QByteArray &name) const
    {
        QList<QByteArray> parts;
        for (const auto &[key, value] : heads) {
            if (key.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            for (const QByteArray &part : value.split(','))
                parts << part.trimmed();
        }
        return parts;
    }

    bool lengthsAgree()
    {
        // Two lengths leave the body's end to a guess: the stray bytes of one would be read as the answer.
        const QList<QByteArray> lengths = headerParts("Content-Length");
        for (const QByteArray &length : lengths) {
            if (length != lengths.first()) {
                stop(Failure::Protocol, QStringLiteral("The answer declares two different lengths"));
                return false;
            }
        }
        return true;
    }

    bool encodingAsked()
    {
        QList<QByteArray> encodings;
        for (const QByteArray &part : headerParts("Content-Encoding")) {
            const QByteArray t = part.toLower();
            if (!t.isEmpty() && t != "identity")
                encodings << t;
        }
        if (encodings.isEmpty())
            return true;
        if (encodings.size() == 1 && (encodings[0] == "gzip" || encodings[0] == "x-gzip" || encodings[0] == "deflate")) {
            inflater = std::make_unique<Inflater>(encodings[0] != "deflate");
            return true;
        }
        stop(Failure::Decompression, QStringLiteral("The answer is encoded as \"%1\", which was not asked for")
                                         .arg(QString::fromLatin1(encodings.join(", ")).left(100)));
        return false;
    }

    // The head, a line at a time: counted, and read once it has ended. A proxy's answer to CONNECT
    // comes here too and counts as part of it; its status is no answer's (libcurl says 0 for it).
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        const size_t n = size * count;
        t->headBytes += qint64(n);
        if (t->headBytes > kMaxHeadBytes) {
            t->stop(Failure::HeadTooLarge, headText());
            return 0;
        }
        const bool blank = n <= 2 && n > 0 && (data[0] == '\r' || data[0] == '\n');
        if (t->headEnded)
            return n;
        if (!blank) {
            t->keepHeaderLine(QByteArrayView(data, qsizetype(n)));
            return n;
        }
        t->statusLineNext = true;
        long code = 0;
        curl_easy_getinfo(t->easy(), CURLINFO_RESPONSE_CODE, &code);
        if (code == 101) {
            // A switch of protocol nobody asked for: what follows is no HTTP answer.
            t->stop(Failure::Protocol, unexpectedStatusText(code));
            return 0;
        }
        if (code < 200) {
            t->heads.clear();
            return n; // an interim answer: the real one follows
        }
        t->headEnded = true;
        t->status = int(code);
        if (!t->lengthsAgree())
            return 0;
        if (isRedirectStatus(t->status))
            return 0; // never followed, and its body, whatever it is, never read
        if (code == 204 || code == 304 || t->verb == "HEAD")
            return n;
        return t->encodingAsked() ? n : 0;
    }

    // The body as it came, decoded here when compressed; what it decodes to is counted against
    // the ceiling as it comes, so that a bomb is stopped within a piece of its ceiling.
    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        const size_t n = size * count;
        if (t->wireBytes > t->maxBytes) {
            t->stop(Failure::TooLarge, ceilingText(t->maxBytes));
            return 0;
        }
        const auto keep = [t](const char *decoded, size_t k) {
            if (t->body.size() + qint64(k) > t->maxBytes) {
                t->stop(Failure::TooLarge, ceilingText(t->maxBytes));
                return false;
            }
            t->body.append(decoded, qsizetype(k));
            return true;
        };
        if (!t->inflater)
            return keep(data, n) ? n : 0;
        const QString fault = t->inflater->feed(data, n, keep);
        if (!fault.isEmpty())
            t->stop(Failure::Decompression, fault);
        return t->stopped == Failure::None ? n : 0;
    }

    // Between reads: the body as it came (a chunked body's framing too) against the ceiling, so
    // that tiny chunks on endless lines are no way past it.
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *t = static_cast<Transfer *>(self);
        if (t->wireBytes <= t->maxBytes)
            return 0;
        t->stop(Failure::TooLarge, ceilingText(t->maxBytes));
        return 1;
    }

    // Every byte that came or went, as libcurl reports it: the body's as they came are counted,
    // and any of them means the exchange is not silent.
    static int debug(CURL *, curl_infotype type, char *, size_t size, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        switch (type) {
        case CURLINFO_DATA_IN:
            t->wireBytes += qint64(size);
            t->heard();
            break;
        case CURLINFO_HEADER_IN:
        case CURLINFO_HEADER_OUT:
        case CURLINFO_DATA_OUT:
        case CURLINFO_SSL_DATA_IN:
        case CURLINFO_SSL_DATA_OUT:
            t->heard();
            break;
        default:
            break;
        }
        return 0;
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
    m_clock.start();
    const QString fault = requestFault();
    if (!fault.isEmpty()) {
        QTimer::singleShot(0, this, [this, fault] { fail(Failure::Protocol, fault); });
        return;
    }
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
            // Bytes that came meanwhile only moved the silence's start.
            const qint64 heardMs = m_transfer ? m_transfer->lastHeardMs.load(std::memory_order_relaxed) : 0;
            const qint64 quiet = m_clock.elapsed() - heardMs;
            if (quiet < m_request.transferTimeout())
                return m_silence->start(int(m_request.transferTimeout() - quiet));
            fail(Failure::TimedOut, QStringLiteral("Nothing came for %1 ms").arg(m_request.transferTimeout()));
        });
        m_silence->start(request.transferTimeout());
    }
    // The system's answer may take a desktop's proxy script: it is asked away from this thread.
    ProxyLookup::find(m_url, this, [this](const QNetworkProxy &proxy) { start(proxy); });
}

BoundedReply::~BoundedReply()
{
    // Deleted before its end (its owner went away): the transfer ends with it, without a word,
    // and nothing more is posted here.
    m_ended = true;
    release();
}

QString BoundedReply::requestFault() const
{
    const QString scheme = m_url.scheme();
    if (!m_url.isValid() || m_url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("Not an http or https address: %1").arg(addressText(m_url));
    for (const QByteArray &name : m_request.rawHeaderList()) {
        if (!isToken(name) || !isPlainValue(m_request.rawHeader(name)))
            return QStringLiteral("A request header is malformed");
    }
    if (!isToken(m_verb))
        return QStringLiteral("Not a request method");
    return {};
}

void BoundedReply::start(const QNetworkProxy &proxy)
{
    if (m_ended)
        return;
    long timeoutMs = 0;
    if (m_deadline) {
        // From here libcurl keeps the deadline, for what is left of it.
        m_deadline->stop();
        timeoutMs = std::max<long>(1, long(m_limits.deadlineMs - m_clock.elapsed()));
    }
    auto transfer = std::make_shared<Transfer>();
    Transfer *t = transfer.get();
    CURL *e = t->easy();
    if (!e)
        return fail(Failure::Network, QStringLiteral("libcurl could not start a transfer"));
    t->verb = m_verb;
    t->requestBody = m_requestBody;
    t->maxBytes = m_limits.maxBytes;
    t->deadlineMs = m_limits.deadlineMs;
    t->clock = m_clock;

    bool ok = true;
    const auto set = [&](CURLoption option, auto value) { ok = curl_easy_setopt(e, option, value) == CURLE_OK && ok; };
    const QByteArray url = m_url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    set(CURLOPT_ERRORBUFFER, t->error);
    set(CURLOPT_URL, url.constData());
    ok = speakOnlyHttp(e) && ok;
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, timeoutMs);
    // The body comes as it was sent; a compressed one is decoded here (Accept-Encoding below).
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // A declared length above the ceiling ends the answer before its body comes.
    set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxBytes));
    set(CURLOPT_HEADERFUNCTION, &Transfer::header);
    set(CURLOPT_HEADERDATA, static_cast<void *>(t));
    set(CURLOPT_WRITEFUNCTION, &Transfer::write);
    set(CURLOPT_WRITEDATA, static_cast<void *>(t));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    set(CURLOPT_XFERINFODATA, static_cast<void *>(t));
    // The bytes libcurl reports are counted, never written anywhere.
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_DEBUGFUNCTION, &Transfer::debug);
    set(CURLOPT_DEBUGDATA, static_cast<void *>(t));

    // Exactly the system's proxy, or none: libcurl reads no proxy setting of its own.
    QByteArray proxyAddress;
    if (proxy.type() != QNetworkProxy::NoProxy && !proxy.hostName().isEmpty()) {
        QUrl p;
        p.setScheme(proxy.type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("socks5h") : QStringLiteral("http"));
        p.setHost(proxy.hostName());
        p.setPort(proxy.port());
        proxyAddress = p.toEncoded();
    }
    set(CURLOPT_PROXY, proxyAddress.constData());
    // The environment's no_proxy as curl reads it (a bare name covers its subdomains, "*" every
    // host), beside what the system made of it; nothing else of libcurl's own reading.
    const QByteArray noProxy = qEnvironmentVariableIsSet("no_proxy") ? qgetenv("no_proxy") : qgetenv("NO_PROXY");
    set(CURLOPT_NOPROXY, noProxy.constData());
    if (!proxyAddress.isEmpty() && !proxy.user().isEmpty()) {
        set(CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
        set(CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
    }
    // The address's own credentials, as Basic.
    if (!m_url.userName().isEmpty()) {
        set(CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        set(CURLOPT_USERNAME, m_url.userName(QUrl::FullyDecoded).toUtf8().constData());
        set(CURLOPT_PASSWORD, m_url.password(QUrl::FullyDecoded).toUtf8().constData());
    }

    // TLS: the peer and its name checked (libcurl's defaults) against the system's trust store, or
    // against exactly the authorities the request names, as Qt's sockets would.
    set(CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (m_url.scheme() == QLatin1String("https")) {
        // Calls to a server being reached wait to learn whether it speaks HTTP/2, and then share
        // its connection rather than each opening one.
        set(CURLOPT_PIPEWAIT, 1L);
        // libcurl (7.88) keeps up to 128 KiB of an HTTP/2 head and hands it over a read buffer at
        // a time, coming back for the rest only when the connection brings more: with its 16 KiB
        // buffer, a head past that waited for the deadline, unread and uncounted.
        set(CURLOPT_BUFFERSIZE, kHttp2HeadReadBytes);
        // (Only an https call asks: the request's TLS settings load Qt's TLS backend.)
        QByteArray pem;
        for (const QSslCertificate &c : m_request.sslConfiguration().caCertificates())
            pem += c.toPem();
        // The authorities loaded once for every connection. Authorities the request names go to
        // libcurl as well: it keeps connections and TLS sessions apart by them, so that no call
        // resumes a session or reuses a connection checked against other authorities than its
        // own (and reads them itself where the store cannot be handed over).
        TlsTrustStore::attach(e, pem);
        if (!pem.isEmpty()) {
            curl_blob blob{pem.data(), size_t(pem.size()), CURL_BLOB_COPY};
            set(CURLOPT_CAINFO_BLOB, &blob);
            set(CURLOPT_CAPATH, static_cast<const char *>(nullptr));
        }
    }

    // The request: its headers as given (libcurl writes the framing ones itself), no Expect wait,
    // and no content type the caller did not name.
    static const QList<QByteArray> ours{"host", "content-length", "connection", "transfer-encoding",
                                        "accept-encoding", "te", "upgrade", "expect"};
    bool agent = false;
    bool type = false;
    for (const QByteArray &name : m_request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (ours.contains(lower))
            continue;
        agent = agent || lower == "user-agent";
        type = type || lower == "content-type";
        t->headers = curl_slist_append(t->headers, (name + ": " + m_request.rawHeader(name)).constData());
    }
    t->headers = curl_slist_append(t->headers, "Expect:");
    t->headers = curl_slist_append(t->headers, "Accept-Encoding: gzip, deflate");
    if (!agent)
        set(CURLOPT_USERAGENT, "Mozilla/5.0");
    const bool withBody = !m_requestBody.isEmpty() || m_verb == "POST" || m_verb == "PUT" || m_verb == "PATCH";
    if (withBody && !type)
        t->headers = curl_slist_append(t->headers, "Content-Type:");
    set(CURLOPT_HTTPHEADER, t->headers);
    if (m_verb == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (m_verb != "GET" && m_verb != "POST") {
        set(CURLOPT_CUSTOMREQUEST, m_verb.constData());
    }
    if (withBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->requestBody.size()));
        set(CURLOPT_POSTFIELDS, t->requestBody.constData());
    }
    if (!ok)
        return fail(Failure::Protocol, QStringLiteral("libcurl refused a setting of the call"));

    // From here the network thread runs it, and posts its end back to this thread.
    t->owner = this;
    m_transfer = transfer;
    CurlMulti::add(std::move(transfer));
}

void BoundedReply::transferEnded()
{
    // The network thread is done with the transfer: what it kept is taken here, on this thread,
    // under the lock it was recorded under.
    if (m_ended || !m_transfer)
        return;
    Transfer &t = *m_transfer;
    Failure failure = Failure::None;
    QString errorString;
    QByteArray body;
    {
        const std::lock_guard<std::mutex> lock(t.ownerMutex);
        if (!t.endRecorded)
            return;
        m_status = t.status;
        m_headers = std::move(t.heads);
        failure = t.failure;
        errorString = std::move(t.errorString);
        body = std::move(t.body);
    }
    if (failure != Failure::None)
        return fail(failure, errorString);
    m_body = std::move(body);
    end();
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

QString BoundedReply::location() const
{
    return addressText(QString::fromUtf8(rawHeader("Location")));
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
    release();
    // Asked before the signal: a listener may delete this object, or its owner, as it hears it.
    deleteLater();
    Q_EMIT finished();
}

void BoundedReply::release()
{
    // A transfer taken out before its end closes its connection; one that ended leaves it to libcurl.
    // The network thread may still hold it: it lives on there until removed.
    if (!m_transfer)
        return;
    m_transfer->disown();
    CurlMulti::remove(std::move(m_transfer));
    m_transfer.reset();
}

} // namespace folvarin
