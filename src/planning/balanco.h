#pragma once

#include "planning/balanco_snapshot.h"

#include <QString>

#include <vector>

namespace folvarin {

class Cliente;

// Traffic light on equity and leverage.
enum class BalancoRisco { risco, atencao, ok };

// The approximate balance sheet of one client-year, computed afresh on every call from the
// client's items and staff. Reading creates missing month lists, as the aggregations do.
class Balanco
{
public:
    Balanco(Cliente &cliente, int ano) : m_cliente(cliente), m_ano(ano) {}

    // End of `mes` (1 to 12).
    BalancoSnapshot _snapshot(int mes) const;
    // End of each month from January to `ate`, in order.
    std::vector<BalancoSnapshot> historico(int ate) const;

    static BalancoRisco _riskStatus(const BalancoSnapshot &s);
    // The same in both languages.
    static QString riscoTexto(BalancoRisco risco);

private:
    Cliente &m_cliente;
    int m_ano;
};

} // namespace folvarin
