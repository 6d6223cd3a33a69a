/*
 * Gathers the clients' years once, at construction, and keeps the chosen ones in a set that is the
 * sole source of truth. Clicks and the two buttons change that set and emit changed(); the chips
 * follow only when refreshView() copies the set back to them. The owner therefore has to call
 * refreshView() after construction and after each change, and retranslate() to supply the texts.
 */
#include "backup/backup_years_card.h"

#include "backup/backup_page_common.h"
#include "backup/backup_year_chip.h"
#include "platform/ui/flow_layout.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

BackupYearsCard::BackupYearsCard(const std::vector<ClientePtr> &clientes, QWidget *parent)
    : BackupCard(QStringLiteral("backupYearsCard"), parent)
{
    // A set, so a year shared by several clients gets one chip and the chips come out in ascending
    // order.
    std::set<int> offered;
    for (const ClientePtr &c : clientes) {
        if (c)
            offered.insert(c->anos().begin(), c->anos().end());
    }
    const int thisYear = Timestamp::now().year();
    if (offered.empty())
        offered.insert(thisYear);
    _availableYears.assign(offered.begin(), offered.end());
    for (int y : _availableYears) {
        if (y == thisYear || y == thisYear - 1)
            m_selectedYears.insert(y);
    }
    // When neither this year nor the last is offered, everything starts selected: with 2015 and
    // 2017 offered in 2024, both are.
    if (m_selectedYears.empty())
        m_selectedYears = offered;

    auto *chipBox = new QWidget(this);
    auto *chipFlow = new FlowLayout(chipBox, 8, 8);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (int y : _availableYears) {
        auto *chip = new BackupYearChip(y, chipBox);
        chipFlow->addWidget(chip);
        // Kept for lookup only; chipBox is the parent and deletes the chips.
        m_chips.push_back(chip);
        // clicked, unlike toggled, is not emitted by setChecked(), so refreshView() cannot loop
        // back into setYearSelected().
        connect(chip, &QAbstractButton::clicked, this, [this, y](bool on) { setYearSelected(y, on); });
    }
    body()->addWidget(chipBox);
    m_selectAll = actionButton(this, QStringLiteral("backupSelectAllYears"), QStyle::SP_DialogYesButton);
    m_clearYears = actionButton(this, QStringLiteral("backupClearYears"), QStyle::SP_DialogResetButton);
    body()->addLayout(leftRow({m_selectAll, m_clearYears}));
    connect(m_selectAll, &QPushButton::clicked, this, &BackupYearsCard::selectAllYears);
    connect(m_clearYears, &QPushButton::clicked, this, &BackupYearsCard::clearYears);
}

void BackupYearsCard::retranslate(AppLang lang)
{
    setTitle(text(lang, "Selecionar anos para Backup/Restore", "Select years for Backup/Restore"));
    m_selectAll->setText(text(lang, "Selecionar todos", "Select all"));
    m_clearYears->setText(text(lang, "Limpar", "Clear"));
}

void BackupYearsCard::refreshView()
{
    for (BackupYearChip *chip : m_chips)
        chip->setChecked(m_selectedYears.count(chip->year()) > 0);
}

BackupYearChip *BackupYearsCard::chip(int year) const
{
    for (BackupYearChip *chip : m_chips) {
        if (chip->year() == year)
            return chip;
    }
    // Null for a year that was not offered, so callers must check.
    return nullptr;
}

void BackupYearsCard::setYearSelected(int year, bool selected)
{
    if (selected)
        m_selectedYears.insert(year);
    else
        m_selectedYears.erase(year);
    // Emitted even when the set was already as asked.
    Q_EMIT changed();
}

void BackupYearsCard::selectAllYears()
{
    m_selectedYears = std::set<int>(_availableYears.begin(), _availableYears.end());
    Q_EMIT changed();
}

void BackupYearsCard::clearYears()
{
    // An empty selection is allowed here; the constructor's fallback to all years is not applied
    // again.
    m_selectedYears.clear();
    Q_EMIT changed();
}

} // namespace folvarin
