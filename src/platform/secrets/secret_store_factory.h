#pragma once

#include "platform/app_config.h"
#include "platform/secrets/secret_store.h"

#include <memory>

namespace folvarin {

// The platform keychain, falling back to a user-only file in the data folder where none answers.
std::unique_ptr<SecretStore> createSecretStore(const AppConfig &config, QObject *parent = nullptr);

} // namespace folvarin
