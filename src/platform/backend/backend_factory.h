#pragma once

#include "platform/app_config.h"
#include "platform/backend/backend.h"

#include <memory>

namespace folvarin {

class SecretStore;

// The embedded store unless the settings name a backend address.
std::unique_ptr<Backend> createBackend(const AppConfig &config, SecretStore *secrets, QObject *parent = nullptr);

} // namespace folvarin
