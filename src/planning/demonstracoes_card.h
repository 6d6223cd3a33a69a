#pragma once

#include <QFrame>

namespace folvarin {

// A rounded card drawn from the palette, so it follows the theme; clickable when asked to be.
class DemonstracoesCard : public QFrame
{
    Q_OBJECT
public:
    explicit DemonstracoesCard(QWidget *parent = nullptr);

    void setClickable(bool on);
    // Tints the card with `colour` at `alpha` (a selected row); an invalid colour removes it.
    void setTint(const QColor &colour, double alpha);
    void setRadius(int radius);
    void setFlat(bool flat); // no card fill, only the tint

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_clickable = false;
    bool m_pressed = false;
    bool m_flat = false;
    int m_radius = 12;
    QColor m_tint;
    double m_tintAlpha = 0;
};

} // namespace folvarin
