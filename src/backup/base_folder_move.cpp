#include "backup/base_folder_move.h"

#include "backup/backup_settings_store.h"
#include "backup/base_folder_move_identity_internal.h"
#include "backup/base_folder_move_left_internal.h"
#include "backup/base_folder_move_record_internal.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "model/export/path_text.h"
#include "platform/background_work.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace folvarin {

const QString BaseFolderMove::kPendingKey = QStringLiteral("backup_folder_move");
const QString BaseFolderMove::kRecordKey = QStringLiteral("backup_folder_move_record");
const QString BaseFolderMove::kLeftKey = QStringLiteral("backup_folder_move_left");

namespace {

std::atomic<bool> s_running{false};
std::atomic<bool> s_stop{false};

class RunningGuard
{
public:
    RunningGuard() : m_owned(!s_running.exchange(true)) {}
    ~RunningGuard()
    {
        if (m_owned)
            s_running = false;
    }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;
    bool owned() const { return m_owned; }

private:
    bool m_owned;
};

// `work` while no other move runs in the program; else "busy", about `newSetting`.
template<typename Work>
BaseFolderMove::Result whileOwned(const QString &newSetting, Work work)
{
    const RunningGuard guard;
    if (guard.owned())
        return work();
    BaseFolderMove::Result r;
    r.status = BaseFolderMove::Status::busy;
    r.newSetting = newSetting;
    return r;
}

} // namespace

