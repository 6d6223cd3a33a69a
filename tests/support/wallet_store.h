#pragma once

#include "backend_rest_emulator.h"
#include "fake_secret_store.h"
#include "staff_backend.h"

#include <QTemporaryDir>

#include <memory>

namespace folvarin::test {

// A signed-in user on a fresh store behind a scripted backend (to fail or hold calls), on either
// backend: "embedded" (the embedded store) or "rest" (the REST client against the emulated hosted
// service). Rows are read and written through the real backend, past the scripted layer.
class WalletStore
{
public:
    explicit WalletStore(const QString &kind);
    ~WalletStore();

    bool ok() const { return m_ok; }
    StaffScriptedBackend &backend() { return *m_scripted; }
    Backend &real() { return *m_real; }
    QString userId() const;
    static QString email() { return QStringLiteral("carteira@example.pt"); }
    static QString password() { return QStringLiteral("segredo-forte-123"); }

    // The stored row (object or null) of a table for the signed-in user.
    Json row(const QString &table, const QString &clienteId, int ano);
    bool putRow(const QString &table, const QString &clienteId, int ano, const Json &data);
    void signOut();

private:
    QTemporaryDir m_dir;
    FakeSecretStore m_secrets;
    std::unique_ptr<BackendRestEmulator> m_emulator;
    std::unique_ptr<Backend> m_real;
    std::unique_ptr<StaffScriptedBackend> m_scripted;
    std::unique_ptr<QObject> m_context;
    bool m_ok = false;
};

} // namespace folvarin::test
