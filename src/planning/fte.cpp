/*
 * Counts a year's staff records through one lookup that may find no list.
 */
#include "planning/fte.h"

#include "model/cliente.h"

namespace folvarin {

int _fteAno(const Cliente &cliente, int ano)
{
    const auto *lista = cliente.pessoalPorAno().value(ano);
    return lista ? static_cast<int>(lista->size()) : 0;
}

} // namespace folvarin