// The flows, run while no other move runs.
namespace folder_move_detail {
namespace {

QString preferencesError(QSettings &prefs)
{
    prefs.sync();
    return prefs.status() == QSettings::NoError ? QString()
                                                : QStringLiteral("the preferences could not be written (%1)")
                                                      .arg(prefs.fileName());
}

UserFolderMove::Options withStop(UserFolderMove::Options options)
{
    if (!options.stop)
        options.stop = &s_stop;
    return options;
}

QStringList rootsOf(const UserFileContext &ctx, const QString &setting)
{
    QStringList roots;
    const QString tag = AttachmentPaths::userTag(ctx);
    for (const QString &base : {AttachmentPaths::_normalizeBackupBaseFolder(setting.trimmed(), tag),
                                _normalizeBackupBaseFolder(setting, ctx)}) {
        if (!base.trimmed().isEmpty())
            roots << UserFolderMove::resolvedPath(base);
    }
    roots << UserFolderMove::resolvedPath(_documentsFolderPath(ctx) + QStringLiteral("/Folvarin"));
    roots.removeDuplicates();
    return roots;
}

void tellStage(const UserFolderMove::Options &options, UserFolderMove::Stage stage)
{
    if (options.observer)
        options.observer(UserFolderMove::Step{stage, -1, 0});
}

BaseFolderMove::Result finish(FolderMoveJournal &journal, const QString &journalPath, const UserFolderMove::Options &options,
              bool resumed)
{
    BaseFolderMove::Result r;
    r.resumed = resumed;
    r.newSetting = journal.newSetting;
    r.journalPath = journalPath;
    r.outcome = UserFolderMove::run(journal, journalPath, withStop(options));
    if (r.outcome.stopped) {
        r.status = BaseFolderMove::Status::stopped;
        return r;
    }
    // The journal goes first: the record still names the move, which a later start finishes
    // without it, so no journal is ever left that nothing records.
    if (!journalPath.isEmpty())
        QFile::remove(journalPath);
    // The new setting and the end of the record in one write: a kill cannot leave one without the other.
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    prefs->setValue(BackupSettingsStore::kFolder, journal.newSetting.trimmed());
    dropRecord(*prefs);
    // A place a move given up left files in is now the user's own folder again: listed as such.
    std::vector<LeftPlace> left = leftPlaces(*prefs);
    const size_t before = left.size();
    std::erase_if(left, [&journal](const LeftPlace &p) {
        return std::any_of(journal.trees.begin(), journal.trees.end(), [&p](const Tree &t) { return t.to == p.anexos; });
    });
    if (left.size() != before)
        storeLeftPlaces(*prefs, left);
    const QString error = preferencesError(*prefs);
    if (!error.isEmpty()) {
        r.status = BaseFolderMove::Status::notSaved;
        r.detail = error;
        return r;
    }
    r.status = BaseFolderMove::Status::moved;
    return r;
}

BaseFolderMove::Result resumeOwned(const UserFolderMove::Options &options)
{
    const StoredMove stored(*Preferences::open());
    if (stored.none())
        return {};
    const QString &journalPath = stored.journalPath;
    BaseFolderMove::Result r = stored.result();
    r.resumed = true;
    // Nothing to go by: nothing is touched, the setting stays, and the record goes so that the folder
    // can be chosen again; the user is told where the files that had moved are.
    auto lost = [&r](const QString &why) {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        dropRecord(*prefs);
        preferencesError(*prefs);
        r.status = BaseFolderMove::Status::recordLost;
        r.detail = why;
        return r;
    };
    const std::optional<Record> record = recordFrom(stored.text);
    if (!record)
        return lost(QStringLiteral("the program has no record of this move"));
    r.newSetting = record->newSetting;
    r.place = record->journalFolder;
    if (const QString why = untrusted(*record, journalPath); !why.isEmpty())
        return lost(why);
    if (!newPlaceIsThere(*record)) {
        r.status = BaseFolderMove::Status::waitingForFolder;
        r.detail = waitedFolder(*record);
        return r;
    }

    FolderMoveJournal journal;
    journal.oldSetting = record->oldSetting;
    journal.newSetting = record->newSetting;
    journal.trees = record->trees;
    if (const QString why = UserFolderMove::unsafePaths(journal); !why.isEmpty())
        return lost(why);
    if (lstatOf(journalPath) || errno != ENOENT) {
        QString refusal;
        std::optional<FolderMoveJournal> read =
            FolderMoveJournal::read(journalPath, &refusal, FolderMoveJournal::sizeLimit(record->planned));
        // Only its list of files is taken, and only when the rest is what the program recorded.
        if (read && !sameRecordedMove(*read, *record))
            refusal = QStringLiteral("it does not match the program's record");
        else if (read)
            refusal = UserFolderMove::unsafePaths(*read);
        if (refusal.isEmpty()) {
            journal.files = std::move(read->files);
        } else {
            // Whoever could change it cannot keep the move from ending: the record alone is enough
            // to finish it, as when no journal was written. What was refused goes first (a link or
            // a pipe too), so that nothing is read from it or written through it.
            r.journalRefused = refusal;
            if (::unlink(QFile::encodeName(journalPath).constData()) != 0 && errno != ENOENT)
                return lost(QStringLiteral("%1 cannot be removed").arg(QDir::toNativeSeparators(journalPath)));
        }
    }
    // Without a journal (cut short before it was written, after every file was in place, or refused)
    // the files are found again in the recorded folders.
    for (const Tree &t : journal.trees) {
        if (!UserFolderMove::makeFolders(t.to))
            return lost(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(t.to)));
    }
    UserFolderMove::removeLeftoverCopies(journal);
    BaseFolderMove::Result done = finish(journal, journalPath, options, true);
    done.journalRefused = r.journalRefused;
    done.place = r.place;
    return done;
}

BaseFolderMove::Result moveOwned(const UserFileContext &context, const QString &newSetting, const UserFolderMove::Options &options)
{
    BaseFolderMove::Result r;
    r.newSetting = newSetting;
    if (BaseFolderMove::pending()) {
        // A move cut short goes first; the new one starts from where it left the setting. One that
        // still waits for its folder is never dropped here: the user gives it up first.
        const BaseFolderMove::Result earlier = resumeOwned(options);
        if (earlier.status == BaseFolderMove::Status::waitingForFolder) {
            r.status = BaseFolderMove::Status::earlierWaiting;
            r.detail = earlier.detail;
            r.place = earlier.place;
            return r;
        }
        if (earlier.status == BaseFolderMove::Status::notSaved)
            return earlier;
        if (earlier.status == BaseFolderMove::Status::stopped) {
            r.status = BaseFolderMove::Status::busy;
            return r;
        }
    }
    UserFileContext ctx = context;
    ctx.backupFolderSetting = Preferences::open()->value(BackupSettingsStore::kFolder).toString();
    UserFolderMove::Plan plan = UserFolderMove::plan(ctx, ctx.backupFolderSetting, newSetting);
    if (plan.refusal != UserFolderMove::Refusal::none) {
        r.status = BaseFolderMove::Status::refused;
        r.outcome.refusal = plan.refusal;
        r.outcome.refusalPath = plan.refusalPath;
        r.outcome.refusalOther = plan.refusalOther;
        r.outcome.error = plan.error;
        return r;
    }
    if (plan.journal.trees.empty()) {
        // The same folders: only the setting's text changes.
        FolderMoveJournal none = plan.journal;
        return finish(none, QString(), options, false);
    }

    const QString journalPath = QDir(plan.journalFolder).filePath(FolderMoveJournal::fileName());
    Record record;
    record.journal = journalPath;
    record.oldSetting = plan.journal.oldSetting;
    record.newSetting = plan.journal.newSetting;
    record.oldRoots = rootsOf(ctx, plan.journal.oldSetting);
    record.newRoots = rootsOf(ctx, newSetting);
    record.userTag = AttachmentPaths::userTag(ctx);
    record.userFolder = _backupUserFolderNameForCurrentUser(ctx);
    record.trees = plan.journal.trees;
    record.planned = qint64(plan.journal.files.size());
    record.journalFolder = plan.journalFolder;
    record.newPlace = existingPart(plan.journalFolder);
    record.placeToken = QString::number(QRandomGenerator::system()->generate64(), 16)
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    if (const std::optional<struct stat> st = lstatOf(record.newPlace)) {
        record.newDevice = quint64(st->st_dev);
        record.newInode = quint64(st->st_ino);
    }
    if (const QString why = untrusted(record, journalPath); !why.isEmpty()) {
        r.status = BaseFolderMove::Status::notRecorded;
        r.detail = why;
        return r;
    }
    // On the program's own record before anything on disk changes: whatever a kill leaves, the next
    // start knows of it.
    {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        prefs->setValue(BaseFolderMove::kRecordKey, recordText(record));
        prefs->setValue(BaseFolderMove::kPendingKey, journalPath);
        const QString error = preferencesError(*prefs);
        if (!error.isEmpty()) {
            dropRecord(*prefs);
            preferencesError(*prefs);
            r.status = BaseFolderMove::Status::notRecorded;
            r.detail = error;
            return r;
        }
    }
    tellStage(options, UserFolderMove::Stage::recorded);

    QStringList made;
    auto notWritable = [&](const QString &why) {
        for (const QString &f : made)
            QDir().rmdir(f);
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        dropRecord(*prefs);
        preferencesError(*prefs);
        r.status = BaseFolderMove::Status::refused;
        r.outcome.refusal = UserFolderMove::Refusal::baseNotWritable;
        r.outcome.refusalPath = plan.base.isEmpty() ? plan.journalFolder : plan.base;
        r.outcome.error = why;
        return r;
    };
    for (const FolderMoveJournal::Tree &t : plan.journal.trees) {
        if (!UserFolderMove::makeFolders(t.to, &made))
            return notWritable(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(t.to)));
    }
    // The folder made is on record before any file goes into it: that folder, and no other of the
    // same names, is where the move finishes.
    if (const std::optional<struct stat> st = lstatOf(record.journalFolder); st && S_ISDIR(st->st_mode)) {
        record.madeDevice = quint64(st->st_dev);
        record.madeInode = quint64(st->st_ino);
    } else {
        return notWritable(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(record.journalFolder)));
    }
    {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        prefs->setValue(BaseFolderMove::kRecordKey, recordText(record));
        if (const QString error = preferencesError(*prefs); !error.isEmpty())
            return notWritable(error);
    }
    plan.journal.placeToken = record.placeToken;
    const FileResult written = plan.journal.write(journalPath);
    if (!written.ok)
        return notWritable(written.error);
    tellStage(options, UserFolderMove::Stage::journalWritten);
    return finish(plan.journal, journalPath, options, false);
}

