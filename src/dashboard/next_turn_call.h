#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace folvarin {

// A call on a later turn of the window's loop, made once however often it was asked for in the
// meantime. A timer rather than a queued call: the loop's due timers and input run before it, so
// the work that asked and the call each stay a short task.
class NextTurnCall
{
public:
    NextTurnCall(QObject *context, std::function<void()> call)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(call));
    }

    void ask()
    {
        if (!m_timer.isActive())
            m_timer.start();
    }
    // The call was made some other way: the one asked for has nothing left to do.
    void cancel() { m_timer.stop(); }
    bool pending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace folvarin
