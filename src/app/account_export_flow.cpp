/*
 * Runs an account export for the shell and reports the outcome in toasts. run first rules out a
 * missing backend or session, then gives AccountExport a callback that sorts the outcome: a
 * missing session or a failure shows one toast and ends, while a written file shows a success
 * toast and goes on to the file manager. The local finish calls the caller's `done` if the shell
 * still exists. The shell is held weakly and checked again in the callbacks, since they can run
 * after it has closed.
 */
#include "app/account_export_flow.h"

#include "app/account_export.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/files/file_actions.h"
#include "platform/services.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace folvarin {

QString AccountExportFlow::noSessionText(bool isPt)
{
    return isPt ? QStringLiteral("Sem sessão ativa.") : QStringLiteral("No active session.");
}

QString AccountExportFlow::completedText(bool isPt)
{
    return isPt ? QStringLiteral("Exportação concluída.") : QStringLiteral("Export completed.");
}

QString AccountExportFlow::completedAtText(bool isPt, const QString &path)
{
    const QString where = QDir::toNativeSeparators(path);
    return isPt ? QStringLiteral("Exportação concluída. Ficheiro guardado em: ") + where
                : QStringLiteral("Export completed. File saved at: ") + where;
}

QString AccountExportFlow::failedText(bool isPt)
{
    return isPt ? QStringLiteral("Falha ao exportar. Tenta novamente ou contacta suporte.")
                : QStringLiteral("Export failed. Try again or contact support.");
}

void AccountExportFlow::run(QWidget *shell, const Services &services, std::function<void()> done)
{
    QPointer<QWidget> guard(shell);
    const UiState *ui = services.ui;
    // Asks for the language at each use, so a switch during the export applies to the messages
    // that follow. Without a UI state the texts are Portuguese.
    auto isPt = [ui = QPointer<const UiState>(ui)] { return !ui || ui->isPt(); };
    auto finish = [guard, done] {
        if (guard && done)
            done();
    };
    if (!services.backend || !services.backend->currentSession()) {
        if (guard)
            showToast(guard, noSessionText(isPt()));
        finish();
        return;
    }
    // The callbacks outlive this call, so they hold their own copy and not the caller's reference.
    const Services copy = services;
    AccountExport::run(*services.backend, [copy] { return currentUserFileContext(copy); }, shell,
                       [guard, copy, isPt, finish](AccountExport::Outcome outcome) {
        if (!guard)
            return;
        switch (outcome.status) {
        // Still reachable after the check above: a session with an empty user id passes there and
        // is refused by AccountExport.
        case AccountExport::Status::NoSession:
            showToast(guard, noSessionText(isPt()));
            return finish();
        case AccountExport::Status::Failed:
            // The technical reason goes to the log, while the user sees the general text.
            qWarning().noquote() << "account export failed:" << backendErrorText(outcome.error, copy.backend);
            showToast(guard, failedText(isPt()));
            return finish();
        case AccountExport::Status::Written:
            break;
        }
        showToast(guard, completedText(isPt()));
        const QString path = outcome.path;
        // Without a file service nothing can open the folder, so a second toast gives the path.
        if (!copy.files) {
            showToast(guard, completedAtText(isPt(), path));
            return finish();
        }
        // The file is there whatever the file manager does: a failed reveal still reports success.
        copy.files->revealFile(path, guard, [guard, path, isPt, finish](bool shown) {
            if (!shown && guard)
                showToast(guard, completedAtText(isPt(), path));
            finish();
        });
    });
}

} // namespace folvarin
