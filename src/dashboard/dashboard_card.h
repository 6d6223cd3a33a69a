#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace folvarin {

// A rounded box in the theme's surface colour with a faint border; optionally washed with a
// diagonal two-colour gradient, filled with an opaque left-to-right gradient, or shadowed.
// Colours that depend on the theme are looked up at paint time, so a theme switch needs no rebuild.
class DashboardCard : public QWidget
{
    Q_OBJECT
public:
    struct Look {
        int radius = 18;
        bool border = true;
        bool shadow = false;
        // Diagonal wash over the surface (top left to bottom right), opacity by theme.
        QColor washFrom;
        QColor washTo;
        double washOpacityDark = 0.18;
        double washOpacityLight = 0.16;
        // Opaque left-to-right fill instead of the surface (the dashboard's KPI cards).
        QColor fillFrom;
        QColor fillTo;
        // A border in this colour instead of the faint one.
        QColor borderColor;
    };

    explicit DashboardCard(QWidget *parent = nullptr);
    DashboardCard(const Look &look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    void setLook(const Look &look);
    // Colours picked from the palette when painting (theme colours of the home tiles).
    void setLookProvider(std::function<Look(const QPalette &)> provider);

    bool isDarkTheme() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
    std::function<Look(const QPalette &)> m_provider;
};

} // namespace folvarin
