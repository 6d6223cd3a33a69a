#pragma once

#include "model/json.h"

#include <QString>

#include <optional>

namespace folvarin {

// Readers of loosely typed JSON values, shared by the row and document readers.

// The value's text form: a string as is, integers in decimal, a real as 2.5 or 2025.0, booleans
// as true/false; other kinds as compact JSON. Null gives an empty text.
QString jsonToText(const Json &value);

// A whole number written in decimal (optional sign, surrounding spaces); null when it does not parse
// or does not fit an int.
std::optional<int> parseWholeNumber(const QString &text);

// An integer JSON value that fits an int; null for any other value.
std::optional<int> jsonInt(const Json &value);

// The member `key` of an object, or null when the value is not an object or lacks it.
const Json *jsonMember(const Json &object, const char *key);

// True when the member is missing or JSON null.
inline bool jsonAbsentOrNull(const Json *v) { return v == nullptr || v->is_null(); }

} // namespace folvarin
