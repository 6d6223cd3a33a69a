#pragma once

#include "platform/ui/shell_icons.h"

#include <QPushButton>

#include <optional>

namespace folvarin {

// The main action of a page: a rounded button filled with the theme's accent colour.
class FilledButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FilledButton(const QString &text = QString(), QWidget *parent = nullptr);

    // An icon drawn in the button's text colour, redrawn when the theme changes.
    void setLeadingIcon(ShellIcons::Kind kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    std::optional<ShellIcons::Kind> m_iconKind;
};

} // namespace folvarin
