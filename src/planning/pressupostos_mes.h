#pragma once

#include "model/app_lang.h"
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"

#include <QString>

#include <array>
#include <vector>

namespace folvarin {

// The budget month as the page edits it: its sections, names, sums and the edits on its item list.
// Every edit keeps the list in ascending order of creation time and refuses the wallet's automatic item.
class PressupostosMes
{
public:
    enum class _PressSection { resultados, caixaOperacional, investimento, financiamento, passivos, outros };

    static const std::array<_PressSection, 6> &sections();
    static std::vector<PressupostoTipo> _typesForSection(_PressSection section);
    static QString sectionLabel(_PressSection section, AppLang lang);
    static QString sectionKey(_PressSection section); // "resultados", ... (object names)
    static QString monthName(int mes, AppLang lang);

    static double _sum(const std::vector<PressupostoItem> &items);
    static double _sumTipoLocal(const std::vector<PressupostoItem> &items, PressupostoTipo tipo);
    // The items of one type, in ascending order of creation time.
    static std::vector<PressupostoItem> itemsOfTipo(const std::vector<PressupostoItem> &items, PressupostoTipo tipo);

    // Microseconds since the epoch as decimal digits, never the same twice in one run.
    static QString newId();

    static void add(std::vector<PressupostoItem> &items, const PressupostoItem &item);
    // Replaces the first item with the same id; false (nothing added) when there is none.
    static bool replace(std::vector<PressupostoItem> &items, const PressupostoItem &item);
    // Removes every item with that id; the automatic item stays. Returns how many went.
    static int remove(std::vector<PressupostoItem> &items, const QString &id);
    // An item taken out of a month's list, with the place it had there.
    struct Taken {
        std::size_t index = 0;
        PressupostoItem item;
    };
    // As remove, keeping what went for an undo.
    static std::vector<Taken> take(std::vector<PressupostoItem> &items, const QString &id);
    // Puts taken items back where they stood; an item whose id is already there again is left out.
    static void putBack(std::vector<PressupostoItem> &items, const std::vector<Taken> &taken);

    // What a copy takes from the previous month: its items without the automatic one.
    static std::vector<PressupostoItem> copySource(const std::vector<PressupostoItem> &previous);
    // Appends copies (id "<new id>_<old id>", created now) after emptying the list when `replaceAll`.
    static void paste(std::vector<PressupostoItem> &items, const std::vector<PressupostoItem> &source,
                      bool replaceAll);
};

} // namespace folvarin