BaseFolderMove::Result giveUpOwned()
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    const StoredMove stored(*prefs);
    if (stored.none())
        return {};
    BaseFolderMove::Result r = stored.result();
    // The files already moved stay where they are; only a folder the program can vouch for (the
    // record's own) is remembered to be listed.
    std::vector<LeftPlace> left = leftPlaces(*prefs);
    const std::optional<Record> record = recordFrom(stored.text);
    if (record && untrusted(*record, stored.journalPath).isEmpty()) {
        r.newSetting = record->newSetting;
        r.place = record->journalFolder;
        for (const Tree &t : record->trees) {
            const std::optional<UserFolderPlace> at = userFolderPlace(t.to, record->newRoots, *record);
            const bool known = std::any_of(left.begin(), left.end(), [&t](const LeftPlace &p) { return p.anexos == t.to; });
            if (at && at->anexos && !known)
                left.push_back({t.to, record->userTag});
        }
    }
    storeLeftPlaces(*prefs, left);
    dropRecord(*prefs);
    if (const QString error = preferencesError(*prefs); !error.isEmpty()) {
        r.status = BaseFolderMove::Status::notRecorded;
        r.detail = error;
        return r;
    }
    r.status = BaseFolderMove::Status::givenUp;
    return r;
}

BaseFolderMove::Result retargetOwned(const QString &folder, const UserFolderMove::Options &options)
{
    BaseFolderMove::Result r;
    r.newSetting = folder;
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    const StoredMove stored(*prefs);
    const QString &journalPath = stored.journalPath;
    const std::optional<Record> record = recordFrom(stored.text);
    // Nothing on record, or nothing the program can act on: the resume says so.
    if (!record || !untrusted(*record, journalPath).isEmpty())
        return resumeOwned(options);
    r.place = record->journalFolder;
    auto refused = [&r](UserFolderMove::Refusal why, const QString &path, const QString &other, const QString &error) {
        r.status = BaseFolderMove::Status::refused;
        r.outcome.refusal = why;
        r.outcome.refusalPath = path;
        r.outcome.refusalOther = other;
        r.outcome.error = error;
        return r;
    };
    const QString setting = AttachmentPaths::_normalizeBackupBaseFolder(folder.trimmed(), record->userTag);
    if (setting.isEmpty() || !detail::isExistingDir(setting))
        return refused(UserFolderMove::Refusal::baseMissing, folder.trimmed(), QString(),
                       QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    const QString base = UserFolderMove::resolvedPath(setting);
    // The same folders below the new place as below the old one.
    std::vector<Tree> trees;
    for (const Tree &t : record->trees) {
        const std::optional<UserFolderPlace> at = userFolderPlace(t.to, record->newRoots, *record);
        if (!at || !at->inBase) {
            r.status = BaseFolderMove::Status::wrongPlace;
            r.detail = t.to;
            return r;
        }
        trees.push_back({t.from, base + QLatin1Char('/') + at->rel});
    }
    const UserFolderMove::Plan checked = UserFolderMove::checkTrees(trees, base);
    if (checked.refusal != UserFolderMove::Refusal::none)
        return refused(checked.refusal, checked.refusalPath, checked.refusalOther, checked.error);
    if (checked.journal.trees.size() != trees.size()) {
        // The folders the files came from: not where the disk is.
        r.status = BaseFolderMove::Status::wrongPlace;
        r.detail = record->journalFolder;
        return r;
    }
    // Only the disk the move wrote to holds the folder it made there.
    if (!isFolder(checked.journalFolder)) {
        r.status = BaseFolderMove::Status::wrongPlace;
        r.detail = checked.journalFolder;
        return r;
    }
    // Folders of the same names elsewhere are not it: the files already moved are not there.
    if (!isMadeFolder(*record, checked.journalFolder)) {
        r.status = BaseFolderMove::Status::notMadeFolder;
        r.detail = waitedFolder(*record);
        return r;
    }
    Record next = *record;
    next.newSetting = setting;
    next.newRoots = {base};
    next.trees = checked.journal.trees;
    next.journalFolder = checked.journalFolder;
    next.journal = QDir(next.journalFolder).filePath(FolderMoveJournal::fileName());
    next.newPlace = next.journalFolder;
    if (const std::optional<struct stat> st = lstatOf(next.newPlace)) {
        next.newDevice = quint64(st->st_dev);
        next.newInode = quint64(st->st_ino);
        // The same folder where it is now, its disk's number there.
        if (next.madeInode != 0) {
            next.madeDevice = next.newDevice;
            next.madeInode = next.newInode;
        }
    }
    if (const QString why = untrusted(next, next.journal); !why.isEmpty()) {
        r.status = BaseFolderMove::Status::notRecorded;
        r.detail = why;
        return r;
    }
    // The journal the move wrote there goes on with it, rewritten for its new place first (one already
    // rewritten, by a run cut short here, too); anything else there is refused by the resume.
    if (std::optional<FolderMoveJournal> j = FolderMoveJournal::read(next.journal, nullptr, FolderMoveJournal::sizeLimit(record->planned));
        j && (sameRecordedMove(*j, *record) || sameRecordedMove(*j, next))) {
        j->newSetting = next.newSetting;
        j->trees = next.trees;
        const FileResult written = j->write(next.journal);
        if (!written.ok) {
            r.status = BaseFolderMove::Status::notRecorded;
            r.detail = written.error;
            return r;
        }
        tellStage(options, UserFolderMove::Stage::journalWritten);
    }
    prefs->setValue(BaseFolderMove::kRecordKey, recordText(next));
    prefs->setValue(BaseFolderMove::kPendingKey, next.journal);
    if (const QString error = preferencesError(*prefs); !error.isEmpty()) {
        r.status = BaseFolderMove::Status::notRecorded;
        r.detail = error;
        return r;
    }
    tellStage(options, UserFolderMove::Stage::recorded);
    return resumeOwned(options);
}

} // namespace
} // namespace folder_move_detail

