/*
 * Paints a stack of centred, rounded bars and keeps the widget exactly as tall as that stack.
 * setBars replaces the whole list, fixes the new height and asks for a repaint. Height comes from
 * the fonts and the number of bars, while bar widths are worked out again from the current width
 * at each paint, so a resize leaves no stale geometry. sizeHint and paintEvent both build on
 * barHeight and kGap, which keeps the reserved and the drawn height equal.
 */
#include "planning/pessoal_piramide_widget.h"

#include "planning/pessoal_colors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {
constexpr int kGap = 6;
}

PessoalPiramideWidget::PessoalPiramideWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pessoalPiramide"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PessoalPiramideWidget::setBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    updateGeometry();
    setFixedHeight(sizeHint().height());
    update();
}

int PessoalPiramideWidget::barHeight() const
{
    QFont bold = font();
    bold.setBold(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    // The 12 is the 6 pixels above and below the two text lines that paintEvent takes off again
    // for its inner rectangle.
    return QFontMetrics(bold).height() + QFontMetrics(small).height() + 12;
}

std::vector<double> PessoalPiramideWidget::barWidths() const
{
    return PessoalFigures::piramideBarWidths(int(m_bars.size()), width());
}

QSize PessoalPiramideWidget::sizeHint() const
{
    const int n = int(m_bars.size());
    // Gaps lie only between bars: three bars of 40 give 3 * 40 + 2 * 6 = 132. The empty list is a
    // case of its own because the formula would give -6.
    return QSize(400, n == 0 ? 0 : n * barHeight() + (n - 1) * kGap);
}

QSize PessoalPiramideWidget::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void PessoalPiramideWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> widths = barWidths();
    const int h = barHeight();
    QFont bold = font();
    bold.setBold(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QColor fg = PessoalColors::onSemaforo(palette());
    int y = 0;
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        const double w = widths[i];
        // Half of the leftover width goes on each side: a bar of 300 in a widget of 400 starts at
        // 50.
        const QRectF r((width() - w) / 2.0, y, w, h);
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        p.fillPath(path, PessoalColors::semaforo(palette(), m_bars[i].light));
        const QRectF inner = r.adjusted(10, 6, -10, -6);
        p.setPen(fg);
        p.setFont(bold);
        const QFontMetrics fmBold(bold);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), fmBold.height()), Qt::AlignCenter,
                   fmBold.elidedText(m_bars[i].title, Qt::ElideRight, int(inner.width())));
        p.setFont(small);
        const QFontMetrics fmSmall(small);
        p.drawText(QRectF(inner.left(), inner.top() + fmBold.height(), inner.width(), fmSmall.height()),
                   Qt::AlignCenter, fmSmall.elidedText(m_bars[i].detail, Qt::ElideRight, int(inner.width())));
        y += h + kGap;
    }
}

} // namespace folvarin
