#pragma once

#include "model/app_lang.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace folvarin {

// The fifteen budget item types; the order is the label order and the order of every type list.
enum class PressupostoTipo {
    receita,
    mercadorias,
    fse,
    depreciacao,
    outroProveito,
    outroGasto,
    ativo,
    ativoFinanceiro,
    recebimentoClientes,
    recebimentoOutros,
    pagamentoFornecedores,
    pagamentoOutros,
    dividaFornecedores,
    financiamentoEntrada,
    financiamentoSaida,
};

inline constexpr std::array<PressupostoTipo, 15> kPressupostoTipos = {
    PressupostoTipo::receita,
    PressupostoTipo::mercadorias,
    PressupostoTipo::fse,
    PressupostoTipo::depreciacao,
    PressupostoTipo::outroProveito,
    PressupostoTipo::outroGasto,
    PressupostoTipo::ativo,
    PressupostoTipo::ativoFinanceiro,
    PressupostoTipo::recebimentoClientes,
    PressupostoTipo::recebimentoOutros,
    PressupostoTipo::pagamentoFornecedores,
    PressupostoTipo::pagamentoOutros,
    PressupostoTipo::dividaFornecedores,
    PressupostoTipo::financiamentoEntrada,
    PressupostoTipo::financiamentoSaida,
};

inline constexpr int pressupostoTipoIndex(PressupostoTipo t) { return static_cast<int>(t); }

// Documents store a type by its name ("receita", "ativoFinanceiro", ...).
QString pressupostoTipoName(PressupostoTipo tipo);
// Null for a name that is not one of the fifteen (exact, case-sensitive match).
std::optional<PressupostoTipo> pressupostoTipoFromName(const QString &name);
// The same for a name as stored, in UTF-8 (the names are ASCII).
std::optional<PressupostoTipo> pressupostoTipoFromStoredName(std::string_view utf8);

// The on-screen label: Portuguese for pt, English otherwise.
QString _tipoLabel(PressupostoTipo tipo, AppLang lang);

} // namespace folvarin
