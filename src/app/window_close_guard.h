#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace folvarin {

class Backend;

// Holds the window's close back while budget saves are still due: the open pages close first (so
// their close-saves start) and the window closes once the saves have ended, or after a bounded wait.
class WindowCloseGuard : public QObject
{
    Q_OBJECT
public:
    WindowCloseGuard(QWidget *window, Backend *backend);

    bool isWaiting() const { return m_waiting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    Backend *m_backend;
    bool m_waiting = false;
    bool m_allowClose = false;
};

} // namespace folvarin
