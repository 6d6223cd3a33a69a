#include "planning/pressupostos_document.h"

#include "planning/cliente_ano_row.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "model/json_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace folvarin {

namespace {

std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The rules of each field, once: on a text as stored (most fields are texts, read without building
// the element) and on any other value. Absent and null read alike.

QString storedText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A text as is, another value as its JSON; null gives nothing.
QString textOf(const Json &v)
{
    if (v.is_null())
        return QString();
    if (v.is_string())
        return storedText(v.get_ref<const std::string &>());
    return fromStd(v.dump());
}

qint64 mesOfText(const QString &text) { return wholeNumber(text).value_or(1); }

qint64 mesOf(const Json &v)
{
    if (v.is_null())
        return 1;
    if (v.is_number_integer())
        return v.is_number_unsigned() ? qint64(std::min<std::uint64_t>(v.get<std::uint64_t>(), 1000)) : v.get<qint64>();
    if (v.is_number()) {
        const double d = v.get<double>();
        // Out-of-range values are dropped anyway; keep the cast defined.
        return (std::isfinite(d) && std::abs(d) < 1e9) ? qint64(std::trunc(d)) : 0;
    }
    return mesOfText(textOf(v));
}

PressupostoTipo tipoOfText(std::string_view utf8)
{
    return pressupostoTipoFromStoredName(utf8).value_or(PressupostoTipo::fse);
}

PressupostoTipo tipoOf(const Json &v)
{
    if (v.is_null())
        return PressupostoTipo::fse;
    return v.is_string() ? tipoOfText(v.get_ref<const std::string &>()) : tipoOfText(v.dump());
}

double valorOfText(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return PressupostosDocument::readDecimal(text).value_or(0.0);
}

double valorOf(const Json &v)
{
    if (v.is_null())
        return 0;
    // An absurd stored amount counts as a text that is no number: 0.
    if (v.is_number())
        return isReadableAmount(v.get<double>()) ? v.get<double>() : 0.0;
    return valorOfText(textOf(v));
}

Timestamp criadoEmOfText(std::string_view utf8, const Timestamp &loadTime)
{
    // The written form is some twenty ASCII characters: read through a buffer on the stack rather
    // than a new text for each of a year's items.
    char16_t wide[40];
    std::optional<Timestamp> ts;
    if (utf8.size() <= std::size(wide)
        && std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::copy(utf8.begin(), utf8.end(), wide);
        ts = Timestamp::parseIso(QString::fromRawData(reinterpret_cast<const QChar *>(wide), qsizetype(utf8.size())));
    } else {
        ts = Timestamp::parseIso(storedText(utf8));
    }
    return ts.value_or(loadTime);
}

Timestamp criadoEmOf(const Json &v, const Timestamp &loadTime)
{
    if (v.is_null())
        return loadTime;
    return v.is_string() ? criadoEmOfText(v.get_ref<const std::string &>(), loadTime) : criadoEmOfText(v.dump(), loadTime);
}

const Json &memberOf(const Json &element, const char *key)
{
    static const Json kAbsent;
    const auto it = element.find(key);
    return it == element.end() ? kAbsent : *it;
}

// An item without an id gets one from the clock.
QString idOrNew(QString id)
{
    if (id.isEmpty())
        id = QString::number(Timestamp::now().toMicrosSinceEpoch());
    return id;
}

bool inYear(qint64 mes) { return mes >= 1 && mes <= 12; }

} // namespace

std::optional<double> PressupostosDocument::readDecimal(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !isReadableAmount(v))
        return std::nullopt;
    return v;
}

std::optional<int> PressupostosDocument::_mesFromJson(const Json &element)
{
    const qint64 mes = mesOf(memberOf(element, "mes"));
    if (!inYear(mes))
        return std::nullopt;
    return int(mes);
}

PressupostoItem PressupostosDocument::_itemFromJson(const Json &element, const Timestamp &loadTime)
{
    QString id = idOrNew(textOf(memberOf(element, "id")));
    return PressupostoItem(std::move(id), tipoOf(memberOf(element, "tipo")), textOf(memberOf(element, "descricao")),
                           valorOf(memberOf(element, "valor")), criadoEmOf(memberOf(element, "criadoEm"), loadTime));
}

