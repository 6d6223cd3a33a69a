#pragma once

#include "fake_http_server.h"

#include "platform/backend/embedded_store.h"
#include "platform/backend/rest_backend.h"
#include "test_main.h"

#include <memory>

namespace folvarin::test {

// A stand-in for the hosted service in tests: the auth, table and function APIs spoken over the
// fake HTTP server, answered by an embedded store in `dataDir`. It parses requests the way the
// hosted service does, so a REST client is tested against its protocol, not against itself.
class BackendRestEmulator
{
public:
    explicit BackendRestEmulator(const QString &dataDir, int passwordIterations = 1000,
                                 QString anonKey = QStringLiteral("test-anon-key"));

    bool start();
    QUrl baseUrl() const { return m_server.baseUrl(); }
    QString anonKey() const { return m_anonKey; }
    // What a REST client needs to speak to this emulator, each call limited to `timeoutMs`.
    RestBackend::Options clientOptions(int timeoutMs = kWorkWaitMs) const
    {
        RestBackend::Options o;
        o.baseUrl = baseUrl().toString();
        o.anonKey = m_anonKey;
        o.timeoutMs = timeoutMs;
        // What the client keeps goes beside the emulator's store, not into the user's cache.
        o.cacheFolder = m_dataDir + QStringLiteral("/client-cache");
        return o;
    }
    FakeHttpServer &server() { return m_server; }
    EmbeddedStore &store() { return m_store; }

private:
    FakeHttpResponse handle(const FakeHttpRequest &request);
    FakeHttpResponse auth(const FakeHttpRequest &request, const QString &route);
    FakeHttpResponse table(const FakeHttpRequest &request, const QString &name);
    FakeHttpResponse function(const FakeHttpRequest &request, const QString &name);

    QString m_anonKey;
    QString m_dataDir;
    EmbeddedStore m_store;
    FakeHttpServer m_server;
};

} // namespace folvarin::test
