#pragma once

#include "model/app_lang.h"
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"

#include <QString>

#include <optional>
#include <vector>

namespace folvarin {

// What the budget item dialog reads and builds, apart from its widgets.
class PressupostosItemForm
{
public:
    // Every type but ativoFinanceiro (the wallet's), in type order.
    static std::vector<PressupostoTipo> offeredTypes();
    // The editing item's type, else the one asked for, else fse.
    static PressupostoTipo preselected(const PressupostoItem *editing, std::optional<PressupostoTipo> initialTipo);

    // "1 234,56 €", "-50", "12.5", "1e3": spaces and € go, a comma is the decimal mark, the sign is
    // dropped. Null when the text is no number (1.234,56, abc, a no-break space inside, inf, nan);
    // an empty field is 0.
    static std::optional<double> readAmount(const QString &text);
    // The same with the sign kept, so the dialog can tell that it goes.
    static std::optional<double> readSignedAmount(const QString &text);
    // What the dialog says before it keeps a negative amount as its absolute value.
    static QString signDroppedNote(double typed, AppLang lang);
    // Two decimals, a decimal comma, no grouping: 0,00 and 1234,50.
    static QString amountText(double valor);

    // The item the dialog returns: an edit keeps its id and creation time; a new item gets a fresh id
    // and now; a blank description becomes the type's label in `lang`.
    static PressupostoItem build(const PressupostoItem *editing, PressupostoTipo tipo, const QString &descricao,
                                 double valor, AppLang lang);
};

} // namespace folvarin
