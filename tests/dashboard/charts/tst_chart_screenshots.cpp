/*
 * Renders the dashboard's line chart, sparkline, donut and pyramid widgets in a dark and a light
 * palette and saves each state as a PNG whose name carries the theme. A test builds a chart, hands
 * it to card(), which puts it under a heading on a coloured background, and passes the card to
 * grabToPng. Cards that need pointer input are first shown and waited for; the others are grabbed
 * without being shown. A few pictures go through hasInk, which fails the test when the file can't
 * be read or looks uniform, while the rest are written without a check on their content.
 */
#include "dashboard/charts/donut_chart.h"
#include "dashboard/charts/hover_sparkline.h"
#include "dashboard/charts/line_chart.h"
#include "dashboard/charts/pipeline_pyramid.h"

#include "screenshot.h"
#include "test_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace tst_chart_screenshots {

using namespace folvarin;

namespace {

// Window and Button share one colour while Base is darker, so fields and tooltips stand apart from
// the card. Roles not set here keep what the default QPalette gives them.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x1f, 0x22, 0x28);
    const QColor base(0x17, 0x19, 0x1e);
    const QColor text(0xe8, 0xea, 0xed);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x4d, 0x9d, 0xe0));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0xa0, 0xa6));
    return p;
}

QPalette lightPalette()
{
    // The factory hands over ownership of a new style, so it is held in a unique_ptr. The palette
    // is returned by value and stays usable after the style is destroyed.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// A card the way the pages host a chart: padding around it, the palette's window colour behind.
QWidget *card(QWidget *chart, const QPalette &palette, int width, const QString &title)
{
    // The box has no parent and the caller must own it. Adding the heading and the chart to its
    // layout makes both its children, so deleting the box deletes the chart too and a chart
    // pointer must not be used after that.
    auto *box = new QWidget;
    // Child widgets inherit this palette once they join the box, which is how a chart gets its
    // theme without being told about it.
    box->setPalette(palette);
    // A plain QWidget doesn't fill its own background from a palette set on it unless this is on.
    box->setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(box);
    lay->setContentsMargins(14, 14, 14, 14);
    lay->setSpacing(12);
    auto *heading = new QLabel(title);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    lay->addWidget(heading);
    lay->addWidget(chart);
    // The stretch takes up spare height, so the chart stays at the top of a box that ends up
    // taller than its content.
    lay->addStretch();
    // The size hint is read after everything is in the layout, otherwise the height would leave
    // out the chart. Only the width is chosen by the caller.
    box->resize(width, box->sizeHint().height());
    return box;
}

// The dashboard's KPI card behind a sparkline: a coloured gradient.
class GradientBox : public QWidget
{
public:
    GradientBox(QColor a, QColor b) : m_a(a), m_b(b) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The gradient runs along the top edge, so colour changes from left to right only and each
        // column has a single colour.
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, m_a);
        g.setColorAt(1, m_b);
        p.fillRect(rect(), g);
    }

private:
    QColor m_a;
    QColor m_b;
};

// Formats an amount with the sign in front of the currency symbol: -12.5 becomes "-€ 12.50" and
// 12300 becomes "€ 12300.00". NaN and infinity become a dash. It also serves as the value
// formatter handed to the charts.
QString eur(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("—");
    // The sign is written by hand, so the number is formatted from its magnitude to keep a second
    // minus from appearing after the symbol.
    return (x < 0 ? QStringLiteral("-€ ") : QStringLiteral("€ ")) + QString::number(std::fabs(x), 'f', 2);
}

