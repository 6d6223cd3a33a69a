#include "platform/quotes/http_quote_service.h"

#include "model/formats.h"
#include "model/json_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

namespace folvarin {

namespace {

QString baseOr(const QString &configured, const QString &fallback)
{
    QString t = configured.trimmed();
    while (t.endsWith(QLatin1Char('/')))
        t.chop(1);
    return t.isEmpty() ? fallback : t;
}

QUrl withPath(const QString &base, const QString &path)
{
    QUrl url(base);
    QString p = url.path();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    url.setPath(p + path);
    return url;
}

// A value for the query as written, so "&", "=", "#" and "+" in a symbol cannot change the request.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

HttpQuoteService::Options HttpQuoteService::optionsFrom(const AppConfig &config)
{
    Options o;
    o.binanceBaseUrl = config.binanceBaseUrl;
    o.stooqBaseUrl = config.stooqBaseUrl;
    return o;
}

HttpQuoteService::HttpQuoteService(Options options, QObject *parent)
    : QuoteService(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
    , m_deadline(new QTimer(this))
{
    setObjectName(QStringLiteral("httpQuoteService"));
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { abortCurrent(false); });
    m_options.binanceBaseUrl = baseOr(m_options.binanceBaseUrl, defaultBinanceBaseUrl());
    m_options.stooqBaseUrl = baseOr(m_options.stooqBaseUrl, defaultStooqBaseUrl());
}

HttpQuoteService::~HttpQuoteService()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QUrl HttpQuoteService::tickerPriceUrl(const QString &pair) const
{
    QUrl url = withPath(m_options.binanceBaseUrl, QStringLiteral("/api/v3/ticker/price"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("symbol"), encoded(pair));
    url.setQuery(q);
    return url;
}

QUrl HttpQuoteService::lastCloseUrl(const QString &symbol) const
{
    QUrl url = withPath(m_options.stooqBaseUrl, QStringLiteral("/q/l/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("s"), encoded(symbol));
    // Symbol, date, time, open, high, low, close, volume; a header line; CSV.
    q.addQueryItem(QStringLiteral("f"), QStringLiteral("sd2t2ohlcv"));
    q.addQueryItem(QStringLiteral("h"), QString());
    q.addQueryItem(QStringLiteral("e"), QStringLiteral("csv"));
    url.setQuery(q);
    return url;
}

std::optional<double> HttpQuoteService::readTickerPrice(const QString &body)
{
    const std::optional<Json> doc = parseJsonLimited(body.toUtf8());
    if (!doc || !doc->is_object())
        return std::nullopt;
    const Json *price = jsonMember(*doc, "price");
    if (price && (price->is_object() || price->is_array()))
        return std::nullopt;
    return asPrice(parseDecimalNumber(price ? jsonToText(*price) : QString()));
}

std::optional<double> HttpQuoteService::readLastClose(const QString &body)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    const QStringList lines = body.trimmed().split(lineBreak);
    if (lines.size() < 2)
        return std::nullopt;
    const QStringList fields = lines.at(1).split(QLatin1Char(','));
    if (fields.size() < 7)
        return std::nullopt;
    return asPrice(parseDecimalNumber(fields.at(6)));
}

void HttpQuoteService::fetchTickerPrice(const QString &pair, QObject *context, PriceCallback done)
{
    _httpGet(tickerPriceUrl(pair), context, [done = std::move(done)](const GetResult &r) {
        if (done)
            done(r.ok() ? readTickerPrice(*r.body) : std::nullopt);
    });
}

void HttpQuoteService::fetchLastClose(const QString &symbol, QObject *context, PriceCallback done)
{
    _httpGet(lastCloseUrl(symbol), context, [done = std::move(done)](const GetResult &r) {
        if (done)
            done(r.ok() ? readLastClose(*r.body) : std::nullopt);
    });
}

void HttpQuoteService::_httpGet(const QUrl &url, QObject *context, GetCallback done)
{
    Request r;
    r.url = url;
    r.context = context;
    r.hasContext = context != nullptr;
    r.done = std::move(done);
    m_queue.push_back(std::move(r));
    if (!m_current)
        startNext();
}

void HttpQuoteService::startNext()
{
    while (!m_queue.empty() && m_queue.front().hasContext && !m_queue.front().context)
        m_queue.pop_front(); // asked for by a page that has closed since
    if (m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();

    QNetworkRequest request(m_current->url);
    request.setRawHeader("User-Agent", "Folvarin/1.0");
    request.setTransferTimeout(m_options.transferTimeoutMs);
    m_body.clear();
    m_tooLarge = false;
    m_timedOut = false;
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    if (m_current->context)
        connect(m_current->context, &QObject::destroyed, reply, &QNetworkReply::abort);
    // A declared length above the limit ends the request before its body comes.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == m_reply && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_options.maxBodyBytes)
            abortCurrent(true);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply && !m_tooLarge && !m_timedOut && !takeBytes(reply))
            abortCurrent(true);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    m_deadline->start(m_options.deadlineMs);
}

// The body is taken as it arrives, so the limit is checked on what came rather than on what the
// network layer would otherwise keep buffering.
bool HttpQuoteService::takeBytes(QNetworkReply *reply)
{
    m_body.append(reply->read(m_options.maxBodyBytes + 1 - m_body.size()));
    return m_body.size() <= m_options.maxBodyBytes;
}

void HttpQuoteService::abortCurrent(bool tooLarge)
{
    if (!m_reply || m_tooLarge || m_timedOut)
        return;
    (tooLarge ? m_tooLarge : m_timedOut) = true;
    m_body.clear();
    m_reply->abort(); // finishes the request at once
}

void HttpQuoteService::finish(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply || !m_current)
        return;
    if (!m_tooLarge && !m_timedOut && !takeBytes(reply))
        m_tooLarge = true;
    m_reply = nullptr;
    m_deadline->stop();
    Request req = std::move(*m_current);
    m_current.reset();
    const QByteArray bytes = std::exchange(m_body, QByteArray());

    GetResult result;
    const QString address = req.url.toString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    if (status.isValid() && (result.status < 200 || result.status > 299)) {
        result.error = QStringLiteral("HTTP %1 for %2").arg(result.status).arg(address);
    } else if (m_tooLarge) {
        result.error = QStringLiteral("Answer too large for %1").arg(address);
    } else if (m_timedOut) {
        result.error = QStringLiteral("Timed out for %1").arg(address);
    } else if (status.isValid()) {
        if (reply->error() != QNetworkReply::NoError) {
            // A 2xx whose body did not arrive whole (cut off, timed out).
            result.error = reply->errorString();
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString text = decoder(bytes);
            if (decoder.hasError())
                result.error = QStringLiteral("Malformed UTF-8 body for %1").arg(address);
            else
                result.body = std::move(text);
        }
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        result.error = QStringLiteral("Timed out for %1").arg(address);
    } else {
        result.error = reply->errorString();
    }

    if ((!req.hasContext || req.context) && req.done)
        req.done(result);
    if (!m_current)
        startNext();
}

} // namespace folvarin
