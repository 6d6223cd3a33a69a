#pragma once

#include "platform/files/native_path.h"

#include <QObject>
#include <QString>

#include <functional>

namespace folvarin {

// Requests to the desktop about a local file, plus mailto and the clipboard. A file is named by its
// bytes, so one whose name is not UTF-8 is reached too. `done` receives false when the request could
// not be started (or printing failed).
class FileActions
{
public:
    virtual ~FileActions() = default;
    virtual void openFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) = 0;
    virtual void printFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) = 0;
    // Printing alone, for callers that handle a failure themselves (and report it); by default the
    // same as printFile.
    virtual void printFileOnly(const NativePath &path, QObject *context, std::function<void(bool)> done = {})
    {
        printFile(path, context, std::move(done));
    }
    // Shows the file selected in the file manager where the desktop offers that, else its folder.
    virtual void revealFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) = 0;
    virtual void openUrl(const QString &url, QObject *context, std::function<void(bool)> done = {}) = 0;
    virtual void setClipboardText(const QString &text) = 0;
};

} // namespace folvarin
