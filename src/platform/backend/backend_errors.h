/*
 * Builds errors from fixed statuses, codes and texts; each helper fills in its names and goes
 * through make, and no state is kept. The codes steer control flow, so changing one changes
 * behaviour: EmbeddedBackend refreshes a session on PGRST303, the code of jwtExpired.
 */
#pragma once

#include "platform/backend/backend.h"

namespace folvarin::backend_errors {

// The errors the hosted service gives, with its texts and codes, so callers match the same words
// whichever backend answered; the embedded store raises them, and marks them as its own.
inline BackendError make(int status, QString code, QString message)
{
    // The fields go in as message, status, code, which is not the order of the parameters.
    return BackendError{std::move(message), status, std::move(code), true};
}

// EmbeddedBackend answers with this when a call was made without a session.
inline BackendError noSession()
{
    return make(401, QStringLiteral("PGRST301"), QStringLiteral("JWT missing: no signed-in session"));
}
// Must keep a code of its own, apart from the PGRST301 of its neighbours. EmbeddedBackend also
// returns this error when the refresh itself fails.
inline BackendError jwtExpired() { return make(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired")); }
// Same status and code as noSession; only the text tells them apart.
inline BackendError jwtInvalid()
{
    return make(401, QStringLiteral("PGRST301"), QStringLiteral("JWT invalid: the session has ended"));
}
// Five-character codes such as 42P01 are PostgreSQL's SQLSTATE values, those with PGRST come from
// PostgREST.
inline BackendError relationMissing(const QString &table)
{
    return make(404, QStringLiteral("42P01"), QStringLiteral("relation \"public.%1\" does not exist").arg(table));
}
inline BackendError columnMissing(const QString &table, const QString &column)
{
    // One arg call with both names fills the places in a single pass, so a "%2" inside a table
    // name is not replaced.
    return make(400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, column));
}
// For a column named in written data; columnMissing has the same status but another code and text.
// The text names the column first, so the arguments are swapped.
inline BackendError payloadColumnMissing(const QString &table, const QString &column)
{
    return make(400, QStringLiteral("PGRST204"),
                QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table));
}
inline BackendError noConflictTarget()
{
    return make(400, QStringLiteral("42P10"),
                QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
}
inline BackendError rowLevelSecurity(const QString &table)
{
    return make(403, QStringLiteral("42501"),
                QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
}
// Takes the name of the constraint, not of the table.
inline BackendError duplicateKey(const QString &constraint)
{
    return make(409, QStringLiteral("23505"),
                QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(constraint));
}
inline BackendError notNull(const QString &table, const QString &column)
{
    // Column before table here, the reverse of the parameters.
    return make(400, QStringLiteral("23502"),
                QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint")
                    .arg(column, table));
}
inline BackendError invalidInteger(const QString &text)
{
    return make(400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type integer: \"%1\"").arg(text));
}
// The count does not reach the error: no row and several rows read the same.
inline BackendError notSingle(qsizetype rows)
{
    Q_UNUSED(rows)
    return make(406, QStringLiteral("PGRST116"), QStringLiteral("JSON object requested, multiple (or no) rows returned"));
}
// The verb is read as Latin-1: "DELETE" gives "DELETE requires a WHERE clause".
inline BackendError whereRequired(const char *verb)
{
    return make(400, QStringLiteral("21000"), QStringLiteral("%1 requires a WHERE clause").arg(QLatin1String(verb)));
}
// The text does not tell whether the address or the password was wrong.
inline BackendError invalidCredentials()
{
    return make(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
}
inline BackendError refreshTokenNotFound()
{
    return make(400, QStringLiteral("refresh_token_not_found"),
                QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
}
// One error for a wrong code and an expired one, so callers cannot tell them apart.
inline BackendError otpInvalid()
{
    return make(403, QStringLiteral("otp_expired"), QStringLiteral("Token has expired or is invalid"));
}
inline BackendError userExists()
{
    return make(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
}
inline BackendError weakPassword()
{
    return make(422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."));
}
inline BackendError invalidEmail()
{
    return make(400, QStringLiteral("validation_failed"),
                QStringLiteral("Unable to validate email address: invalid format"));
}
inline BackendError functionNotFound()
{
    return make(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Requested function was not found"));
}
// The detail becomes part of the message as it stands; masking and cutting happen only where the
// text passes through backendErrorText.
inline BackendError storeFailure(const QString &detail)
{
    return make(500, QStringLiteral("XX000"), QStringLiteral("embedded store error: %1").arg(detail));
}

} // namespace folvarin::backend_errors
