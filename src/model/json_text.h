#pragma once

#include "model/json.h"

#include <QString>

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace folvarin {

// Readers of loosely typed JSON values, shared by the row and document readers.

// Parses JSON that came from outside (an answer, a stored document, a file). Text that does not parse,
// or that nests deeper than `maxDepth` levels, gives null: copying or printing a document thousands of
// levels deep would overflow the stack, so such input counts as unreadable.
std::optional<Json> parseJsonLimited(std::string_view text, int maxDepth = 256);
inline std::optional<Json> parseJsonLimited(const QByteArray &bytes, int maxDepth = 256)
{
    return parseJsonLimited(std::string_view(bytes.constData(), size_t(bytes.size())), maxDepth);
}
// An answer of rows: as parseJsonLimited, but an element of the outermost array that nests too
// deep is left out and counted in `skippedRows`, so one bad row does not hide the others.
std::optional<Json> parseJsonRowsLimited(std::string_view text, int *skippedRows, int maxDepth = 256);
inline std::optional<Json> parseJsonRowsLimited(const QByteArray &bytes, int *skippedRows, int maxDepth = 256)
{
    return parseJsonRowsLimited(std::string_view(bytes.constData(), size_t(bytes.size())), skippedRows, maxDepth);
}

// Reads a document that is a list one element at a time: each element goes to `element` as soon as
// it is read and is dropped after, so the list itself is never built (a large stored year costs a
// list element's memory, not the whole document's). True when the whole text is a list that
// parseJsonLimited would read with the same elements; false for any other text (another kind of
// value, text that does not parse, nesting deeper than `maxDepth`), whatever went to `element` first.
bool readJsonListElements(std::string_view text, const std::function<void(const Json &)> &element,
                          int maxDepth = 256);

// Runs `sax` over JSON text that `next` hands over piece by piece (an empty piece ends the text), in
// one pass: neither the text nor a document is ever held whole. False when the text does not parse
// or `sax` stopped the reading.
bool readJsonPieces(const std::function<std::string_view()> &next, nlohmann::json_sax<Json> *sax);

// One scalar value as readJsonListObjects meets it. A text views the reader's own buffer, already
// unescaped: it holds only until the next value is read.
struct JsonScalar {
    Json::value_t kind = Json::value_t::null; // null, boolean, number_integer, number_unsigned, number_float, string
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0;
    std::string_view text;

    bool isText() const { return kind == Json::value_t::string; }
    // The value as JSON, as the library's own parser would have built it.
    Json toJson() const;
};

// What readJsonListObjects hands on: the members a reader asks for, of each element that is an
// object, without building the element.
class JsonListObjectReader
{
public:
    virtual ~JsonListObjectReader() = default;
    // A member's number for the reader, or -1 to pass over its value unbuilt.
    virtual int member(std::string_view key) = 0;
    virtual void beginObject() = 0;
    virtual void scalar(int member, const JsonScalar &value) = 0;
    // A member whose value is an array or an object, built whole and handed over.
    virtual void container(int member, Json &&value) = 0;
    virtual void endObject() = 0;

protected:
    JsonListObjectReader() = default;
    JsonListObjectReader(const JsonListObjectReader &) = default;
    JsonListObjectReader &operator=(const JsonListObjectReader &) = default;
};

// Reads a document that is a list in one pass, handing `reader` the asked-for members of each element
// that is an object (a repeated key comes once per time it is written: the last one counts, as in
// the built value); other elements are passed over. True and false exactly as readJsonListElements.
bool readJsonListObjects(std::string_view text, JsonListObjectReader &reader, int maxDepth = 256);

// The value's text form: a string as is, integers in decimal, a real as 2.5 or 2025.0, booleans
// as true/false; other kinds as compact JSON. Null gives an empty text.
QString jsonToText(const Json &value);

// No real business figure comes near this. Readers take an amount beyond it, or one that is not
// finite, as they take a value that is not a number, and the forms refuse it, so that no page
// ever shows a 300-digit or "Infinity" figure.
constexpr double kMaxReadableAmount = 1e12;
inline bool isReadableAmount(double value) { return std::isfinite(value) && std::fabs(value) < kMaxReadableAmount; }

// A whole number written in decimal (optional sign, surrounding spaces); null when it does not parse
// or does not fit an int.
std::optional<int> parseWholeNumber(const QString &text);
std::optional<int> parseWholeNumber(QStringView text);

// An integer JSON value that fits an int; null for any other value.
std::optional<int> jsonInt(const Json &value);

// The member `key` of an object, or null when the value is not an object or lacks it.
const Json *jsonMember(const Json &object, const char *key);

// True when the member is missing or JSON null.
inline bool jsonAbsentOrNull(const Json *v) { return v == nullptr || v->is_null(); }

} // namespace folvarin
