#pragma once

#include <QAbstractButton>

namespace folvarin {

// A selectable pill: outlined when off, tinted with the primary colour and showing a check mark
// when on. Painted from the palette, so it follows the theme.
class DashboardChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DashboardChip(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

} // namespace folvarin
