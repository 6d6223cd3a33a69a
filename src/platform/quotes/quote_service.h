#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// The two outside price services the wallet reads: a crypto exchange's public price ticker and a
// CSV stock-quote service. Every failure (network, status, time-out, unreadable answer) gives null;
// callbacks run only while their context lives.
class QuoteService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuoteService() override = default;

    using PriceCallback = std::function<void(std::optional<double>)>;

    // The ticker price of a pair such as BTCUSDT or EURUSDT.
    virtual void fetchTickerPrice(const QString &pair, QObject *context, PriceCallback done) = 0;
    // The last close of a share, by the symbol as the quote service spells it (aapl.us, sap.de).
    virtual void fetchLastClose(const QString &symbol, QObject *context, PriceCallback done) = 0;
};

} // namespace folvarin
