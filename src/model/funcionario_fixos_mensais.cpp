#include "model/funcionario_fixos_mensais.h"

#include "model/funcionario_reading.h"

namespace folvarin {

Json FuncionarioFixosMensais::toJson() const
{
    Json j = Json::object();
    j["precoBase"] = precoBase;
    j["subsidioRefeicaoMensal"] = subsidioRefeicaoMensal;
    j["temVeiculoEmpresa"] = temVeiculoEmpresa;
    j["custoVeiculoEmpresaMensal"] = custoVeiculoEmpresaMensal;
    j["combustivelMensal"] = combustivelMensal;
    j["portagensMensal"] = portagensMensal;
    j["seguroAutomovelMensal"] = seguroAutomovelMensal;
    j["seguroVidaMensal"] = seguroVidaMensal;
    j["formacaoMensal"] = formacaoMensal;
    j["medicinaTrabalhoMensal"] = medicinaTrabalhoMensal;
    j["outrosMensal"] = outrosMensal;
    return j;
}

std::optional<FuncionarioFixosMensais> FuncionarioFixosMensais::fromJson(const Json &map, QString *error)
{
    using namespace detail;
    FuncionarioFixosMensais f;
    const bool ok = readAmount(map, "precoBase", f.precoBase, error)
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
    if (!ok)
        return std::nullopt;
    return f;
}

} // namespace folvarin
