#include "model/json_text.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace folvarin {

namespace {

// Walks the text once and only counts open containers, so the depth check stays linear; the
// library's callback parser rescans the parent array after every object, which grows with its size.
// Reading rows, an element of the outermost array that nests too deep is noted rather than fatal.
class DepthCheck final : public nlohmann::json_sax<Json>
{
public:
    DepthCheck(int maxDepth, bool rows) : m_maxDepth(maxDepth), m_rows(rows) {}

    bool tooDeep() const { return m_tooDeep; }
    const std::vector<std::size_t> &deepRows() const { return m_deepRows; }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool key(string_t &) override { return true; }
    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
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
    DepthCheck check(maxDepth, skippedRows != nullptr);
    if (!Json::sax_parse(text.begin(), text.end(), &check) || check.tooDeep())
        return std::nullopt;
    // The library builds and frees a document without recursing; only copying or printing one that
    // deep would not be safe, and the deep rows go before anyone can.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded())
        return std::nullopt;
    const std::vector<std::size_t> &deep = check.deepRows();
    for (auto it = deep.rbegin(); it != deep.rend(); ++it)
        doc.erase(*it);
    if (skippedRows)
        *skippedRows = int(deep.size());
    return doc;
}

} // namespace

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
        return fromStd(value.get<std::string>());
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
    const QString t = text.trimmed();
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
