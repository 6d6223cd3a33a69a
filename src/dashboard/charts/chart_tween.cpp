/*
 * Moves one number toward a target with a QVariantAnimation and reports each step through
 * valueChanged, so a listener handles animated changes and jumps alike.
 */
#include "chart_tween.h"

#include <QVariantAnimation>

namespace folvarin {

ChartTween::ChartTween(double initial, int durationMs, QEasingCurve curve, QObject *parent)
    : QObject(parent), m_anim(new QVariantAnimation(this)), m_value(initial), m_target(initial)
{
    m_anim->setDuration(durationMs);
    m_anim->setEasingCurve(curve);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        Q_EMIT valueChanged(m_value);
    });
}

bool ChartTween::isRunning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

void ChartTween::setTarget(double v, bool animate)
{
    if (v == m_target)
        return;
    m_target = v;
    m_anim->stop();
    if (!animate || m_value == v) {
        m_value = v;
        Q_EMIT valueChanged(m_value);
        return;
    }
    // Starting from the current value, not the former target, lets a new target set in mid-run
    // carry on from what is shown.
    m_anim->setStartValue(m_value);
    m_anim->setEndValue(v);
    m_anim->start();
}

} // namespace folvarin