bool BaseFolderMove::running()
{
    return s_running.load();
}

bool BaseFolderMove::pending()
{
    using namespace folder_move_detail;
    return !StoredMove(*Preferences::open()).none();
}

void BaseFolderMove::requestStop()
{
    s_stop = true;
}

std::optional<BaseFolderMove::Waiting> BaseFolderMove::waiting()
{
    using namespace folder_move_detail;
    const std::optional<Record> record = recordFrom(Preferences::open()->value(kRecordKey).toString());
    if (!record)
        return std::nullopt;
    return Waiting{waitedFolder(*record), record->journalFolder};
}

QString BaseFolderMove::waitingRefusal(bool pt)
{
    using namespace folder_move_detail;
    const std::optional<Record> record = recordFrom(Preferences::open()->value(kRecordKey).toString());
    if (!record || newPlaceIsThere(*record))
        return {};
    Result r;
    r.status = Status::earlierWaiting;
    r.detail = waitedFolder(*record);
    return describe(r, pt);
}

BaseFolderMove::Result BaseFolderMove::move(const UserFileContext &ctx, const QString &newSetting, const UserFolderMove::Options &options)
{
    return whileOwned(newSetting, [&] { return folder_move_detail::moveOwned(ctx, newSetting, options); });
}

BaseFolderMove::Result BaseFolderMove::resumePending(const UserFolderMove::Options &options)
{
    return whileOwned(QString(), [&] { return folder_move_detail::resumeOwned(options); });
}

