/*
 * Converts a client to and from its database row. Empty contact fields are written as null, and
 * null or absent ones are read back as empty text, so both directions agree. The per-year maps
 * take no part in either; a client built from a row starts with them empty.
 */
#include "model/cliente.h"

#include "model/json_text.h"
#include "model/timestamp.h"

namespace folvarin {

namespace {

QString textOf(const Json &row, const char *key)
{
    const Json *v = jsonMember(row, key);
    return jsonAbsentOrNull(v) ? QString() : jsonToText(*v);
}

Json textOrNull(const QString &s)
{
    return s.isEmpty() ? Json(nullptr) : Json(toStd(s));
}

} // namespace

Cliente::Cliente(ClienteFields fields) : m_f(std::move(fields)) {}

Json Cliente::toDb(const QString &ownerId) const
{
    Json row = Json::object();
    row["id"] = toStd(m_f.id);
    row["owner_id"] = toStd(ownerId);
    row["nome"] = toStd(m_f.nome);
    row["nif"] = textOrNull(m_f.nif);
    row["responsavel"] = textOrNull(m_f.responsavel);
    row["email"] = textOrNull(m_f.email);
    row["telemovel"] = textOrNull(m_f.telemovel);
    row["tipo_cliente"] = toStd(m_f.tipoCliente);
    row["idioma_preferido"] = m_f.idiomaPreferido == AppLang::en ? "en" : "pt";
    Json anos = Json::array();
    for (int a : m_f.anos)
        anos.push_back(a);
    row["anos"] = std::move(anos);
    return row;
}

std::shared_ptr<Cliente> Cliente::fromDb(const Json &row)
{
    // The "lang" key counts only when "idioma_preferido" is absent or null; toDb writes just the
    // latter.
    const Json *langValue = jsonMember(row, "idioma_preferido");
    if (jsonAbsentOrNull(langValue))
        langValue = jsonMember(row, "lang");
    // Lower-cased so that "EN" also selects English; any other text, such as "fr", ends up as
    // Portuguese below.
    const QString lang = jsonAbsentOrNull(langValue) ? QStringLiteral("pt") : jsonToText(*langValue).toLower();

    std::vector<int> anos;
    if (const Json *list = jsonMember(row, "anos"); list && list->is_array()) {
        for (const Json &e : *list) {
            // Text that is no whole number becomes 0 and is dropped with the negatives: "abc" and
            // -1 both vanish. Order and duplicates are kept.
            const int year = parseWholeNumber(jsonToText(e)).value_or(0);
            if (year > 0)
                anos.push_back(year);
        }
    }
    if (anos.empty())
        anos.push_back(Timestamp::now().year());

    // Only an absent or null value takes the default; an empty string in the row stays empty.
    const Json *tipo = jsonMember(row, "tipo_cliente");
    return std::make_shared<Cliente>(ClienteFields{
        .id = textOf(row, "id"),
        .nif = textOf(row, "nif"),
        .nome = textOf(row, "nome"),
        .responsavel = textOf(row, "responsavel"),
        .email = textOf(row, "email"),
        .telemovel = textOf(row, "telemovel"),
        .tipoCliente = jsonAbsentOrNull(tipo) ? QStringLiteral("consultoria") : jsonToText(*tipo),
        .idiomaPreferido = lang == QLatin1String("en") ? AppLang::en : AppLang::pt,
        .anos = std::move(anos),
    });
}

} // namespace folvarin
