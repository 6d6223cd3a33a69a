#include "wallet/carteira_refresh.h"

#include "planning/pressupostos_carteira_auto_item.h"
#include "platform/quotes/quote_service.h"
#include "wallet/carteira_quotes.h"

namespace folvarin {

CarteiraRefresh::CarteiraRefresh(QuoteService *quotes, ClientePtr cliente, int ano, QObject *parent)
    : QObject(parent)
    , m_quotes(quotes)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
{
    _quotesTimer.setInterval(kIntervalMs);
    connect(&_quotesTimer, &QTimer::timeout, this, [this] { _refreshQuotes(false); });
}

CarteiraRefresh::~CarteiraRefresh() = default;

CarteiraDigitalAno &CarteiraRefresh::record()
{
    return m_cliente->carteiraPorAno()[m_ano];
}

void CarteiraRefresh::_startQuotesAutoRefresh()
{
    if (m_stopped)
        return;
    _quotesTimer.stop();
    _refreshQuotes(true);
    _quotesTimer.start();
}

void CarteiraRefresh::stop()
{
    m_stopped = true;
    _quotesTimer.stop();
}

void CarteiraRefresh::_refreshQuotes(bool force)
{
    if (_refreshing || m_stopped || !m_cliente)
        return;
    if (!force && m_lastEndedAt) {
        const qint64 seconds = (Timestamp::now().toMicrosSinceEpoch() - m_lastEndedAt->toMicrosSinceEpoch()) / 1000000;
        if (seconds < kMinSecondsBetween)
            return;
    }
    _refreshing = true;
    m_priced = false;
    m_failedRequests = 0;
    Q_EMIT refreshingChanged(true);

    auto afterRate = [this](std::optional<double> rate) {
        if (rate && *rate > 0)
            _eurUsdt = rate;
        else
            ++m_failedRequests;
        // The lists are made now, from the positions of this moment.
        m_symbols = CarteiraQuotes::simbolosCripto(record());
        m_tickers = CarteiraQuotes::tickersAcoes(record());
        nextCrypto(0);
    };
    if (!m_quotes) {
        afterRate(std::nullopt);
        return;
    }
    m_quotes->fetchTickerPrice(QStringLiteral("EURUSDT"), this, afterRate);
}

void CarteiraRefresh::takeDollarPrice(CarteiraPrecos &into, const QString &key, double dollars)
{
    // An absurd rate can still make an absurd euro price: that is no price either.
    const double eur = dollars / *_eurUsdt;
    if (QuoteService::isPrice(eur)) {
        into.insert(key, eur);
        m_priced = true;
    } else {
        ++m_failedRequests;
    }
}

void CarteiraRefresh::nextCrypto(int index)
{
    if (index >= m_symbols.size()) {
        nextStock(0);
        return;
    }
    const QString symbol = m_symbols.at(index);
    auto take = [this, symbol, index](std::optional<double> usdt) {
        if (!usdt) {
            ++m_failedRequests;
        } else if (_eurUsdt && *_eurUsdt > 0) {
            takeDollarPrice(_cryptoEur, symbol, *usdt);
        }
        nextCrypto(index + 1);
    };
    const QString pair = CarteiraQuotes::parUsdt(symbol);
    if (pair.isEmpty()) {
        nextCrypto(index + 1);
        return;
    }
    if (pair == QLatin1String("USDTUSDT")) {
        take(1.0);
        return;
    }
    if (!m_quotes) {
        take(std::nullopt);
        return;
    }
    m_quotes->fetchTickerPrice(pair, this, take);
}

void CarteiraRefresh::nextStock(int index)
{
    if (index >= m_tickers.size()) {
        end();
        return;
    }
    const QString ticker = m_tickers.at(index);
    const CarteiraQuotes::Moeda moeda = CarteiraQuotes::moedaDoTicker(ticker);
    const QString symbol = CarteiraQuotes::stooqSymbol(ticker);
    // A close in a currency the wallet cannot convert would be valued wrongly: it stays unpriced.
    if (symbol.isEmpty() || moeda == CarteiraQuotes::Moeda::Outra) {
        nextStock(index + 1);
        return;
    }
    auto take = [this, ticker, moeda, index](std::optional<double> close) {
        if (!close) {
            ++m_failedRequests;
        } else if (moeda == CarteiraQuotes::Moeda::Eur) {
            _stockEur.insert(ticker, *close);
            m_priced = true;
        } else if (_eurUsdt && *_eurUsdt > 0) {
            takeDollarPrice(_stockEur, ticker, *close);
        }
        nextStock(index + 1);
    };
    if (!m_quotes) {
        take(std::nullopt);
        return;
    }
    m_quotes->fetchLastClose(symbol, this, take);
}

void CarteiraRefresh::revalue()
{
    if (m_valuationAllowed && m_cliente)
        writeValuation(Timestamp::now());
}

void CarteiraRefresh::writeValuation(const Timestamp &at)
{
    CarteiraDigitalAno &carteira = record();
    const double total = CarteiraValuation::_calcCarteiraTotalEur(carteira, _cryptoEur, _stockEur);
    carteira.valorAtualEur = total;
    carteira.valorAtualAt = at;
    PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*m_cliente, m_ano, total);
}

void CarteiraRefresh::end()
{
    const Timestamp now = Timestamp::now();
    m_lastEndedAt = now;
    if (m_priced)
        _quotesAt = now;
    m_lastFailed = !m_priced && m_failedRequests > 0;

    CarteiraDigitalAno &carteira = record();
    // The stored valuation of positions nobody could price yet in this session stays: a total that
    // leaves them all out would replace it with 0. Once any of them has a price, or the positions
    // change, the total is the one of the positions at their last prices. A wallet none of whose
    // positions can be priced (empty, or only other currencies) is worth 0.
    if (m_valuationAllowed
        && (!CarteiraQuotes::anyPriceable(carteira) || CarteiraValuation::anyPriced(carteira, _cryptoEur, _stockEur)))
        writeValuation(now);
    _refreshing = false;
    Q_EMIT refreshingChanged(false);
    Q_EMIT finished();
}

} // namespace folvarin