Json PressupostosDocument::_itemToJson(const PressupostoItem &item, int mes)
{
    Json e = Json::object();
    e["mes"] = mes;
    e["id"] = toStd(item.id());
    e["tipo"] = toStd(pressupostoTipoName(item.tipo()));
    e["descricao"] = toStd(item.descricao());
    e["valor"] = item.valor();
    e["criadoEm"] = toStd(item.criadoEm().toIsoString());
    return e;
}

namespace {

// One element of the stored list into its month: non-objects, months outside 1..12 and the
// wallet's automatic item are skipped.
void addElement(PressupostosDoAno &year, const Json &element, const Timestamp &loadTime)
{
    if (!element.is_object())
        return;
    const auto mes = PressupostosDocument::_mesFromJson(element);
    if (!mes)
        return;
    PressupostoItem item = PressupostosDocument::_itemFromJson(element, loadTime);
    if (PressupostosCarteiraAutoItem::isAutoItem(item))
        return;
    year[*mes].push_back(std::move(item));
}

void sortMonths(PressupostosDoAno &year)
{
    for (auto &[mes, items] : year)
        PressupostosDocument::sortByCriadoEm(items);
}

} // namespace

PressupostosDoAno PressupostosDocument::readData(const Json &data, const Timestamp &loadTime)
{
    PressupostosDoAno year;
    if (!data.is_array())
        return year;
    for (const Json &element : data)
        addElement(year, element, loadTime);
    sortMonths(year);
    return year;
}

namespace {

// Descriptions repeat month after month: each distinct one of a document is made once and shared.
class SharedTexts
{
public:
    QString of(std::string_view utf8)
    {
        for (const auto &[bytes, text] : m_seen) {
            if (bytes == utf8)
                return text;
        }
        QString text = storedText(utf8);
        if (m_seen.size() < kKept)
            m_seen.emplace_back(std::string(utf8), text);
        return text;
    }

private:
    static constexpr std::size_t kKept = 64;
    std::vector<std::pair<std::string, QString>> m_seen;
};

// A stored year's items as the text is read, each element's fields kept as they come (a repeated
// key: the last one counts) and made into its item when the element ends.
class StoredItems final : public JsonListObjectReader
{
public:
    // `items` is the thread's list of a year's items as read, empty, kept from one year to the next
    // so its room is warm: the items pass through it on their way into their months.
    StoredItems(const Timestamp &loadTime, std::vector<std::pair<int, PressupostoItem>> &items)
        : m_loadTime(loadTime), m_items(items)
    {
        m_items.reserve(kTypicalYear);
    }

    int member(std::string_view key) override
    {
        static constexpr std::string_view names[] = {"mes", "id", "tipo", "descricao", "valor", "criadoEm"};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (key == names[i])
                return int(i);
        }
        return -1;
    }
    void beginObject() override
    {
        m_mes = 1;
        m_id = QString();
        m_tipo = PressupostoTipo::fse;
        m_descricao = QString();
        m_valor = 0;
        m_criadoEm = m_loadTime;
    }
    void scalar(int member, const JsonScalar &value) override
    {
        // A number, a flag or null is a value without room of its own.
        if (!value.isText()) {
            container(member, value.toJson());
            return;
        }
        const std::string_view text = value.text;
        switch (Member(member)) {
        case Mes: m_mes = mesOfText(storedText(text)); break;
        case Id: m_id = storedText(text); break;
        case Tipo: m_tipo = tipoOfText(text); break;
        case Descricao: m_descricao = m_descricoes.of(text); break;
        case Valor: m_valor = valorOfText(storedText(text)); break;
        case CriadoEm: m_criadoEm = criadoEmOfText(text, m_loadTime); break;
        }
    }
    void container(int member, Json &&value) override
    {
        switch (Member(member)) {
        case Mes: m_mes = mesOf(value); break;
        case Id: m_id = textOf(value); break;
        case Tipo: m_tipo = tipoOf(value); break;
        case Descricao: m_descricao = textOf(value); break;
        case Valor: m_valor = valorOf(value); break;
        case CriadoEm: m_criadoEm = criadoEmOf(value, m_loadTime); break;
        }
    }
    void endObject() override
    {
        if (!inYear(m_mes))
            return;
        PressupostoItem item(idOrNew(std::move(m_id)), m_tipo, std::move(m_descricao), m_valor, m_criadoEm);
        if (!PressupostosCarteiraAutoItem::isAutoItem(item))
            m_items.emplace_back(int(m_mes), std::move(item));
    }

