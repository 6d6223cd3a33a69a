#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/pressuposto_item.h"

#include <QString>

#include <vector>

namespace folvarin {

// The budget item that carries the digital wallet's value. It lives in memory only: the budget
// document never stores it, and the budget page neither edits nor deletes it.
class PressupostosCarteiraAutoItem
{
public:
    static QString id() { return kCarteiraAutoItemId; }
    // The one test: an item is the automatic one exactly when its id is that id.
    static bool isAutoItem(const PressupostoItem &item) { return item.isCarteiraAuto(); }

    // A negative total counts as 0.
    static PressupostoItem make(double total, const QString &descricao);
    // Replaces the list's first automatic item, else appends one at the end.
    static void upsertInto(std::vector<PressupostoItem> &items, const PressupostoItem &autoItem);

    // When the year's wallet knows a value, puts the automatic item (description in `lang`) into that
    // month only. True when it did.
    static bool applyToMonth(Cliente &cliente, int ano, int mes, AppLang lang);

    // Puts the automatic item (Portuguese description) into every month 1..12 of the year,
    // creating the year and the months when missing. Memory only.
    static void _upsertCarteiraAutoItemAllMonths(Cliente &cliente, int ano, double total);
};

} // namespace folvarin
