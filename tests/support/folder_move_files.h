// The files of a base folder move as its tests make and compare them.
#pragma once

#include "model/export/user_file_context.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace folvarin::test {

// The other file system a move is tried on: a tmpfs on this machine's kind.
inline const QString kOtherDisk = QStringLiteral("/dev/shm");

// Why the other file system cannot serve here; empty when it can.
QString whyNoOtherDisk();

// What a moved file keeps: its bytes, size, permissions and modification time, or a link's target.
struct FileFacts {
    bool exists = false;
    QByteArray sha;
    qint64 size = -1;
    int mode = 0;
    qint64 mtimeNs = 0;
    bool link = false;
    QString linkTo;
    bool operator==(const FileFacts &o) const
    {
        return exists == o.exists && sha == o.sha && size == o.size && mode == o.mode && mtimeNs == o.mtimeNs
            && link == o.link && linkTo == o.linkTo;
    }
};
char *toString(const FileFacts &f);

// The entry at `path` itself (a link is not followed).
FileFacts factsOf(const QString &path);

// A file with these bytes, permissions and modification time (`secs`, with nanoseconds).
void makeFile(const QString &path, const QByteArray &bytes, int mode, qint64 secs, long mtimeNanos = 987654321);

// The temporary copies a move left under `root`.
QStringList moveLeftovers(const QString &root);

// `email`'s files under `home`, the base folder setting `setting`.
UserFileContext userFilesIn(const QString &home, const QString &setting, const QString &email);

} // namespace folvarin::test
