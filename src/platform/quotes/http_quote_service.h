#pragma once

#include "platform/app_config.h"
#include "platform/quotes/quote_service.h"

#include <QPointer>
#include <QUrl>

#include <deque>

namespace folvarin {

class BoundedReply;

// The quote services over HTTP: the Binance ticker ("/api/v3/ticker/price") and the Stooq CSV quote
// ("/q/l/"). Requests go out one at a time, in the order asked, each with "User-Agent: Folvarin/1.0".
// A request fails when its answer outgrows the size limit or it is not over by its deadline, counted
// from its start (a body that trickles in never holds the queue); the next one then goes.
class HttpQuoteService : public QuoteService
{
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 15000;
    static constexpr int kDeadlineMs = 15000;
    // A quote answer is well under a kilobyte; anything near this is not one.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    static QString defaultBinanceBaseUrl() { return QStringLiteral("https://api.binance.com"); }
    static QString defaultStooqBaseUrl() { return QStringLiteral("https://stooq.com"); }

    struct Options {
        QString binanceBaseUrl; // empty: the public address
        QString stooqBaseUrl;   // empty: the public address
        int transferTimeoutMs = kTransferTimeoutMs; // without a byte for this long
        int deadlineMs = kDeadlineMs;               // from the request's start, whatever arrives
        qint64 maxBodyBytes = kMaxBodyBytes;
    };
    // The installation settings quotes/binance_base_url and quotes/stooq_base_url.
    static Options optionsFrom(const AppConfig &config);

    explicit HttpQuoteService(Options options, QObject *parent = nullptr);
    ~HttpQuoteService() override;

    void fetchTickerPrice(const QString &pair, QObject *context, PriceCallback done) override;
    void fetchLastClose(const QString &symbol, QObject *context, PriceCallback done) override;

    // One GET: the body of a 2xx answer decoded as UTF-8, else an error text such as
    // "HTTP 429 for <address>".
    struct GetResult {
        std::optional<QString> body;
        QString error;
        int status = 0; // 0 when no HTTP answer came
        bool ok() const { return body.has_value(); }
    };
    using GetCallback = std::function<void(const GetResult &)>;
    void _httpGet(const QUrl &url, QObject *context, GetCallback done);

    QUrl tickerPriceUrl(const QString &pair) const;
    QUrl lastCloseUrl(const QString &symbol) const;
    // The "price" text of a ticker answer read as a number; null unless it is a price (isPrice).
    static std::optional<double> readTickerPrice(const QString &body);
    // The columns of a close's CSV row, "sd2t2ohlcv".
    static constexpr int kCloseColumns = 8;
    // The close (7th field) of the line under the CSV header; null unless the row has every column
    // and the close is a price.
    static std::optional<double> readLastClose(const QString &body);

    // Requests asked for and not answered yet, the one on its way included.
    int pendingCount() const { return int(m_queue.size()) + (m_current ? 1 : 0); }

private:
    struct Request {
        QUrl url;
        QPointer<QObject> context;
        bool hasContext = false;
        GetCallback done;
    };
    void startNext();
    void finish(BoundedReply *bounded);

    Options m_options;
    std::deque<Request> m_queue;
    std::optional<Request> m_current;
    QPointer<BoundedReply> m_reply;
};

} // namespace folvarin
