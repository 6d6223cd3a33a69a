#pragma once

#include "model/cliente.h"
#include "model/timestamp.h"
#include "wallet/carteira_valuation.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace folvarin {

class QuoteService;

// Prices one client-year's wallet with live quotes while its page is open: the EURUSDT rate, then
// each crypto symbol and each share ticker, one request at a time. At the end it totals the wallet
// in euros into the record's valuation and into the budget's automatic item of all twelve months.
// Prices are kept between refreshes: a failed request leaves the earlier one in place.
class CarteiraRefresh : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 60000;
    // A timer tick this soon after the last refresh ended is skipped.
    static constexpr int kMinSecondsBetween = 25;

    CarteiraRefresh(QuoteService *quotes, ClientePtr cliente, int ano, QObject *parent = nullptr);
    ~CarteiraRefresh() override;

    // A forced refresh now, then one every 60 s.
    void _startQuotesAutoRefresh();
    // The page closed: no more refreshes start.
    void stop();
    bool timerActive() const { return _quotesTimer.isActive(); }

    // Returns at once while a refresh runs or after stop(); without `force`, also within 25 s of the
    // end of the last refresh.
    void _refreshQuotes(bool force = false);

    // Off after the stored wallet could not be read: the record then is not the wallet, and its total
    // must not replace the stored valuation.
    void setValuationAllowed(bool allowed) { m_valuationAllowed = allowed; }

    // The positions changed (added, edited, deleted): the total becomes that of the positions that
    // remain, each at its last price (0 when none has one), in the record and the budget's automatic
    // item at once, so the save that follows stores it and no deleted position's value lingers.
    void revalue();

    bool refreshing() const { return _refreshing; }
    // The end of the last refresh that priced at least one position.
    const std::optional<Timestamp> &quotesAt() const { return _quotesAt; }
    // The last refresh priced nothing and at least one of its requests failed.
    bool lastFailed() const { return m_lastFailed; }
    const std::optional<Timestamp> &lastEndedAt() const { return m_lastEndedAt; }
    const std::optional<double> &eurUsdt() const { return _eurUsdt; }
    const CarteiraPrecos &cryptoEur() const { return _cryptoEur; }
    const CarteiraPrecos &stockEur() const { return _stockEur; }

Q_SIGNALS:
    void refreshingChanged(bool refreshing);
    void finished();

private:
    CarteiraDigitalAno &record();
    void nextCrypto(int index);
    void nextStock(int index);
    // A price in dollars at the known rate (_eurUsdt, above 0) into `into` as euros, when it is one.
    void takeDollarPrice(CarteiraPrecos &into, const QString &key, double dollars);
    void end();
    void writeValuation(const Timestamp &at);

    QPointer<QuoteService> m_quotes;
    ClientePtr m_cliente;
    int m_ano;
    bool m_valuationAllowed = true;
    bool m_stopped = false;

    QTimer _quotesTimer;
    bool _refreshing = false;
    std::optional<Timestamp> _quotesAt;
    std::optional<Timestamp> m_lastEndedAt;
    bool m_lastFailed = false;
    std::optional<double> _eurUsdt;
    CarteiraPrecos _cryptoEur;
    CarteiraPrecos _stockEur;

    // The refresh under way.
    QStringList m_symbols;
    QStringList m_tickers;
    bool m_priced = false;
    int m_failedRequests = 0;
};

} // namespace folvarin
