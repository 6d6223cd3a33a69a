/*
 * Lays out the home page's header, with title and subtitle taking the spare width and a clock pill
 * at the right. The constructor fixes the look, the fonts and the clock's width; after that
 * setTexts and setClock only hand strings to the labels. The getters read those labels back, so no
 * text is held twice. Date and time arrive already formatted.
 */
#include "dashboard/home_hero_header.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/dashboard_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// Fully rounded, lightly frosted pill.
class GlassPill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 1 px pen is centred on the path, so half a pixel of inset keeps the whole outline
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // A radius of half the height makes the ends half circles: a 48 px tall pill has a 47 px
        // path and a radius of 23.5.
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        // A window colour in the darker half counts as a dark theme. It is read at each paint, so
        // no theme state has to be kept.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.fillPath(path, withOpacity(palette().color(QPalette::Base), dark ? 0.55 : 0.75));
        p.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.12), 1));
        p.drawPath(path);
    }
};

} // namespace

_HeroHeader::_HeroHeader(QWidget *parent) : DashboardCard(parent)
{
    // Captures nothing, so the look depends only on the palette it is given.
    setLookProvider([](const QPalette &pal) {
        const ChartTheme t = ChartTheme::fromPalette(pal);
        Look look;
        look.washFrom = t.primary;
        look.washTo = t.tertiaryOrSecondary();
        look.washOpacityDark = 0.20;
        look.washOpacityLight = 0.14;
        look.borderColor = withOpacity(t.primary, 0.35);
        return look;
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new DashboardLabel(this);
    m_title->setObjectName(QStringLiteral("heroTitle"));
    m_title->setFontStyle(font().pointSizeF() * 2.0, QFont::Black);
    m_subtitle = new DashboardLabel(this);
    m_subtitle->setObjectName(QStringLiteral("heroSubtitle"));
    m_subtitle->setMaxLines(2);
    m_subtitle->setColorRole(QPalette::PlaceholderText);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch of 1 against the pill's 0 gives the texts all the width left over.
    row->addLayout(texts, 1);

    auto *pill = new GlassPill(this);
    pill->setObjectName(QStringLiteral("heroClock"));
    auto *pillCol = new QVBoxLayout(pill);
    pillCol->setContentsMargins(18, 8, 18, 8);
    pillCol->setSpacing(0);
    m_date = new DashboardLabel(pill);
    m_date->setObjectName(QStringLiteral("clockDate"));
    m_date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_date->setColorRole(QPalette::PlaceholderText);
    m_time = new DashboardLabel(pill);
    m_time->setObjectName(QStringLiteral("clockTime"));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time->setFontStyle(font().pointSizeF() * 1.25, QFont::Bold);
    // The clock texts are never cut, and the pill keeps its width as the seconds run.
    QFont timeFont = font();
    // Must match the size and weight given to m_time above, or the measured width would not fit
    // the text shown.
    timeFont.setPointSizeF(font().pointSizeF() * 1.25);
    timeFont.setBold(true);
    // Zeros stand in for the digits of both texts. If the time measures 62 and the date 70, both
    // labels become 70 + 6 = 76 wide.
    const int w = std::max(QFontMetrics(timeFont).horizontalAdvance(QStringLiteral("00:00:00")),
                           QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000-00-00")))
        + 6;
    // One shared width, with both texts right-aligned, lines up their right edges.
    m_date->setFixedWidth(w);
    m_time->setFixedWidth(w);
    pillCol->addWidget(m_date);
    pillCol->addWidget(m_time);
    row->addWidget(pill, 0, Qt::AlignVCenter);
}

void _HeroHeader::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

// Changing these texts does not move the layout, because both labels have a fixed width.
void _HeroHeader::setClock(const QString &date, const QString &time)
{
    m_date->setText(date);
    m_time->setText(time);
}

QString _HeroHeader::title() const { return m_title->text(); }
QString _HeroHeader::clockDate() const { return m_date->text(); }
QString _HeroHeader::clockTime() const { return m_time->text(); }

} // namespace folvarin
