// The resume of a folder move cut short whose journal, within its size limit, names far more files
// than are there (a shared folder someone tampered with can hold one): the processor time and the
// memory the resume takes, as the next start pays them on one core.
//
//   folvarin_move_bench [files entries]...   (default: 5000 1000000)
//
// Each pair is one move: `files` attachments in the old base, a journal of `entries` (the files and
// as many more that are not there, in the same folders), resumed once. One line per move.
#include "memory_probe.h"

#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "model/export/attachment_paths.h"
#include "model/export/folder_move_journal.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

#include <malloc.h>

using namespace folvarin;

namespace {

constexpr int kFilesPerFolder = 100;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int measure(int files, int entries)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    UserFileContext ctx;
    ctx.email = QStringLiteral("marta@example.com");
    ctx.homeDir = dir.filePath(QStringLiteral("home"));
    ctx.documentsDir = ctx.homeDir + QStringLiteral("/Documents");
    ctx.backupFolderSetting = dir.filePath(QStringLiteral("copias"));
    const QString newBase = dir.filePath(QStringLiteral("nova"));
    QDir().mkpath(ctx.backupFolderSetting);
    QDir().mkpath(newBase);
    Preferences::open()->setValue(BackupSettingsStore::kFolder, ctx.backupFolderSetting);

    const QString root = AttachmentPaths::resolveUserAnexosRoot(ctx).path;
    QStringList folders;
    for (int i = 0; i < files; ++i) {
        if (i % kFilesPerFolder == 0) {
            const int k = i / kFilesPerFolder;
            folders << AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c%1").arg(k),
                                                            QStringLiteral("Cliente %1 Lda").arg(k))
                           .path.mid(root.size() + 1);
        }
        if (!writeFile(root + QLatin1Char('/') + folders.last() + QStringLiteral("/fatura_%1.pdf").arg(i), "%PDF-1.4"))
            return 1;
    }

    // Cut short as its journal was written, before any file moved.
    std::atomic<bool> stop{false};
    UserFolderMove::Options options;
    options.stop = &stop;
    options.observer = [&stop](const UserFolderMove::Step &s) {
        if (s.stage == UserFolderMove::Stage::journalWritten)
            stop = true;
    };
    if (BaseFolderMove::move(ctx, newBase, options).status != BaseFolderMove::Status::stopped)
        return 2;
    const QString journalPath = Preferences::open()->value(BaseFolderMove::kPendingKey).toString();
    std::optional<FolderMoveJournal> journal = FolderMoveJournal::read(journalPath);
    if (!journal)
        return 3;
    // Short names, most in the year's folder and some in the clients' own, so that a million fit the
    // journal's size limit.
    const QString year = folders.first().section(QLatin1Char('/'), 0, 0);
    for (int i = files; i < entries; ++i) {
        const QString folder = i % 10 == 0 ? folders.at(i % folders.size()) : year;
        journal->files.push_back({0, (folder + QLatin1Char('/') + QString::number(i, 36)).toUtf8()});
    }
    if (!journal->write(journalPath).ok)
        return 4;
    const qint64 bytes = QFileInfo(journalPath).size();
    if (bytes > FolderMoveJournal::sizeLimit(files))
        return 6; // refused unread: not the case measured
    journal.reset();

    // What the set-up freed goes back to the system, so the peak below is the resume's own.
    ::malloc_trim(0);
    test::resetPeakResident();
    const qint64 residentBefore = test::residentKb();
    const qint64 cpuBefore = test::processorMs();
    const BaseFolderMove::Result r = BaseFolderMove::resumePending();
    const qint64 cpu = test::processorMs() - cpuBefore;
    const qint64 peak = test::peakResidentKb() - residentBefore;
    std::printf("folder move resume, %d entries (%d files, journal %.1f MB): cpu %.2f s, +%.0f MB peak, %d moved, status %d\n",
                entries, files, double(bytes) / 1e6, double(cpu) / 1000.0, double(peak) / 1024.0, r.outcome.moved,
                int(r.status));
    std::fflush(stdout);
    return r.status == BaseFolderMove::Status::moved && r.outcome.moved == files ? 0 : 5;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Preferences::applyIdentity();
    QList<std::pair<int, int>> runs;
    for (int i = 1; i + 1 < argc; i += 2)
        runs.append({std::atoi(argv[i]), std::atoi(argv[i + 1])});
    if (runs.isEmpty())
        runs.append({5000, 1000000});
    int failed = 0;
    for (const auto &[files, entries] : runs) {
        if (const int code = measure(files, entries); code != 0) {
            std::fprintf(stderr, "folder move resume of %d entries failed (%d)\n", entries, code);
            failed = code;
        }
    }
    return failed;
}
