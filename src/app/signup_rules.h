#pragma once

#include "model/json.h"
#include "platform/backend/backend.h"

#include <QString>

#include <optional>

namespace folvarin {

// What the sign-up form asks for, exactly as typed.
struct SignupFields {
    QString fullName;
    QString locality;
    QString companyName;
    QString companyNif;
    QString phone;
    QString sector;
    QString employees;
    QString email;
    QString password;
};

// The sign-up form's checks and the user metadata it sends; no widgets.
class SignupRules
{
public:
    static bool _looksLikeEmail(const QString &text);
    static bool _isInstitutionalEmail(const QString &email);
    static bool _validateNif(const QString &text);
    static std::optional<long long> _parseEmployees(const QString &text);

    // The first failed check's message, or none when the form may be sent.
    static std::optional<QString> firstProblem(const SignupFields &f);
    // User metadata in the order the account keeps it.
    static Json userMetadata(const SignupFields &f);
    // What the form shows for a refused sign-up: the embedded store's own refusals (address not
    // valid, address taken, weak password) in the form's Portuguese; any other text as it came.
    static QString refusalText(const BackendError &error);
};

} // namespace folvarin
