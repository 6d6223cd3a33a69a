/*
 * Turns the wallet's figures and states into the strings it shows, in Portuguese or English where
 * the words differ. The functions keep no state. A missing value becomes a dash or is left out, so
 * that it can't be mistaken for a real zero. Money in the summary, price and tax lines goes
 * through _eur(), and quantities in titles go through _num(), which builds its text digit by
 * digit.
 */
#include "wallet/carteira_texts.h"

#include "model/formats.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace folvarin {

QString CarteiraTexts::_num(double x)
{
    // NaN and infinities leave first: their text has no exponent, and the split at 'e' below
    // relies on one.
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // -0.0 equals 0, so only signbit() tells them apart. Zero also has to leave before the size
    // test, which would send it to exponent form.
    if (x == 0)
        return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // The shortest digits that read back as x, then placed by hand: fixed notation would print
    // every binary digit of a large number (123456789012345683968 for 1.2345678901234568e20).
    char buf[64];
    // The sign is put back at the end. At most 17 significant digits, a point and an exponent fit
    // easily into 64 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const QString sci = QString::fromLatin1(buf, int(r.ptr - buf));
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    const QString mantissa = sci.left(e);
    // For 1250 the text is 1.25e+03, so the mantissa is "1.25" and the exponent 3.
    const int exponent = sci.mid(e + 1).toInt();
    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(x);
    // The exponent is written anew because to_chars pads it to two digits: 1e-07 becomes 1e-7.
    if (a < 1e-6 || a >= 1e21) {
        return sign + mantissa + QLatin1Char('e') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               + QString::number(std::abs(exponent));
    }
    QString digits = mantissa;
    digits.remove(QLatin1Char('.'));
    QString whole;
    QString fraction;
    if (exponent >= 0) {
        // The point belongs after exponent + 1 digits. 12.5 has digits 125 and exponent 1, giving
        // "12" and "5"; 1250 has exponent 3, so "125" is padded to "1250" and the fraction stays
        // empty.
        whole = digits.left(exponent + 1);
        while (whole.size() < exponent + 1)
            whole += QLatin1Char('0');
        fraction = digits.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        // 0.00025 is 2.5e-04: three zeros go before the digits 25, giving 0.00025.
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    if (fraction.isEmpty())
        fraction = QStringLiteral("0");
    return sign + whole + QLatin1Char('.') + fraction;
}

QString CarteiraTexts::_eur(double x)
{
    // The qualifier picks the namespace's free function; without it the method would call itself
    // without end.
    return folvarin::_eur(x);
}

QString CarteiraTexts::dec2(double x)
{
    return QString::number(x, 'f', 2);
}

QString CarteiraTexts::pageTitle(const QString &nome, int ano, AppLang lang)
{
    return nome + QStringLiteral(" • ") + QString::number(ano) + QStringLiteral(" • ")
           + t(lang, "Carteira Digital", "Wallet");
}

QString CarteiraTexts::tituloAcao(const AcaoPosicao &p)
{
    QString s = p.ticker;
    if (p.bolsa)
        s += QStringLiteral(" • ") + *p.bolsa;
    // _num() keeps a fractional quantity whole, such as 0.125, where two decimals would round it.
    return s + QStringLiteral(" • ") + _num(p.quantidade);
}

QString CarteiraTexts::tituloCripto(const CryptoPosicao &p)
{
    return p.simbolo + QStringLiteral(" • ") + _num(p.quantidade);
}

QString CarteiraTexts::resumo(const CarteiraValuation::Figures &f, AppLang lang)
{
    QString s = t(lang, "Investido: ", "Invested: ") + _eur(f.investido);
    // ganhoVenda is read without a check of its own, because the valuation sets it together with
    // valorVenda.
    if (f.valorVenda) {
        s += t(lang, " • Venda: ", " • Sell: ") + _eur(*f.valorVenda) + QStringLiteral(" • Δ: ")
             + _eur(*f.ganhoVenda);
    }
    if (f.valorAtual)
        s += t(lang, " • Atual: ", " • Now: ") + _eur(*f.valorAtual);
    else
        s += t(lang, " • Atual: —", " • Now: —");
    if (f.pl) {
        s += QStringLiteral(" • P/L: ") + _eur(*f.pl);
        // The percentage is missing when nothing was invested. With 200 invested and 250 now, the
        // P/L is 50 and the bracket reads (25.0%).
        if (f.plPct)
            s += QStringLiteral(" (") + QString::number(*f.plPct, 'f', 1) + QStringLiteral("%)");
    }
    return s;
}

QString CarteiraTexts::precoAtualAcao(const CarteiraValuation::Figures &f, AppLang lang, bool moedaNaoSuportada)
{
    // A known price wins over the currency flag, which only explains a missing one.
    if (f.preco)
        return t(lang, "Preço atual: ", "Current price: ") + _eur(*f.preco) + t(lang, " (aprox.)", " (approx.)");
    if (moedaNaoSuportada)
        return t(lang, "Preço atual: — (moeda da bolsa não suportada)", "Current price: — (exchange currency not supported)");
    return t(lang, "Preço atual: — (pode ter atraso)", "Current price: — (may be delayed)");
}

QString CarteiraTexts::precoAtualCripto(const CarteiraValuation::Figures &f, AppLang lang)
{
    if (f.preco)
        return t(lang, "Preço atual: ", "Current price: ") + _eur(*f.preco);
    return t(lang, "Preço atual: —", "Current price: —");
}

QString CarteiraTexts::linhaPl(const CarteiraValuation::Figures &f, AppLang lang)
{
    if (!f.pl)
        return t(lang, "Lucro/Prejuízo atual: —", "Unrealized P/L: —");
    return t(lang, "Lucro/Prejuízo atual: ", "Unrealized P/L: ") + _eur(*f.pl);
}

QString CarteiraTexts::linhaImposto(const CarteiraValuation::Figures &f, AppLang lang)
{
    if (!f.imposto)
        return t(lang, "Imposto (estimativa): —", "Tax (estimate): —");
    return t(lang, "Imposto (estimativa): ", "Tax (estimate): ") + _eur(*f.imposto);
}

QString CarteiraTexts::impostoForm(std::optional<double> imposto, AppLang lang)
{
    // The estimate is missing only without a sale price; a planned loss gives 0 and is shown as an
    // amount.
    if (!imposto)
        return t(lang, "Imposto (estimativa): —  (define preço de venda)", "Tax (estimate): —  (set sell price)");
    return t(lang, "Imposto (estimativa): ", "Tax (estimate): ") + _eur(*imposto);
}

QString CarteiraTexts::kpiChip(const QString &label, std::optional<double> value)
{
    return label + QStringLiteral(": ") + (value ? dec2(*value) : QStringLiteral("—"));
}

QString CarteiraTexts::sentimento(SentimentoMercado s, AppLang lang)
{
    switch (s) {
    case SentimentoMercado::bullish:
        return QStringLiteral("Bullish");
    case SentimentoMercado::bearish:
        return QStringLiteral("Bearish");
    // Neutral shares the final return with any value outside the enum, so the function returns a
    // text in each case.
    case SentimentoMercado::neutral:
        break;
    }
    return t(lang, "Neutro", "Neutral");
}

QString CarteiraTexts::tooltipAtualizar(const std::optional<Timestamp> &quotesAt, bool lastFailed, AppLang lang)
{
    QString s;
    if (!quotesAt) {
        s = t(lang, "Atualizar preços", "Refresh prices");
    } else {
        const Timestamp local = quotesAt->toLocal();
        // Both parts are padded to two digits: five past nine reads 09:05.
        s = t(lang, "Atualizado: ", "Updated: ")
            + QStringLiteral("%1:%2").arg(local.hour(), 2, 10, QLatin1Char('0')).arg(local.minute(), 2, 10, QLatin1Char('0'));
    }
    // The suffix follows either text, so a failure also shows when no price has ever arrived.
    if (lastFailed)
        s += t(lang, " (a última atualização falhou)", " (the last refresh failed)");
    return s;
}

QString CarteiraTexts::linhaEstado(bool loading, bool refreshFailed, bool cloudOff, AppLang lang)
{
    // The three conditions are independent: their sentences are joined by spaces, and with none of
    // them the result is empty.
    QStringList parts;
    if (loading)
        parts << t(lang, "A carregar a carteira guardada…", "Loading the saved wallet…");
    if (refreshFailed)
        parts << t(lang, "Não foi possível atualizar os preços; mantêm-se os anteriores.",
                   "Could not refresh the prices; the earlier ones are kept.");
    if (cloudOff)
        parts << t(lang, "As alterações ficam só neste computador até guardares com sucesso.",
                   "Changes stay on this computer only until a save succeeds.");
    return parts.join(QLatin1Char(' '));
}

QString CarteiraTexts::data(const Timestamp &ts)
{
    // The local day can differ from the UTC day: 23:30 UTC on the 1st is already the 2nd at UTC+1.
    return ts.toLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace folvarin
