#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "planning/pressupostos_load_registry.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace folvarin {

class Backend;
class PessoalLoadRegistry;


// Signing out from the top bar: a confirmation, closing the open pages and waiting for the budget
// saves they start (and any still on their way), one more try for the budget years a failed save
// left unsaved, the staff flush, a warning that lets the user stay when a write failed, then the
// sign-out. A second press while the flow runs does nothing.
// The shell owns one and calls _handleLogout from its logout button.
class PessoalLogoutFlow : public QObject
{
    Q_OBJECT
public:
    using ClientesFn = std::function<std::vector<ClientePtr>()>;

    PessoalLogoutFlow(Backend *backend, PessoalLoadRegistry *registry, QObject *parent = nullptr);

    // `clientes` is read when the flush starts, so a client list reloaded meanwhile is the one
    // flushed. `done(signedOut)` runs once when the flow ends, unless the flow object died first
    // (the shell closing after the sign-out). Returns false when a flow is already running.
    bool _handleLogout(QWidget *dialogParent, AppLang lang, ClientesFn clientes,
                       std::function<void(bool signedOut)> done = {});

    bool logoutInProgress() const { return _logoutInProgress; }

    // Run once the user has confirmed, before the saves are awaited: the shell closes the pages
    // of the section on screen there, so that their saves on close start.
    void setClosePages(std::function<void()> closePages) { m_closePages = std::move(closePages); }
    // The session's budget years: after the wait, the years a failed save left unsaved are tried
    // once more, and what still fails is reported with the staff.
    void setBudgetRegistry(PressupostosLoadRegistry *registry);
    // How long the flow waits for the pending saves (PendingSaves::kSignOutWaitMs by default).
    void setPendingSavesWaitMs(int ms) { m_waitMs = ms; }

    // "Falhou a gravação dos Pressupostos (1). Detalhe: ..." (Portuguese in both languages), the
    // detail masked with the tokens of `backend`'s session.
    static QString budgetSummaryText(int failures, const QString &firstFailure, const Backend *backend = nullptr);

    // The dialogs are named "pessoalLogoutConfirm" and "pessoalLogoutWarning" (see PessoalDialogs).

Q_SIGNALS:
    void finished(bool signedOut);

private:
    void end(bool signedOut);

    Backend *m_backend;
    QPointer<PessoalLoadRegistry> m_registry;
    QPointer<PressupostosLoadRegistry> m_budget;
    bool _logoutInProgress = false;
    std::function<void(bool)> m_done;
    std::function<void()> m_closePages;
    int m_waitMs;
};

} // namespace folvarin
