/*
 * Builds three clients for 2026, using ClienteYearBuilder for budget items and staff. Wallets, the
 * list of years and the automatic wallet items are added after build(), through the finished
 * client. Amounts depend on each other in places, so changing one can mean changing another.
 */
#include "dashboard_fixture.h"

#include "model_fixtures.h"

#include "model/aggregations.h"

namespace folvarin::test {

std::vector<ClientePtr> dashboardFixture()
{
    using T = PressupostoTipo;
    const int ano = 2026;

    ClienteYearBuilder a(ano, QStringLiteral("a"), QStringLiteral("Alfa Lda"));
    // Over the three months receita adds up to 33000 and recebimentoClientes to 29500, so a figure
    // that mixes up revenue and receipts shows.
    a.item(1, T::receita, 10000)
        .item(1, T::mercadorias, 2000)
        .item(1, T::fse, 800)
        .item(1, T::recebimentoClientes, 8000)
        .item(1, T::pagamentoFornecedores, 2500)
        .item(2, T::receita, 12000)
        .item(2, T::fse, 900)
        .item(2, T::ativo, 3000)
        .item(2, T::recebimentoClientes, 11000)
        .item(2, T::financiamentoEntrada, 5000)
        .item(3, T::receita, 11000)
        .item(3, T::depreciacao, 250)
        .item(3, T::outroProveito, 300)
        .item(3, T::outroGasto, 100)
        .item(3, T::recebimentoClientes, 10500)
        .item(3, T::recebimentoOutros, 50)
        .item(3, T::pagamentoOutros, 400)
        .item(3, T::financiamentoSaida, 500)
        .item(3, T::dividaFornecedores, 200)
        .item(3, T::ativoFinanceiro, 1000, QStringLiteral("Depósito a prazo"));
    // Hired in November 2025, so she is on the staff from the first month of 2026, at 1200 + 150 =
    // 1350 a month for base pay and meals.
    Funcionario f1{.id = QStringLiteral("f1"), .nome = QStringLiteral("Rita"), .funcao = QStringLiteral("Consultora"),
                   .entradaAno = 2025, .entradaMes = 11, .precoBase = 1200, .subsidioRefeicaoMensal = 150};
    f1.faturacaoAtribuidaPorMes.insert_or_assign(YearMonth(ano, 3), 4000.0);
    a.funcionario(f1);
    ClientePtr alfa = a.build();
    // Held by reference, so the lines below write into the client's own wallet for the year.
    CarteiraDigitalAno &wa = alfa->carteiraPorAno()[ano];
    wa.cripto.push_back(CryptoPosicao{.id = QStringLiteral("p1"), .simbolo = QStringLiteral("BTC"), .quantidade = 2,
                                      .precoCompra = 1500,
                                      .dataUltimoTrade = Timestamp::fromParts(2026, 1, 10),
                                      .precoVendaEstimado = 2000.0});
    wa.acoes.push_back(AcaoPosicao{.id = QStringLiteral("p2"), .ticker = QStringLiteral("ACME"), .quantidade = 10,
                                   .precoCompra = 300, .dataUltimoTrade = Timestamp::fromParts(2026, 1, 12)});
    // Equals 2 x 2000 (the crypto's estimated sale price) plus 10 x 300 (the share's purchase
    // price, as it has no estimate).
    wa.valorAtualEur = 7000.0;
    wa.valorAtualAt = Timestamp::fromParts(2026, 3, 20, 10, 0, 0);
    // Repeats the wallet's value and valuation time in the twelve months, so both must stay in
    // step with the fields above. March also has the 1000 deposit of the same type, which makes
    // 8000 there.
    for (int m = 1; m <= 12; ++m) {
        _pressupostosMes(*alfa, ano, m)
            .push_back(PressupostoItem(QStringLiteral("_AUTO_CARTEIRA_VALOR"), T::ativoFinanceiro,
                                       QStringLiteral("Carteira digital (valor atual)"), 7000,
                                       Timestamp::fromParts(2026, 3, 20, 10, 0, 0)));
    }

    ClienteYearBuilder b(ano, QStringLiteral("b"), QStringLiteral("Beta SA"));
    // March takes in 4000 and pays out 7000, a cash gap of 3000 before staff, although receita
    // less fse is a positive 3500.
    b.item(3, T::receita, 5000)
        .item(3, T::fse, 1500)
        .item(3, T::recebimentoClientes, 4000)
        .item(3, T::pagamentoFornecedores, 7000)
        .funcionario(QStringLiteral("f2"), 2000, 0, 2024, 5);
    ClientePtr beta = b.build();
    // Replaces the list of years after the build. No items are added here for 2025.
    beta->anos() = {2025, 2026};
    // No current value is set for this wallet, so only the position can supply one: 5 x 100 at
    // purchase or 5 x 150 at the estimate.
    beta->carteiraPorAno()[ano].acoes.push_back(AcaoPosicao{.id = QStringLiteral("p3"), .ticker = QStringLiteral("XPTO"),
                                                            .quantidade = 5, .precoCompra = 100,
                                                            .dataUltimoTrade = Timestamp::fromParts(2026, 2, 1),
                                                            .precoVendaEstimado = 150.0});

    ClienteYearBuilder c(ano, QStringLiteral("c"), QStringLiteral("Gama Unip"));
    // Has no budget items, and January to September lie before the hire, which makes those months
    // empty.
    c.funcionario(QStringLiteral("f3"), 1000, 0, 2026, 10);

    // The order alfa, beta, gama is part of the fixture for callers that pick clients by index.
    return {alfa, beta, c.build()};
}

} // namespace folvarin::test
