/*
 * Declares a layout whose height depends on the width it is given.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace folvarin {

// Lays its items out left to right and wraps onto further rows.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 12, int vSpacing = 12);
    ~FlowLayout() override;

    // The layout owns the item from here on.
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    // Hands the item to the caller, who must delete it.
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Returns the height needed, margins included; with testOnly set no item is moved.
    int doLayout(const QRect &rect, bool testOnly) const;

    // Owned; the order is the order shown.
    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

} // namespace folvarin
