#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

class Backend;

// Changing the account password: the checks of the new password and the two backend steps
// (a fresh sign-in with the current password, then the update).
class AccountPasswordChange
{
public:
    AccountPasswordChange() = delete;

    static constexpr int kMinLength = 8;

    // The refusal message, or null when the new password may be sent. Length is counted without
    // surrounding blanks; the confirmation must match exactly as typed.
    static std::optional<QString> check(const QString &newPassword, const QString &confirmation, bool isPt);

    // Signs in again with `currentPassword` as typed and, when that works, sets `newPassword`
    // as typed. `done` receives true when both succeeded; it runs only while `context` lives.
    static void run(Backend &backend, const QString &email, const QString &currentPassword,
                    const QString &newPassword, QObject *context, std::function<void(bool)> done);

    static QString noSessionText(bool isPt);
    static QString successText(bool isPt);
    static QString failureText(bool isPt);
};

} // namespace folvarin
