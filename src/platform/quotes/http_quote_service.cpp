/*
 * Turns a pair or share symbol into an address, fetches it and reads one price from the answer.
 * The fetch methods wrap the caller's callback and hand it to _httpGet(), which queues it;
 * startNext() sends the front request and finish() sorts the outcome, answers and sends the next.
 * m_current is set exactly while a request is on its way, and that is what keeps requests from
 * overlapping. Error texts stop at the fetch wrappers, whose callers see only a price or null.
 */
#include "platform/quotes/http_quote_service.h"

#include "model/formats.h"
#include "model/json_text.h"
#include "platform/net/address_text.h"
#include "platform/net/bounded_reply.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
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
    : QuoteService(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("httpQuoteService"));
    // Settled once here, so the address builders can count on a base that is not empty.
    m_options.binanceBaseUrl = baseOr(m_options.binanceBaseUrl, defaultBinanceBaseUrl());
    m_options.stooqBaseUrl = baseOr(m_options.stooqBaseUrl, defaultStooqBaseUrl());
}

HttpQuoteService::~HttpQuoteService()
{
    // Nobody is answered any more: the request on its way ends without a word.
    m_queue.clear();
    // Emptied before the abort: finish() returns at once without a current request, so an abort
    // that reports back calls no callback and starts nothing new.
    m_current.reset();
    if (m_reply)
        m_reply->abort();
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
    // A nested value is refused before it can be turned into text. A plain string or number goes
    // on, and a missing member is parsed as empty text.
    if (price && (price->is_object() || price->is_array()))
        return std::nullopt;
    return asPrice(parseDecimalNumber(price ? jsonToText(*price) : QString()));
}

std::optional<double> HttpQuoteService::readLastClose(const QString &body)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    // Trimming first keeps blank lines at either end from shifting the row, which must be the
    // second line, under the header.
    const QStringList lines = body.trimmed().split(lineBreak);
    if (lines.size() < 2)
        return std::nullopt;
    // Every column asked for (symbol, date, time, open, high, low, close, volume): a row that lacks
    // any is a row cut short, whose close may have lost its last digits.
    const QStringList fields = lines.at(1).split(QLatin1Char(','));
    // For "SYM,D,T,10,12,9,11.5,300" the close is field 6, 11.5. Cut to "SYM,D,T,10,12,9,11" the
    // row still has a field 6, but only 7 fields, so it gives null rather than a wrong 11.
    if (fields.size() < kCloseColumns)
        return std::nullopt;
    return asPrice(parseDecimalNumber(fields.at(6)));
}

void HttpQuoteService::fetchTickerPrice(const QString &pair, QObject *context, PriceCallback done)
{
    // The reader runs only on a body that arrived whole and decoded; every other outcome reaches
    // the caller as null.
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

// Queues the request and sends it at once if none is on its way; otherwise finish() gets to it in
// turn. The callback is not called from here when another request is running.
void HttpQuoteService::_httpGet(const QUrl &url, QObject *context, GetCallback done)
{
    Request r;
    r.url = url;
    r.context = context;
    // Remembered apart from the pointer, because a QPointer is null both when no context was given
    // and when the context has been destroyed. The first must still be answered, the second must
    // not.
    r.hasContext = context != nullptr;
    r.done = std::move(done);
    m_queue.push_back(std::move(r));
    if (!m_current)
        startNext();
}

void HttpQuoteService::startNext()
{
    // Only the front is checked; a request further back whose context has gone is dropped when it
    // gets there. Until then pendingCount() still counts it.
    while (!m_queue.empty() && m_queue.front().hasContext && !m_queue.front().context)
        m_queue.pop_front(); // asked for by a page that has closed since
    if (m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();

    QNetworkRequest request(m_current->url);
    request.setRawHeader("User-Agent", "Folvarin/1.0");
    // This limit counts silence between bytes, while deadlineMs below bounds the whole request, so
    // a slow trickle meets the second even if it never meets the first.
    request.setTransferTimeout(m_options.transferTimeoutMs);
    BoundedReply *bounded = BoundedReply::get(request, {m_options.maxBodyBytes, m_options.deadlineMs}, this);
    m_reply = bounded;
    // Once its context is destroyed nobody can take the answer, so the request is not left to run
    // to its end.
    if (m_current->context)
        connect(m_current->context, &QObject::destroyed, bounded, &BoundedReply::abort);
    connect(bounded, &BoundedReply::finished, this, [this, bounded] { finish(bounded); });
}

void HttpQuoteService::finish(BoundedReply *bounded)
{
    // Only the reply now on its way may settle the current request; a late signal from another one
    // would otherwise answer the wrong caller.
    if (bounded != m_reply || !m_current)
        return;
    m_reply = nullptr;
    Request req = std::move(*m_current);
    // Cleared before the callback runs, so that a callback asking for another quote finds the
    // service free and can start it from within _httpGet().
    m_current.reset();

    GetResult result;
    const QString address = addressText(req.url);
    result.status = bounded->status();
    // The size and time limits are tested before the general failure, so the error text names the
    // limit that was hit.
    if (bounded->tooLarge()) {
        result.error = QStringLiteral("Answer too large for %1").arg(address);
    } else if (bounded->timedOut()) {
        result.error = QStringLiteral("Timed out for %1").arg(address);
    } else if (bounded->failed()) {
        // No answer, or one that failed after its status (cut off, not decompressed): none is read.
        result.error = QStringLiteral("%1 for %2").arg(bounded->errorString(), address);
    } else if (bounded->isRedirect()) {
        // Never followed: a quote comes from the address asked, not from wherever it points.
        result.error = QStringLiteral("Redirect (HTTP %1) to %2 refused for %3")
                           .arg(result.status)
                           .arg(bounded->location(), address);
    } else if (result.status < 200 || result.status > 299) {
        result.error = QStringLiteral("HTTP %1 for %2").arg(result.status).arg(address);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder works only when its result is converted to a QString, so this must come
        // before hasError(), which would otherwise report on nothing decoded.
        QString text = decoder(bounded->takeBody());
        if (decoder.hasError())
            result.error = QStringLiteral("Malformed UTF-8 body for %1").arg(address);
        else
            result.body = std::move(text);
    }

    if ((!req.hasContext || req.context) && req.done)
        req.done(result);
    // The callback may already have started a request. If A's callback asks for C while B waits, C
    // joins behind B and B is sent from there; starting again here would overwrite B as the
    // current request.
    if (!m_current)
        startNext();
}

} // namespace folvarin
