#include "model/json_text.h"

#include <QLocale>

#include <simdjson.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

namespace folvarin {

namespace {

// The characters of a text, as a type of this file alone: the library's reading templates are then
// made for it here, optimised (see CMakeLists.txt), and the loader never swaps in the unoptimised
// copies that other objects make for plain character pointers.
struct TextChars {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    const char *at;

    reference operator*() const { return *at; }
    TextChars &operator++()
    {
        ++at;
        return *this;
    }
    bool operator==(const TextChars &) const = default;
};

template<typename Sax>
bool readText(std::string_view text, Sax *sax)
{
    return Json::sax_parse(TextChars{text.data()}, TextChars{text.data() + text.size()}, sax);
}

// The characters of a text handed over in pieces; the end iterator has no source.
class Pieces
{
public:
    explicit Pieces(const std::function<std::string_view()> &next) : m_next(next) { fill(); }
    bool ended() const { return m_ended; }
    const char &current() const { return m_piece[m_at]; }
    void advance()
    {
        ++m_at;
        fill();
    }

private:
    void fill()
    {
        while (!m_ended && m_at == m_piece.size()) {
            m_piece = m_next();
            m_at = 0;
            m_ended = m_piece.empty();
        }
    }
    const std::function<std::string_view()> &m_next;
    std::string_view m_piece;
    std::size_t m_at = 0;
    bool m_ended = false;
};

struct PieceChars {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    Pieces *source;

    bool done() const { return !source || source->ended(); }
    reference operator*() const { return source->current(); }
    PieceChars &operator++()
    {
        source->advance();
        return *this;
    }
    bool operator==(const PieceChars &other) const { return done() == other.done(); }
};

// Builds the document as the library's own parser does (the same builder, so a repeated key keeps
// its first place and takes the last value) while counting open containers, in one walk of the text:
// an answer of a year of every client is tens of megabytes. The count stays linear; the library's
// callback parser rescans the parent array after every object, which grows with its size. Reading
// rows, an element of the outermost array that nests too deep is noted rather than fatal.
class CheckedBuild final : public nlohmann::json_sax<Json>
{
public:
    CheckedBuild(Json &doc, int maxDepth, bool rows) : m_build(doc, false), m_maxDepth(maxDepth), m_rows(rows) {}

    bool tooDeep() const { return m_tooDeep; }
    const std::vector<std::size_t> &deepRows() const { return m_deepRows; }

