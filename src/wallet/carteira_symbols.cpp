/*
 * Supplies two fixed symbol lists and the text search that narrows a list to what the user typed.
 * Each list is built on the first call for it and handed out by reference after that. The search
 * keeps no state: it takes whichever list the caller passes and returns a list of its own, so the
 * shared ones stay as they are.
 */
#include "wallet/carteira_symbols.h"

namespace folvarin {

const QStringList &CarteiraSymbols::acoes()
{
    // A function-local static is initialised once, even when threads race for the first call, so
    // the returned reference stays valid until the program ends.
    static const QStringList list = {
        QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("GOOGL"), QStringLiteral("AMZN"),
        QStringLiteral("META"), QStringLiteral("NVDA"), QStringLiteral("TSLA"), QStringLiteral("BRK.B"),
        QStringLiteral("JPM"), QStringLiteral("V"), QStringLiteral("MA"), QStringLiteral("KO"),
        QStringLiteral("PEP"), QStringLiteral("PG"), QStringLiteral("XOM"), QStringLiteral("JNJ"),
        QStringLiteral("UNH"), QStringLiteral("HD"), QStringLiteral("BAC"), QStringLiteral("PFE"),
        QStringLiteral("ORCL"), QStringLiteral("NFLX"), QStringLiteral("DIS"), QStringLiteral("INTC"),
        QStringLiteral("AMD"), QStringLiteral("CRM"), QStringLiteral("NKE"), QStringLiteral("MRK"),
        QStringLiteral("CSCO"), QStringLiteral("ABNB"), QStringLiteral("UBER"),
    };
    return list;
}

const QStringList &CarteiraSymbols::cripto()
{
    // The order matters: filter() walks the list from front to back, so a symbol's place here
    // decides its place in the results.
    static const QStringList list = {
        QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("BNB"), QStringLiteral("SOL"),
        QStringLiteral("XRP"), QStringLiteral("ADA"), QStringLiteral("DOGE"), QStringLiteral("TRX"),
        QStringLiteral("AVAX"), QStringLiteral("DOT"), QStringLiteral("LINK"), QStringLiteral("MATIC"),
        QStringLiteral("TON"), QStringLiteral("SHIB"), QStringLiteral("BCH"), QStringLiteral("LTC"),
        QStringLiteral("ATOM"), QStringLiteral("UNI"), QStringLiteral("XLM"), QStringLiteral("NEAR"),
        QStringLiteral("APT"), QStringLiteral("ARB"), QStringLiteral("OP"), QStringLiteral("SUI"),
        QStringLiteral("INJ"), QStringLiteral("ETC"), QStringLiteral("HBAR"), QStringLiteral("ICP"),
        QStringLiteral("FIL"), QStringLiteral("AAVE"), QStringLiteral("KAS"), QStringLiteral("PEPE"),
        QStringLiteral("GRT"), QStringLiteral("RUNE"), QStringLiteral("MKR"), QStringLiteral("ALGO"),
        QStringLiteral("FTM"), QStringLiteral("EGLD"), QStringLiteral("IMX"), QStringLiteral("SAND"),
        QStringLiteral("MANA"), QStringLiteral("THETA"), QStringLiteral("AXS"), QStringLiteral("FLOW"),
        QStringLiteral("KAVA"), QStringLiteral("ZEC"), QStringLiteral("DASH"), QStringLiteral("XMR"),
        QStringLiteral("EOS"), QStringLiteral("XTZ"), QStringLiteral("IOTA"), QStringLiteral("NEO"),
        QStringLiteral("CAKE"), QStringLiteral("COMP"), QStringLiteral("SNX"), QStringLiteral("CRV"),
        QStringLiteral("1INCH"), QStringLiteral("BAT"), QStringLiteral("ENJ"), QStringLiteral("CHZ"),
        QStringLiteral("LDO"), QStringLiteral("RNDR"),
    };
    return list;
}

QStringList CarteiraSymbols::filter(const QStringList &symbols, const QString &query)
{
    // Both sides are upper-cased, so case does not count: " eth " is searched as ETH.
    const QString q = query.trimmed().toUpper();
    // A query of nothing but spaces is empty after trimming and also gives the whole list.
    if (q.isEmpty())
        return symbols;
    QStringList out;
    for (const QString &s : symbols) {
        // The match may start anywhere in the symbol: "et" on the coin list gives ETH, ETC and
        // THETA.
        if (s.toUpper().contains(q))
            out << s;
    }
    return out;
}

} // namespace folvarin
