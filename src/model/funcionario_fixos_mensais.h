#pragma once

#include "model/json.h"

#include <QString>

#include <optional>

namespace folvarin {

// The eleven fixed monthly values of an employee: the base values or one month's override.
// Plain aggregate, so it is built with designated initializers.
struct FuncionarioFixosMensais {
    double precoBase = 0;
    double subsidioRefeicaoMensal = 0;
    bool temVeiculoEmpresa = false;
    double custoVeiculoEmpresaMensal = 0;
    double combustivelMensal = 0;
    double portagensMensal = 0;
    double seguroAutomovelMensal = 0;
    double seguroVidaMensal = 0;
    double formacaoMensal = 0;
    double medicinaTrabalhoMensal = 0;
    double outrosMensal = 0;

    FuncionarioFixosMensais copy() const { return *this; }

    // The eleven keys in field order; amounts as reals.
    Json toJson() const;

    // Absent or null amounts are 0; a non-number amount or a non-boolean flag fails the whole
    // reading, with the offending key in `error`.
    static std::optional<FuncionarioFixosMensais> fromJson(const Json &map, QString *error = nullptr);

    friend bool operator==(const FuncionarioFixosMensais &, const FuncionarioFixosMensais &) = default;
};

} // namespace folvarin
