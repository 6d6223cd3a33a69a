#pragma once

#include "model/funcionario_members.h"
#include "model/json.h"
#include "model/json_text.h"

#include <QString>

#include <string_view>

namespace folvarin::detail {

// Strict readers of the employee document: absent or null gives the default, a wrong kind (or an
// amount beyond any real figure) fails and names the key in `error`.

// An employee's members come from its built object or, as a list is read, from its kept members.
inline const Json *memberOf(const Json &map, const char *key) { return jsonMember(map, key); }
inline const Json *memberOf(const FuncionarioMembers &map, const char *key) { return map.member(key); }

inline void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// `what` names the value in the error, in UTF-8: made into a text only when it is wrong.
inline bool readNumber(const Json *v, double &out, std::string_view what, QString *error)
{
    if (jsonAbsentOrNull(v)) {
        out = 0;
        return true;
    }
    // An amount no business has reads as no number at all.
    if (v->is_number() && isReadableAmount(v->get<double>())) {
        out = v->get<double>();
        return true;
    }
    setError(error, QStringLiteral("%1: expected a number").arg(QString::fromUtf8(what.data(), qsizetype(what.size()))));
    return false;
}

template<typename Map>
bool readAmount(const Map &map, const char *key, double &out, QString *error)
{
    return readNumber(memberOf(map, key), out, key, error);
}

template<typename Map>
bool readFlag(const Map &map, const char *key, bool &out, QString *error)
{
    const Json *v = memberOf(map, key);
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

// The eleven fixed monthly values, kept alike by an employee's base values and a month's override.
template<typename Fixos>
void writeFixos(const Fixos &f, Json &j)
{
    j["precoBase"] = f.precoBase;
    j["subsidioRefeicaoMensal"] = f.subsidioRefeicaoMensal;
    j["temVeiculoEmpresa"] = f.temVeiculoEmpresa;
    j["custoVeiculoEmpresaMensal"] = f.custoVeiculoEmpresaMensal;
    j["combustivelMensal"] = f.combustivelMensal;
    j["portagensMensal"] = f.portagensMensal;
    j["seguroAutomovelMensal"] = f.seguroAutomovelMensal;
    j["seguroVidaMensal"] = f.seguroVidaMensal;
    j["formacaoMensal"] = f.formacaoMensal;
    j["medicinaTrabalhoMensal"] = f.medicinaTrabalhoMensal;
    j["outrosMensal"] = f.outrosMensal;
}

// Reads them in the same order; stops at the first of the wrong kind.
template<typename Map, typename Fixos>
bool readFixos(const Map &map, Fixos &f, QString *error)
{
    return readAmount(map, "precoBase", f.precoBase, error)
        && readAmount(map, "subsidioRefeicaoMensal", f.subsidioRefeicaoMensal, error)
        && readFlag(map, "temVeiculoEmpresa", f.temVeiculoEmpresa, error)
        && readAmount(map, "custoVeiculoEmpresaMensal", f.custoVeiculoEmpresaMensal, error)
        && readAmount(map, "combustivelMensal", f.combustivelMensal, error)
        && readAmount(map, "portagensMensal", f.portagensMensal, error)
        && readAmount(map, "seguroAutomovelMensal", f.seguroAutomovelMensal, error)
        && readAmount(map, "seguroVidaMensal", f.seguroVidaMensal, error)
        && readAmount(map, "formacaoMensal", f.formacaoMensal, error)
        && readAmount(map, "medicinaTrabalhoMensal", f.medicinaTrabalhoMensal, error)
        && readAmount(map, "outrosMensal", f.outrosMensal, error);
}

} // namespace folvarin::detail
