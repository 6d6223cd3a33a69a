#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace folvarin::test {

QString grabToPng(QWidget *widget, const QString &name)
{
    QString dir = qEnvironmentVariable("FOLVARIN_SHOTS");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("folvarin-shots"));
    QDir().mkpath(dir);
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace folvarin::test