    // The months in the order of their first item, each list made once at its size.
    PressupostosDoAno year()
    {
        std::array<std::size_t, 13> count{};
        for (const auto &[mes, item] : m_items)
            ++count[std::size_t(mes)];
        PressupostosDoAno out;
        for (auto &[mes, item] : m_items) {
            std::vector<PressupostoItem> *items = out.value(mes);
            if (!items) {
                items = &out[mes];
                items->reserve(count[std::size_t(mes)]);
            }
            items->push_back(std::move(item));
        }
        m_items.clear();
        sortMonths(out);
        return out;
    }

private:
    enum Member { Mes, Id, Tipo, Descricao, Valor, CriadoEm };
    // Fifteen items a month: a larger year grows the list a few times.
    static constexpr std::size_t kTypicalYear = 192;

    const Timestamp &m_loadTime;
    SharedTexts m_descricoes;
    std::vector<std::pair<int, PressupostoItem>> &m_items;
    qint64 m_mes = 1;
    QString m_id;
    PressupostoTipo m_tipo = PressupostoTipo::fse;
    QString m_descricao;
    double m_valor = 0;
    Timestamp m_criadoEm;
};

} // namespace

std::optional<PressupostosDoAno> PressupostosDocument::readDataText(std::string_view text, const Timestamp &loadTime)
{
    thread_local std::vector<std::pair<int, PressupostoItem>> read;
    StoredItems items(loadTime, read);
    std::optional<PressupostosDoAno> year;
    if (readJsonListObjects(text, items))
        year = items.year();
    read.clear();
    return year;
}

PressupostosDocument::StoredYear PressupostosDocument::readStored(const Json &data, const Timestamp &loadTime)
{
    StoredYear out;
    if (auto wrong = ClienteAnoRow::checkData(data, table(), Json::value_t::array))
        out.error = wrong;
    else if (!data.is_null())
        out.year = readData(data, loadTime);
    return out;
}

Json PressupostosDocument::buildData(const PressupostosDoAno *year)
{
    Json data = Json::array();
    if (!year)
        return data;
    for (const auto &[mes, items] : *year) {
        for (const PressupostoItem &item : items) {
            if (!PressupostosCarteiraAutoItem::isAutoItem(item))
                data.push_back(_itemToJson(item, mes));
        }
    }
    return data;
}

Json PressupostosDocument::buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                                    const Timestamp &updatedAt)
{
    return ClienteAnoRow::build(ownerId, clienteId, ano, data, updatedAt);
}

void PressupostosDocument::sortByCriadoEm(std::vector<PressupostoItem> &items)
{
    const auto earlier = [](const PressupostoItem &a, const PressupostoItem &b) { return a.criadoEm() < b.criadoEm(); };
    // Stored months come in order: the sort would only take room for nothing.
    if (!std::is_sorted(items.begin(), items.end(), earlier))
        std::stable_sort(items.begin(), items.end(), earlier);
}

void PressupostosDocument::mergeMissing(PressupostosDoAno &into, const PressupostosDoAno &stored)
{
    std::unordered_set<QString> known;
    for (const auto &[mes, items] : into) {
        for (const PressupostoItem &item : items)
            known.insert(item.id());
    }
    for (const auto &[mes, items] : stored) {
        for (const PressupostoItem &item : items) {
            if (known.insert(item.id()).second)
                into[mes].push_back(item);
        }
    }
    for (auto &[mes, items] : into)
        sortByCriadoEm(items);
}

} // namespace folvarin
