/*
 * Adapts the wallet registry to the loader's document interface by forwarding each request and
 * reducing the outcome to an optional error. It keeps no state besides a guarded pointer, which
 * turns null if the registry is destroyed.
 */
#include "wallet/carteira_loader_document.h"

#include "wallet/carteira_document.h"
#include "wallet/carteira_load_registry.h"

namespace folvarin {

CarteiraLoaderDocument::CarteiraLoaderDocument(CarteiraLoadRegistry *registry)
    : m_registry(registry)
{
}

QString CarteiraLoaderDocument::table() const
{
    return CarteiraDocument::table();
}

bool CarteiraLoaderDocument::isLoaded(const Cliente &cliente, int ano) const
{
    // Without a registry the year counts as loaded, so there is nothing to wait for.
    return !m_registry || m_registry->isLoaded(cliente, ano);
}

void CarteiraLoaderDocument::loadOne(Backend &backend, const QString &, const ClientePtr &cliente, int ano,
                                     QObject *context, std::function<void(std::optional<BackendError>)> done)
{
    if (!m_registry) {
        done(std::nullopt);
        return;
    }
    // Only Failed is passed on as an error. NoUser ends without one although the year is still
    // unloaded, so a caller needing certainty must ask isLoaded().
    m_registry->loadYear(&backend, cliente, ano, context, [done](const CarteiraLoadRegistry::LoadOutcome &o) {
        if (o.status == CarteiraLoadRegistry::LoadOutcome::Status::Failed)
            done(o.error);
        else
            done(std::nullopt);
    });
}

std::optional<BackendError> CarteiraLoaderDocument::adopt(const ClientePtr &cliente, int ano, Json data)
{
    return m_registry ? m_registry->adoptStored(cliente, ano, data) : std::nullopt;
}

} // namespace folvarin
