#pragma once

#include "model/app_lang.h"
#include "simulators/regime_iva_empresa.h"
#include "simulators/tipo_energia.h"

#include <QString>

namespace folvarin {

// The inputs of one vehicle scenario. Amounts in euros; a "fraction" is a share where 1 is 100 %.
// The defaults are scenario A's; scenario B differs in its name, energy and autonomous taxation.
struct VeiculoSimInput {
    QString nomeCenario = QStringLiteral("Diesel");
    double precoComIva = 0;
    int lugares = 5;
    TipoEnergia energia = TipoEnergia::diesel;
    double emissoesCo2 = 0; // g/km; shown, enters no figure
    double kmAno = 0;
    double usoProfissional = 1;
    RegimeIvaEmpresa regimeIva = RegimeIvaEmpresa::geral;
    double despesasAnuais = 0; // VAT included; used while the detailed expenses are off
    bool usarDespesasDetalhadas = false;
    double combustivelAno = 0;
    double segurosAno = 0;
    double manutencaoAno = 0;
    double portagensAno = 0;
    double outrosAno = 0;
    int anosDetencao = 4;
    double residualManual = 0;
    double desvalorizacaoAno = 0.15;
    bool usarResidualAuto = false;
    double taxaIrc = 0.21;
    double taxaTa = 0.10;
    double taxaIva = 0.23;
    double limiteCombustao = 25000; // caps on the depreciable base, excluding VAT
    double limiteEletrico = 62500;
    double limitePlugIn = 50000;
    int anosAmortizacao = 4;
    double ivaDedutivelDespesas = -1; // -1: follows the purchase VAT's deductibility

    VeiculoSimInput copy() const { return *this; }

    static VeiculoSimInput defaultA() { return {}; }
    // B's name is taken in the page's language when the scenarios are made.
    static VeiculoSimInput defaultB(AppLang lang)
    {
        VeiculoSimInput b;
        b.nomeCenario = lang == AppLang::pt ? QString::fromUtf8("Elétrico") : QStringLiteral("Electric");
        b.energia = TipoEnergia::eletrico;
        b.taxaTa = 0;
        return b;
    }
};

} // namespace folvarin
