/*
 * Checks how chart colours are derived from a QPalette, how a chart chooses between that palette
 * and an explicitly set theme, and how the colour helpers mix and fade. The two palette helpers
 * supply the input: dark() starts from fusionLight() and replaces just the roles the checks look
 * at. Nothing is shown on screen; the one widget used is asked for its theme directly.
 */
#include "dashboard/charts/chart_theme.h"
#include "dashboard/charts/line_chart.h"
#include "test_main.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace tst_chart_theme {

using namespace folvarin;

class TestChartTheme : public QObject
{
    Q_OBJECT
private:
    // Builds a fresh style on each call and returns its palette by value, so the result outlives
    // the style.
    static QPalette fusionLight()
    {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion->standardPalette();
    }
    // Three roles change and the rest stay as in the Fusion palette, so a theme counts as dark on
    // the strength of Window, WindowText and Highlight alone.
    static QPalette dark()
    {
        QPalette p = fusionLight();
        p.setColor(QPalette::Window, QColor(0x1f, 0x22, 0x28));
        p.setColor(QPalette::WindowText, QColor(0xe8, 0xea, 0xed));
        p.setColor(QPalette::Highlight, QColor(0x4d, 0x9d, 0xe0));
        return p;
    }

private Q_SLOTS:
    void followsPalette()
    {
        const ChartTheme light = ChartTheme::fromPalette(fusionLight());
        QVERIFY(!light.dark);
        // The expected colours are read from the palette itself, so the test doesn't depend on the
        // exact shades Fusion uses.
        QCOMPARE(light.primary, fusionLight().color(QPalette::Highlight));
        QCOMPARE(light.text, fusionLight().color(QPalette::WindowText));
        const ChartTheme d = ChartTheme::fromPalette(dark());
        QVERIFY(d.dark);
        QCOMPARE(d.primary, QColor(0x4d, 0x9d, 0xe0));
        // Muted text lies between the text and the window colour.
        QVERIFY(d.secondaryText.lightness() < d.text.lightness());
        QVERIFY(d.secondaryText.lightness() > QColor(0x1f, 0x22, 0x28).lightness());
        // The five row colours of a pyramid are told apart.
        const QList<QColor> roles{d.primary, d.secondary, d.tertiary, d.error, d.secondaryText};
        // Compares each pair once, ten comparisons for five colours.
        for (int i = 0; i < roles.size(); ++i)
            for (int j = i + 1; j < roles.size(); ++j)
                QVERIFY(roles.at(i) != roles.at(j));
    }

    // A theme whose tertiary colour was left at its default answers with the secondary one; once
    // tertiary is set, it wins.
    void tertiaryFallsBack()
    {
        ChartTheme t;
        t.secondary = Qt::green;
        QCOMPARE(t.tertiaryOrSecondary(), QColor(Qt::green));
        t.tertiary = Qt::yellow;
        QCOMPARE(t.tertiaryOrSecondary(), QColor(Qt::yellow));
    }

    void widgetsUseExplicitThemeOrPalette()
    {
        _LineChart chart;
        chart.setPalette(dark());
        QCOMPARE(chart.theme().primary, QColor(0x4d, 0x9d, 0xe0));
        ChartTheme t = ChartTheme::fromPalette(dark());
        t.primary = Qt::magenta;
        // An explicit theme overrides the palette until clearTheme() is called.
        chart.setTheme(t);
        QCOMPARE(chart.theme().primary, QColor(Qt::magenta));
        chart.clearTheme();
        // The palette changes after the theme is cleared, so a chart that kept its earlier dark
        // colours would fail here.
        chart.setPalette(fusionLight());
        QCOMPARE(chart.theme().primary, fusionLight().color(QPalette::Highlight));
    }

    void mixing()
    {
        QCOMPARE(mixColors(Qt::black, Qt::white, 0.0), QColor(Qt::black));
        QCOMPARE(mixColors(Qt::black, Qt::white, 1.0), QColor(Qt::white));
        // Opacity scales the alpha the colour already has: 200 * 0.5 = 100, not half of 255.
        QCOMPARE(withOpacity(QColor(10, 20, 30, 200), 0.5).alpha(), 100);
    }
};

FOLVARIN_QTEST_MAIN(tst_chart_theme, TestChartTheme)

} // namespace tst_chart_theme
#include "tst_chart_theme.moc"
