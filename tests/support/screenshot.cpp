#include "screenshot.h"

#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace folvarin::test {

namespace {

QString shotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("FOLVARIN_SHOTS");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("folvarin-shots"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

} // namespace

QString grabToPng(QWidget *widget, const QString &name)
{
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    // A change of theme fades for a moment (the root application's cross-fade): the picture shows
    // the colours it ends in.
    for (QWidget *fade : widget->findChildren<QWidget *>(QStringLiteral("themeCrossFade")))
        (void)QTest::qWaitFor([fade] { return fade->isHidden(); }, kWorkWaitMs);
    const QString path = shotPath(name);
    widget->grab().save(path);
    return path;
}

QString grabToPng(const QImage &image, const QString &name)
{
    const QString path = shotPath(name);
    image.save(path);
    return path;
}

} // namespace folvarin::test
