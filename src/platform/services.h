#pragma once

#include "platform/app_config.h"

namespace folvarin {

class Backend;
class CarteiraLoadRegistry;
class ClienteAnoLoader;
class FileActions;
class PessoalLoadRegistry;
class PressupostosLoadRegistry;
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
    // The session's budget years, their syncs and their upsert queue; the shell owns it.
    PressupostosLoadRegistry *pressupostos = nullptr;
    // Puts a client-year's stored documents in memory before a page reads them; the shell owns it.
    ClienteAnoLoader *loader = nullptr;
    AppConfig config;
};

} // namespace folvarin
