/*
 * Values share and coin positions from price maps keyed by symbol, and estimates the tax on a
 * planned sale. Both kinds run through the same templates for gain, holding time and figures; only
 * the tax rule differs. Nothing is stored, and the current time comes in as an argument. An
 * unknown price or sale stays an empty optional through to the result.
 */
#include "wallet/carteira_valuation.h"

namespace folvarin {

namespace {

std::optional<double> priceOf(const CarteiraPrecos &prices, const QString &symbol)
{
    // Only the symbol looked up is upper-cased, so the map's keys must be upper case already.
    const auto it = prices.constFind(symbol.toUpper());
    return it == prices.constEnd() ? std::nullopt : std::optional<double>(*it);
}

template<typename P>
std::optional<double> gainOfSale(const P &p)
{
    if (!p.precoVendaEstimado)
        return std::nullopt;
    return p.quantidade * *p.precoVendaEstimado - p.quantidade * p.precoCompra;
}

template<typename P>
int daysHeld(const P &p, const Timestamp &now)
{
    // A planned sale date ends the holding period; without one it runs until now.
    return CarteiraValuation::_daysBetween(p.dataUltimoTrade, p.dataVendaFutura.value_or(now));
}

template<typename P>
CarteiraValuation::Figures figuresOf(const P &p, std::optional<double> preco, std::optional<double> imposto)
{
    CarteiraValuation::Figures f;
    f.investido = p.quantidade * p.precoCompra;
    f.preco = preco;
    if (preco) {
        f.valorAtual = *preco * p.quantidade;
        f.pl = *f.valorAtual - f.investido;
        // With nothing invested the percentage stays empty, which avoids a division by zero.
        if (f.investido != 0)
            f.plPct = *f.pl / f.investido * 100.0;
    }
    // Sale value and gain are set together, and CarteiraTexts::resumo() relies on that.
    if (p.precoVendaEstimado) {
        f.valorVenda = p.quantidade * *p.precoVendaEstimado;
        f.ganhoVenda = *f.valorVenda - f.investido;
    }
    f.imposto = imposto;
    return f;
}

} // namespace

double CarteiraValuation::_calcCarteiraTotalEur(const CarteiraDigitalAno &carteira, const CarteiraPrecos &cryptoEur,
                                                const CarteiraPrecos &stockEur)
{
    // Positions without a price add nothing, so 0 can also mean that no price is known;
    // anyPriced() tells the two apart.
    double total = 0;
    for (const CryptoPosicao &p : carteira.cripto) {
        if (const auto price = priceOf(cryptoEur, p.simbolo))
            total += p.quantidade * *price;
    }
    for (const AcaoPosicao &p : carteira.acoes) {
        if (const auto price = priceOf(stockEur, p.ticker))
            total += p.quantidade * *price;
    }
    return total;
}

bool CarteiraValuation::anyPriced(const CarteiraDigitalAno &carteira, const CarteiraPrecos &cryptoEur,
                                  const CarteiraPrecos &stockEur)
{
    for (const CryptoPosicao &p : carteira.cripto) {
        if (priceOf(cryptoEur, p.simbolo))
            return true;
    }
    for (const AcaoPosicao &p : carteira.acoes) {
        if (priceOf(stockEur, p.ticker))
            return true;
    }
    return false;
}

int CarteiraValuation::_daysBetween(const Timestamp &a, const Timestamp &b)
{
    // Counts local calendar days, not spans of 24 hours: 23:00 to 01:00 the next day is 1. It is
    // negative when `b` falls on an earlier day.
    return int(a.toLocal().date().daysTo(b.toLocal().date()));
}

std::optional<double> CarteiraValuation::_taxAcoes(const AcaoPosicao &p, const Timestamp &now)
{
    const std::optional<double> gain = gainOfSale(p);
    if (!gain)
        return std::nullopt;
    // No gain means a tax of 0, while an empty result means that no sale price is set.
    if (*gain <= 0)
        return 0.0;
    const int days = daysHeld(p, now);
    // The longest period is tested first, as 2920 days would also pass the shorter limits. A gain
    // of 1000 after 800 days leaves 90 % taxed, 252; after 730 days it is 280.
    const double exclusion = days >= 2920 ? 0.30 : days >= 1825 ? 0.20 : days >= 731 ? 0.10 : 0.0;
    return (1 - exclusion) * 0.28 * *gain;
}

std::optional<double> CarteiraValuation::_taxCripto(const CryptoPosicao &p, const Timestamp &now)
{
    const std::optional<double> gain = gainOfSale(p);
    if (!gain)
        return std::nullopt;
    if (*gain <= 0)
        return 0.0;
    // The step is sharp: a gain of 1000 costs 280 at 364 days and 0 at 365.
    return daysHeld(p, now) <= 364 ? 0.28 * *gain : 0.0;
}

CarteiraValuation::Figures CarteiraValuation::figures(const AcaoPosicao &p, const CarteiraPrecos &stockEur,
                                                      const Timestamp &now)
{
    return figuresOf(p, priceOf(stockEur, p.ticker), _taxAcoes(p, now));
}

CarteiraValuation::Figures CarteiraValuation::figures(const CryptoPosicao &p, const CarteiraPrecos &cryptoEur,
                                                      const Timestamp &now)
{
    return figuresOf(p, priceOf(cryptoEur, p.simbolo), _taxCripto(p, now));
}

} // namespace folvarin
