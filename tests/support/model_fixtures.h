#pragma once

#include "model/cliente.h"

#include <QString>

#include <memory>

namespace folvarin::test {

// Builds a client with one year of budget items and staff for tests.
class ClienteYearBuilder
{
public:
    explicit ClienteYearBuilder(int ano = 2026, QString id = QStringLiteral("c1"),
                                QString nome = QStringLiteral("Alfa Lda"));

    // Appends an item to a month (ids item-1, item-2, ... unless given).
    ClienteYearBuilder &item(int mes, PressupostoTipo tipo, double valor, const QString &descricao = {},
                             const QString &id = {});
    // The same for a month of another year of the client.
    ClienteYearBuilder &itemInYear(int ano, int mes, PressupostoTipo tipo, double valor);
    // Adds an employee to the year's staff (or another year's).
    ClienteYearBuilder &funcionario(const Funcionario &f, std::optional<int> ano = std::nullopt);
    ClienteYearBuilder &funcionario(const QString &id, double precoBase, double subsidioRefeicao = 0,
                                    int entradaAno = 2026, int entradaMes = 1);

    ClientePtr build() const { return m_cliente; }
    int ano() const { return m_ano; }

    // A ready client-year: revenue, purchases, external services, receipts, payments, a capex item
    // and financing over months 1-3, and two employees (1200 + 150 meal; 2000 hired in March).
    static ClientePtr sample(int ano = 2026);

private:
    ClientePtr m_cliente;
    int m_ano;
    int m_nextItem = 1;
};

} // namespace folvarin::test
