#pragma once

#include "app/start_up.h"
#include "platform/app_config.h"

#include <memory>

namespace folvarin {

class Backend;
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

protected:
    void initialiseUpdateFramework() override;
    void refreshBuildInfo(bool force) override;
    void initialiseBackend() override;
    void startReleaseFeedFetch() override;
    int startInterface() override;

private:
    AppConfig m_config;
    std::unique_ptr<UpdateFramework> m_updates;
    std::unique_ptr<SecretStore> m_secretFallback;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<FileActions> m_files;
    std::unique_ptr<QuoteService> m_quotes;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<UpdateGate> m_window;
};

} // namespace folvarin
