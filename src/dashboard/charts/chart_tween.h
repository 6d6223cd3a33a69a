#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

namespace folvarin {

// One animated number of a chart. Setting the value it already heads for does
// nothing, so re-setting unchanged data never replays an animation.
class ChartTween : public QObject
{
    Q_OBJECT
public:
    ChartTween(double initial, int durationMs, QEasingCurve curve, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const;

    // Moves toward v over the duration, or jumps there when animate is false.
    void setTarget(double v, bool animate = true);

Q_SIGNALS:
    void valueChanged(double value);

private:
    QVariantAnimation *m_anim;
    double m_value;
    double m_target;
};

} // namespace folvarin
