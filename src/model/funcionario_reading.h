#pragma once

#include "model/json.h"
#include "model/json_text.h"

#include <QString>

namespace folvarin::detail {

// Strict readers of the employee document: absent or null gives the default, a wrong kind fails
// and names the key in `error`.

inline void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

inline bool readNumber(const Json *v, double &out, const QString &what, QString *error)
{
    if (jsonAbsentOrNull(v)) {
        out = 0;
        return true;
    }
    if (v->is_number()) {
        out = v->get<double>();
        return true;
    }
    setError(error, QStringLiteral("%1: expected a number").arg(what));
    return false;
}

inline bool readAmount(const Json &map, const char *key, double &out, QString *error)
{
    return readNumber(jsonMember(map, key), out, QString::fromLatin1(key), error);
}

inline bool readFlag(const Json &map, const char *key, bool &out, QString *error)
{
    const Json *v = jsonMember(map, key);
    if (jsonAbsentOrNull(v)) {
        out = false;
        return true;
    }
    if (v->is_boolean()) {
        out = v->get<bool>();
        return true;
    }
    setError(error, QStringLiteral("%1: expected true or false").arg(QString::fromLatin1(key)));
    return false;
}

} // namespace folvarin::detail
