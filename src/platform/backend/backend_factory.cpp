/*
 * Chooses between the local store and the REST service from the settings, copies the options each
 * needs and hands the new backend to the caller.
 */
#include "platform/backend/backend_factory.h"

#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"

namespace folvarin {

std::unique_ptr<Backend> createBackend(const AppConfig &config, SecretStore *secrets, QObject *parent)
{
    if (config.useEmbeddedBackend()) {
        EmbeddedBackend::Options o;
        o.dataDir = config.dataDir;
        o.contactRecipient = config.makerAccountEmail;
        return std::make_unique<EmbeddedBackend>(o, secrets, parent);
    }
    RestBackend::Options o;
    // Blanks around the address or the key would otherwise become part of them.
    o.baseUrl = config.backendUrl.trimmed();
    o.anonKey = config.backendAnonKey.trimmed();
    return std::make_unique<RestBackend>(o, secrets, parent);
}

} // namespace folvarin
