/*
 * Builds the rows of the month-by-month table and grades each one with a warning score. calcular()
 * works out every row afresh from the client's budget items, payroll and cash, then passes the
 * figures to pontuacao() for the points. semaforo() maps those points to one of three states.
 * Nothing is kept between calls.
 */
#include "planning/visao_geral_acumulado.h"

#include "model/aggregations.h"

#include <algorithm>

namespace folvarin {

std::vector<VisaoGeralAcumulado> VisaoGeralAcumulado::calcular(Cliente &cliente, int ano, int ate)
{
    using T = PressupostoTipo;
    std::vector<VisaoGeralAcumulado> rows;
    for (int b = 1; b <= ate; ++b) {
        // Each pass reads January to month b again, so row 3 covers months 1 to 3 and no row
        // builds on the one before.
        const std::vector<PressupostoItem> y = _pressupostosYTD(cliente, ano, b).toVector();
        auto s = [&y](T t) { return _sumTipo(y, t); };
        // The table adds the monthly payrolls itself rather than taking the year-to-date figure.
        double pessoal = 0;
        for (int i = 1; i <= b; ++i)
            pessoal += _pessoalMensal(cliente, YearMonth(ano, i));

        VisaoGeralAcumulado r;
        r.mes = b;
        r.receita = s(T::receita) + s(T::outroProveito);
        r.ebitda = r.receita - (s(T::fse) + s(T::mercadorias) + s(T::outroGasto) + pessoal);
        r.lucro = r.ebitda - s(T::depreciacao);
        r.caixa = _cashAtEnd(cliente, ano, b);
        r.contasReceber = std::max(0.0, r.receita - (s(T::recebimentoClientes) + s(T::recebimentoOutros)));
        r.contasPagar = std::max(0.0, s(T::dividaFornecedores) - s(T::pagamentoFornecedores));
        r.ativosFinanceiros = _sumTipo(_pressupostosMes(cliente, ano, b), T::ativoFinanceiro);
        r.mercadorias = s(T::mercadorias);
        r.score = pontuacao(r.receita, r.ebitda, r.caixa, r.mercadorias, r.contasReceber, r.contasPagar,
                            r.ativosFinanceiros);
        rows.push_back(r);
    }
    return rows;
}

int VisaoGeralAcumulado::pontuacao(double receita, double ebitda, double caixa, double mercadorias,
                                   double contasReceber, double contasPagar, double ativosFinanceiros)
{
    int score = 0;
    if (receita <= 0)
        score += 2;
    if (ebitda < 0)
        score += 2;
    if (caixa < 0)
        score += 2;
    // Zero revenue counts as a margin of 0, so it earns this point on top of the 2 above.
    const double margemBruta = receita == 0 ? 0 : (receita - mercadorias) / receita * 100;
    if (margemBruta < 20)
        score += 1;
    if (contasPagar > 0) {
        // With 250 available against 230 payable the ratio is 1.09 and adds 1; against 200 it is
        // 1.25 and adds nothing.
        const double liquidez = (contasReceber + caixa + ativosFinanceiros) / contasPagar;
        if (liquidez < 1)
            score += 2;
        else if (liquidez < 1.2)
            score += 1;
    }
    return score;
}

VisaoGeralSemaforo VisaoGeralAcumulado::semaforo(int score)
{
    // Tested from the top down: 4 or more is risco, 2 or 3 atencao, less is ok.
    if (score >= 4)
        return VisaoGeralSemaforo::risco;
    if (score >= 2)
        return VisaoGeralSemaforo::atencao;
    return VisaoGeralSemaforo::ok;
}

} // namespace folvarin
