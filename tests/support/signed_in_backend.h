#pragma once

#include "fake_secret_store.h"
#include "staff_backend.h"

#include "platform/backend/backend.h"

#include <QTemporaryDir>

#include <memory>

namespace folvarin::test {

class BackendRestEmulator;

// A signed-in user on a fresh backend of either kind: "embedded" (the embedded store) or "rest" (the
// REST client talking to the hosted protocol's emulator). Pages get the scripted backend in front,
// which can fail or hold calls; the checks read through the inner backend.
class SignedInBackend
{
public:
    explicit SignedInBackend(const QString &kind, const QString &email = QStringLiteral("contabilista@example.pt"),
                             const QString &password = QStringLiteral("segredo-forte-123"));
    ~SignedInBackend();

    bool ok() const { return m_ok; }
    StaffScriptedBackend &backend() { return *m_scripted; }
    Backend &inner() { return *m_inner; }
    QString userId() const;

    // Signs up (once) and signs in as another user; false when either fails.
    bool signInAs(const QString &email, const QString &password);
    void signOut();

    Result<Json> select(const TableQuery &query);
    Result<Json> insert(const QString &table, const Json &rows);
    Result<Json> upsert(const QString &table, const Json &rows, const QString &onConflict);

private:
    QTemporaryDir m_dir;
    FakeSecretStore m_secrets;
    std::unique_ptr<BackendRestEmulator> m_emulator;
    std::unique_ptr<Backend> m_inner;
    std::unique_ptr<StaffScriptedBackend> m_scripted;
    std::unique_ptr<QObject> m_context;
    bool m_ok = false;
};

} // namespace folvarin::test
