#include "platform/files/desktop_file_actions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace folvarin {

namespace {

// Answers on the context's turn of the event loop, and never after the context is gone.
void reply(QObject *context, const std::function<void(bool)> &done, bool ok)
{
    if (!done)
        return;
    if (!context) {
        done(ok);
        return;
    }
    QMetaObject::invokeMethod(context, [done, ok] { done(ok); }, Qt::QueuedConnection);
}

} // namespace

void DesktopFileActions::openFile(const QString &path, QObject *context, std::function<void(bool)> done)
{
    const bool ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    reply(context, done, ok);
}

void DesktopFileActions::printFile(const QString &path, QObject *context, std::function<void(bool)> done)
{
    auto *process = new QProcess();
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    auto settled = std::make_shared<bool>(false);
    // Printing that fails hands the file to its application, where the user can print it.
    auto finish = [this, process, path, guard, hadContext, done, settled](bool printed) {
        if (*settled)
            return;
        *settled = true;
        process->deleteLater();
        if (!printed)
            openFile(path, nullptr, {});
        if (done && (!hadContext || guard))
            done(printed);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int exitCode, QProcess::ExitStatus status) {
                         Q_UNUSED(process);
                         finish(status == QProcess::NormalExit && exitCode == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    // The file goes as one argument: no shell ever parses it.
    process->start(printProgram, {QFileInfo(path).absoluteFilePath()});
}

void DesktopFileActions::revealFile(const QString &path, QObject *context, std::function<void(bool)> done)
{
    // Without a file-manager bridge, showing the folder that holds the file is the portable request.
    const bool ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    reply(context, done, ok);
}

void DesktopFileActions::openUrl(const QString &url, QObject *context, std::function<void(bool)> done)
{
    const bool ok = QDesktopServices::openUrl(QUrl(url));
    reply(context, done, ok);
}

void DesktopFileActions::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace folvarin
