#pragma once

#include "platform/app_config.h"
#include "platform/secrets/secret_store.h"

#include <memory>

namespace folvarin {

// The keychain service of a data folder: "Folvarin" for the default folder, so what earlier runs
// stored is still found, and "Folvarin (<folder>)" for any other, so two data folders under one
// home never share a stored session.
QString secretServiceName(const QString &dataFolder);

// The platform keychain under the data folder's service, falling back to a user-only file in
// that folder where none answers.
std::unique_ptr<SecretStore> createSecretStore(const QString &dataFolder, QObject *parent = nullptr);
// The same for the embedded store's data folder of `config` (the configured one, else the default).
std::unique_ptr<SecretStore> createSecretStore(const AppConfig &config, QObject *parent = nullptr);

} // namespace folvarin
