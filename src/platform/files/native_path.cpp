/*
 * Keeps a path as raw bytes and derives the other forms from them; parent() and url() go through
 * absolute() first.
 */
#include "platform/files/native_path.h"

#include "model/export/path_text.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace folvarin {

NativePath::NativePath(const QString &path) : m_bytes(QFile::encodeName(path)) {}

NativePath NativePath::fromBytes(const QByteArray &bytes)
{
    NativePath p;
    p.m_bytes = bytes;
    return p;
}

QString NativePath::shown() const
{
    return detail::readableName(m_bytes);
}

std::optional<QString> NativePath::text() const
{
    const QString decoded = QFile::decodeName(m_bytes);
    // Bytes that do not decode come back changed, so only an exact round trip proves the text
    // names the same file.
    if (QFile::encodeName(decoded) != m_bytes)
        return std::nullopt;
    return decoded;
}

NativePath NativePath::absolute() const
{
    if (m_bytes.startsWith('/'))
        return *this;
    // Joined as written: "." and ".." stay in the result.
    return fromBytes(QFile::encodeName(QDir::currentPath()) + '/' + m_bytes);
}

NativePath NativePath::parent() const
{
    const NativePath whole = absolute();
    QByteArray p = whole.m_bytes;
    // Without this, the parent of "/a/b/" would be "/a/b"; the size check keeps "/" whole.
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype cut = p.lastIndexOf('/');
    // For "/a" the cut is 0, and left(0) would be empty instead of the root.
    return fromBytes(cut <= 0 ? QByteArray("/") : p.left(cut));
}

QUrl NativePath::url() const
{
    const NativePath whole = absolute();
    if (const std::optional<QString> t = whole.text())
        return QUrl::fromLocalFile(*t);
    // QUrl keeps a percent-encoding that is not UTF-8 as it is, so the bytes reach whoever opens it.
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(whole.m_bytes.toPercentEncoding("/")), QUrl::StrictMode);
}

bool NativePath::exists() const
{
    struct stat st {};
    // Any stat failure reads as absent, a folder that denies search included.
    return !m_bytes.isEmpty() && ::stat(m_bytes.constData(), &st) == 0;
}

bool NativePath::entryExists() const
{
    struct stat st {};
    return !m_bytes.isEmpty() && ::lstat(m_bytes.constData(), &st) == 0;
}

} // namespace folvarin
