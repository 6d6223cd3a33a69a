/*
 * Builds a three-column grid row by row and later fills it by key. The add calls append at m_row
 * and register each label in m_labels under its object name, while setRow() and setSection() look
 * those names up and replace the text. Rows therefore have to be added, in display order, before
 * their texts are set.
 */
#include "planning/demonstracoes_table.h"

#include "planning/demonstracoes_style.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace folvarin {

DemonstracoesTable::DemonstracoesTable(QWidget *parent)
    : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
    m_grid->setColumnStretch(0, 6);
    m_grid->setColumnStretch(1, 3);
    m_grid->setColumnStretch(2, 3);
}

void DemonstracoesTable::addCells(const QString &key, const QFont &font)
{
    const QString names[3] = {key + QStringLiteral("_label"), key + QStringLiteral("_mes"),
                              key + QStringLiteral("_ytd")};
    // All three cells share the current row, so m_row moves on only after the loop.
    for (int c = 0; c < 3; ++c) {
        auto *l = new QLabel(this);
        l->setObjectName(names[c]);
        l->setFont(font);
        l->setAlignment(c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
        // Ignored drops the text's width from the layout's sums, so the column stretches alone set
        // the widths and amounts stay aligned whatever their length.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_grid->addWidget(l, m_row, c);
        // A key used twice would leave the older row in the grid but out of reach, as insert()
        // replaces the entry.
        m_labels.insert(names[c], l);
    }
    ++m_row;
}

void DemonstracoesTable::addHeader()
{
    addCells(QStringLiteral("header"), DemonstracoesStyle::bodySmall(this));
}

void DemonstracoesTable::addRow(const QString &key, bool bold)
{
    addCells(key, bold ? DemonstracoesStyle::titleSmall(this) : DemonstracoesStyle::bodyMedium(this));
}

void DemonstracoesTable::addSection(const QString &key, bool gapBefore)
{
    if (gapBefore)
        addGap(14);
    auto *l = new QLabel(this);
    l->setObjectName(key);
    l->setFont(DemonstracoesStyle::titleMedium(this));
    l->setContentsMargins(0, 6, 0, 4);
    m_grid->addWidget(l, m_row++, 0, 1, 3);
    // Stored under the bare key, without the suffixes row cells get, so setSection() finds it and
    // setRow() does not.
    m_labels.insert(key, l);
}

void DemonstracoesTable::addDivider(bool wide)
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(wide ? 2 : 1);
    // The fixed height exceeds the line width, which leaves space above and below the line.
    line->setFixedHeight(wide ? 14 : 7);
    line->setForegroundRole(QPalette::Mid);
    m_grid->addWidget(line, m_row++, 0, 1, 3);
}

void DemonstracoesTable::addGap(int height)
{
    // A gap is an empty grid row with a minimum height; it has no label and no key.
    m_grid->setRowMinimumHeight(m_row++, height);
}

void DemonstracoesTable::setRow(const QString &key, const QString &label, const QString &month, const QString &ytd)
{
    // value() gives null for an unknown key, so a misspelt key changes nothing and raises no
    // error.
    if (QLabel *l = m_labels.value(key + QStringLiteral("_label")))
        l->setText(label);
    if (QLabel *l = m_labels.value(key + QStringLiteral("_mes")))
        l->setText(month);
    if (QLabel *l = m_labels.value(key + QStringLiteral("_ytd")))
        l->setText(ytd);
}

void DemonstracoesTable::setSection(const QString &key, const QString &text)
{
    if (QLabel *l = m_labels.value(key))
        l->setText(text);
}

} // namespace folvarin
