#pragma once

#include "platform/files/file_actions.h"

namespace folvarin {

// The desktop's own handling: open with the default application, print through `lp` (opening the
// file instead when printing fails), show the containing folder, and the system clipboard.
class DesktopFileActions : public FileActions
{
public:
    void openFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void printFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void printFileOnly(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void revealFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void openUrl(const QString &url, QObject *context, std::function<void(bool)> done = {}) override;
    void setClipboardText(const QString &text) override;

    // The print command and its arguments; the file is passed as one argument, never through a shell.
    QString printProgram = QStringLiteral("lp");
    // The session bus service asked to select a revealed file; empty skips straight to the folder.
    QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

private:
    void print(const NativePath &path, QObject *context, std::function<void(bool)> done, bool openOnFailure);
};

} // namespace folvarin
