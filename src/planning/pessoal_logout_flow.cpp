/*
 * Runs the sign-out as a chain of callbacks: confirm, close pages, wait for pending saves, retry
 * the budget, flush the staff, warn if needed, sign out. The steps are lambdas built in reverse
 * order, because each one captures the step that follows it. They hold the flow through a QPointer
 * and stop quietly if it has died. Every way out of a living flow goes through end(), which frees
 * the flow for the next press.
 */
#include "planning/pessoal_logout_flow.h"

#include "planning/pessoal_dialogs.h"
#include "planning/pessoal_flush.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pressupostos_load_registry.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/pending_saves.h"

#include <QWidget>


namespace folvarin {

PessoalLogoutFlow::PessoalLogoutFlow(Backend *backend, PessoalLoadRegistry *registry, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_registry(registry)
    , m_waitMs(PendingSaves::kSignOutWaitMs)
{
    setObjectName(QStringLiteral("pessoalLogoutFlow"));
}

void PessoalLogoutFlow::setBudgetRegistry(PressupostosLoadRegistry *registry)
{
    m_budget = registry;
}

bool PessoalLogoutFlow::_handleLogout(QWidget *dialogParent, AppLang lang, ClientesFn clientes,
                                      std::function<void(bool)> done)
{
    if (_logoutInProgress)
        return false;
    _logoutInProgress = true;
    m_done = std::move(done);
    const bool pt = lang == AppLang::pt;
    // t takes pt by value, so copies of it stay valid in dialogs answered after this method has
    // returned.
    auto t = [pt](const char *p, const char *e) { return pt ? QString::fromUtf8(p) : QString::fromUtf8(e); };
    QPointer<QWidget> parent(dialogParent);

    QPointer<PessoalLogoutFlow> self(this);

    auto signOut = [self]() {
        if (!self)
            return;
        // Without a backend there is no session to end, so the flow reports that the user is still
        // signed in.
        if (!self->m_backend) {
            self->end(false);
            return;
        }
        // The gate may close the shell, and this object with it, as the session ends.
        self->m_backend->signOut(self, [self](Result<Unit> r) {
            if (self)
                self->end(r.ok());
        });
    };

    // Gets both results: a null summary means the staff flush had no failure, and budget tells
    // what the assumptions still lack. Only when both are good does the sign-out go ahead without
    // a question.
    auto afterFlush = [self, parent, t, signOut](std::optional<QString> summary, PendingSaves::Outcome budget) {
        if (!self)
            return;
        if (!summary && budget.allSaved()) {
            signOut();
            return;
        }
        // The staff sentence wins when both failed, but the detail lines below name each failure:
        // one for the staff, one for the budget.
        QString text = summary ? t("Não foi possível guardar o Pessoal no Supabase. Se saíres agora, podes perder alterações.",
                                   "Could not save Staff to Supabase. If you sign out now, you may lose changes.")
                               : t("Não foi possível guardar os Pressupostos no Supabase. Se saíres agora, podes perder "
                                   "alterações.",
                                   "Could not save the Assumptions to Supabase. If you sign out now, you may lose changes.");
        text += QStringLiteral("\n");
        if (summary)
            text += QStringLiteral("\n") + *summary;
        if (!budget.allSaved())
            text += QStringLiteral("\n") + budgetSummaryText(budget.unsaved, budget.firstError, self->m_backend);
        PessoalDialogs::ask(parent, QStringLiteral("pessoalLogoutWarning"), t("Aviso", "Warning"), text,
            t("Cancelar", "Cancel"), t("Sair na mesma", "Sign out anyway"), [self, signOut](bool anyway) {
                if (!self)
                    return;
                if (anyway)
                    signOut();
                else
                    self->end(false);
            }, /*destructive=*/true);
    };

    PessoalDialogs::ask(dialogParent, QStringLiteral("pessoalLogoutConfirm"), t("Terminar sessão", "Sign out"),
        t("Queres mesmo terminar sessão?", "Do you really want to sign out?"), t("Cancelar", "Cancel"),
        t("Sair", "Sign out"), [self, clientes, afterFlush](bool yes) {
            if (!self)
                return;
            // Saying no ends the flow with false, and so does a registry that has gone, since the
            // flush could not tell which years may be written.
            if (!yes || !self->m_registry) {
                self->end(false);
                return;
            }
            // Pages closing now start their last saves; a save still due when the session ends
            // would find no user and what was typed would be lost, so the sign-out waits for them.
            if (self->m_closePages)
                self->m_closePages();
            // The budget outcome is only carried through here, so that one warning can cover both
            // kinds of failure.
            auto flush = [self, clientes, afterFlush](const PendingSaves::Outcome &budget) {
                if (!self || !self->m_registry) {
                    if (self)
                        self->end(false);
                    return;
                }
                std::vector<ClientePtr> list = clientes ? clientes() : std::vector<ClientePtr>{};
                PessoalFlush::_flushPessoalAllToDbCollectErrors(
                    self->m_backend, *self->m_registry, std::move(list), self,
                    [afterFlush, budget](std::optional<QString> summary) { afterFlush(std::move(summary), budget); });
            };
            // The budget years still unsaved after the wait get their last try; what then fails is
            // what the warning counts.
            auto budgetRetry = [self, clientes, flush](const PendingSaves::Outcome &waited) {
                // Without a budget registry the result of the wait is final and goes straight to
                // the flush.
                if (!self || !self->m_budget) {
                    flush(waited);
                    return;
                }
                std::vector<ClientePtr> list = clientes ? clientes() : std::vector<ClientePtr>{};
                // The retry's count replaces that of the wait: if two years were unsaved after the
                // wait and one is written now, the warning reports one.
                self->m_budget->flushUnsaved(list, self, [flush](int unsaved, const QString &firstError) {
                    PendingSaves::Outcome outcome;
                    outcome.unsaved = unsaved;
                    outcome.firstError = firstError;
                    flush(outcome);
                });
            };
            // With no PendingSaves for the backend there is nothing to wait for, and the chain
            // goes on with a default outcome.
            if (PendingSaves *saves = PendingSaves::of(self->m_backend))
                saves->waitAllFor(self, self->m_waitMs, budgetRetry);
            else
                budgetRetry(PendingSaves::Outcome{});
        });
    return true;
}

QString PessoalLogoutFlow::budgetSummaryText(int failures, const QString &firstFailure, const Backend *backend)
{
    return QStringLiteral("Falhou a gravação dos Pressupostos (") + QString::number(failures)
        + QStringLiteral("). Detalhe: ") + backendErrorText(firstFailure, backend);
}

void PessoalLogoutFlow::end(bool signedOut)
{
    // The flag and m_done are cleared before anyone is told, so a slot or callback may start a new
    // flow at once without its callback being wiped. The local copy also keeps done callable if a
    // slot of finished deletes this object.
    _logoutInProgress = false;
    std::function<void(bool)> done = std::move(m_done);
    m_done = {};
    Q_EMIT finished(signedOut);
    if (done)
        done(signedOut);
}

} // namespace folvarin
