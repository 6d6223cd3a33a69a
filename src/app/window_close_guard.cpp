#include "app/window_close_guard.h"

#include "app/app_shell.h"
#include "platform/pending_saves.h"
#include "platform/ui/page_stack.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

namespace folvarin {

WindowCloseGuard::WindowCloseGuard(QWidget *window, Backend *backend)
    : QObject(window)
    , m_window(window)
    , m_backend(backend)
{
    window->installEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_allowClose)
        return QObject::eventFilter(watched, event);
    if (m_waiting) {
        event->ignore();
        return true;
    }

    AppShell *shell = qobject_cast<AppShell *>(m_window.data());
    if (!shell)
        shell = m_window->findChild<AppShell *>();
    PendingSaves *saves = PendingSaves::of(m_backend);
    if (!saves)
        return QObject::eventFilter(watched, event);
    // The open pages close first, so the saves their close starts are counted below.
    PageStack *stack = shell ? shell->sectionStack() : nullptr;
    if (stack && stack->depth() > 1)
        stack->popToRoot();
    if (saves->pendingCount() == 0)
        return QObject::eventFilter(watched, event);

    event->ignore();
    m_waiting = true;
    saves->waitAll(this, PendingSaves::kSignOutWaitMs, [this](bool) {
        // From the event loop: a close asked for while a close event is being handled is dropped.
        QTimer::singleShot(0, this, [this] {
            m_waiting = false;
            m_allowClose = true;
            if (m_window)
                m_window->close();
        });
    });
    return true;
}

} // namespace folvarin
