#pragma once

#include <QFrame>

namespace folvarin {

// A lightly tinted, rounded card drawn from the palette so it follows the theme; clickable when
// asked to be.
class TintedCard : public QFrame
{
    Q_OBJECT
public:
    explicit TintedCard(QWidget *parent = nullptr);

    void setClickable(bool on);
    bool isClickable() const { return m_clickable; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_clickable = false;
    bool m_pressed = false;
    bool m_hover = false;
};

} // namespace folvarin
