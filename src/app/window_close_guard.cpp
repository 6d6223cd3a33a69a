#include "app/window_close_guard.h"

#include "app/app_shell.h"
#include "platform/pending_saves.h"
#include "platform/ui/page_stack.h"

#include <QCloseEvent>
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
    PageStack *stack = shell ? shell->sectionStack() : nullptr;
    const bool pagesOpen = stack && stack->depth() > 1;
    if (!saves || (!pagesOpen && saves->pendingCount() == 0))
        return QObject::eventFilter(watched, event);

    event->ignore();
    m_waiting = true;
    if (pagesOpen)
        stack->popToRoot();
    saves->waitAll(this, PendingSaves::kSignOutWaitMs, [this](bool) {
        m_waiting = false;
        m_allowClose = true;
        if (m_window)
            m_window->close();
    });
    return true;
}

} // namespace folvarin