BaseFolderMove::Result BaseFolderMove::giveUp()
{
    return whileOwned(QString(), [] { return folder_move_detail::giveUpOwned(); });
}

BaseFolderMove::Result BaseFolderMove::retarget(const QString &folder, const UserFolderMove::Options &options)
{
    return whileOwned(folder, [&] { return folder_move_detail::retargetOwned(folder, options); });
}

FolderMoveEvents *BaseFolderMove::events()
{
    static FolderMoveEvents *const events = new FolderMoveEvents;
    return events;
}

namespace {

// `done`, then every page that shows a waiting move looks again.
std::function<void(const BaseFolderMove::Result &)> andTell(std::function<void(const BaseFolderMove::Result &)> done)
{
    return [done = std::move(done)](const BaseFolderMove::Result &r) {
        if (done)
            done(r);
        Q_EMIT BaseFolderMove::events()->ended();
    };
}

} // namespace

void BaseFolderMove::start(const UserFileContext &ctx, const QString &newSetting, QObject *context,
                           std::function<void(const BaseFolderMove::Result &)> done, const UserFolderMove::Options &options)
{
    runInBackground(context, [ctx, newSetting, options] { return move(ctx, newSetting, options); }, andTell(std::move(done)));
}

void BaseFolderMove::startResume(QObject *context, std::function<void(const BaseFolderMove::Result &)> done)
{
    runInBackground(context, [] { return resumePending(); }, andTell(std::move(done)));
}

void BaseFolderMove::startGiveUp(QObject *context, std::function<void(const BaseFolderMove::Result &)> done)
{
    runInBackground(context, [] { return giveUp(); }, andTell(std::move(done)));
}

void BaseFolderMove::startRetarget(const QString &folder, QObject *context,
                                   std::function<void(const BaseFolderMove::Result &)> done,
                                   const UserFolderMove::Options &options)
{
    runInBackground(context, [folder, options] { return retarget(folder, options); }, andTell(std::move(done)));
}

} // namespace folvarin
