#pragma once

#include "app/start_up.h"
#include "platform/app_config.h"

#include <memory>

class QWidget;

namespace folvarin {

class Backend;
class DataFolderLock;
class FileActions;
class QuoteService;
class SecretStore;
class UiState;
class UpdateFramework;
class UpdateGate;

// The desktop program's start: the real update framework, preferences, backend and window.
class AppStartUp : public StartUp
{
public:
    AppStartUp();
    ~AppStartUp() override;

    // The configured update base address trimmed, with a final "/" (empty stays empty).
    static QString _normalizeUpdateBaseUrl(const QString &configured);
    // Where the release feed lives under the update base address.
    static QString _platformUpdateFeedUrl(const QString &configured);

    // How long start-up waits for a stored session to be restored before showing the window.
    static constexpr int restoreWaitMs = 15000;

    // The data folder whose lock keeps a second window out: the embedded store's folder, or with the
    // hosted backend the folder of the stored session.
    static QString dataFolder(const AppConfig &config);
    // Why the program must not start with `config`, in Portuguese and English; empty when it may.
    // Takes the data folder's lock into `lock` when it is free.
    static QString startRefusal(const AppConfig &config, DataFolderLock &lock);
    // The secret store of the stored session and the remembered backup password: the keychain
    // entry of `config`'s data folder, else a user-only file in that folder.
    static std::unique_ptr<SecretStore> createSecrets(const AppConfig &config);
    // A move of the user's folders that an earlier run left unfinished is finished off the window's
    // thread, and `window` tells what happened: a message for a plain success, a dialog when files
    // stayed behind or the move could not be finished.
    static void finishFolderMove(QWidget *window, UiState *ui);

protected:
    void initialiseUpdateFramework() override;
    std::optional<int> refuseStart() override;
    // Tells the user why the program ends (a dialog).
    virtual void showStartRefusal(const QString &text);
    void refreshBuildInfo(bool force) override;
    void initialiseBackend() override;
    void startReleaseFeedFetch() override;
    int startInterface() override;

private:
    AppConfig m_config;
    bool m_configLoaded = false;
    std::unique_ptr<DataFolderLock> m_lock;
    std::unique_ptr<UpdateFramework> m_updates;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<FileActions> m_files;
    std::unique_ptr<QuoteService> m_quotes;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<UpdateGate> m_window;
};

} // namespace folvarin
