#pragma once

#include "platform/files/native_path.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace folvarin {

// One file of a client-year's attachment folder. The texts are for the user to read (a name that is
// not UTF-8 as its bytes' best reading); the file is reached by its bytes.
struct _AttachmentFile {
    QString file;      // full path
    QString name;      // last segment
    QDateTime modified; // local time
    qint64 size = 0;
    QString relPath;   // relative to the client-year folder, "/" separators
    QByteArray nativeFile{}; // full path, the file system's own bytes (a name need not be UTF-8)
    QByteArray nativeFolder{}; // the folder it was listed in, which a deletion stays inside
    QString elsewhere{}; // that folder, when it is not the client-year's own (a move given up left it there)
};

enum class _AttachmentAction { open, print, showInFolder, delete_ };

enum class AttachmentIcon { pdf, table, image, text, generic };

// What the attachments page lists and does, apart from its widgets.
class ClientAttachments
{
public:
    ClientAttachments() = delete;

    static QString _fileNameFromPath(const QString &path);
    static QString _relFrom(const QString &base, const QString &path);
    static QString _fmtSize(qint64 bytes);
    static AttachmentIcon _iconFor(const QString &name);
    // DD/MM/YYYY HH:mm
    static QString fmtDate(const QDateTime &modified);

    struct Listing {
        bool ok = false;
        QString error{};
        std::vector<_AttachmentFile> files{};
    };
    // Every regular file below `folder` (links are neither followed nor listed, "~$" files are
    // skipped), newest first. A missing folder lists nothing; an unreadable sub-folder fails.
    static Listing list(const QString &folder);
    // The same for `folder` and, with them, the files of `elsewhere`: the same client-year's folders
    // that moves given up left in other places. One of those that is missing or cannot be read (a disk
    // away) adds nothing.
    static Listing list(const QString &folder, const QStringList &elsewhere);
    // The client-year folder `dir` under the attachments root `root`, in each of `otherRoots`, when
    // it has no link on its way and is not `dir` itself.
    static QStringList sameFolderUnder(const QString &root, const QString &dir, const QStringList &otherRoots);

    enum class DeleteOutcome { deleted, missing, outside, failed };
    // Removes `file` only when it is a regular file that lies inside `folder` once links and ".."
    // are resolved: a file swapped for a link after the listing is never followed out.
    static DeleteOutcome remove(const NativePath &folder, const NativePath &file);
};

} // namespace folvarin
