#pragma once

#include <QLayout>
#include <QList>

namespace folvarin {

// The report's tile grid: 4 columns from 980 px of width, 3 from 700, else 2; every cell has the
// same width-to-height ratio.
class RelatorioDigitalGrid : public QLayout
{
public:
    RelatorioDigitalGrid(double ratio, QWidget *parent = nullptr, int spacing = 10);
    ~RelatorioDigitalGrid() override;

    static int colunas(int width);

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
    double m_ratio;
    int m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace folvarin
