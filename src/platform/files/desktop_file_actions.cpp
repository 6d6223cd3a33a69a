#include "platform/files/desktop_file_actions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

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

void DesktopFileActions::openFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    const bool ok = QDesktopServices::openUrl(path.url());
    reply(context, done, ok);
}

void DesktopFileActions::printFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    print(path, context, std::move(done), true);
}

void DesktopFileActions::printFileOnly(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    print(path, context, std::move(done), false);
}

void DesktopFileActions::print(const NativePath &path, QObject *context, std::function<void(bool)> done,
                               bool openOnFailure)
{
    auto *process = new QProcess();
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    auto settled = std::make_shared<bool>(false);
    // Printing that fails hands the file to its application, where the user can print it.
    auto finish = [this, process, path, guard, hadContext, done, settled, openOnFailure](bool printed) {
        if (*settled)
            return;
        *settled = true;
        process->deleteLater();
        if (!printed && openOnFailure)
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
    const NativePath absolute = path.absolute();
    if (const std::optional<QString> text = absolute.text()) {
        process->start(printProgram, {*text});
        return;
    }
    // A name that is not UTF-8 cannot be an argument of QProcess: the printer gets the file open
    // instead, as /dev/fd/<n>, the one descriptor the child keeps.
    const int fd = ::open(absolute.bytes().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        QMetaObject::invokeMethod(process, [finish] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    process->setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    process->start(printProgram, {QStringLiteral("/dev/fd/%1").arg(fd)});
    ::close(fd);
}

void DesktopFileActions::revealFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    const NativePath absolute = path.absolute();
    auto openFolder = [absolute](QObject *context, const std::function<void(bool)> &done) {
        const bool ok = QDesktopServices::openUrl(absolute.parent().url());
        reply(context, done, ok);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (fileManagerService.isEmpty() || !bus.isConnected()) {
        openFolder(context, done);
        return;
    }
    // The file manager's own call selects the file; a desktop without it gets the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{absolute.url().toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The bus may answer long after the page that asked has gone: such an answer is dropped.
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, openFolder, guard, hadContext, done](QDBusPendingCallWatcher *) {
                         watcher->deleteLater();
                         if (hadContext && !guard)
                             return;
                         if (watcher->isError())
                             openFolder(guard.data(), done);
                         else
                             reply(guard.data(), done, true);
                     });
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
