/*
 * Changes the account's password after proving the current one by signing in with it. run chains
 * two backend calls, the sign-in and then the update, and reports a single yes or no. It does not
 * call check, so the caller must validate the new password before starting it. The text functions
 * supply the messages for each result.
 */
#include "app/account_password_change.h"

#include "platform/backend/backend.h"

#include <QPointer>

namespace folvarin {

std::optional<QString> AccountPasswordChange::check(const QString &newPassword, const QString &confirmation,
                                                    bool isPt)
{
    // Spaces at the ends do not count towards the length: "  abcdef  " counts as six and is
    // refused. The comparison below and the update use the text untrimmed. The 8 in the message
    // has to match kMinLength.
    if (newPassword.trimmed().size() < kMinLength)
        return isPt ? QStringLiteral("A nova password deve ter pelo menos 8 caracteres.")
                    : QStringLiteral("New password must be at least 8 characters.");
    if (newPassword != confirmation)
        return isPt ? QStringLiteral("As passwords não coincidem.") : QStringLiteral("Passwords do not match.");
    return std::nullopt;
}

void AccountPasswordChange::run(Backend &backend, const QString &email, const QString &currentPassword,
                                const QString &newPassword, QObject *context, std::function<void(bool)> done)
{
    // The check and the write run under the backend, so a page closed between them still gets the
    // password changed; only the answer needs `context`.
    QPointer<Backend> guard(&backend);
    QPointer<QObject> ctx(context);
    // The context is held weakly, so a page that has closed simply gets no answer.
    auto answer = [ctx, done](bool ok) {
        if (ctx && done)
            done(ok);
    };
    backend.signInWithPassword(email, currentPassword, &backend,
                               [guard, newPassword, answer](Result<Session> signedIn) {
        // A wrong password and a failed connection both end as false, and without a successful
        // sign-in the update is never sent. The guard is tested before it is used for the second
        // call.
        if (!signedIn.ok() || !guard) {
            answer(false);
            return;
        }
        guard->updatePassword(newPassword, guard, [answer](Result<Unit> updated) { answer(updated.ok()); });
    });
}

QString AccountPasswordChange::noSessionText(bool isPt)
{
    return isPt ? QStringLiteral("Sem sessão ativa.") : QStringLiteral("No active session.");
}

QString AccountPasswordChange::successText(bool isPt)
{
    return isPt ? QStringLiteral("Password atualizada com sucesso.") : QStringLiteral("Password updated successfully.");
}

QString AccountPasswordChange::failureText(bool isPt)
{
    return isPt ? QStringLiteral("Não foi possível atualizar a password. Confirma a password atual.")
                : QStringLiteral("Unable to update password. Please check current password.");
}

} // namespace folvarin
