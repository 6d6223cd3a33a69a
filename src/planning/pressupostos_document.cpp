#include "planning/pressupostos_document.h"

#include "planning/cliente_ano_row.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "model/json_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace folvarin {

namespace {

// The text form of a stored value; null and missing give nothing.
std::optional<QString> textOf(const Json &element, const char *key)
{
    const auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return fromStd(it->get<std::string>());
    return fromStd(it->dump());
}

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
    qint64 mes = 1;
    const auto it = element.find("mes");
    if (it != element.end() && !it->is_null()) {
        if (it->is_number_integer()) {
            mes = it->is_number_unsigned() ? qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), 1000))
                                           : it->get<qint64>();
        } else if (it->is_number()) {
            const double d = it->get<double>();
            // Out-of-range values are dropped anyway; keep the cast defined.
            mes = (std::isfinite(d) && std::abs(d) < 1e9) ? qint64(std::trunc(d)) : 0;
        } else {
            const QString text = it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
            mes = wholeNumber(text).value_or(1);
        }
    }
    if (mes < 1 || mes > 12)
        return std::nullopt;
    return int(mes);
}

PressupostoItem PressupostosDocument::_itemFromJson(const Json &element, const Timestamp &loadTime)
{
    QString id = textOf(element, "id").value_or(QString());
    if (id.isEmpty())
        id = QString::number(Timestamp::now().toMicrosSinceEpoch());

    PressupostoTipo tipo = PressupostoTipo::fse;
    if (const auto name = textOf(element, "tipo")) {
        if (const auto t = pressupostoTipoFromName(*name))
            tipo = *t;
    }

    const QString descricao = textOf(element, "descricao").value_or(QString());

    double valor = 0;
    const auto v = element.find("valor");
    if (v != element.end() && !v->is_null()) {
        if (v->is_number()) {
            // An absurd stored amount counts as a text that is no number: 0.
            valor = isReadableAmount(v->get<double>()) ? v->get<double>() : 0.0;
        } else {
            QString text = v->is_string() ? fromStd(v->get<std::string>()) : fromStd(v->dump());
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            valor = readDecimal(text).value_or(0.0);
        }
    }

    Timestamp criadoEm = loadTime;
    if (const auto text = textOf(element, "criadoEm")) {
        if (const auto ts = Timestamp::parseIso(*text))
            criadoEm = *ts;
    }
    return PressupostoItem(id, tipo, descricao, valor, criadoEm);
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

PressupostosDoAno PressupostosDocument::readData(const Json &data, const Timestamp &loadTime)
{
    PressupostosDoAno year;
    if (!data.is_array())
        return year;
    for (const Json &element : data) {
        if (!element.is_object())
            continue;
        const auto mes = _mesFromJson(element);
        if (!mes)
            continue;
        PressupostoItem item = _itemFromJson(element, loadTime);
        if (PressupostosCarteiraAutoItem::isAutoItem(item))
            continue;
        year[*mes].push_back(std::move(item));
    }
    for (auto &[mes, items] : year)
        sortByCriadoEm(items);
    return year;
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
    std::stable_sort(items.begin(), items.end(),
                     [](const PressupostoItem &a, const PressupostoItem &b) { return a.criadoEm() < b.criadoEm(); });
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
