#pragma once

#include <vector>

namespace folvarin {

class Cliente;

enum class VisaoGeralSemaforo { ok, atencao, risco };

// One row of the overview's month-by-month table: figures of January to `mes`.
struct VisaoGeralAcumulado {
    int mes = 1;
    double receita = 0;
    double ebitda = 0;
    double lucro = 0;
    double caixa = 0;
    double contasReceber = 0;
    double contasPagar = 0;
    double ativosFinanceiros = 0; // month `mes` alone
    double mercadorias = 0;
    int score = 0;

    // Rows for months 1 to `ate`, in order.
    static std::vector<VisaoGeralAcumulado> calcular(Cliente &cliente, int ano, int ate);

    // Adds up the warning points of a month's figures.
    static int pontuacao(double receita, double ebitda, double caixa, double mercadorias, double contasReceber,
                         double contasPagar, double ativosFinanceiros);
    static VisaoGeralSemaforo semaforo(int score);
};

} // namespace folvarin
