#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace folvarin {

class DashboardLabel;

// Twelve month cells in two rows of six, January first, each filled by its EBITDA on the
// year's red-to-green scale and showing the month number and the amount.
class _Heatmap12 : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kCellRatio = 1.7;
    static constexpr int kGap = 8;

    explicit _Heatmap12(QWidget *parent = nullptr);

    void setHeading(const QString &heading);
    void setValues(const QList<double> &values);
    const QList<double> &values() const { return m_values; }
    QColor cellColor(int month) const; // 0..11
    QRectF cellRect(int month) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int headingHeight() const;
    double cellWidth(int width) const;

    QString m_heading;
    QList<double> m_values;
};

} // namespace folvarin
