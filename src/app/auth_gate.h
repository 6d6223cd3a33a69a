#pragma once

#include "app/auth_screen.h"
#include "platform/services.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace folvarin {


// Shows the sign-in screen while the backend has no session and the shell while it has one, and
// looks again at every authentication event.
class AuthGate : public QWidget
{
    Q_OBJECT
public:
    using ShellFactory = std::function<QWidget *(const Services &, QWidget *parent)>;

    // Without a factory the shell is an AppShell built with the same services.
    explicit AuthGate(const Services &services, QWidget *parent = nullptr);
    AuthGate(const Services &services, ShellFactory makeShell, QWidget *parent = nullptr);

    QWidget *shell() const { return m_shell; }
    AuthScreen *authScreen() const { return m_screen; }

    // Shows whichever page the current session calls for.
    void evaluate();

private:
    Services m_services;
    ShellFactory m_makeShell;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_shell;
    QPointer<AuthScreen> m_screen;
};

} // namespace folvarin
