#pragma once

#include <QLabel>

namespace folvarin {

// A pill-shaped status chip: heavy text on a filled, optionally bordered pill.
class DemonstracoesChip : public QLabel
{
    Q_OBJECT
public:
    explicit DemonstracoesChip(QWidget *parent = nullptr);

    void setColours(const QColor &text, const QColor &fill, const QColor &border = QColor());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_text;
    QColor m_fill;
    QColor m_border;
};

} // namespace folvarin
