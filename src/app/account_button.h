#pragma once

#include <QIcon>
#include <QPushButton>

#include <functional>

namespace folvarin {

// The secondary buttons of the account pages: outlined (a rounded border) or plain text, both in
// the theme's accent colour, with an icon redrawn when the theme changes.
class AccountButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Look { Outlined, Text };
    using IconPainter = std::function<QIcon(const QColor &)>;

    AccountButton(Look look, const QString &text = QString(), QWidget *parent = nullptr);

    Look look() const { return m_look; }
    void setIconPainter(IconPainter painter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor accent() const;
    void updateIcon();

    Look m_look;
    IconPainter m_painter;
};

} // namespace folvarin
