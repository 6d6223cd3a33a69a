#include "wallet_store.h"

#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"

namespace folvarin::test {

WalletStore::WalletStore(const QString &kind)
{
    if (!m_dir.isValid())
        return;
    if (kind == QLatin1String("rest")) {
        m_emulator = std::make_unique<BackendRestEmulator>(m_dir.filePath(QStringLiteral("server")), 1000);
        if (!m_emulator->start())
            return;
        RestBackend::Options o;
        o.baseUrl = m_emulator->baseUrl().toString();
        o.anonKey = m_emulator->anonKey();
        o.timeoutMs = 5000;
        m_real = std::make_unique<RestBackend>(o, &m_secrets);
    } else {
        EmbeddedBackend::Options o;
        o.dataDir = m_dir.filePath(QStringLiteral("local"));
        o.passwordIterations = 1000;
        m_real = std::make_unique<EmbeddedBackend>(o, &m_secrets);
    }
    m_scripted = std::make_unique<StaffScriptedBackend>(m_real.get());
    m_context = std::make_unique<QObject>();
    std::optional<Result<Session>> up;
    m_real->signUp(email(), password(), Json::object(), QString(), m_context.get(), [&](Result<Session> r) { up = r; });
    staffWaitFor([&] { return up.has_value(); }, 10000);
    std::optional<Result<Session>> in;
    m_real->signInWithPassword(email(), password(), m_context.get(), [&](Result<Session> r) { in = r; });
    staffWaitFor([&] { return in.has_value(); }, 10000);
    m_ok = up && up->ok() && in && in->ok();
}

WalletStore::~WalletStore()
{
    m_context.reset();
    m_scripted.reset();
    m_real.reset();
    m_emulator.reset();
}

QString WalletStore::userId() const
{
    const std::optional<Session> s = m_real ? m_real->currentSession() : std::nullopt;
    return s ? s->userId : QString();
}

Json WalletStore::row(const QString &table, const QString &clienteId, int ano)
{
    TableQuery q(table);
    q.eq(QStringLiteral("owner_id"), Json(toStd(userId())))
        .eq(QStringLiteral("cliente_id"), Json(toStd(clienteId)))
        .eq(QStringLiteral("ano"), Json(ano))
        .atMostOne();
    std::optional<Result<Json>> r;
    m_real->select(q, m_context.get(), [&](Result<Json> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
    return r && r->ok() ? r->value : Json();
}

bool WalletStore::putRow(const QString &table, const QString &clienteId, int ano, const Json &data)
{
    Json row = Json::object();
    row["owner_id"] = toStd(userId());
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = "2026-01-01T00:00:00.000";
    std::optional<Result<Json>> r;
    m_real->upsert(table, row, QStringLiteral("owner_id,cliente_id,ano"), m_context.get(), [&](Result<Json> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
    return r && r->ok();
}

void WalletStore::signOut()
{
    std::optional<Result<Unit>> r;
    m_real->signOut(m_context.get(), [&](Result<Unit> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
}

} // namespace folvarin::test
