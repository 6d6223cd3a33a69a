/*
 * Builds a card for one figure, with a gradient icon square beside the title, value and subtitle.
 * One function from palette to colour pair supplies both the card's wash and the icon's gradient,
 * so the two match. The value's colour is derived from its text: setTexts and palette changes both
 * lead to refreshValueColor, which asks showsNegative.
 */
#include "dashboard/home_kpi_tile.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/dashboard_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// The 44 px rounded square with the white icon.
class IconSquare : public QWidget
{
public:
    IconSquare(DashboardIcons::Icon icon, _KpiTile::Colors colors, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_colors(std::move(colors))
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Asked at each paint, so the square follows a theme change without storing colours.
        const auto [a, b] = m_colors(palette());
        // Runs from the top left corner to the bottom right.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, g);
        // A 22 px icon with 11 px on each side fills the 44 px square.
        DashboardIcons::paint(p, m_icon, QRectF(11, 11, 22, 22), Qt::white);
    }

private:
    DashboardIcons::Icon m_icon;
    _KpiTile::Colors m_colors;
};

} // namespace

_KpiTile::_KpiTile(DashboardIcons::Icon icon, Colors colors, bool markNegative, QWidget *parent)
    : DashboardCard(parent), m_icon(icon), m_colors(std::move(colors)), m_markNegative(markNegative)
{
    // Reads m_colors through this, so the provider is good only as long as the tile lives.
    setLookProvider([this](const QPalette &pal) {
        Look look;
        look.shadow = true;
        const auto [a, b] = m_colors(pal);
        look.washFrom = a;
        look.washTo = b;
        look.washOpacityDark = 0.18;
        look.washOpacityLight = 0.16;
        return look;
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 14);
    row->setSpacing(12);
    // The constructor's parameter has been moved from by now, so the square must be given a copy
    // of the member.
    row->addWidget(new IconSquare(icon, m_colors, this), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    m_title = new DashboardLabel(this);
    m_title->setObjectName(QStringLiteral("kpiTitle"));
    m_title->setFontStyle(0, QFont::DemiBold);
    m_value = new DashboardLabel(this);
    m_value->setObjectName(QStringLiteral("kpiValue"));
    m_value->setFontStyle(font().pointSizeF() * 1.6, QFont::Black);
    m_subtitle = new DashboardLabel(this);
    m_subtitle->setObjectName(QStringLiteral("kpiSubtitle"));
    m_subtitle->setMaxLines(2);
    m_subtitle->setColorRole(QPalette::PlaceholderText);
    col->addWidget(m_title);
    col->addWidget(m_value);
    col->addWidget(m_subtitle);
    col->addStretch(1);
    row->addLayout(col, 1);
}

void _KpiTile::setTexts(const QString &title, const QString &value, const QString &subtitle)
{
    m_title->setText(title);
    m_value->setText(value);
    m_subtitle->setText(subtitle);
    // Comes after the new value is set, because the colour is read from that text.
    refreshValueColor();
}

QString _KpiTile::title() const { return m_title->text(); }
QString _KpiTile::value() const { return m_value->text(); }
QString _KpiTile::subtitle() const { return m_subtitle->text(); }

bool _KpiTile::showsNegative() const
{
    // Looks at the text and not at a number: "-12,50 €" counts as negative and so does "-0,00 €".
    // Only the plain hyphen is recognised, the sign that HomeFigures::_fmtMoney writes. Without
    // m_markNegative the answer is false.
    return m_markNegative && m_value->text().trimmed().startsWith(QLatin1Char('-'));
}

QColor _KpiTile::valueColor() const
{
    return m_value->shownColor();
}

void _KpiTile::refreshValueColor()
{
    // The error colour is a concrete colour taken from the current palette, so it must be set
    // again after a palette change.
    if (showsNegative())
        m_value->setColor(ChartTheme::fromPalette(palette()).error);
    else
        m_value->setColorRole(QPalette::WindowText);
}

void _KpiTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshValueColor();
    DashboardCard::changeEvent(event);
}

} // namespace folvarin
