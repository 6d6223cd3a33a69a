#pragma once

#include "model/app_lang.h"
#include "simulators/veiculo_sim_input.h"
#include "simulators/veiculo_sim_resultado.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace folvarin {

// One row of the year-by-year table: market and book values of both scenarios.
struct VeiculoAnoValores {
    int ano = 0;
    double mercadoA = 0;
    double contabA = 0;
    double mercadoB = 0;
    double contabB = 0;
};

// The two scenarios of the vehicle simulator and every figure computed from them. Each figure is a
// pure function of one scenario, computed afresh when asked; nothing is stored anywhere.
class VeiculoSimModel
{
public:
    explicit VeiculoSimModel(AppLang lang);

    VeiculoSimInput a;
    VeiculoSimInput b;

    // Both scenarios back to their defaults (B named in `lang`).
    void _limparSimulador(AppLang lang);
    // B, still called by its default name in `from`, takes that name in `to`.
    void renameDefaults(AppLang from, AppLang to);

    // Figures of one scenario.
    static VeiculoSimResultado _calcular(const VeiculoSimInput &s);
    static bool _ivaDedutivelCompra(const VeiculoSimInput &s);
    static double _percIvaDespesas(const VeiculoSimInput &s);
    static double _residualAuto(const VeiculoSimInput &s);
    static double despesas(const VeiculoSimInput &s);        // the expenses that enter the figures
    static double baseAmortizavel(const VeiculoSimInput &s); // the price excluding VAT, capped
    static double residualUsado(const VeiculoSimInput &s);
    static double kmTotal(const VeiculoSimInput &s);
    static double custoMensalEq(const VeiculoSimInput &s);
    static std::optional<double> custoKm(const VeiculoSimInput &s); // none without kilometres
    static double vantagemFiscalAno(const VeiculoSimInput &s);
    static double vantagemFiscalHorizonte(const VeiculoSimInput &s);
    static std::optional<double> desvalorizacaoTotalPct(const VeiculoSimInput &s); // none without a price
    static double valorMercado(const VeiculoSimInput &s, int ano);
    static double valorContabilistico(const VeiculoSimInput &s, int ano);
    // The share of the expense VAT that the advanced card shows, in percent.
    static double ivaDedutivelDespesasPct(const VeiculoSimInput &s);

    VeiculoSimResultado ra() const { return _calcular(a); }
    VeiculoSimResultado rb() const { return _calcular(b); }
    double autoResA() const { return _residualAuto(a); }
    double autoResB() const { return _residualAuto(b); }
    double residualUsadoA() const { return residualUsado(a); }
    double residualUsadoB() const { return residualUsado(b); }
    double _kmTotalA() const { return kmTotal(a); }
    double _kmTotalB() const { return kmTotal(b); }
    double custoMensalEqA() const { return custoMensalEq(a); }
    double custoMensalEqB() const { return custoMensalEq(b); }
    std::optional<double> custoKmA() const { return custoKm(a); }
    std::optional<double> custoKmB() const { return custoKm(b); }

    // B only when A costs more over the holding period; equal totals name A.
    const VeiculoSimInput &melhorCenario() const;
    // Years 0 to the holding period.
    std::vector<VeiculoAnoValores> anoAno() const;

    // Edits of a scenario card, as copies.
    static VeiculoSimInput withEnergia(const VeiculoSimInput &s, TipoEnergia energia);
    static VeiculoSimInput withDespesasDetalhadas(const VeiculoSimInput &s, bool on);

    // The advanced card edits both records in place; percentages arrive as typed (12 for 12 %),
    // years are rounded (halves away from zero), and every value is held to its range.
    void setTaxaIrcPct(double typed);
    void setTaxaIvaPct(double typed);
    void setAnosDetencao(double typed);
    void setAnosAmortizacao(double typed);
    void setLimiteCombustao(double typed);
    void setLimiteEletrico(double typed);
    void setLimitePlugIn(double typed);
    static void setTaxaTaPct(VeiculoSimInput &s, double typed);
    static void setDesvalorizacaoPct(VeiculoSimInput &s, double typed);
    static void setIvaDedutivelDespesasPct(VeiculoSimInput &s, double typed);

    // The exported table: the header and ten rows of both results.
    static QString _fmtNumCsv(double value, AppLang lang, int decimals = 2);
    QStringList csvHeader(AppLang lang) const;
    QList<QVariantList> _simRows(const VeiculoSimResultado &ra, const VeiculoSimResultado &rb, AppLang lang) const;
    static QString csvBaseName(const QString &nome, int ano); // simulador_veiculos_<nome>_<ano>
};

} // namespace folvarin
