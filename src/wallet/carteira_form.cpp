/*
 * Converts between the text typed in a position's form and the position itself. inputOf fills the
 * form from a position, invalidFields names the fields whose text cannot be accepted, and acao and
 * cripto build the position from the text. The builders refuse nothing: an amount they cannot
 * parse becomes 0 or none, so invalidFields should have come back empty before their result is
 * kept. taxPreview makes its own check of the amounts and then uses the same builders, so it
 * values the position as the form would build it.
 */
#include "wallet/carteira_form.h"

#include "model/formats.h"
#include "model/json_text.h"
#include "wallet/carteira_document.h"
#include "wallet/carteira_indicadores.h"
#include "wallet/carteira_texts.h"
#include "wallet/carteira_valuation.h"

#include <cmath>

namespace folvarin {

namespace {

QString upperTrimmed(const QString &s)
{
    return s.trimmed().toUpper();
}

// A figure the stored document's reader would not take back is refused here, so nothing typed is
// dropped on the next load.
bool unreadable(const QString &text, double limit = kMaxReadableAmount)
{
    // Blank text is acceptable here; the builders turn it into 0 or none, depending on the field.
    if (CarteiraForm::isBlank(text))
        return false;
    const std::optional<double> v = CarteiraForm::_parseNum(text);
    // The comparison includes the limit because the document's reader keeps only magnitudes
    // strictly below it; a figure equal to the limit is refused on both sides.
    return !v || std::fabs(*v) >= limit;
}

// Indicators are checked against their own, separate limit, and a refused one is reported under
// its key in the field table.
template<typename T>
void addIndicatorKeys(QStringList &out, const CarteiraForm::Input &input, const std::vector<CarteiraIndicador<T>> &defs)
{
    for (const auto &d : defs) {
        const QString key = QString::fromLatin1(d.key);
        if (unreadable(input.indicadores.value(key), CarteiraDocument::kMaxIndicador))
            out << key;
    }
}

template<typename T>
T indicatorsOf(const CarteiraForm::Input &input, const std::vector<CarteiraIndicador<T>> &defs, const Timestamp &now)
{
    T out;
    for (const auto &d : defs)
        out.*(d.member) = CarteiraForm::_parseNum(input.indicadores.value(QString::fromLatin1(d.key)));
    // The stamp is set on every build, even when no indicator text was changed.
    out.updatedAt = now;
    return out;
}

// Inserts an entry for each indicator, with empty text for an unset one, so that indicatorsOf
// reads it back as none.
template<typename T>
void indicatorTexts(CarteiraForm::Input &input, const T &indic, const std::vector<CarteiraIndicador<T>> &defs)
{
    for (const auto &d : defs) {
        const std::optional<double> v = indic.*(d.member);
        input.indicadores.insert(QString::fromLatin1(d.key), v ? CarteiraTexts::_num(*v) : QString());
    }
}

// A blank quantity or purchase price becomes 0, while a blank estimated sale price stays none,
// which keeps "no estimate" distinct from an estimate of 0.
template<typename P>
void fillCommon(P &p, const CarteiraForm::Input &input)
{
    p.quantidade = CarteiraForm::_parseNum(input.quantidade).value_or(0.0);
    p.precoCompra = CarteiraForm::_parseNum(input.precoCompra).value_or(0.0);
    p.dataUltimoTrade = input.dataUltimoTrade;
    p.dataVendaFutura = input.dataVendaFutura;
    p.precoVendaEstimado = CarteiraForm::_parseNum(input.precoVendaEstimado);
    p.sentimento = input.sentimento;
}

template<typename P>
void inputCommon(CarteiraForm::Input &in, const P &p)
{
    in.quantidade = CarteiraTexts::_num(p.quantidade);
    in.precoCompra = CarteiraTexts::_num(p.precoCompra);
    in.precoVendaEstimado = p.precoVendaEstimado ? CarteiraTexts::_num(*p.precoVendaEstimado) : QString();
    in.dataUltimoTrade = p.dataUltimoTrade;
    in.dataVendaFutura = p.dataVendaFutura;
    in.sentimento = p.sentimento;
}

} // namespace

// Drops whitespace anywhere in the text and takes a comma as the decimal point: "1 234,5" becomes
// "1234.5" and reads as 1234.5. Points are not removed as thousands separators, so "1.234,5"
// reaches the parser as "1.234.5".
std::optional<double> CarteiraForm::_parseNum(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            s += c;
    }
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.isEmpty())
        return std::nullopt;
    return parseDecimalNumber(s);
}

QStringList CarteiraForm::invalidFields(const Input &input, bool acao)
{
    QStringList out;
    // The symbol is the only field that must be filled in. The exchange is not checked, since a
    // blank one is valid for a share.
    if (isBlank(input.simbolo))
        out << QStringLiteral("simbolo");
    if (unreadable(input.quantidade))
        out << QStringLiteral("quantidade");
    if (unreadable(input.precoCompra))
        out << QStringLiteral("precoCompra");
    if (unreadable(input.precoVendaEstimado))
        out << QStringLiteral("precoVendaEstimado");
    if (acao)
        addIndicatorKeys(out, input, carteiraIndicadoresAcao());
    else
        addIndicatorKeys(out, input, carteiraIndicadoresCripto());
    return out;
}

// The id is used as given, so an edited position keeps its identity only if the caller passes its
// existing id.
AcaoPosicao CarteiraForm::acao(const QString &id, const Input &input, const Timestamp &now)
{
    AcaoPosicao p;
    p.id = id;
    p.ticker = upperTrimmed(input.simbolo);
    const QString bolsa = upperTrimmed(input.bolsa);
    // A blank exchange leaves the member unset, which the document stores as null.
    if (!bolsa.isEmpty())
        p.bolsa = bolsa;
    fillCommon(p, input);
    p.indicadores = indicatorsOf(input, carteiraIndicadoresAcao(), now);
    return p;
}

CryptoPosicao CarteiraForm::cripto(const QString &id, const Input &input, const Timestamp &now)
{
    CryptoPosicao p;
    p.id = id;
    p.simbolo = upperTrimmed(input.simbolo);
    fillCommon(p, input);
    p.indicadores = indicatorsOf(input, carteiraIndicadoresCripto(), now);
    return p;
}

CarteiraForm::Input CarteiraForm::inputOf(const AcaoPosicao &p)
{
    Input in;
    in.simbolo = p.ticker;
    in.bolsa = p.bolsa.value_or(QString());
    inputCommon(in, p);
    indicatorTexts(in, p.indicadores, carteiraIndicadoresAcao());
    return in;
}

CarteiraForm::Input CarteiraForm::inputOf(const CryptoPosicao &p)
{
    Input in;
    in.simbolo = p.simbolo;
    inputCommon(in, p);
    indicatorTexts(in, p.indicadores, carteiraIndicadoresCripto());
    return in;
}

std::optional<double> CarteiraForm::taxPreview(const Input &input, bool acao, const Timestamp &now)
{
    // Without this check the builder would turn an unreadable amount into 0 or none, and the
    // preview would show a tax for figures that were not typed. Blank amounts pass.
    if (unreadable(input.quantidade) || unreadable(input.precoCompra) || unreadable(input.precoVendaEstimado))
        return std::nullopt;
    // The id is empty because the position is dropped once the tax has been worked out.
    if (acao)
        return CarteiraValuation::_taxAcoes(CarteiraForm::acao(QString(), input, now), now);
    return CarteiraValuation::_taxCripto(CarteiraForm::cripto(QString(), input, now), now);
}

} // namespace folvarin
