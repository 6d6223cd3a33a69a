/*
 * Drives an entry animation through one progress value from 0 to 1. start resets it and runs the
 * timer animation, whose ticks update it and ask for a repaint, and draw turns it into opacity and
 * offset.
 */
#include "dashboard/dashboard_slide_fade.h"

#include <QPainter>
#include <QVariantAnimation>

namespace folvarin {

DashboardSlideFade::DashboardSlideFade(QObject *parent) : QGraphicsEffect(parent), m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(kDurationMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        update();
    });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        update();
    });
}

void DashboardSlideFade::start()
{
    ++m_runs;
    // Starting an animation that is already running does nothing, so it is stopped first to begin
    // again from 0.
    m_anim->stop();
    m_progress = 0;
    m_anim->start();
    update();
}

bool DashboardSlideFade::isRunning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

void DashboardSlideFade::draw(QPainter *painter)
{
    if (m_progress >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    // At progress 0.5 and height 400 the picture sits 0.5 * 0.06 * 400 = 12 lower, at half
    // opacity.
    const double dy = (1 - m_progress) * 0.06 * boundingRect().height();
    painter->save();
    painter->setOpacity(m_progress);
    painter->drawPixmap(offset + QPointF(0, dy), pm);
    painter->restore();
}

} // namespace folvarin
