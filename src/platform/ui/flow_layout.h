#pragma once

#include <QLayout>
#include <QList>

namespace folvarin {

// Lays its items out left to right at their own size and wraps onto further rows when the width
// runs out. Hidden widgets take no room.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 12, int vSpacing = 12);
    ~FlowLayout() override;

    // Off by default: the preferred size is the minimum one (the widest item), so a flow never
    // asks its parent for more width. On: the preferred size is every item on one row.
    void setOneRowSizeHint(bool on) { m_oneRowHint = on; }
    // Off by default: an item wider than the row keeps its width. On: it is narrowed to the row.
    void setFitItemsToWidth(bool on) { m_fitToWidth = on; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
    bool m_oneRowHint = false;
    bool m_fitToWidth = false;
};

} // namespace folvarin
