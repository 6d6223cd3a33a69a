#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace folvarin {

// One backup file of a folder as the history shows it.
struct BackupHistoryEntry {
    QString path;
    QDateTime modified; // the start of 1970 when it could not be read
    qint64 size = 0;
};

// The backups of the effective folder, newest first, and their pruning.
class BackupHistory
{
public:
    BackupHistory() = delete;

    using Remover = std::function<bool(const QString &path)>;

    // The files directly in `folder` whose names are backup names, newest first; none when the
    // folder cannot be listed.
    static std::optional<std::vector<BackupHistoryEntry>> list(const QString &folder);

    // Deletes every entry after the first `keepLastN` (clamped to 1..200) that still exists; one
    // that cannot be deleted is skipped. Gives the entries kept.
    static std::vector<BackupHistoryEntry> prune(const std::vector<BackupHistoryEntry> &entries, int keepLastN,
                                                 const Remover &remove = {});

    // 512 B, 1.5 KB, 2.0 MB
    static QString sizeText(qint64 bytes);
};

} // namespace folvarin
