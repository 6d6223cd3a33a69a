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
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x20AC));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return 0.0;
    const auto v = PressupostosDocument::readDecimal(t);
    if (!v)
        return std::nullopt;
    return std::fabs(*v) + 0.0;
}

QString PressupostosItemForm::amountText(double valor)
{
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

PressupostoItem PressupostosItemForm::build(const PressupostoItem *editing, PressupostoTipo tipo,
                                            const QString &descricao, double valor, AppLang lang)
{
    QString d = descricao.trimmed();
    if (d.isEmpty())
        d = _tipoLabel(tipo, lang);
    if (editing)
        return PressupostoItem(editing->id(), tipo, d, valor, editing->criadoEm());
    return PressupostoItem(PressupostosMes::newId(), tipo, d, valor, Timestamp::now());
}

} // namespace folvarin
