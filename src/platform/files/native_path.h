#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace folvarin {

// A local path as the file system's own bytes. A name need not be UTF-8 (an old archive or share),
// and such a name does not survive a trip through QString: a file listed by its bytes is reached
// by those bytes. The program's own paths, which are text, convert implicitly.
class NativePath
{
public:
    NativePath() = default;
    NativePath(const QString &path);
    static NativePath fromBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // For the user to read (the bytes' best reading), never to reach the file by.
    QString shown() const;
    // The same path as text that names the same file, when there is one.
    std::optional<QString> text() const;

    // Made absolute against the current folder.
    NativePath absolute() const;
    NativePath parent() const;
    // A file: URL that carries the bytes (percent-encoded where they are not UTF-8).
    QUrl url() const;

    // Something is there and, followed through links, it exists.
    bool exists() const;
    // Something is there, a broken link too.
    bool entryExists() const;

    bool operator==(const NativePath &other) const { return m_bytes == other.m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace folvarin
