#pragma once

#include "platform/files/file_actions.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace folvarin::test {

// Records every request; can be told to fail printing (falling back to open, as the desktop does)
// or to fail every request.
class FakeFileActions : public FileActions
{
public:
    struct Call {
        QString action; // "open", "print", "reveal", "openUrl", "clipboard"
        QString target;    // as shown to the user
        QByteArray native{}; // a file's own bytes
    };

    void openFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void printFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void printFileOnly(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void revealFile(const NativePath &path, QObject *context, std::function<void(bool)> done = {}) override;
    void openUrl(const QString &url, QObject *context, std::function<void(bool)> done = {}) override;
    void setClipboardText(const QString &text) override;

    std::vector<Call> calls;
    QString clipboard;
    bool failAll = false;       // every request reports failure
    bool failPrinting = false;  // printing fails and the file is opened instead

    // Targets of the calls of one action, in order.
    QStringList targets(const QString &action) const;
    // The same, as the bytes of the files asked for.
    QList<QByteArray> nativeTargets(const QString &action) const;
    int count(const QString &action) const { return int(targets(action).size()); }
    void clear() { calls.clear(); }

private:
    static void finish(QObject *context, const std::function<void(bool)> &done, bool ok);
};

} // namespace folvarin::test
