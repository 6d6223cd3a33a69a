/*
 * A Qt layout whose height follows from its width: the parent asks heightForWidth, then hands the
 * final rectangle to setGeometry, and both go through the same row-breaking pass. Items are held
 * as owned pointers.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace folvarin {

// Items left to right at their own size, wrapping onto further lines when the width runs out.
class DashboardFlowLayout : public QLayout
{
public:
    explicit DashboardFlowLayout(QWidget *parent = nullptr, int hSpacing = 12, int vSpacing = 12);
    ~DashboardFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    // value() yields null for an index out of range, which Qt expects from itemAt when it walks a
    // layout.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A trial run on a rectangle of no height; only the width affects the row breaks.
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_h;
    int m_v;
};

} // namespace folvarin
