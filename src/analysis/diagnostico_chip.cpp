/*
 * Paints a status light as a small pill. The constructor settles the label and font, sizeHint()
 * measures the label in that font, and paintEvent() relies on the margins added there. Colours are
 * looked up at each paint, so a palette change shows at the next one.
 */
#include "analysis/diagnostico_chip.h"

#include "planning/demonstracoes_style.h"
#include "planning/pessoal_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DiagnosticoChip::DiagnosticoChip(Semaforo sem, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_sem(sem)
    , m_label(label.isEmpty() ? semaforoLabel(sem) : label)
{
    setObjectName(QStringLiteral("semChip"));
    QFont f = font();
    f.setBold(true);
    // A font sized in pixels reports a point size of -1; 10 stands in for it, giving 9 pt instead
    // of an invalid size.
    f.setPointSizeF((f.pointSizeF() > 0 ? f.pointSizeF() : 10.0) - 1);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QColor DiagnosticoChip::semColor(const QWidget *w, Semaforo sem)
{
    // The application theme has no tertiary or secondary role: the lights take the tones the
    // staff and statement pages already use for good, watch and risk.
    switch (sem) {
    case Semaforo::ok: return PessoalColors::tertiary(w ? w->palette() : QPalette());
    case Semaforo::warn: return DemonstracoesStyle::tertiary(w);
    case Semaforo::risk: return DemonstracoesStyle::error(w);
    }
    return DemonstracoesStyle::primary(w);
}

QSize DiagnosticoChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // The text starts at 20 and its box is 26 narrower than the widget, so 30 leaves 4 px spare: a
    // 40 px label gives width 70 and a 44 px box.
    return {fm.horizontalAdvance(m_label) + 30, fm.height() + 10};
}

void DiagnosticoChip::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = semColor(this, m_sem);
    // The half-pixel inset keeps the 1 px border, centred on its path, inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor fill = c;
    fill.setAlphaF(0.10f);
    QColor border = c;
    border.setAlphaF(0.65f);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, r.center().y()), 3.5, 3.5);
    p.setPen(DemonstracoesStyle::text(this));
    p.setFont(font());
    p.drawText(QRectF(20, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

} // namespace folvarin
