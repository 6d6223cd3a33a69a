/*
 * Builds `n` made-up clients whose size is set by the arguments and whose content is the same on
 * every run. Each gets twelve months of budget items, its employees with monthly figures, and a
 * small wallet, all in year `ano`. The amounts come from one generator shared by all clients, so
 * adding or moving a next() call shifts every later amount.
 */
#include "synthetic_accounts.h"

#include "model/pressuposto_tipo.h"

namespace folvarin::test {

std::vector<ClientePtr> syntheticAccounts(int n, int ano, int itemsPerMonth, int employees)
{
    std::vector<ClientePtr> out;
    out.reserve(std::size_t(n));
    unsigned seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps, which the generator relies on. Results run from 0 to 9999;
        // with a 32-bit unsigned the first is 4438, making the first item's amount 4438.25.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 10000;
    };
    for (int k = 0; k < n; ++k) {
        // Both years are listed, but only `ano` is given data. The nif is a 5 followed by `k`
        // padded to eight digits, so client 7 has 500000007.
        auto c = std::make_shared<Cliente>(ClienteFields{
            .id = QStringLiteral("c%1").arg(k),
            .nif = QStringLiteral("5%1").arg(k, 8, 10, QLatin1Char('0')),
            .nome = QStringLiteral("Cliente %1 Lda").arg(k),
            .anos = {ano - 1, ano},
        });
        auto &year = c->pressupostosPorAnoMes()[ano];
        for (int m = 1; m <= 12; ++m) {
            auto &list = year[m];
            list.reserve(std::size_t(itemsPerMonth));
            for (int i = 0; i < itemsPerMonth; ++i) {
                // Steps through the first fifteen types, starting one further each month: item 0
                // takes index 1 in January and index 2 in February. Fifteen items a month are
                // enough to use each of them.
                const auto tipo = kPressupostoTipos[std::size_t((i + m) % 15)];
                // The day stays within 1 to 28, which is valid in February too; item 28 is back on
                // day 1. The added 0.25 is exact in binary and keeps amounts above zero.
                list.emplace_back(QStringLiteral("i%1-%2-%3").arg(k).arg(m).arg(i), tipo,
                                  QStringLiteral("Linha %1").arg(i), double(next()) + 0.25,
                                  Timestamp::fromParts(ano, m, 1 + i % 28, 9, 0, 0));
            }
        }
        auto &staff = c->pessoalPorAno()[ano];
        for (int e = 0; e < employees; ++e) {
            // The entry month is 1 + e, so keep `employees` at twelve or fewer for it to stay a
            // real month. Odd numbers entered the year before: employee 1 in February of ano - 1,
            // on 1050. Employees 0, 3, 6 and so on have a company car.
            auto f = std::make_shared<Funcionario>(Funcionario{
                .id = QStringLiteral("f%1-%2").arg(k).arg(e),
                .nome = QStringLiteral("Pessoa %1").arg(e),
                .funcao = QStringLiteral("Consultor"),
                .entradaAno = ano - (e % 2),
                .entradaMes = 1 + e,
                .precoBase = 900.0 + 150 * e,
                .subsidioRefeicaoMensal = 120,
                .temVeiculoEmpresa = e % 3 == 0,
                .custoVeiculoEmpresaMensal = 350,
                .combustivelMensal = 80,
                .seguroVidaMensal = 12.5,
            });
            for (int m = 1; m <= 12; ++m) {
                f->comissoesPorMes.insert_or_assign(YearMonth(ano, m), double(next() % 300));
                f->faturacaoAtribuidaPorMes.insert_or_assign(YearMonth(ano, m), double(next()));
            }
            // Has to come before the next line, which writes through the pointer to June's entry.
            // Employee 0 then has 1100 in June against a base of 900.
            f->copiarFixosBaseParaMes(YearMonth(ano, 6));
            f->fixosPorMes.value(YearMonth(ano, 6))->precoBase += 200;
            staff.push_back(std::move(f));
        }
        CarteiraDigitalAno &w = c->carteiraPorAno()[ano];
        // Position ids repeat from client to client and are distinct only within one wallet.
        for (int p = 0; p < 3; ++p) {
            w.cripto.push_back(CryptoPosicao{.id = QStringLiteral("cp%1").arg(p), .simbolo = QStringLiteral("BTC"),
                                             .quantidade = 0.5 + p, .precoCompra = 20000,
                                             .dataUltimoTrade = Timestamp::fromParts(ano, 1, 5),
                                             .precoVendaEstimado = 25000.0});
            w.acoes.push_back(AcaoPosicao{.id = QStringLiteral("ap%1").arg(p), .ticker = QStringLiteral("ACME"),
                                          .quantidade = 10.0 + p, .precoCompra = 50,
                                          .dataUltimoTrade = Timestamp::fromParts(ano, 2, 5)});
        }
        // A fixed figure, not the sum of the positions above.
        w.valorAtualEur = 80000.0;
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace folvarin::test
