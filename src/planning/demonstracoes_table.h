#pragma once

#include <QHash>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace folvarin {

// The statement table: a label column and two right-aligned amount columns (month, year to date)
// in the proportion 6 : 3 : 3. Rows are built once under a key and their texts set on every redraw.
class DemonstracoesTable : public QWidget
{
    Q_OBJECT
public:
    explicit DemonstracoesTable(QWidget *parent = nullptr);

    // Small-body header row (key "header").
    void addHeader();
    // A row; bold rows mark totals. Its labels are named <key>_label, <key>_mes and <key>_ytd.
    void addRow(const QString &key, bool bold = false);
    // A section heading (medium title) with some space around it; named <key>.
    void addSection(const QString &key, bool gapBefore = false);
    void addDivider(bool wide = false);
    void addGap(int height = 12);

    void setRow(const QString &key, const QString &label, const QString &month, const QString &ytd);
    void setSection(const QString &key, const QString &text);

    QLabel *label(const QString &name) const { return m_labels.value(name); }

private:
    void addCells(const QString &key, const QFont &font);

    QGridLayout *m_grid = nullptr;
    int m_row = 0;
    QHash<QString, QLabel *> m_labels;
};

} // namespace folvarin
