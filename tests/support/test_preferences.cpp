#include "test_preferences.h"

#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace folvarin::test {

ScopedTestPreferences::ScopedTestPreferences()
{
    Preferences::applyIdentity();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

ScopedTestPreferences::~ScopedTestPreferences()
{
    Preferences::open()->clear();
    // Back to where Qt looks by default, so nothing later writes into the removed folder.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg);
}

QString ScopedTestPreferences::filePath() const
{
    return Preferences::open()->fileName();
}

QString ScopedTestPreferences::fileText() const
{
    Preferences::open()->sync();
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace folvarin::test
