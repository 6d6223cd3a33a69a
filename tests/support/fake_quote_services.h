#pragma once

#include "fake_http_server.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

namespace folvarin::test {

// A local stand-in for both quote services on one fake HTTP server: the crypto ticker answers
// "/api/v3/ticker/price?symbol=PAIR" with {"symbol":..,"price":".."}, the CSV quote service
// answers "/q/l/?s=sym&f=sd2t2ohlcv&h&e=csv" with its header line and one quote line. An unknown
// pair gets the exchange's 400 answer, an unknown symbol a line of N/D. Any answer can be replaced
// (a status, a slow or silent answer, a malformed body).
class FakeQuoteServices
{
public:
    FakeQuoteServices();

    bool start();
    QString baseUrl() const { return m_server.baseUrl().toString(); }
    FakeHttpServer &server() { return m_server; }

    void setTickerPrice(const QString &pair, const QString &price);
    void setTickerAnswer(const QString &pair, const FakeHttpResponse &answer);
    // `symbol` as the service spells it (aapl.us); `close` is written as the line's close field.
    void setClose(const QString &symbol, const QString &close);
    void setCloseAnswer(const QString &symbol, const FakeHttpResponse &answer);
    void clearAnswers();

    // The pairs and symbols asked for, decoded, in arrival order.
    QStringList requestedPairs() const;
    QStringList requestedSymbols() const;
    int requestCount() const { return m_server.requestCount(); }
    // Milliseconds since start() at which each request arrived.
    const QList<qint64> &arrivals() const { return m_arrivals; }
    void clearRequests();

    static QByteArray csvFor(const QString &symbol, const QString &close);

private:
    FakeHttpResponse answer(const FakeHttpRequest &request);

    FakeHttpServer m_server;
    QHash<QString, FakeHttpResponse> m_ticker;
    QHash<QString, FakeHttpResponse> m_closes;
    QElapsedTimer m_clock;
    QList<qint64> m_arrivals;
};

} // namespace folvarin::test
