#pragma once

#include "platform/app_config.h"

namespace folvarin {

class Backend;
class CarteiraLoadRegistry;
class FileActions;
class PessoalLoadRegistry;
class QuoteService;
class SecretStore;
class UpdateFramework;
class UiState;

// What the pages receive instead of reaching for globals. The application (or a test) owns them.
struct Services {
    Backend *backend = nullptr;
    FileActions *files = nullptr;
    SecretStore *secrets = nullptr;
    UpdateFramework *updates = nullptr;
    UiState *ui = nullptr;
    // The session's loaded staff years and their writes; the shell owns it.
    PessoalLoadRegistry *pessoal = nullptr;
    // The session's loaded wallet years and their writes; the shell owns it.
    CarteiraLoadRegistry *carteira = nullptr;
    // The wallet's price services.
    QuoteService *quotes = nullptr;
    AppConfig config;
};

} // namespace folvarin
