#pragma once

#include "model/json.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <string_view>

namespace folvarin {

// The top-level members of one stored employee, kept as a list reader meets them (a repeated key:
// the last one counts), so the employee is read without building its whole object. Looked up by
// name as a built object's members are.
class FuncionarioMembers
{
public:
    static constexpr std::array<std::string_view, 22> kNames = {
        "id", "nome", "funcao", "entradaAno", "entradaMes", "precoBase", "subsidioRefeicaoMensal",
        "temVeiculoEmpresa", "custoVeiculoEmpresaMensal", "combustivelMensal", "portagensMensal",
        "seguroAutomovelMensal", "seguroVidaMensal", "formacaoMensal", "medicinaTrabalhoMensal", "outrosMensal",
        "fixosPorMes", "comissoesPorMes", "premiosPorMes", "faturacaoAtribuidaPorMes", "horasTrabalhadasPorMes",
        "projetosPorMes"};

    // The member's number, or -1 for a key no employee reader asks for.
    static int indexOf(std::string_view key)
    {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (kNames[i] == key)
                return int(i);
        }
        return -1;
    }

    void clear() { m_present.reset(); }
    Json &set(int index)
    {
        m_present.set(std::size_t(index));
        return m_values[std::size_t(index)];
    }
    // Null when the member was not written.
    const Json *member(const char *key) const
    {
        const int i = indexOf(key);
        return i >= 0 && m_present.test(std::size_t(i)) ? &m_values[std::size_t(i)] : nullptr;
    }

private:
    std::array<Json, kNames.size()> m_values;
    std::bitset<kNames.size()> m_present;
};

} // namespace folvarin
