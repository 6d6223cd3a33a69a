#pragma once

#include <QLayout>
#include <QList>

namespace folvarin {

// Lays its items out left to right, starting a new row when the width is used up (the KPI tiles
// and the detail page's fields).
class PessoalFlowLayout : public QLayout
{
public:
    explicit PessoalFlowLayout(QWidget *parent = nullptr, int hSpacing = 12, int vSpacing = 12);
    ~PessoalFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), true); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

} // namespace folvarin
