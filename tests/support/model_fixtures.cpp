/*
 * Fills one in-memory client through chained calls. The constructor creates it, each adder writes
 * straight into it and returns the builder, and build() hands out that same shared object, so
 * adders called after build() still change what the test holds. One counter numbers the items over
 * all months and years.
 */
#include "model_fixtures.h"

#include "model/aggregations.h"

namespace folvarin::test {

ClienteYearBuilder::ClienteYearBuilder(int ano, QString id, QString nome)
    : m_cliente(std::make_shared<Cliente>(ClienteFields{
          .id = std::move(id),
          .nif = QStringLiteral("509999990"),
          .nome = std::move(nome),
          .responsavel = QStringLiteral("Ana Sousa"),
          .email = QStringLiteral("ana@alfa.pt"),
          .telemovel = QStringLiteral("912345678"),
          .anos = {ano},
      })),
      m_ano(ano)
{
}

ClienteYearBuilder &ClienteYearBuilder::item(int mes, PressupostoTipo tipo, double valor, const QString &descricao,
                                             const QString &id)
{
    // A given id leaves the counter alone: three items, the second with the id "x", are named
    // item-1, x and item-2.
    const QString itemId = id.isEmpty() ? QStringLiteral("item-%1").arg(m_nextItem++) : id;
    const QString desc = descricao.isEmpty() ? _tipoLabel(tipo, AppLang::pt) : descricao;
    _pressupostosMes(*m_cliente, m_ano, mes)
        .push_back(PressupostoItem(itemId, tipo, desc, valor, Timestamp::fromParts(m_ano, mes, 1, 9, 0, 0)));
    return *this;
}

ClienteYearBuilder &ClienteYearBuilder::itemInYear(int ano, int mes, PressupostoTipo tipo, double valor)
{
    const QString itemId = QStringLiteral("item-%1").arg(m_nextItem++);
    _pressupostosMes(*m_cliente, ano, mes)
        .push_back(PressupostoItem(itemId, tipo, _tipoLabel(tipo, AppLang::pt), valor, Timestamp::fromParts(ano, mes, 1, 9, 0, 0)));
    return *this;
}

ClienteYearBuilder &ClienteYearBuilder::funcionario(const Funcionario &f, std::optional<int> ano)
{
    // The employee is copied, so the caller can change or reuse `f` afterwards without touching
    // the client.
    m_cliente->pessoalPorAno()[ano.value_or(m_ano)].push_back(std::make_shared<Funcionario>(f));
    return *this;
}

// The employee is filed under the builder's own year whatever the hire date says, and entradaAno
// stays 2026 by default even for a builder of another year.
ClienteYearBuilder &ClienteYearBuilder::funcionario(const QString &id, double precoBase, double subsidioRefeicao,
                                                    int entradaAno, int entradaMes)
{
    return funcionario(Funcionario{
        .id = id,
        .nome = QStringLiteral("Funcionário ") + id,
        .funcao = QStringLiteral("Consultor"),
        .entradaAno = entradaAno,
        .entradaMes = entradaMes,
        .precoBase = precoBase,
        .subsidioRefeicaoMensal = subsidioRefeicao,
    });
}

ClientePtr ClienteYearBuilder::sample(int ano)
{
    using T = PressupostoTipo;
    ClienteYearBuilder b(ano);
    // With no ids given, the fifteen items become item-1 to item-15, five a month in this order,
    // so an item put in the middle renumbers those after it. Revenue adds up to 10000 + 12000 +
    // 11000 = 33000, and receipts from clients to 8000 + 11000 + 10500 = 29500.
    b.item(1, T::receita, 10000, QStringLiteral("Avença janeiro"))
        .item(1, T::mercadorias, 2000)
        .item(1, T::fse, 800)
        .item(1, T::recebimentoClientes, 8000)
        .item(1, T::pagamentoFornecedores, 2500)
        .item(2, T::receita, 12000, QStringLiteral("Avença fevereiro"))
        .item(2, T::fse, 900)
        .item(2, T::ativo, 3000, QStringLiteral("Portátil"))
        .item(2, T::recebimentoClientes, 11000)
        .item(2, T::financiamentoEntrada, 5000)
        .item(3, T::receita, 11000)
        .item(3, T::depreciacao, 250)
        .item(3, T::recebimentoClientes, 10500)
        .item(3, T::pagamentoOutros, 400)
        .item(3, T::financiamentoSaida, 500)
        .funcionario(QStringLiteral("f1"), 1200, 150, ano - 1, 11)
        .funcionario(QStringLiteral("f2"), 2000, 0, ano, 3);
    return b.build();
}

} // namespace folvarin::test
