/*
 * Plays two quote services on one local HTTP server: a JSON ticker asked by pair and a CSV of
 * closing prices asked by symbol. Tests fill one table of answers for each, and the handler looks
 * up every request there; an answer serves repeatedly until it is replaced or cleared. The server
 * records the requests, while this class notes when each one arrived.
 */
#include "fake_quote_services.h"

namespace folvarin::test {

FakeQuoteServices::FakeQuoteServices()
{
    m_server.setHandler([this](const FakeHttpRequest &r) { return answer(r); });
}

bool FakeQuoteServices::start()
{
    // Started before listening, so that arrival times count from here.
    m_clock.start();
    return m_server.listen();
}

void FakeQuoteServices::setTickerPrice(const QString &pair, const QString &price)
{
    const QByteArray body = QStringLiteral("{\"symbol\":\"%1\",\"price\":\"%2\"}").arg(pair, price).toUtf8();
    m_ticker.insert(pair, FakeHttpResponse::json(200, body));
}

void FakeQuoteServices::setTickerAnswer(const QString &pair, const FakeHttpResponse &answer)
{
    m_ticker.insert(pair, answer);
}

QByteArray FakeQuoteServices::csvFor(const QString &symbol, const QString &close)
{
    // Only the symbol and the close vary; "abc.us" with "183.5" gives a row that starts with
    // "ABC.US" and has 183.5 as its close.
    return QStringLiteral("Symbol,Date,Time,Open,High,Low,Close,Volume\r\n%1,2026-05-08,22:00:07,180.1,184.2,179.9,%2,51234567\r\n")
        .arg(symbol.toUpper(), close)
        .toUtf8();
}

void FakeQuoteServices::setClose(const QString &symbol, const QString &close)
{
    // The key keeps its case, unlike the symbol in the row, and must match the requested one
    // exactly.
    m_closes.insert(symbol, FakeHttpResponse::text(200, csvFor(symbol, close), "text/csv"));
}

void FakeQuoteServices::setCloseAnswer(const QString &symbol, const FakeHttpResponse &answer)
{
    m_closes.insert(symbol, answer);
}

void FakeQuoteServices::clearAnswers()
{
    m_ticker.clear();
    m_closes.clear();
}

QStringList FakeQuoteServices::requestedPairs() const
{
    QStringList out;
    for (const FakeHttpRequest &r : m_server.requests()) {
        if (r.path == QLatin1String("/api/v3/ticker/price"))
            out << r.queryValue(QStringLiteral("symbol"));
    }
    return out;
}

QStringList FakeQuoteServices::requestedSymbols() const
{
    QStringList out;
    for (const FakeHttpRequest &r : m_server.requests()) {
        if (r.path == QLatin1String("/q/l/"))
            out << r.queryValue(QStringLiteral("s"));
    }
    return out;
}

void FakeQuoteServices::clearRequests()
{
    m_server.clearRequests();
    // Cleared together with the requests, so that old times do not get matched to new ones.
    m_arrivals.clear();
}

FakeHttpResponse FakeQuoteServices::answer(const FakeHttpRequest &request)
{
    // Noted before the path is examined, so unknown paths and refused symbols have a time too.
    m_arrivals << m_clock.elapsed();
    if (request.path == QLatin1String("/api/v3/ticker/price")) {
        const QString pair = request.queryValue(QStringLiteral("symbol"));
        if (m_ticker.contains(pair))
            return m_ticker.value(pair);
        return FakeHttpResponse::json(400, R"({"code":-1121,"msg":"Invalid symbol."})");
    }
    if (request.path == QLatin1String("/q/l/")) {
        const QString symbol = request.queryValue(QStringLiteral("s"));
        if (m_closes.contains(symbol))
            return m_closes.value(symbol);
        // An unknown symbol still answers 200, with N/D in all four price columns. The text
        // replaced must stay equal to the fixed prices in csvFor(), or those would remain in the
        // row.
        return FakeHttpResponse::text(200, csvFor(symbol, QStringLiteral("N/D")).replace("180.1,184.2,179.9", "N/D,N/D,N/D"),
                                      "text/csv");
    }
    return FakeHttpResponse::text(404, "Not Found");
}

} // namespace folvarin::test
