#pragma once

#include "signed_in_backend.h"

namespace folvarin::test {

// A signed-in user of the wallet tests on a fresh store of either kind, with the rows of a
// client-year's table read and written past the scripted layer.
class WalletStore : public SignedInBackend
{
public:
    explicit WalletStore(const QString &kind) : SignedInBackend(kind, email(), password()) {}

    static QString email() { return QStringLiteral("carteira@example.pt"); }
    static QString password() { return QStringLiteral("segredo-forte-123"); }

    // The stored row (object or null) of a table for the signed-in user.
    Json row(const QString &table, const QString &clienteId, int ano);
    bool putRow(const QString &table, const QString &clienteId, int ano, const Json &data);
};

} // namespace folvarin::test
