#pragma once

#include "backup/backup_card.h"
#include "model/app_lang.h"
#include "model/cliente.h"

#include <set>
#include <vector>

class QPushButton;

namespace folvarin {

class BackupYearChip;

// The years manual backups cover: a chip per year of the clients (the current one alone when
// there are none), this year and the last chosen at first.
class BackupYearsCard : public BackupCard
{
    Q_OBJECT
public:
    explicit BackupYearsCard(const std::vector<ClientePtr> &clientes, QWidget *parent = nullptr);

    void retranslate(AppLang lang);
    void refreshView();

    const std::vector<int> &availableYears() const { return _availableYears; }
    const std::set<int> &selectedYears() const { return m_selectedYears; }
    BackupYearChip *chip(int year) const;

    void setYearSelected(int year, bool selected);
    void selectAllYears();
    void clearYears();

Q_SIGNALS:
    void changed();

private:
    std::vector<int> _availableYears;
    std::set<int> m_selectedYears;
    std::vector<BackupYearChip *> m_chips;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clearYears = nullptr;
};

} // namespace folvarin
