#pragma once

#include <QObject>
#include <QString>

#include <cmath>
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

    // No real quote comes near this (per unit, in dollars or euros).
    static constexpr double kMaxPrice = 1e9;
    // A price is finite, above 0 and below kMaxPrice; 0, a negative or 1e300 counts as no price,
    // as "N/D" does.
    static bool isPrice(double value) { return std::isfinite(value) && value > 0 && value < kMaxPrice; }
    static std::optional<double> asPrice(std::optional<double> value)
    {
        return value && isPrice(*value) ? value : std::nullopt;
    }

    // The ticker price of a pair such as BTCUSDT or EURUSDT.
    virtual void fetchTickerPrice(const QString &pair, QObject *context, PriceCallback done) = 0;
    // The last close of a share, by the symbol as the quote service spells it (aapl.us, sap.de).
    virtual void fetchLastClose(const QString &symbol, QObject *context, PriceCallback done) = 0;
};

} // namespace folvarin
