/*
 * Holds the two fixed tables that tie each manual indicator to its document key, its labels and
 * the optional number it fills in the model. The dialog walks a table to build its fields, so
 * adding a row here adds a field there. Shares and coins have separate tables because their member
 * pointers belong to different structs, even where the keys are the same.
 */
#include "wallet/carteira_indicadores.h"

namespace folvarin {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<CarteiraIndicador<AcaoIndicadores>> &carteiraIndicadoresAcao()
{
    using A = AcaoIndicadores;
    // Keys must be unique within a list: the dialog stores its fields in a hash by key, and a
    // repeated key would replace the earlier field. The dialog reads keys as Latin-1 and labels as
    // UTF-8, so accents belong in labels alone.
    static const std::vector<CarteiraIndicador<A>> list = {
        {"pe", "P/L (P/E)", "P/E", "P/E", &A::pe},
        {"roe", "ROE", "ROE", "ROE", &A::roe},
        {"margemLiquida", "Margem líquida %", "Net margin %", "ML%", &A::margemLiquida},
        {"dividendYield", "Dividend yield %", "Dividend yield %", "DY%", &A::dividendYield},
        {"eps", "EPS", "EPS", "EPS", &A::eps},
        {"marketCap", "Market Cap", "Market Cap", "MC", &A::marketCap},
        {"volume24h", "Volume 24h", "24h Volume", "Vol", &A::volume24h},
        {"rsi", "RSI", "RSI", "RSI", &A::rsi},
        {"ma20", "MA 20", "MA 20", "MA20", &A::ma20},
        {"ma50", "MA 50", "MA 50", "MA50", &A::ma50},
        {"ma200", "MA 200", "MA 200", "MA200", &A::ma200},
        {"bollUpper", "Boll Upper", "Boll Upper", "B+", &A::bollUpper},
        {"bollLower", "Boll Lower", "Boll Lower", "B-", &A::bollLower},
    };
    return list;
}

// Works like the share list, with its own order and its own chip text for the volume.
const std::vector<CarteiraIndicador<CryptoIndicadores>> &carteiraIndicadoresCripto()
{
    using C = CryptoIndicadores;
    static const std::vector<CarteiraIndicador<C>> list = {
        {"marketCap", "Market Cap", "Market Cap", "MC", &C::marketCap},
        {"volume24h", "Volume 24h", "24h Volume", "Vol24", &C::volume24h},
        {"tvl", "TVL", "TVL", "TVL", &C::tvl},
        {"activeAddresses", "Active Addresses", "Active Addresses", "AA", &C::activeAddresses},
        {"hashRate", "Hash Rate", "Hash Rate", "HR", &C::hashRate},
        {"rsi", "RSI", "RSI", "RSI", &C::rsi},
        {"ma20", "MA 20", "MA 20", "MA20", &C::ma20},
        {"ma50", "MA 50", "MA 50", "MA50", &C::ma50},
        {"ma200", "MA 200", "MA 200", "MA200", &C::ma200},
        {"bollUpper", "Boll Upper", "Boll Upper", "B+", &C::bollUpper},
        {"bollLower", "Boll Lower", "Boll Lower", "B-", &C::bollLower},
    };
    return list;
}

} // namespace folvarin
