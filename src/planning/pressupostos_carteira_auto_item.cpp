/*
 * Puts the wallet's value into the budget's month lists, either into one month from the client's
 * own wallet or into all twelve from a total the caller gives. Both ways go through make and
 * upsertInto, so repeating a call replaces the item instead of adding a second one.
 */
#include "planning/pressupostos_carteira_auto_item.h"

#include "model/aggregations.h"
#include "model/timestamp.h"

namespace folvarin {

PressupostoItem PressupostosCarteiraAutoItem::make(double total, const QString &descricao)
{
    // A total of -25 gives 0, while 130.5 stays as it is.
    const double valor = total < 0 ? 0.0 : total + 0.0; // + 0.0 turns -0 into 0
    return PressupostoItem(id(), PressupostoTipo::ativoFinanceiro, descricao, valor, Timestamp::now());
}

void PressupostosCarteiraAutoItem::upsertInto(std::vector<PressupostoItem> &items, const PressupostoItem &autoItem)
{
    for (PressupostoItem &item : items) {
        if (isAutoItem(item)) {
            // Overwriting in place keeps the item's position, though its creation time becomes
            // that of the new item.
            item = autoItem;
            return;
        }
    }
    items.push_back(autoItem);
}

bool PressupostosCarteiraAutoItem::applyToMonth(Cliente &cliente, int ano, int mes, AppLang lang)
{
    const CarteiraDigitalAno *carteira = cliente.carteiraPorAno().value(ano);
    // Tested before _pressupostosMes is called, so a year without a known value leaves the budget
    // untouched.
    if (!carteira || !carteira->valorAtualEur)
        return false;
    upsertInto(_pressupostosMes(cliente, ano, mes),
               make(*carteira->valorAtualEur, lang == AppLang::pt ? QStringLiteral("Carteira digital (valor atual)")
                                                                  : QStringLiteral("Digital portfolio (current value)")));
    return true;
}

void PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(Cliente &cliente, int ano, double total)
{
    for (int mes = 1; mes <= 12; ++mes)
        upsertInto(_pressupostosMes(cliente, ano, mes),
                   make(total, QStringLiteral("Carteira digital (valor atual)")));
}

} // namespace folvarin
