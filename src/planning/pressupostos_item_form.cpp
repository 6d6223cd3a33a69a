/*
 * Turns what the user typed into an amount and an item, and an amount back into field text,
 * without touching a widget. Both readers share one clean-up of the text and leave the number
 * syntax to PressupostosDocument::readDecimal, so the form accepts the same decimals as the stored
 * rows.
 */
#include "planning/pressupostos_item_form.h"

#include "planning/pressupostos_document.h"
#include "planning/pressupostos_mes.h"

#include "model/timestamp.h"

#include <cmath>

namespace folvarin {

std::vector<PressupostoTipo> PressupostosItemForm::offeredTypes()
{
    std::vector<PressupostoTipo> out;
    for (PressupostoTipo t : kPressupostoTipos) {
        if (t != PressupostoTipo::ativoFinanceiro)
            out.push_back(t);
    }
    return out;
}

PressupostoTipo PressupostosItemForm::preselected(const PressupostoItem *editing,
                                                  std::optional<PressupostoTipo> initialTipo)
{
    if (editing)
        return editing->tipo();
    return initialTipo.value_or(PressupostoTipo::fse);
}

std::optional<double> PressupostosItemForm::readAmount(const QString &text)
{
    const auto v = readSignedAmount(text);
    if (!v)
        return std::nullopt;
    return std::fabs(*v) + 0.0;
}

std::optional<double> PressupostosItemForm::readSignedAmount(const QString &text)
{
    // " 1 234,56 €" becomes "1234.56". Replacing the comma doesn't drop points already there, so
    // "1.234,56" turns into "1.234.56" and is refused rather than guessed at.
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x20AC));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // This test comes after the clean-up, so a lone "€" counts as an empty field and gives 0.
    if (t.isEmpty())
        return 0.0;
    return PressupostosDocument::readDecimal(t);
}

QString PressupostosItemForm::signDroppedNote(double typed, AppLang lang)
{
    const QString kept = amountText(std::fabs(typed));
    if (lang == AppLang::pt)
        return QStringLiteral("Os valores ficam sem sinal: este fica ") + kept
            + QStringLiteral(". O tipo diz se entra ou sai. Carrega outra vez para confirmar.");
    return QStringLiteral("Amounts are kept without a sign: this one becomes ") + kept
        + QStringLiteral(". The type tells whether it comes in or goes out. Press again to confirm.");
}

QString PressupostosItemForm::amountText(double valor)
{
    // QString::number writes a point whatever the system locale, which makes the replacement
    // dependable.
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

PressupostoItem PressupostosItemForm::build(const PressupostoItem *editing, PressupostoTipo tipo,
                                            const QString &descricao, double valor, AppLang lang)
{
    QString d = descricao.trimmed();
    if (d.isEmpty())
        d = _tipoLabel(tipo, lang);
    // The kept id is what PressupostosMes::replace looks for, and the kept creation time holds the
    // item's place in the sorted list.
    if (editing)
        return PressupostoItem(editing->id(), tipo, d, valor, editing->criadoEm());
    return PressupostoItem(PressupostosMes::newId(), tipo, d, valor, Timestamp::now());
}

} // namespace folvarin
