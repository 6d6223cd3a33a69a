#pragma once

// The shell signed in on the embedded store with one client and its hub open, as a user reaches
// it (header only: the app tests link the shell).

#include "app/app_shell.h"
#include "app/client_repository.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "backup/backup_settings_store.h"
#include "platform/preferences.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "shell_store_backend.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace folvarin::test {

class HubShellFixture
{
public:
    static QString email() { return QStringLiteral("ines@example.com"); }
    static QString password() { return QStringLiteral("chave-da-ines-1"); }
    static QString clienteId() { return QStringLiteral("c1"); }
    static QString clienteNome() { return QStringLiteral("Padaria Alfa Lda"); }
    static constexpr int kAno = 2026;

    // Opens the shell in `dataDir` and walks to the hub of the client's year; ok() tells. The
    // preferences are the fixture's own, and their base backup folder is `dataDir`/copias, so
    // attachments and exports stay in the test's folder. `beforeShell` runs on the signed-in store
    // before the shell starts reading it (to seed rows or hold its reads).
    explicit HubShellFixture(const QString &dataDir, AppLang lang = AppLang::pt,
                             const std::function<void(ShellStoreBackend &)> &beforeShell = {})
    {
        base = QDir(dataDir).filePath(QStringLiteral("copias"));
        QDir().mkpath(base);
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base);
        QString error;
        backend = ShellStoreBackend::signedIn(dataDir, email(), password(), &error);
        if (!backend) {
            qWarning("hub fixture: %s", qPrintable(error));
            return;
        }
        if (beforeShell)
            beforeShell(*backend);
        ui = std::make_unique<UiState>();
        ui->setLang(lang);
        shell = std::make_unique<AppShell>(services());
        shell->resize(1280, 900);
        shell->show();
        shell->activateWindow();
        if (!QTest::qWaitForWindowActive(shell.get(), folvarin::test::kWorkWaitMs))
            return;
        ClienteFields f;
        f.id = clienteId();
        f.nome = clienteNome();
        f.nif = QStringLiteral("501234567");
        f.anos = {kAno};
        shell->clientRepository()->addCliente(std::make_shared<Cliente>(std::move(f)));
        if (!QTest::qWaitFor([this] { return shell->clientes().size() == 1; }, folvarin::test::kWorkWaitMs))
            return;
        shell->openCliente(shell->clientes().front());
        auto *anos = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        if (!anos)
            return;
        anos->openHub(kAno);
        hub = qobject_cast<ClienteHubPage *>(shell->sectionStack()->top());
        if (hub)
            m_ok = QTest::qWaitFor([this] { return hub->isVisible(); }, folvarin::test::kWorkWaitMs);
    }

    ~HubShellFixture()
    {
        shell.reset();
        ui.reset();
        backend.reset();
    }

    bool ok() const { return m_ok; }

    Services services() const
    {
        Services s;
        s.backend = backend.get();
        s.ui = ui.get();
        return s;
    }

    // Opens tool `number` of the hub by its card and waits until it is on screen; null otherwise.
    QWidget *openTool(int number)
    {
        QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_%1").arg(number));
        if (!card)
            return nullptr;
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 60));
        QWidget *page = shell->sectionStack()->top();
        if (page == hub || !QTest::qWaitFor([page] { return page->isVisible(); }, folvarin::test::kWorkWaitMs))
            return nullptr;
        return page;
    }

    // First, so every preference read below is the fixture's.
    ScopedTestPreferences prefs;
    QString base;
    std::unique_ptr<ShellStoreBackend> backend;
    std::unique_ptr<UiState> ui;
    std::unique_ptr<AppShell> shell;
    ClienteHubPage *hub = nullptr;

private:
    bool m_ok = false;
};

} // namespace folvarin::test
