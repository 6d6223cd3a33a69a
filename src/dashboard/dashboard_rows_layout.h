#pragma once

#include <QLayout>
#include <QList>

#include <functional>

namespace folvarin {

// A grid whose column count follows the width it gets (the pages' breakpoints). Each item
// is either given a height by the width-to-height ratio, or takes its own height for the
// column width; a row is as tall as its tallest item. Hidden widgets take no cell.
class DashboardRowsLayout : public QLayout
{
public:
    using ColumnsFor = std::function<int(int width)>;
    using RatioFor = std::function<double(int width)>; // 0: the items' own heights

    DashboardRowsLayout(ColumnsFor columns, RatioFor ratio = {}, int spacing = 12, QWidget *parent = nullptr);
    ~DashboardRowsLayout() override;

    // The items of an incomplete last row share the whole width.
    void setStretchLastRow(bool on) { m_stretchLastRow = on; }
    int columnsFor(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    ColumnsFor m_columns;
    RatioFor m_ratio;
    int m_spacing;
    bool m_stretchLastRow = false;
};

} // namespace folvarin
