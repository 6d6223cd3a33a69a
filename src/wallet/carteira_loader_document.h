#pragma once

#include "planning/cliente_ano_loader.h"

#include <QPointer>

namespace folvarin {

class CarteiraLoadRegistry;

// The wallet as one of the documents the session's loader brings in before a page reads a
// client-year (Home, the Dashboard, the analysis pages), through the wallet's registry: a year read
// once is not read again, a wallet page's load on its way is shared, and what memory holds stays.
// The stored valuation then shows without a quote request.
class CarteiraLoaderDocument : public ClienteAnoLoader::Document
{
public:
    explicit CarteiraLoaderDocument(CarteiraLoadRegistry *registry);

    QString table() const override;
    bool isLoaded(const Cliente &cliente, int ano) const override;
    void loadOne(Backend &backend, const QString &ownerId, const ClientePtr &cliente, int ano, QObject *context,
                 std::function<void(std::optional<BackendError>)> done) override;
    std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json data) override;

private:
    QPointer<CarteiraLoadRegistry> m_registry;
};

} // namespace folvarin
