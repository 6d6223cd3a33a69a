#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;

namespace folvarin {

// Fades a widget in while it slides up from 6% of its height below its place. Paints the
// widget untouched once the run has ended.
class DashboardSlideFade : public QGraphicsEffect
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 260;

    explicit DashboardSlideFade(QObject *parent = nullptr);

    void start();
    bool isRunning() const;
    int runs() const { return m_runs; }
    double progress() const { return m_progress; }

protected:
    void draw(QPainter *painter) override;

private:
    QVariantAnimation *m_anim;
    double m_progress = 1;
    int m_runs = 0;
};

} // namespace folvarin
