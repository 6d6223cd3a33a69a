#include "platform/secrets/secret_store_factory.h"

#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/keychain_secret_store.h"
#include "platform/preferences.h"

#include <QDir>

namespace folvarin {

std::unique_ptr<SecretStore> createSecretStore(const AppConfig &config, QObject *parent)
{
    const QString folder = config.dataDir.trimmed().isEmpty()
        ? Preferences::dataFolder()
        : QDir::cleanPath(config.dataDir.trimmed());
    auto *fallback = new FileSecretStore(QDir(folder).filePath(QStringLiteral("secrets.json")));
    auto store = std::make_unique<KeychainSecretStore>(QStringLiteral("Folvarin"), fallback, parent);
    fallback->setParent(store.get());
    return store;
}

} // namespace folvarin