    bool null() override { return value() && m_build.null(); }
    bool boolean(bool b) override { return value() && m_build.boolean(b); }
    bool number_integer(number_integer_t n) override { return value() && m_build.number_integer(n); }
    bool number_unsigned(number_unsigned_t n) override { return value() && m_build.number_unsigned(n); }
    bool number_float(number_float_t d, const string_t &s) override { return value() && m_build.number_float(d, s); }
    bool string(string_t &s) override { return value() && m_build.string(s); }
    bool binary(binary_t &) override { return false; } // never in JSON text
    bool key(string_t &k) override { return m_build.key(k); }
    bool start_object(std::size_t n) override { return open(false) && m_build.start_object(n); }
    bool end_object() override { return close() && m_build.end_object(); }
    bool start_array(std::size_t n) override { return open(true) && m_build.start_array(n); }
    bool end_array() override { return close() && m_build.end_array(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    bool value()
    {
        if (m_depth == 1 && m_topArray)
            ++m_row;
        return true;
    }
    bool open(bool array)
    {
        if (m_depth == 0)
            m_topArray = array;
        value();
        if (++m_depth <= m_maxDepth + 1)
            return true;
        if (m_rows && m_topArray && m_depth > 1) {
            if (m_deepRows.empty() || m_deepRows.back() != m_row)
                m_deepRows.push_back(m_row);
            return true;
        }
        m_tooDeep = true;
        return false;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_build;
    int m_maxDepth;
    bool m_rows;
    int m_depth = 0;
    bool m_topArray = false;
    std::size_t m_row = std::size_t(-1); // the outermost array's element being read
    std::vector<std::size_t> m_deepRows;
    bool m_tooDeep = false;
};

std::optional<Json> parseChecked(std::string_view text, int maxDepth, int *skippedRows)
{
    Json doc;
    CheckedBuild build(doc, maxDepth, skippedRows != nullptr);
    if (!readText(text, &build) || build.tooDeep())
        return std::nullopt;
    // The library builds and frees a document without recursing; only copying or printing one that
    // deep would not be safe, and the deep rows go before anyone can.
    const std::vector<std::size_t> &deep = build.deepRows();
    for (auto it = deep.rbegin(); it != deep.rend(); ++it)
        doc.erase(*it);
    if (skippedRows)
        *skippedRows = int(deep.size());
    return doc;
}

// Builds the elements of a list as the library's own parser builds values (a repeated key keeps its
// first place and takes the last value), one element at a time, counting depth as CheckedBuild does.
// An element's value is reused for the next one of its kind, so a list of like objects allocates
// its members' room once.
class ListElements final : public nlohmann::json_sax<Json>
{
public:
    ListElements(int maxDepth, const std::function<void(const Json &)> &element)
        : m_maxDepth(maxDepth), m_element(element)
    {
    }

    bool null() override { return value(nullptr); }
    bool boolean(bool b) override { return value(b); }
    bool number_integer(number_integer_t n) override { return value(n); }
    bool number_unsigned(number_unsigned_t n) override { return value(n); }
    bool number_float(number_float_t d, const string_t &) override { return value(d); }
    bool string(string_t &s) override { return value(std::move(s)); }
    bool binary(binary_t &) override { return false; } // never in JSON text
    bool key(string_t &k) override
    {
        m_member = &m_open.back()->get_ref<Json::object_t &>()[k];
        return true;
    }
    bool start_object(std::size_t) override { return open(Json::value_t::object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::value_t::array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    template<typename V>
    bool value(V &&v)
    {
        if (m_depth == 0)
            return false; // not a list
        if (m_depth == 1) {
            const Json element(std::forward<V>(v));
            m_element(element);
            return true;
        }
        Json *parent = m_open.back();
        if (parent->is_array())
            parent->get_ref<Json::array_t &>().emplace_back(std::forward<V>(v));
        else
            *m_member = Json(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t kind)
    {
        if (m_depth == 0) {
            m_depth = 1;
            return kind == Json::value_t::array;
        }
        if (++m_depth > m_maxDepth + 1)
            return false;
        Json *slot = nullptr;
        if (m_depth == 2) {
            if (m_current.type() == kind && kind == Json::value_t::object)
                m_current.get_ref<Json::object_t &>().clear();
            else if (m_current.type() == kind)
                m_current.get_ref<Json::array_t &>().clear();
            else
                m_current = Json(kind);
            slot = &m_current;
        } else if (Json *parent = m_open.back(); parent->is_array()) {
            auto &items = parent->get_ref<Json::array_t &>();
            items.emplace_back(kind);
            slot = &items.back();
        } else {
            *m_member = Json(kind);
            slot = m_member;
        }
        m_open.push_back(slot);
        return true;
    }
    bool close()
    {
        if (--m_depth == 0)
            return true;
        m_open.pop_back();
        if (m_depth == 1)
            m_element(m_current);
        return true;
    }

    const int m_maxDepth;
    const std::function<void(const Json &)> &m_element;
    int m_depth = 0;
    Json m_current;
    std::vector<Json *> m_open; // the containers being filled, innermost last
    Json *m_member = nullptr;   // the member of the innermost object whose key came last
};

// The members a JsonListObjectReader asks for, of each object of a list, in one walk of the text and
// without building anything but the rare member that is a container. Depth is counted as
// ListElements counts it, so both take and refuse the same texts.
class ListObjects final : public nlohmann::json_sax<Json>
{
public:
    ListObjects(int maxDepth, JsonListObjectReader &reader) : m_maxDepth(maxDepth), m_reader(reader) {}

    bool null() override
    {
        JsonScalar v;
        return value(v);
    }
    bool boolean(bool b) override
    {
        JsonScalar v;
        v.kind = Json::value_t::boolean;
        v.boolean = b;
        return value(v);
    }
    bool number_integer(number_integer_t n) override
    {
        JsonScalar v;
        v.kind = Json::value_t::number_integer;
        v.integer = n;
        return value(v);
    }
    bool number_unsigned(number_unsigned_t n) override
    {
        JsonScalar v;
        v.kind = Json::value_t::number_unsigned;
        v.unsignedInteger = n;
        return value(v);
    }
    bool number_float(number_float_t d, const string_t &) override
    {
        JsonScalar v;
        v.kind = Json::value_t::number_float;
        v.real = d;
        return value(v);
    }
    bool string(string_t &s) override
    {
        JsonScalar v;
        v.kind = Json::value_t::string;
        v.text = s;
        return value(v);
    }
    bool binary(binary_t &) override { return false; } // never in JSON text
    bool key(string_t &k) override
    {
        if (m_build)
            return m_build->key(k);
        if (m_depth == 2 && m_inObject)
            m_member = m_reader.member(k);
        return true;
    }
    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(true); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    bool value(const JsonScalar &v)
    {
        if (m_depth == 0)
            return false; // not a list
        if (m_build)
            return forward(v);
        if (m_depth == 2 && m_inObject && m_member >= 0)
            m_reader.scalar(m_member, v);
        return true;
    }
    bool forward(const JsonScalar &v)
    {
        switch (v.kind) {
        case Json::value_t::boolean: return m_build->boolean(v.boolean);
        case Json::value_t::number_integer: return m_build->number_integer(v.integer);
        case Json::value_t::number_unsigned: return m_build->number_unsigned(v.unsignedInteger);
        case Json::value_t::number_float: return m_build->number_float(v.real, {});
        case Json::value_t::string: {
            string_t s(v.text);
            return m_build->string(s);
        }
        default: return m_build->null();
        }
    }
    bool open(bool array)
    {
        if (m_depth == 0) {
            m_depth = 1;
            return array;
        }
        if (++m_depth > m_maxDepth + 1)
            return false;
        if (m_build)
            return array ? m_build->start_array(std::size_t(-1)) : m_build->start_object(std::size_t(-1));
        if (m_depth == 2) {
            m_inObject = !array;
            m_member = -1;
            if (m_inObject)
                m_reader.beginObject();
        } else if (m_depth == 3 && m_inObject && m_member >= 0) {
            m_built = Json();
            m_build.emplace(m_built, false);
            return array ? m_build->start_array(std::size_t(-1)) : m_build->start_object(std::size_t(-1));
        }
        return true;
    }
    bool close(bool array)
    {
        if (m_build) {
            if (!(array ? m_build->end_array() : m_build->end_object()))
                return false;
            if (m_depth == 3) {
                m_build.reset();
                m_reader.container(m_member, std::move(m_built));
                m_built = Json();
            }
        } else if (m_depth == 2 && m_inObject) {
            m_reader.endObject();
            m_inObject = false;
        }
        --m_depth;
        return true;
    }

    const int m_maxDepth;
    JsonListObjectReader &m_reader;
    int m_depth = 0;
    bool m_inObject = false; // the element being read is an object
    int m_member = -1;       // the reader's number of the element's member whose key came last
    Json m_built;            // the member's container being built
    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> m_build;
};

} // namespace

namespace {

// A value of a text simdjson read, as the library's own parser builds it: a whole number that is not
// negative is unsigned, a repeated key keeps its first place and takes the last value.
Json toJson(simdjson::dom::element e)
{
    using Type = simdjson::dom::element_type;
    switch (e.type()) {
    // The tape knows each container's size: its room is taken once.
    case Type::ARRAY: {
        const simdjson::dom::array values(e);
        Json out = Json::array();
        out.get_ref<Json::array_t &>().reserve(values.size());
        for (simdjson::dom::element v : values)
            out.push_back(toJson(v));
        return out;
    }
    case Type::OBJECT: {
        const simdjson::dom::object members(e);
        Json out = Json::object();
        out.get_ref<Json::object_t &>().reserve(members.size());
        for (simdjson::dom::key_value_pair m : members)
            out[std::string(m.key)] = toJson(m.value);
        return out;
    }
    case Type::INT64: {
        const std::int64_t n = int64_t(e);
        return n >= 0 ? Json(std::uint64_t(n)) : Json(n);
    }
    case Type::UINT64: return Json(std::uint64_t(e));
    case Type::DOUBLE: return Json(double(e));
    case Type::STRING: return Json(std::string(std::string_view(e)));
    case Type::BOOL: return Json(bool(e));
    case Type::NULL_VALUE: return Json();
    }
    return Json();
}

JsonScalar scalarOf(simdjson::dom::element e)
{
    using Type = simdjson::dom::element_type;
    JsonScalar v;
    switch (e.type()) {
    case Type::INT64:
        if (const std::int64_t n = int64_t(e); n >= 0) {
            v.kind = Json::value_t::number_unsigned;
            v.unsignedInteger = std::uint64_t(n);
        } else {
            v.kind = Json::value_t::number_integer;
            v.integer = n;
        }
        break;
    case Type::UINT64:
        v.kind = Json::value_t::number_unsigned;
        v.unsignedInteger = std::uint64_t(e);
        break;
    case Type::DOUBLE:
        v.kind = Json::value_t::number_float;
        v.real = double(e);
        break;
    case Type::STRING:
        v.kind = Json::value_t::string;
        v.text = std::string_view(e);
        break;
    case Type::BOOL:
        v.kind = Json::value_t::boolean;
        v.boolean = bool(e);
        break;
    default: break;
    }
    return v;
}

// simdjson's parser and the padded copy of the text it reads, kept by each thread that reads
// documents: a year of every client is a thousand of them.
struct SimdReader {
    simdjson::dom::parser parser;
    std::vector<char> padded;
};

// Small documents reuse the thread's parser; a very large one gets its own, so its room goes with it.
constexpr std::size_t kReusedParserBytes = 1024 * 1024;

// True when simdjson read the whole text and it is a list, whose elements then went to `each`. It
// refuses some texts the library takes (a byte order mark, a whole number beyond 64 bits): those,
// and all it refuses, are left to the library's reader (null), which also has the last word on what
// is valid. Nesting counts as there: the list is the first level.
template<typename Each>
std::optional<bool> readListFast(std::string_view text, int maxDepth, Each each)
{
    thread_local SimdReader kept;
    std::unique_ptr<SimdReader> own;
    SimdReader *r = &kept;
    if (text.size() > kReusedParserBytes) {
        own = std::make_unique<SimdReader>();
        r = own.get();
    }
    r->padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::copy(text.begin(), text.end(), r->padded.begin());
    std::fill(r->padded.begin() + std::ptrdiff_t(text.size()), r->padded.end(), ' ');
    if (r->parser.max_depth() != std::size_t(maxDepth) + 1
        && r->parser.allocate(std::max(r->parser.capacity(), text.size()), std::size_t(maxDepth) + 1))
        return std::nullopt;
    simdjson::dom::element doc;
    if (r->parser.parse(r->padded.data(), text.size(), false).get(doc))
        return std::nullopt;
    if (!doc.is_array())
        return false;
    for (simdjson::dom::element element : simdjson::dom::array(doc))
        each(element);
    return true;
}

void readObject(simdjson::dom::element element, JsonListObjectReader &reader)
{
    if (!element.is_object())
        return;
    using Type = simdjson::dom::element_type;
    reader.beginObject();
    for (simdjson::dom::key_value_pair m : simdjson::dom::object(element)) {
        const int member = reader.member(m.key);
        if (member < 0)
            continue;
        if (m.value.type() == Type::ARRAY || m.value.type() == Type::OBJECT)
            reader.container(member, toJson(m.value));
        else
            reader.scalar(member, scalarOf(m.value));
    }
    reader.endObject();
}

} // namespace

bool readJsonListObjects(std::string_view text, JsonListObjectReader &reader, int maxDepth)
{
    if (const std::optional<bool> read =
            readListFast(text, maxDepth, [&reader](simdjson::dom::element e) { readObject(e, reader); }))
        return *read;
    ListObjects objects(maxDepth, reader);
    return readText(text, &objects);
}

Json JsonScalar::toJson() const
{
    switch (kind) {
    case Json::value_t::boolean: return Json(boolean);
    case Json::value_t::number_integer: return Json(integer);
    case Json::value_t::number_unsigned: return Json(unsignedInteger);
    case Json::value_t::number_float: return Json(real);
    case Json::value_t::string: return Json(std::string(text));
    default: return Json();
    }
}

bool readJsonListElements(std::string_view text, const std::function<void(const Json &)> &element, int maxDepth)
{
    if (const std::optional<bool> read =
            readListFast(text, maxDepth, [&element](simdjson::dom::element e) { element(toJson(e)); }))
        return *read;
    ListElements reader(maxDepth, element);
    return readText(text, &reader);
}

std::optional<Json> parseJsonLimited(std::string_view text, int maxDepth)
{
    return parseChecked(text, maxDepth, nullptr);
}

std::optional<Json> parseJsonRowsLimited(std::string_view text, int *skippedRows, int maxDepth)
{
    int skipped = 0;
    std::optional<Json> doc = parseChecked(text, maxDepth, &skipped);
    if (skippedRows)
        *skippedRows = doc ? skipped : 0;
    return doc;
}

QString jsonToText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QString();
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        // A real keeps a decimal part in its text form, so 2025.0 does not read as a whole number.
        if (d == std::floor(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return fromStd(value.dump());
    }
}

std::optional<int> parseWholeNumber(const QString &text)
{
    return parseWholeNumber(QStringView(text));
}

std::optional<int> parseWholeNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

bool readJsonPieces(const std::function<std::string_view()> &next, nlohmann::json_sax<Json> *sax)
{
    Pieces pieces(next);
    return Json::sax_parse(PieceChars{&pieces}, PieceChars{nullptr}, sax);
}

std::optional<int> jsonInt(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        return u <= quint64(std::numeric_limits<int>::max()) ? std::optional<int>(int(u)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto s = value.get<qint64>();
        if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(s);
    }
    return std::nullopt;
}

const Json *jsonMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace folvarin
