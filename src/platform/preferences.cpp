/*
 * Names the program to Qt, opens its settings store and works out its folders. applyIdentity()
 * must run before the folder methods, which read the application name back from QCoreApplication;
 * until it is set, Qt offers the executable's name.
 */
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace folvarin {

namespace {

QString underApplication(QStandardPaths::StandardLocation generic)
{
    const QString base = QStandardPaths::writableLocation(generic);
    const QString app = QCoreApplication::applicationName();
    // With the name "Folvarin", "/srv/share" becomes "/srv/share/Folvarin"; without any name the
    // generic folder itself is returned.
    return app.isEmpty() ? base : QDir(base).filePath(app);
}

} // namespace

void Preferences::applyIdentity()
{
    QCoreApplication::setOrganizationName(organisation());
    QCoreApplication::setApplicationName(application());
}

std::unique_ptr<QSettings> Preferences::open()
{
    return std::make_unique<QSettings>(organisation(), application());
}

QString Preferences::dataFolder()
{
    return underApplication(QStandardPaths::GenericDataLocation);
}

QString Preferences::configFolder()
{
    return underApplication(QStandardPaths::GenericConfigLocation);
}

QString Preferences::cacheFolder()
{
    return underApplication(QStandardPaths::GenericCacheLocation);
}

} // namespace folvarin
