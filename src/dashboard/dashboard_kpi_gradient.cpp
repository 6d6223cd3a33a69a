/*
 * Builds a gradient card with a title, change pill and icon in the top row, then the value, the
 * subtitle and, if requested at construction, a sparkline. Callers push texts and series in
 * through setters, which pass them on to the child widgets. Those widgets also hold the state: the
 * getters read back from them, and a hidden pill means that there is no trend.
 */
#include "dashboard/dashboard_kpi_gradient.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/charts/hover_sparkline.h"
#include "dashboard/dashboard_label.h"
#include "dashboard/dashboard_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

// The white-tinted change pill: an arrow (or a flat line) and the change text.
class _KpiGradient::Chip : public QWidget
{
public:
    explicit Chip(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("trendChip"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Stays hidden until setTrend supplies a text.
        hide();
    }

    void set(const QString &text, DashboardIcons::Icon icon, const QString &tooltip)
    {
        // Unchanged content causes neither a new layout nor a repaint.
        if (text == m_text && icon == m_icon && tooltip == toolTip())
            return;
        m_text = text;
        m_icon = icon;
        setToolTip(tooltip);
        // The width depends on the text, so the parent layout has to ask for the size again.
        updateGeometry();
        update();
    }

    QString text() const { return m_text; }
    DashboardIcons::Icon icon() const { return m_icon; }

    QSize sizeHint() const override
    {
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        const QFontMetrics fm(f);
        // Across: 8 margin, 14 icon, 4 gap, the text, 10 margin. The text therefore starts at 26,
        // the offset used in paintEvent, and the font here must match the one set there.
        return {8 + 14 + 4 + fm.horizontalAdvance(m_text) + 10, std::max(22, fm.height() + 8)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel inward puts the centre of the 1-pixel outline on pixel centres and keeps it
        // from being cut off at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, QColor(255, 255, 255, 46));
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        p.drawPath(path);
        DashboardIcons::paint(p, m_icon, QRectF(8, (height() - 14) / 2.0, 14, 14), Qt::white);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        p.setFont(f);
        p.setPen(Qt::white);
        // The box runs to 4 pixels from the right edge, 6 more than the measured text needs, so
        // small differences in text width do not clip it.
        p.drawText(QRect(26, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    DashboardIcons::Icon m_icon = DashboardIcons::Flat;
};

namespace {

// The card's own icon, white.
class CardIcon : public QWidget
{
public:
    CardIcon(DashboardIcons::Icon icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        DashboardIcons::paint(p, m_icon, QRectF(rect()), QColor(255, 255, 255, 235));
    }

private:
    DashboardIcons::Icon m_icon;
};

} // namespace

_KpiGradient::_KpiGradient(DashboardIcons::Icon icon, const QColor &from, const QColor &to, bool sparkline,
                           QWidget *parent)
    : DashboardCard(parent), m_icon(icon)
{
    Look look;
    look.radius = 16;
    look.border = false;
    look.shadow = true;
    look.fillFrom = from;
    look.fillTo = to;
    // The look is filled in completely first and then handed to the card base in one call.
    setLook(look);

    const QColor white(Qt::white);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = new DashboardLabel(this);
    m_title->setObjectName(QStringLiteral("kpiTitle"));
    m_title->setFontStyle(0, QFont::DemiBold);
    m_title->setColor(withOpacity(white, 0.92));
    m_chip = new Chip(this);
    // The stretch gives the title all spare width and pushes the pill and icon to the right.
    top->addWidget(m_title, 1);
    top->addWidget(m_chip);
    top->addWidget(new CardIcon(icon, this));
    col->addLayout(top);
    m_value = new DashboardLabel(this);
    m_value->setObjectName(QStringLiteral("kpiValue"));
    m_value->setFontStyle(font().pointSizeF() * 1.9, QFont::Black);
    // A long amount gets a smaller font instead of forcing the card wider.
    m_value->setShrinkToFit(true);
    m_value->setColor(white);
    col->addWidget(m_value);
    m_subtitle = new DashboardLabel(this);
    m_subtitle->setObjectName(QStringLiteral("kpiSubtitle"));
    m_subtitle->setFontStyle(font().pointSizeF() * 0.9);
    m_subtitle->setColor(withOpacity(white, 0.88));
    col->addWidget(m_subtitle);
    // Spare height collects here, which keeps the texts at the top and a sparkline at the bottom.
    col->addStretch(1);
    if (sparkline) {
        m_sparkline = new _HoverSparkline(this);
        m_sparkline->setObjectName(QStringLiteral("kpiSparkline"));
        m_sparkline->setFixedHeight(30);
        m_sparkline->setLineColor(withOpacity(white, 0.95));
        m_sparkline->setFillColor(withOpacity(white, 0.18));
        // Hovered values are formatted as euro amounts by the shared text helper.
        m_sparkline->setValueFormatter(&DashboardTexts::_eur);
        col->addWidget(m_sparkline);
    }
}

void _KpiGradient::setTitle(const QString &title) { m_title->setText(title); }
void _KpiGradient::setValue(const QString &value) { m_value->setText(value); }

void _KpiGradient::setSubtitle(const QString &subtitle, int maxLines)
{
    m_subtitle->setMaxLines(maxLines);
    m_subtitle->setText(subtitle);
}

// A text that is just a dash gives the flat line, even if trendUp is set. Otherwise trendUp
// decides, and without it the sign does: "+3%" gives the up arrow, while a text with no leading
// plus gives the down arrow.
DashboardIcons::Icon _KpiGradient::trendIconFor(const QString &text, std::optional<bool> trendUp)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("—") || t == QStringLiteral("-") || t == QStringLiteral("–"))
        return DashboardIcons::Flat;
    // This tests whether a direction was given, not its value; an explicit false must still reach
    // the down arrow.
    if (trendUp)
        return *trendUp ? DashboardIcons::ArrowUp : DashboardIcons::ArrowDown;
    return t.startsWith(QLatin1Char('+')) ? DashboardIcons::ArrowUp : DashboardIcons::ArrowDown;
}

void _KpiGradient::setTrend(const std::optional<QString> &text, std::optional<bool> trendUp, const QString &tooltip)
{
    // A missing or blank text hides the pill but leaves its former content in place.
    if (!text || text->trimmed().isEmpty()) {
        m_chip->hide();
        return;
    }
    // A tooltip of blanks only becomes empty, so Qt shows no tooltip; other tooltips keep their
    // spaces.
    m_chip->set(text->trimmed(), trendIconFor(*text, trendUp), tooltip.trimmed().isEmpty() ? QString() : tooltip);
    m_chip->show();
}

void _KpiGradient::setSparkline(const QList<double> &values, const QStringList &labels, int tooltipYear)
{
    // On a card built without a sparkline the series is ignored, so callers can treat both kinds
    // alike.
    if (!m_sparkline)
        return;
    m_sparkline->setValues(values);
    m_sparkline->setXLabels(labels);
    m_sparkline->setTooltipYear(tooltipYear);
}

QString _KpiGradient::title() const { return m_title->text(); }
QString _KpiGradient::value() const { return m_value->text(); }
QString _KpiGradient::subtitle() const { return m_subtitle->text(); }
int _KpiGradient::subtitleMaxLines() const { return m_subtitle->maxLines(); }

std::optional<QString> _KpiGradient::trendText() const
{
    // The hidden flag is tested because the pill keeps its last text. isHidden stays false for a
    // shown pill even while the card itself is not on screen, which isVisible would not allow.
    if (m_chip->isHidden())
        return std::nullopt;
    return m_chip->text();
}

// Reports the last icon set even when the pill is hidden, and the flat line before any trend was
// set; trendText tells whether it is current.
DashboardIcons::Icon _KpiGradient::trendIcon() const { return m_chip->icon(); }
QString _KpiGradient::trendTooltip() const { return m_chip->toolTip(); }

} // namespace folvarin
