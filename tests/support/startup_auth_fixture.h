#pragma once

#include "fake_secret_store.h"
#include "platform/backend/backend.h"
#include "platform/services.h"

#include <QTemporaryDir>

#include <memory>

namespace folvarin {
class UiState;
}

namespace folvarin::test {

// An embedded store in a temporary folder for the sign-in screens' tests.
class StartupAuthFixture
{
public:
    StartupAuthFixture();
    ~StartupAuthFixture();

    bool ok() const { return m_dir.isValid() && m_backend; }
    Backend *backend() const { return m_backend.get(); }
    // Services around this store, with `ui` as the language and theme.
    Services services(UiState *ui) const;

    // Creates an account (confirmed at once by the embedded store); false when the store refused.
    bool createAccount(const QString &email, const QString &password);
    // Signs in directly (not through a screen); false on refusal.
    bool signIn(const QString &email, const QString &password);
    void signOut();

    QString outboxPath() const;
    // The code of the newest recovery mail in the outbox, or empty.
    QString latestRecoveryCode() const;
    int mailCount(const QString &kind) const;

private:
    QTemporaryDir m_dir;
    FakeSecretStore m_secrets;
    std::unique_ptr<Backend> m_backend;
};

} // namespace folvarin::test
