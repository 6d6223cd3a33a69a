#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace folvarin {

// The password-recovery dialog's checks and the reading of what the user pasted; no widgets.
class RecoveryRules
{
public:
    // Parameters of a pasted recovery link (query and fragment; the fragment wins).
    static QMap<QString, QString> _parseQuery(const QString &text);

    // How a session is to be opened from what was pasted.
    struct SessionSource {
        QString refreshToken; // adopt this session when not empty
        QString code;         // otherwise verify this code...
        QString tokenHash;    // ...with its hash when the link carried one
    };
    static SessionSource sessionSource(const QString &pasted);

    // Stage one: the message for an address that cannot be sent to, or none.
    static std::optional<QString> emailProblem(const QString &email, bool pt);
    // Stage two: the first failed check's message, or none.
    static std::optional<QString> applyProblem(const QString &email, const QString &pasted,
                                               const QString &password, const QString &confirmation, bool pt);
    // Whether a session opened from a pasted token belongs to the account typed in the dialog.
    static bool sessionMatchesEmail(const QString &sessionEmail, const QString &typedEmail);
};

} // namespace folvarin
