/*
 * Finds the application bundle around an executable from the path's text alone, and can then check
 * that the folder exists.
 */
#include "platform/updates/update_framework.h"

#include <QFileInfo>

namespace folvarin {

QString UpdateFramework::bundleFolderOf(const QString &executablePath)
{
    static const QString marker = QStringLiteral(".app/Contents/MacOS/");
    QString path = executablePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The first match counts: /Apps/A.app/Contents/MacOS/A gives /Apps/A.app.
    const qsizetype at = path.indexOf(marker);
    if (at < 0)
        return {};
    return path.left(at) + QStringLiteral(".app");
}

bool UpdateFramework::isInsideExistingBundle(const QString &executablePath)
{
    const QString bundle = bundleFolderOf(executablePath);
    return !bundle.isEmpty() && QFileInfo(bundle).isDir();
}

} // namespace folvarin
