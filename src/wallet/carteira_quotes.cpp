/*
 * Turns the symbols and tickers of a wallet record into the lists and request names used for
 * pricing, and tells which currency a ticker's close is in. The functions keep no state, so they
 * can be called in any order. Currency detection reads the ticker through the same normalisation
 * that builds the request name, so the two agree on tickers without a suffix.
 */
#include "wallet/carteira_quotes.h"

#include <algorithm>

namespace folvarin {

namespace {

QStringList upperUniqueSorted(QStringList in)
{
    // Case is folded before sorting and std::unique drops only neighbouring equals, so this order
    // matters: "btc", "ETH", "BTC" becomes BTC, ETH. Spaces are not trimmed here, so " BTC" stays
    // a separate entry.
    for (QString &s : in)
        s = s.toUpper();
    std::sort(in.begin(), in.end());
    in.erase(std::unique(in.begin(), in.end()), in.end());
    return in;
}

} // namespace

QStringList CarteiraQuotes::euroSuffixes()
{
    return {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("pt"),
            QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("be"), QStringLiteral("at"),
            QStringLiteral("fi"), QStringLiteral("ie")};
}

QString CarteiraQuotes::stooqSymbol(const QString &ticker)
{
    QString s = ticker.trimmed().toLower();
    if (s.isEmpty())
        return s;
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".us");
    return s;
}

CarteiraQuotes::Moeda CarteiraQuotes::moedaDoTicker(const QString &ticker)
{
    const QString s = stooqSymbol(ticker);
    // The text after the last point decides: "BRK.B" gets no ".us", gives "b" and ends as Outra. A
    // blank ticker gives an empty suffix, also Outra.
    const QString suffix = s.mid(s.lastIndexOf(QLatin1Char('.')) + 1);
    if (suffix == QLatin1String("us"))
        return Moeda::Usd;
    if (euroSuffixes().contains(suffix))
        return Moeda::Eur;
    return Moeda::Outra;
}

QStringList CarteiraQuotes::simbolosCripto(const CarteiraDigitalAno &carteira)
{
    QStringList out;
    for (const CryptoPosicao &p : carteira.cripto)
        out << p.simbolo;
    return upperUniqueSorted(out);
}

QStringList CarteiraQuotes::tickersAcoes(const CarteiraDigitalAno &carteira)
{
    QStringList out;
    for (const AcaoPosicao &p : carteira.acoes)
        out << p.ticker;
    return upperUniqueSorted(out);
}

QString CarteiraQuotes::parUsdt(const QString &simbolo)
{
    const QString s = simbolo.trimmed().toUpper();
    // A blank symbol stays empty instead of becoming "USDT", so callers can skip it.
    return s.isEmpty() ? s : s + QStringLiteral("USDT");
}

bool CarteiraQuotes::anyPriceable(const CarteiraDigitalAno &carteira)
{
    for (const CryptoPosicao &p : carteira.cripto) {
        if (!parUsdt(p.simbolo).isEmpty())
            return true;
    }
    for (const AcaoPosicao &p : carteira.acoes) {
        if (!stooqSymbol(p.ticker).isEmpty() && moedaDoTicker(p.ticker) != Moeda::Outra)
            return true;
    }
    return false;
}

} // namespace folvarin
