/*
 * Lists the backup files of one folder, cuts such a list down to a number of files and words a
 * file size. list() looks at the folder's own level and sorts newest first; prune() goes by
 * position in that order, so a list sorted otherwise would lose the wrong files. No state is kept
 * between calls.
 */
#include "backup/backup_history.h"

#include "backup/backup_file_names.h"
#include "backup/backup_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace folvarin {

std::optional<std::vector<BackupHistoryEntry>> BackupHistory::list(const QString &folder)
{
    const QDir dir(folder);
    // QDir takes an empty path as the working directory, which would then be listed, so a blank
    // folder is refused first.
    if (folder.trimmed().isEmpty() || !dir.exists() || !dir.isReadable())
        return std::nullopt;
    std::vector<BackupHistoryEntry> out;
    const QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        if (!BackupFileNames::_isBackupFileName(info.fileName()))
            continue;
        BackupHistoryEntry e;
        e.path = info.absoluteFilePath();
        e.modified = info.lastModified();
        // The fallback date sorts such a file last, so it is the first to be pruned.
        if (!e.modified.isValid())
            e.modified = QDateTime::fromMSecsSinceEpoch(0);
        e.size = info.size();
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupHistoryEntry &a, const BackupHistoryEntry &b) {
        return a.modified > b.modified;
    });
    return out;
}

std::vector<BackupHistoryEntry> BackupHistory::prune(const std::vector<BackupHistoryEntry> &entries, int keepLastN,
                                                     const Remover &remove)
{
    const std::size_t keep = std::size_t(BackupSettingsStore::clampKeepLastN(keepLastN));
    if (entries.size() <= keep)
        return entries;
    // With 5 entries and keepLastN 3, indexes 3 and 4 are deleted and 0 to 2 are returned.
    for (std::size_t i = keep; i < entries.size(); ++i) {
        const QString &path = entries[i].path;
        if (!QFileInfo::exists(path))
            continue;
        // A file that will not go is left and the next one is tried.
        if (remove)
            remove(path);
        else
            QFile::remove(path);
    }
    return std::vector<BackupHistoryEntry>(entries.begin(), entries.begin() + std::ptrdiff_t(keep));
}

QString BackupHistory::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    // The largest unit: 5368709120 bytes read as 5120.0 MB.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace folvarin
