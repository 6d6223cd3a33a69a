/*
 * Draws a label whose lines are cut to the current width instead of widening the layout. The cut
 * text is computed afresh from text() for each paint and each check, so the two agree. The tooltip
 * follows on resize, on a font change, and when a new text is noticed.
 */
#include "platform/ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace folvarin {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets the layout give any width, whatever the text's own length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize base = QLabel::minimumSizeHint();
    return QSize(fontMetrics().horizontalAdvance(QString::fromUtf8("…")) + 2, base.height());
}

QSize ElidedLabel::sizeHint() const
{
    return QLabel::sizeHint();
}

QString ElidedLabel::shownText() const
{
    const QRect r = contentsRect();
    // With 100 pixels of contents, margin 4 and indent 6, 86 remain for text. A negative indent,
    // QLabel's automatic setting, counts as 0.
    const int width = qMax(0, r.width() - 2 * margin() - (indent() > 0 ? indent() : 0));
    const QFontMetrics fm = fontMetrics();
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawFrame(&p);
    QStyleOption opt;
    opt.initFrom(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), opt.palette, isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    syncToolTip();
}

bool ElidedLabel::event(QEvent *event)
{
    // setText() is not virtual: pick up a new text before a tooltip or a paint needs it.
    const QEvent::Type type = event->type();
    // This runs before QLabel handles the event, so a tooltip about to show already has the new
    // text.
    if (type == QEvent::FontChange || ((type == QEvent::ToolTip || type == QEvent::Paint) && m_lastText != text()))
        syncToolTip();
    return QLabel::event(event);
}

void ElidedLabel::syncToolTip()
{
    m_lastText = text();
    if (isElided()) {
        setToolTip(text());
        // Marks the tooltip as set here, so that one set by other code is not cleared when the
        // text fits.
        m_ownToolTip = true;
    } else if (m_ownToolTip) {
        setToolTip(QString());
        m_ownToolTip = false;
    }
}

} // namespace folvarin
