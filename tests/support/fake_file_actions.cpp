/*
 * Stands in for the desktop's file, link and clipboard actions: nothing is opened or printed, and
 * each request is only appended to one shared list. The failure flags then decide the answer,
 * which a common helper hands to the caller's callback. Tests read the list back by action name,
 * in the order the requests came.
 */
#include "fake_file_actions.h"

#include <QMetaObject>

namespace folvarin::test {

void FakeFileActions::finish(QObject *context, const std::function<void(bool)> &done, bool ok)
{
    if (!done)
        return;
    // With no context there is no object to queue on, so the callback runs before the request
    // itself returns.
    if (!context) {
        done(ok);
        return;
    }
    // Like the desktop: the answer comes on a later turn and only while the context lives.
    QMetaObject::invokeMethod(context, [done, ok] { done(ok); }, Qt::QueuedConnection);
}

void FakeFileActions::openFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    calls.push_back({QStringLiteral("open"), path.shown(), path.bytes()});
    finish(context, done, !failAll);
}

void FakeFileActions::printFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    calls.push_back({QStringLiteral("print"), path.shown(), path.bytes()});
    const bool printed = !failAll && !failPrinting;
    // A failed print leaves two records, "print" then "open", yet still answers false: the
    // fallback does not count as printed.
    if (!printed)
        calls.push_back({QStringLiteral("open"), path.shown(), path.bytes()});
    finish(context, done, printed);
}

void FakeFileActions::printFileOnly(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    // Has no fallback, so a failure here leaves the "print" record alone.
    calls.push_back({QStringLiteral("print"), path.shown(), path.bytes()});
    finish(context, done, !failAll && !failPrinting);
}

void FakeFileActions::revealFile(const NativePath &path, QObject *context, std::function<void(bool)> done)
{
    calls.push_back({QStringLiteral("reveal"), path.shown(), path.bytes()});
    finish(context, done, !failAll);
}

void FakeFileActions::openUrl(const QString &url, QObject *context, std::function<void(bool)> done)
{
    calls.push_back({QStringLiteral("openUrl"), url});
    finish(context, done, !failAll);
}

void FakeFileActions::setClipboardText(const QString &text)
{
    calls.push_back({QStringLiteral("clipboard"), text});
    clipboard = text;
}

QStringList FakeFileActions::targets(const QString &action) const
{
    QStringList out;
    for (const Call &c : calls) {
        if (c.action == action)
            out << c.target;
    }
    return out;
}

QList<QByteArray> FakeFileActions::nativeTargets(const QString &action) const
{
    QList<QByteArray> out;
    for (const Call &c : calls) {
        if (c.action == action)
            out << c.native;
    }
    return out;
}

} // namespace folvarin::test
