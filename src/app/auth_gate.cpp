/*
 * Keeps one of two pages in a stacked layout, chosen by whether the backend reports a session.
 * evaluate() runs at construction and at each authentication event, builds the needed page afresh
 * and retires the other. An event that leaves the signed-in state unchanged keeps the current page
 * and whatever it holds.
 */
#include "app/auth_gate.h"

#include "app/app_shell.h"
#include "app/auth_screen.h"
#include "platform/backend/backend.h"

#include <QStackedLayout>

namespace folvarin {

AuthGate::AuthGate(const Services &services, QWidget *parent)
    : AuthGate(services, ShellFactory(), parent)
{
}

AuthGate::AuthGate(const Services &services, ShellFactory makeShell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_makeShell(std::move(makeShell))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("authGate"));
    // The shorter constructor arrives here with an empty function too.
    if (!m_makeShell) {
        m_makeShell = [](const Services &s, QWidget *p) -> QWidget * { return new AppShell(s, p); };
    }
    if (m_services.backend) {
        // The event's value is ignored; evaluate() asks for the session itself.
        connect(m_services.backend, &Backend::authStateChanged, this, [this](AuthEvent) { evaluate(); });
    }
    evaluate();
}

void AuthGate::evaluate()
{
    // Without a backend the user counts as signed out.
    const bool signedIn = m_services.backend && m_services.backend->currentSession().has_value();
    // The page that leaves is hidden at once but deleted later: the event may come from inside it.
    auto retire = [this](QWidget *w) {
        if (!w)
            return;
        m_stack->removeWidget(w);
        w->hide();
        w->deleteLater();
    };
    if (signedIn) {
        if (m_shell)
            return;
        retire(m_screen);
        // The guarded pointer would clear itself only once the deferred deletion runs, so it is
        // cleared by hand for the next evaluate().
        m_screen = nullptr;
        m_shell = m_makeShell(m_services, this);
        m_stack->addWidget(m_shell);
        m_stack->setCurrentWidget(m_shell);
    } else {
        if (m_screen)
            return;
        retire(m_shell);
        m_shell = nullptr;
        m_screen = new AuthScreen(m_services, this);
        m_stack->addWidget(m_screen);
        m_stack->setCurrentWidget(m_screen);
    }
}

} // namespace folvarin
