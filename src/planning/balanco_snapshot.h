#pragma once

namespace folvarin {

// The balance at the end of one month, derived from the year's items (no opening balance).
struct BalancoSnapshot {
    double caixaFim = 0;
    double clientesAReceber = 0;
    double ativoFixo = 0;
    double ativosFinanceiros = 0;
    double totalAtivo = 0;
    double fornecedoresAPagar = 0;
    double emprestimos = 0;
    double totalPassivo = 0;
    double capitalProprio = 0;
};

} // namespace folvarin
