#pragma once

#include "model/carteira_digital_ano.h"

#include <QString>
#include <QStringList>

namespace folvarin {

// How the wallet's symbols and tickers are asked of the quote services, and in which currency a
// share's close comes.
class CarteiraQuotes
{
public:
    enum class Moeda { Usd, Eur, Outra };

    // The exchanges of the euro area whose closes are taken as euros (the ticker's suffix).
    static QStringList euroSuffixes();

    // The ticker trimmed and in lower case, with ".us" added when it holds no point (aapl -> aapl.us,
    // SAP.DE -> sap.de); empty for a blank ticker.
    static QString stooqSymbol(const QString &ticker);
    // Dollars for a ticker without a point or ending ".us", euros for a euro-area suffix, otherwise a
    // currency the wallet cannot convert.
    static Moeda moedaDoTicker(const QString &ticker);

    // The symbols of the crypto positions (or the tickers of the shares) in upper case, each once,
    // in ascending order of character codes.
    static QStringList simbolosCripto(const CarteiraDigitalAno &carteira);
    static QStringList tickersAcoes(const CarteiraDigitalAno &carteira);

    // The ticker pair of a crypto symbol against USDT (blank: empty).
    static QString parUsdt(const QString &simbolo);

    // At least one position could get a euro price: a crypto symbol, or a ticker in dollars or euros.
    static bool anyPriceable(const CarteiraDigitalAno &carteira);
};

} // namespace folvarin