// Loads the saved file again rather than looking at the widget, so a failed write is caught as
// well: an unreadable image is null and gives false. Otherwise it returns true at the first
// sampled pixel that differs from the top left one.
bool hasInk(const QString &path)
{
    const QImage img(path);
    if (img.isNull())
        return false;
    const QRgb first = img.pixel(0, 0);
    // Every second column and row is enough to find text or a chart and reads about a quarter of
    // the pixels. A mark lying only on odd coordinates would be missed.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (img.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

// The class lives in a .cpp file and uses Q_OBJECT, so the .moc include at the end of the file is
// required for its slots to be found.
class TestChartScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test. Fixing the style keeps the pictures from
    // depending on the platform's native one.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // Shared data table: each test's own _data slot forwards here, so each test runs once per
    // theme. Qt Test treats a slot ending in _data as a data function and doesn't run it as a
    // test.
    void themes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << QStringLiteral("dark");
        QTest::newRow("light") << QStringLiteral("light");
    }

    void lineCharts_data() { themes_data(); }
    void lineCharts()
    {
        QFETCH(QString, theme);
        const QPalette pal = theme == QLatin1String("dark") ? darkPalette() : lightPalette();
        // Twelve values, one per month, with a negative first one so the line has to cross zero.
        const QList<double> result{-1200, 350, 800, 640, 1500, 2200, 1900, 2400, 3100, 2800, 3600, 4100};
        auto *chart = new _LineChart(result, QStringLiteral("Intervalo"), QStringLiteral("Jan"), QStringLiteral("Dez"), 2025);
        std::unique_ptr<QWidget> w(card(chart, pal, 440, QStringLiteral("Tendência (resultado)")));
        w->show();
        // Mouse events need a window that is really on screen and laid out, since the positions
        // below are computed from chart->width().
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), folvarin::test::kWorkWaitMs));
        QVERIFY(hasInk(test::grabToPng(w.get(), QStringLiteral("line_%1_result").arg(theme))));

        // Twelve values leave eleven steps between them, so the pointer is placed six steps along
        // the width. Without a tooltip the next check fails before a picture is taken.
        QTest::mouseMove(chart, QPoint(chart->width() * 6 / 11, 40));
        QVERIFY(chart->tooltipLines());
        QVERIFY(hasInk(test::grabToPng(w.get(), QStringLiteral("line_%1_hover").arg(theme))));

        // The pointer goes 12 px from the left edge and then 12 px from the right one, where a
        // tooltip has the least room beside it.
        QTest::mouseMove(chart, QPoint(12, 40));
        test::grabToPng(w.get(), QStringLiteral("line_%1_hover_first").arg(theme));
        QTest::mouseMove(chart, QPoint(chart->width() - 12, 40));
        test::grabToPng(w.get(), QStringLiteral("line_%1_hover_last").arg(theme));

        // Destroys the first card together with its chart, so `chart` dangles from here on.
        w.reset();
        // This variant passes its own month labels and eur as the formatter, whereas the first
        // chart leaves both at their defaults.
        auto *money = new _LineChart({1200.5, 1350, 980.25, 1500, 1620, 1400, 1750, 1800, 1650, 1900, 2050, 2300},
                                     QStringLiteral("Revenue"), QStringLiteral("min"), QStringLiteral("max"), 2025,
                                     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
                                     eur);
        std::unique_ptr<QWidget> w2(card(money, pal, 440, QStringLiteral("Revenue — monthly trend")));
        w2->show();
        QVERIFY(QTest::qWaitForWindowExposed(w2.get(), folvarin::test::kWorkWaitMs));
        QTest::mouseMove(money, QPoint(money->width() * 2 / 11, 30));
        test::grabToPng(w2.get(), QStringLiteral("line_%1_money_hover").arg(theme));

        // Twelve zeros give a value range of zero, the case where scaling by maximum minus minimum
        // has no divisor.
        auto *flat = new _LineChart(QList<double>(12, 0.0), QStringLiteral("Range"), QStringLiteral("Jan"),
                                    QStringLiteral("Dec"), 2025);
        std::unique_ptr<QWidget> w3(card(flat, pal, 440, QStringLiteral("Flat")));
        test::grabToPng(w3.get(), QStringLiteral("line_%1_flat").arg(theme));

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The missing value sits in the middle, with two finite values on either side.
        auto *gaps = new _LineChart({5, 8, nan, 3, 9}, QStringLiteral("Gaps"), QStringLiteral("a"), QStringLiteral("b"), 2025);
        std::unique_ptr<QWidget> w4(card(gaps, pal, 300, QStringLiteral("Gap")));
        test::grabToPng(w4.get(), QStringLiteral("line_%1_gap").arg(theme));

        auto *empty = new _LineChart({}, QStringLiteral("Range"), QStringLiteral("Jan"), QStringLiteral("Dec"), 2025);
        std::unique_ptr<QWidget> w5(card(empty, pal, 300, QStringLiteral("Empty")));
        test::grabToPng(w5.get(), QStringLiteral("line_%1_empty").arg(theme));
    }

    void sparklines_data() { themes_data(); }
    void sparklines()
    {
        QFETCH(QString, theme);
        const QPalette pal = theme == QLatin1String("dark") ? darkPalette() : lightPalette();
        auto *host = new GradientBox(QColor(0x00, 0xB0, 0x9B), QColor(0x96, 0xC9, 0x3D));
        auto *lay = new QVBoxLayout(host);
        // The wide top margin leaves 40 px of gradient above the sparkline.
        lay->setContentsMargins(12, 40, 12, 12);
        auto *spark = new _HoverSparkline({800, 950, 700, 1200, 1100, 1500, 1450, 1700, 1600, 1900, 2100, 2050},
                                          QColor(255, 255, 255, 242), QColor(255, 255, 255, 46),
                                          {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"},
                                          eur, 2025);
        spark->setFixedHeight(30);
        lay->addWidget(spark);
        std::unique_ptr<QWidget> w(card(host, pal, 320, QStringLiteral("Receita")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), folvarin::test::kWorkWaitMs));
        QVERIFY(hasInk(test::grabToPng(w.get(), QStringLiteral("spark_%1").arg(theme))));
        // Five of eleven steps along the width selects index 5, "Jun". The integer division loses
        // less than a pixel, far too little to round to another index.
        QTest::mouseMove(spark, QPoint(spark->width() * 5 / 11, 15));
        QVERIFY(spark->tooltipLines());
        test::grabToPng(w.get(), QStringLiteral("spark_%1_hover").arg(theme));

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Replaces the data in the live widget. Six values leave five steps, so the pointer at 3/5
        // selects index 3, the value right after the missing one, which has no previous value to
        // compare with.
        spark->setValues({3, 5, nan, 4, 8, 6});
        QTest::mouseMove(spark, QPoint(spark->width() * 3 / 5, 15));
        test::grabToPng(w.get(), QStringLiteral("spark_%1_gap_hover").arg(theme));
    }

    void donuts_data() { themes_data(); }
    void donuts()
    {
        QFETCH(QString, theme);
        const QPalette pal = theme == QLatin1String("dark") ? darkPalette() : lightPalette();
        // Built from the same palette as the card, so the segment colours suit the background they
        // are drawn on.
        const ChartTheme t = ChartTheme::fromPalette(pal);
        // The counts add up to 2 + 5 + 3 + 7 = 17, the number passed as centre text.
        auto *stages = new _DonutChart({{2, t.outlineVariant, QStringLiteral("Sem ano")},
                                        {5, t.primary, QStringLiteral("Ano criado")},
                                        {3, t.secondary, QStringLiteral("Com pessoal")},
                                        {7, t.tertiary, QStringLiteral("Completo")}},
                                       QStringLiteral("Clientes"), QStringLiteral("17"));
        std::unique_ptr<QWidget> w(card(stages, pal, 410, QStringLiteral("Maturidade dos dados")));
        QVERIFY(hasInk(test::grabToPng(w.get(), QStringLiteral("donut_%1_stages").arg(theme))));

        // The costs add up to 4200 + 1800 + 6300 + 0 = 12300, matching the centre amount. The zero
        // segment gets no arc but still has its legend row.
        auto *costs = new _DonutChart({{4200, QColor(0xFF9800), QStringLiteral("CMVMC")},
                                       {1800, QColor(0x448AFF), QStringLiteral("FSE")},
                                       {6300, QColor(0xE040FB), QStringLiteral("Pessoal")},
                                       {0, QColor(0x009688), QStringLiteral("Outros")}},
                                      eur(12300), QStringLiteral("Custos"));
        std::unique_ptr<QWidget> w2(card(costs, pal, 410, QStringLiteral("Estrutura de custos (mês)")));
        test::grabToPng(w2.get(), QStringLiteral("donut_%1_costs").arg(theme));

        // With a total of zero there are no arcs, so the picture shows the bare track and a legend
        // of zeros.
        auto *none = new _DonutChart({{0, t.outlineVariant, QStringLiteral("Sem ano")},
                                      {0, t.primary, QStringLiteral("Ano criado")},
                                      {0, t.secondary, QStringLiteral("Com pessoal")},
                                      {0, t.tertiary, QStringLiteral("Completo")}},
                                     QStringLiteral("Clientes"), QStringLiteral("0"));
        std::unique_ptr<QWidget> w3(card(none, pal, 410, QStringLiteral("Sem clientes")));
        test::grabToPng(w3.get(), QStringLiteral("donut_%1_empty").arg(theme));

        // One segment holds the whole total, so its arc is a full turn that ends where it starts.
        auto *whole = new _DonutChart({{950, QColor(0xFFC107), QStringLiteral("Cripto")},
                                       {0, QColor(0x8BC34A), QStringLiteral("Ações")}},
                                      eur(950), QStringLiteral("Investido"));
        std::unique_ptr<QWidget> w4(card(whole, pal, 410, QStringLiteral("Carteira Digital")));
        test::grabToPng(w4.get(), QStringLiteral("donut_%1_whole").arg(theme));
    }

    void pyramids_data() { themes_data(); }
    void pyramids()
    {
        QFETCH(QString, theme);
        const QPalette pal = theme == QLatin1String("dark") ? darkPalette() : lightPalette();
        auto *pyr = new _PipelinePyramid({QStringLiteral("Clientes"), QStringLiteral("Com ano"),
                                          QStringLiteral("Com pessoal"), QStringLiteral("Com pressupostos"),
                                          QStringLiteral("Com carteira")},
                                         {24, 20, 11, 6, 1});
        std::unique_ptr<QWidget> w(card(pyr, pal, 410, QStringLiteral("Pipeline de dados")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get(), folvarin::test::kWorkWaitMs));
        QVERIFY(hasInk(test::grabToPng(w.get(), QStringLiteral("pyramid_%1").arg(theme))));

        // The click lands on row 1 and the pointer then moves to row 3, so the picture shows what
        // the click left behind together with a hover elsewhere.
        QTest::mouseClick(pyr, Qt::LeftButton, {}, pyr->rowRect(1).center().toPoint());
        // The offset is the length of the theme name: 4 px right of the row's centre for "dark"
        // and 5 px for "light", so the two runs use different points in the same row.
        QTest::mouseMove(pyr, pyr->rowRect(3).center().toPoint() + QPoint(theme.size(), 0));
        QCOMPARE(pyr->hoverIndex(), 3);
        // Keeps the event loop running until the animation ends; grabbing earlier would catch a
        // frame in between.
        QTRY_VERIFY(!pyr->isAnimating());
        test::grabToPng(w.get(), QStringLiteral("pyramid_%1_active").arg(theme));

        auto *zero = new _PipelinePyramid({QStringLiteral("Clientes"), QStringLiteral("Com ano"),
                                           QStringLiteral("Com pessoal"), QStringLiteral("Com pressupostos")},
                                          {0, 0, 0, 0});
        std::unique_ptr<QWidget> w2(card(zero, pal, 410, QStringLiteral("Pipeline de setup")));
        test::grabToPng(w2.get(), QStringLiteral("pyramid_%1_zero").arg(theme));

        // The counts don't fall from row to row: 1 is tiny beside 500, and 730 is larger than the
        // first row. The middle label is too long for its place.
        auto *stub = new _PipelinePyramid({QStringLiteral("Clients"), QStringLiteral("With a rather long label that is cut"),
                                           QStringLiteral("With staff")},
                                          {500, 1, 730});
        std::unique_ptr<QWidget> w3(card(stub, pal, 410, QStringLiteral("Stub and overflow")));
        test::grabToPng(w3.get(), QStringLiteral("pyramid_%1_stub").arg(theme));
    }
};

FOLVARIN_QTEST_MAIN(tst_chart_screenshots, TestChartScreenshots)

} // namespace tst_chart_screenshots
#include "tst_chart_screenshots.moc"
