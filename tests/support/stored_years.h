#pragma once

#include "model/cliente.h"
#include "model/json.h"

#include <QString>

namespace folvarin::test {

class EmbeddedStoreDecorator;

// Writes a client-year's budget and staff rows into the store, for the signed-in user, as the
// input pages save them. Returns an error text, or an empty one.
QString storeClienteYear(EmbeddedStoreDecorator &store, const Cliente &cliente, int ano);

// The same rows for a `data` given as it is (a malformed one, for instance).
QString storeRow(EmbeddedStoreDecorator &store, const QString &table, const QString &clienteId, int ano,
                 const Json &data);

} // namespace folvarin::test
