#include "backup/base_folder_move.h"

#include "backup/backup_settings_store.h"
#include "backup/client_attachments.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "model/export/path_text.h"
#include "model/json.h"
#include "model/json_text.h"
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

// At most this many stayed files are named one by one; the rest are counted.
constexpr int kNamedFiles = 50;
// The places that moves given up left files in, at most: each give-up adds one.
constexpr size_t kMaxLeftPlaces = 32;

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

using Tree = FolderMoveJournal::Tree;

// What a move may touch, as this program recorded it in the preferences before it began.
struct Record {
    QString journal;
    QString oldSetting;
    QString newSetting;
    QStringList oldRoots; // the folders, links resolved, that hold the user's folders before the move
    QStringList newRoots; // and after it
    QString userTag;      // the attachments folder's user name
    QString userFolder;   // the exports folder's user name
    std::vector<Tree> trees;
    qint64 planned = 0;   // files in the journal as first written
    QString newPlace;     // the deepest folder of the new folders' place that was there before the move
    quint64 newDevice = 0; // and its disk and inode then: a mount point without its disk has others
    quint64 newInode = 0;
    QString journalFolder;
    // The folder that holds the new folders once the move made it: its disk and inode, and the mark
    // written into its journal. A folder that merely holds folders of the same names has other ones.
    // None in a record of an earlier release; inode 0 until the move has made its folders.
    QString placeToken;
    quint64 madeDevice = 0;
    quint64 madeInode = 0;
};

QString recordText(const Record &r)
{
    Json j = Json::object();
    j["journal"] = toStd(r.journal);
    j["old_setting"] = toStd(r.oldSetting);
    j["new_setting"] = toStd(r.newSetting);
    Json oldRoots = Json::array();
    for (const QString &f : r.oldRoots)
        oldRoots.push_back(toStd(f));
    j["old_roots"] = std::move(oldRoots);
    Json newRoots = Json::array();
    for (const QString &f : r.newRoots)
        newRoots.push_back(toStd(f));
    j["new_roots"] = std::move(newRoots);
    j["user_tag"] = toStd(r.userTag);
    j["user_folder"] = toStd(r.userFolder);
    Json trees = Json::array();
    for (const Tree &t : r.trees)
        trees.push_back(Json{{"from", toStd(t.from)}, {"to", toStd(t.to)}});
    j["trees"] = std::move(trees);
    j["planned"] = r.planned;
    j["new_place"] = toStd(r.newPlace);
    j["new_device"] = std::to_string(r.newDevice);
    j["new_inode"] = std::to_string(r.newInode);
    j["journal_folder"] = toStd(r.journalFolder);
    j["place_token"] = toStd(r.placeToken);
    j["made_device"] = std::to_string(r.madeDevice);
    j["made_inode"] = std::to_string(r.madeInode);
    return fromStd(j.dump());
}

std::optional<Record> recordFrom(const QString &text)
{
    const std::optional<Json> parsed = parseJsonLimited(text.toUtf8(), 4);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json &j = *parsed;
    auto str = [&j](const char *key) -> std::optional<QString> {
        const Json *v = jsonMember(j, key);
        if (!v || !v->is_string())
            return std::nullopt;
        return fromStd(v->get<std::string>());
    };
    auto list = [&j](const char *key) -> std::optional<QStringList> {
        const Json *v = jsonMember(j, key);
        if (!v || !v->is_array())
            return std::nullopt;
        QStringList out;
        for (const Json &e : *v) {
            if (!e.is_string())
                return std::nullopt;
            out << fromStd(e.get<std::string>());
        }
        return out;
    };
    Record r;
    const auto journal = str("journal");
    const auto oldSetting = str("old_setting");
    const auto newSetting = str("new_setting");
    const auto oldRoots = list("old_roots");
    const auto newRoots = list("new_roots");
    const auto tag = str("user_tag");
    const auto folder = str("user_folder");
    const auto newPlace = str("new_place");
    const auto journalFolder = str("journal_folder");
    const Json *trees = jsonMember(j, "trees");
    const Json *planned = jsonMember(j, "planned");
    if (!journal || !oldSetting || !newSetting || !oldRoots || !newRoots || !tag || !folder || !newPlace
        || !journalFolder || !trees || !trees->is_array() || !planned || !planned->is_number_integer())
        return std::nullopt;
    r.journal = *journal;
    r.oldSetting = *oldSetting;
    r.newSetting = *newSetting;
    r.oldRoots = *oldRoots;
    r.newRoots = *newRoots;
    r.userTag = *tag;
    r.userFolder = *folder;
    r.newPlace = *newPlace;
    // Device and inode numbers are written as text: they need not fit a JSON integer.
    auto number = [&str](const char *key) -> std::optional<quint64> {
        const std::optional<QString> text = str(key);
        bool ok = false;
        const quint64 n = text ? text->toULongLong(&ok) : 0;
        return ok ? std::optional<quint64>(n) : std::nullopt;
    };
    const auto newDevice = number("new_device");
    const auto newInode = number("new_inode");
    if (!newDevice || !newInode)
        return std::nullopt;
    r.newDevice = *newDevice;
    r.newInode = *newInode;
    r.journalFolder = *journalFolder;
    // Written since the made folder is told from a look-alike; a record of an earlier release has none.
    if (const auto token = str("place_token")) {
        const auto madeDevice = number("made_device");
        const auto madeInode = number("made_inode");
        if (!madeDevice || !madeInode)
            return std::nullopt;
        r.placeToken = *token;
        r.madeDevice = *madeDevice;
        r.madeInode = *madeInode;
    }
    r.planned = planned->get<qint64>();
    for (const Json &t : *trees) {
        const Json *from = t.is_object() ? jsonMember(t, "from") : nullptr;
        const Json *to = t.is_object() ? jsonMember(t, "to") : nullptr;
        if (!from || !to || !from->is_string() || !to->is_string())
            return std::nullopt;
        r.trees.push_back({fromStd(from->get<std::string>()), fromStd(to->get<std::string>())});
    }
    return r;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

// Where one of the user's own folders lies below the folder that holds it: in a chosen base, the
// attachments and the exports; in the documents folder, the same the other way round.
struct UserFolderPlace {
    QString root;
    QString rel;
    bool anexos = false;
    bool inBase = false; // under a chosen base, not the documents folder
};

// `folder` as one of the user's own attachment or export folders under one of `roots`.
std::optional<UserFolderPlace> userFolderPlace(const QString &folder, const QStringList &roots, const Record &r)
{
    const QString anexos = QStringLiteral("Anexos");
    const QString exports = QStringLiteral("Exports");
    const struct {
        QString rel;
        bool anexos;
        bool inBase;
    } rels[] = {{r.userTag + QLatin1Char('/') + anexos, true, true},
                {r.userFolder + QLatin1Char('/') + exports, false, true},
                {anexos + QLatin1Char('/') + r.userTag, true, false},
                {exports + QLatin1Char('/') + r.userFolder, false, false}};
    for (const QString &root : roots) {
        for (const auto &rel : rels) {
            if (folder == root + QLatin1Char('/') + rel.rel)
                return UserFolderPlace{root, rel.rel, rel.anexos, rel.inBase};
        }
    }
    return std::nullopt;
}

bool isUserFolder(const QString &folder, const QStringList &roots, const Record &r)
{
    return userFolderPlace(folder, roots, r).has_value();
}

// Why the record cannot be acted on; empty when it can.
QString untrusted(const Record &r, const QString &journalPath)
{
    if (r.journal != journalPath || r.journal.isEmpty() || r.trees.empty())
        return QStringLiteral("the record does not name this journal");
    if (!isPlainName(r.userTag) || !isPlainName(r.userFolder))
        return QStringLiteral("the record's user folder names are not plain names");
    for (const QString &root : r.oldRoots + r.newRoots + QStringList{r.newPlace, r.journalFolder}) {
        if (!UserFolderMove::isPlainFolder(root))
            return QStringLiteral("%1 is not a plain folder").arg(QDir::toNativeSeparators(root));
    }
    for (const Tree &t : r.trees) {
        if (!UserFolderMove::isPlainFolder(t.from) || !isUserFolder(t.from, r.oldRoots, r))
            return QStringLiteral("%1 is not one of the user's folders").arg(QDir::toNativeSeparators(t.from));
        if (!UserFolderMove::isPlainFolder(t.to) || !isUserFolder(t.to, r.newRoots, r))
            return QStringLiteral("%1 is not one of the user's folders").arg(QDir::toNativeSeparators(t.to));
        if (!t.to.startsWith(r.journalFolder + QLatin1Char('/')))
            return QStringLiteral("%1 is not inside %2").arg(QDir::toNativeSeparators(t.to), r.journalFolder);
    }
    if (QFileInfo(r.journal).absolutePath() != r.journalFolder)
        return QStringLiteral("the journal is not beside the new folders");
    return {};
}

std::optional<struct stat> lstatOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool isFolder(const QString &path)
{
    const std::optional<struct stat> st = lstatOf(path);
    return st && S_ISDIR(st->st_mode);
}

bool sameRecordedMove(const FolderMoveJournal &j, const Record &r)
{
    bool same = j.oldSetting == r.oldSetting && j.newSetting == r.newSetting && j.trees.size() == r.trees.size();
    for (size_t i = 0; same && i < j.trees.size(); ++i)
        same = j.trees[i].from == r.trees[i].from && j.trees[i].to == r.trees[i].to;
    return same;
}

// `folder` is the folder the move made to hold its new folders, reached where it is now (a link
// resolved, the disk mounted elsewhere): on the disk it was made on, its inode; on a disk whose number
// changed with the mount, the mark its journal keeps. Files the move has already placed lie only there.
bool isMadeFolder(const Record &r, const QString &folder)
{
    const std::optional<struct stat> st = lstatOf(folder);
    if (!st || !S_ISDIR(st->st_mode))
        return false;
    const QString journal = QDir(folder).filePath(FolderMoveJournal::fileName());
    if (r.placeToken.isEmpty()) {
        // Recorded by an earlier release, which kept no mark: the journal of this very move is there.
        const std::optional<FolderMoveJournal> j = FolderMoveJournal::read(journal, nullptr, FolderMoveJournal::sizeLimit(r.planned));
        return j && j->oldSetting == r.oldSetting && j->trees.size() == r.trees.size()
            && std::equal(j->trees.begin(), j->trees.end(), r.trees.begin(), [](const Tree &a, const Tree &b) { return a.from == b.from; });
    }
    // Not made yet: no file has moved, any place of the same folders will do.
    if (r.madeInode == 0)
        return true;
    const bool sameDisk = quint64(st->st_dev) == r.madeDevice;
    if (sameDisk && quint64(st->st_ino) != r.madeInode)
        return false;
    const QString token = FolderMoveJournal::readPlaceToken(journal);
    if (!token.isEmpty())
        return token == r.placeToken;
    // No journal (the move had placed every file): the inode alone, on its own disk.
    return sameDisk;
}

// The new base is there: its folders are, or the folder that held them is the same folder of the same
// disk as when the move began (the empty mount point of a disk not mounted is not), or holds something.
// Once the move has made its folder, only that folder will do: another disk mounted in its place, or
// folders of the same names made there meanwhile, are not where its files went.
bool newPlaceIsThere(const Record &r)
{
    if (isFolder(r.journalFolder))
        return r.madeInode == 0 || isMadeFolder(r, r.journalFolder);
    if (r.madeInode != 0)
        return false;
    const std::optional<struct stat> st = lstatOf(r.newPlace);
    if (!st || !S_ISDIR(st->st_mode))
        return false;
    return (quint64(st->st_dev) == r.newDevice && quint64(st->st_ino) == r.newInode) || !QDir(r.newPlace).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The folder a move waits for: the base the user chose, or the one its files go to.
QString waitedFolder(const Record &r)
{
    const QString chosen = r.newSetting.trimmed();
    return chosen.isEmpty() ? r.journalFolder : chosen;
}

// The move on record: its journal's path and the record's text, both empty when there is none.
struct StoredMove
{
    QString journalPath;
    QString text;

    explicit StoredMove(QSettings &prefs)
        : journalPath(prefs.value(BaseFolderMove::kPendingKey).toString()),
          text(prefs.value(BaseFolderMove::kRecordKey).toString())
    {
    }
    bool none() const { return journalPath.isEmpty() && text.isEmpty(); }
    // A result about this move, placed at its journal's folder until the record says better.
    BaseFolderMove::Result result() const
    {
        BaseFolderMove::Result r;
        r.journalPath = journalPath;
        r.place = journalPath.isEmpty() ? QString() : QFileInfo(journalPath).absolutePath();
        return r;
    }
};

QString existingPart(const QString &path)
{
    QString head = QDir::cleanPath(path);
    while (!lstatOf(head) && head != QLatin1String("/"))
        head = QFileInfo(head).absolutePath();
    return head;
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

void dropRecord(QSettings &prefs)
{
    prefs.remove(BaseFolderMove::kPendingKey);
    prefs.remove(BaseFolderMove::kRecordKey);
}

// An attachment folder a move given up left files in.
struct LeftPlace {
    QString anexos;
    QString userTag;
};

// The attachment folder of a user's own as the program names it: `<base>/<user tag>/Anexos`, or
// `<documents>/Folvarin/Anexos/<user tag>` for a move to the documents folder; absolute, written plainly.
bool isLeftPlaceShape(const LeftPlace &p)
{
    if (!isPlainName(p.userTag) || !p.anexos.startsWith(QLatin1Char('/')) || QDir::cleanPath(p.anexos) != p.anexos)
        return false;
    return p.anexos.endsWith(QLatin1Char('/') + p.userTag + QStringLiteral("/Anexos"))
        || p.anexos.endsWith(QStringLiteral("/Folvarin/Anexos/") + p.userTag);
}

// The places as the program wrote them: any other entry is dropped, and a list longer than the
// program keeps is not its own at all. Only the user's preferences hold them, but what is listed
// from there can be deleted from the attachments page.
std::vector<LeftPlace> leftPlaces(QSettings &prefs)
{
    std::vector<LeftPlace> out;
    const std::optional<Json> parsed = parseJsonLimited(prefs.value(BaseFolderMove::kLeftKey).toString().toUtf8(), 3);
    if (!parsed || !parsed->is_array() || parsed->size() > kMaxLeftPlaces)
        return out;
    for (const Json &e : *parsed) {
        const Json *anexos = e.is_object() ? jsonMember(e, "anexos") : nullptr;
        const Json *tag = e.is_object() ? jsonMember(e, "user_tag") : nullptr;
        if (!anexos || !tag || !anexos->is_string() || !tag->is_string())
            continue;
        const LeftPlace p{fromStd(anexos->get<std::string>()), fromStd(tag->get<std::string>())};
        if (isLeftPlaceShape(p))
            out.push_back(p);
    }
    return out;
}

void storeLeftPlaces(QSettings &prefs, std::vector<LeftPlace> places)
{
    if (places.empty()) {
        prefs.remove(BaseFolderMove::kLeftKey);
        return;
    }
    // The newest are kept.
    if (places.size() > kMaxLeftPlaces)
        places.erase(places.begin(), places.end() - std::ptrdiff_t(kMaxLeftPlaces));
    Json list = Json::array();
    for (const LeftPlace &p : places)
        list.push_back(Json{{"anexos", toStd(p.anexos)}, {"user_tag", toStd(p.userTag)}});
    prefs.setValue(BaseFolderMove::kLeftKey, fromStd(list.dump()));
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

QString fileCount(int n, bool pt)
{
    if (pt)
        return n == 1 ? QStringLiteral("1 ficheiro") : QStringLiteral("%1 ficheiros").arg(n);
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

QString reasonText(const UserFolderMove::Kept &k, bool pt)
{
    switch (k.why) {
    case UserFolderMove::KeptReason::nameTaken:
        return pt ? QStringLiteral("a nova pasta já tem um ficheiro com este nome")
                  : QStringLiteral("the new folder already has a file of this name");
    case UserFolderMove::KeptReason::notAFile:
        return pt ? QStringLiteral("não é um ficheiro comum") : QStringLiteral("not a regular file");
    case UserFolderMove::KeptReason::oldFolderLocked:
        return pt ? QStringLiteral("a pasta anterior não deixa retirá-lo")
                  : QStringLiteral("the previous folder does not let it be taken out");
    case UserFolderMove::KeptReason::changing:
        return pt ? QStringLiteral("mudou enquanto era copiado") : QStringLiteral("it changed while it was being copied");
    case UserFolderMove::KeptReason::unreadable:
        return pt ? QStringLiteral("não foi possível ler esta pasta") : QStringLiteral("this folder could not be read");
    case UserFolderMove::KeptReason::failed:
        break;
    }
    return (pt ? QStringLiteral("não foi possível copiá-lo (%1)") : QStringLiteral("it could not be copied (%1)"))
        .arg(k.detail);
}

QString nothingChanged(bool pt)
{
    return pt ? QStringLiteral(" A pasta base não mudou e nada foi movido.")
              : QStringLiteral(" The base folder did not change and nothing was moved.");
}

QString refusalText(const UserFolderMove::Outcome &o, bool pt)
{
    const QString path = QDir::toNativeSeparators(o.refusalPath);
    const QString other = QDir::toNativeSeparators(o.refusalOther);
    switch (o.refusal) {
    case UserFolderMove::Refusal::baseMissing:
        return (pt ? QStringLiteral("A pasta %1 não existe.") : QStringLiteral("The folder %1 does not exist.")).arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::baseNotWritable:
        return (pt ? QStringLiteral("Não é possível criar as pastas dos anexos e das exportações em %1.")
                   : QStringLiteral("The attachment and export folders cannot be created in %1."))
                   .arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::nested:
        return (pt ? QStringLiteral("A pasta escolhida (%1) e a pasta %2, que teria de mudar, ficam uma dentro da outra.")
                   : QStringLiteral("The chosen folder (%1) and the folder %2, which would have to move, lie inside each other."))
                   .arg(path, other)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::noRoom:
        return (pt ? QStringLiteral("Não há espaço em %1: os ficheiros precisam de %2.")
                   : QStringLiteral("There is not enough room in %1: the files need %2."))
                   .arg(path, ClientAttachments::_fmtSize(o.refusalOther.toLongLong()))
            + nothingChanged(pt);
    case UserFolderMove::Refusal::none:
        break;
    }
    return {};
}

QString keptLines(const UserFolderMove::Outcome &o, bool pt)
{
    QStringList lines;
    const int named = std::min<int>(int(o.kept.size()), kNamedFiles);
    for (int i = 0; i < named; ++i) {
        const UserFolderMove::Kept &k = o.kept[size_t(i)];
        lines << QDir::toNativeSeparators(k.path) + QStringLiteral(" — ") + reasonText(k, pt);
    }
    if (int(o.kept.size()) > named)
        lines << (pt ? QStringLiteral("… e mais %1.") : QStringLiteral("… and %1 more.")).arg(int(o.kept.size()) - named);
    return lines.join(QLatin1Char('\n'));
}

// The new base, what moved there and, one by one, the files that stayed and why.
QString keptText(const BaseFolderMove::Result &r, bool pt)
{
    const UserFolderMove::Outcome &o = r.outcome;
    const QString base = QDir::toNativeSeparators(r.newSetting.trimmed());
    const int stayed = int(o.kept.size());
    QString text;
    if (pt) {
        text = QStringLiteral("A pasta base passou a ser %1").arg(base);
        text += o.moved == 0 ? QStringLiteral(", mas nenhum ficheiro passou para lá. ")
            : o.moved == 1   ? QStringLiteral(" e 1 ficheiro passou para lá. ")
                             : QStringLiteral(" e %1 ficheiros passaram para lá. ").arg(o.moved);
        text += stayed == 1 ? QStringLiteral("Este ficheiro ficou na pasta anterior, onde continua:\n")
                            : QStringLiteral("Estes %1 ficheiros ficaram na pasta anterior, onde continuam:\n").arg(stayed);
    } else {
        text = QStringLiteral("The base folder is now %1").arg(base);
        text += o.moved == 0 ? QStringLiteral(", but no file moved there. ")
                             : QStringLiteral(" and %1 moved there. ").arg(fileCount(o.moved, false));
        text += stayed == 1 ? QStringLiteral("This file stayed in the previous folder, where it still is:\n")
                            : QStringLiteral("These %1 files stayed in the previous folder, where they still are:\n").arg(stayed);
    }
    return text + keptLines(o, pt);
}

} // namespace

bool BaseFolderMove::running()
{
    return s_running.load();
}

bool BaseFolderMove::pending()
{
    return !StoredMove(*Preferences::open()).none();
}

void BaseFolderMove::requestStop()
{
    s_stop = true;
}

std::optional<BaseFolderMove::Waiting> BaseFolderMove::waiting()
{
    const std::optional<Record> record = recordFrom(Preferences::open()->value(kRecordKey).toString());
    if (!record)
        return std::nullopt;
    return Waiting{waitedFolder(*record), record->journalFolder};
}

QString BaseFolderMove::waitingRefusal(bool pt)
{
    const std::optional<Record> record = recordFrom(Preferences::open()->value(kRecordKey).toString());
    if (!record || newPlaceIsThere(*record))
        return {};
    Result r;
    r.status = Status::earlierWaiting;
    r.detail = waitedFolder(*record);
    return describe(r, pt);
}

QStringList BaseFolderMove::leftAttachmentRoots(const QString &userTag)
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    QStringList out;
    for (const LeftPlace &p : leftPlaces(*prefs)) {
        if (p.userTag == userTag && UserFolderMove::isPlainFolder(p.anexos))
            out << p.anexos;
    }
    return out;
}

BaseFolderMove::Result BaseFolderMove::move(const UserFileContext &ctx, const QString &newSetting, const UserFolderMove::Options &options)
{
    return whileOwned(newSetting, [&] { return moveOwned(ctx, newSetting, options); });
}

BaseFolderMove::Result BaseFolderMove::resumePending(const UserFolderMove::Options &options)
{
    return whileOwned(QString(), [&] { return resumeOwned(options); });
}

BaseFolderMove::Result BaseFolderMove::giveUp()
{
    return whileOwned(QString(), [] { return giveUpOwned(); });
}

BaseFolderMove::Result BaseFolderMove::retarget(const QString &folder, const UserFolderMove::Options &options)
{
    return whileOwned(folder, [&] { return retargetOwned(folder, options); });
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

bool BaseFolderMove::isPlainSuccess(const BaseFolderMove::Result &r)
{
    return r.status == BaseFolderMove::Status::moved && r.outcome.kept.empty() && r.outcome.error.isEmpty();
}

QString BaseFolderMove::busyText(bool pt)
{
    return pt ? QStringLiteral("Já está a decorrer uma mudança de pasta. A pasta base não mudou; tenta de novo quando terminar.")
              : QStringLiteral("A folder move is already running. The base folder did not change; try again when it has finished.");
}

QString BaseFolderMove::describe(const BaseFolderMove::Result &r, bool pt)
{
    const UserFolderMove::Outcome &o = r.outcome;
    const QString resumed = r.resumed ? (pt ? QStringLiteral("A mudança de pasta interrompida foi concluída. ")
                                            : QStringLiteral("The interrupted folder move was finished. "))
                                      : QString();
    switch (r.status) {
    case BaseFolderMove::Status::nothingPending:
        return {};
    case BaseFolderMove::Status::busy:
        return busyText(pt);
    case BaseFolderMove::Status::refused:
        return refusalText(o, pt);
    case BaseFolderMove::Status::notRecorded:
        return (pt ? QStringLiteral("Não foi possível registar a mudança de pasta (%1).")
                   : QStringLiteral("The folder move could not be recorded (%1)."))
                   .arg(r.detail)
            + nothingChanged(pt);
    case BaseFolderMove::Status::recordLost:
        return (pt ? QStringLiteral("Não foi possível concluir a mudança de pasta interrompida: o registo %1 não pode ser "
                                   "usado (%2). A pasta base continua a ser a anterior e nada foi mexido; os "
                                   "ficheiros que já tinham passado estão em %3.")
                  : QStringLiteral("The interrupted folder move could not be finished: its record %1 cannot be used "
                                   "(%2). The base folder is still the previous one and nothing was touched; the "
                                   "files that had already moved are in %3."))
                  .arg(QDir::toNativeSeparators(r.journalPath), r.detail, QDir::toNativeSeparators(r.place));
    case BaseFolderMove::Status::waitingForFolder:
        return (pt ? QStringLiteral("A mudança de pasta interrompida fica concluída quando a pasta %1 voltar a estar "
                                   "acessível. Até lá, a pasta base continua a ser a anterior. Em Backups, nas "
                                   "definições, podes indicar onde está agora essa pasta ou desistir da mudança.")
                  : QStringLiteral("The interrupted folder move will be finished once the folder %1 is back. Until "
                                   "then, the base folder is still the previous one. In Backups, under the settings, "
                                   "you can point the move to where that folder is now, or give it up."))
                  .arg(QDir::toNativeSeparators(r.detail));
    case BaseFolderMove::Status::earlierWaiting:
        return (pt ? QStringLiteral("A pasta base não mudou: a mudança anterior, para %1, ainda não terminou porque essa "
                                   "pasta não está acessível. Indica onde está agora essa pasta ou desiste dessa "
                                   "mudança antes de escolher outra.")
                  : QStringLiteral("The base folder did not change: the earlier move, to %1, has not finished because "
                                   "that folder cannot be reached. Point it to where that folder is now, or give it "
                                   "up, before choosing another."))
                  .arg(QDir::toNativeSeparators(r.detail));
    case BaseFolderMove::Status::givenUp:
        return (pt ? QStringLiteral("Desististe da mudança para %1. A pasta base não mudou. Os ficheiros que já tinham "
                                   "passado ficam em %2 e a página de anexos mostra-os a partir de lá; nada foi apagado.")
                  : QStringLiteral("You gave up the move to %1. The base folder did not change. The files that had "
                                   "already moved stay in %2 and the attachments page lists them from there; nothing "
                                   "was deleted."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.place));
    case BaseFolderMove::Status::wrongPlace:
        return (pt ? QStringLiteral("A mudança não foi retomada em %1: não há lá a pasta %2 que a mudança criou. Escolhe a "
                                   "pasta que corresponde a %3 no sítio onde o disco está agora.")
                  : QStringLiteral("The move was not resumed in %1: it does not hold the folder %2 that the move made. "
                                   "Choose the folder that stands for %3 where the disk is now."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.detail),
                       QDir::toNativeSeparators(QFileInfo(r.place).absolutePath()));
    case BaseFolderMove::Status::notMadeFolder:
        return (pt ? QStringLiteral("Esta pasta não é a que a mudança criou: %1 tem pastas com os mesmos nomes, mas não as "
                                   "que a mudança fez, nem os ficheiros que já lá estão. Nada foi movido e a mudança "
                                   "continua à espera da pasta %2: indica onde está agora esse disco, ou desiste da mudança.")
                  : QStringLiteral("This is not the folder the move made: %1 holds folders of the same names, but not "
                                   "the ones the move made, nor the files already there. Nothing was moved and the move "
                                   "still waits for the folder %2: point to where that disk is now, or give the move up."))
                  .arg(QDir::toNativeSeparators(r.newSetting.trimmed()), QDir::toNativeSeparators(r.detail));
    case BaseFolderMove::Status::stopped:
        return (pt ? QStringLiteral("A mudança de pasta parou com %1 já na nova pasta. Fica concluída no próximo arranque; até "
                                   "lá, a pasta base continua a ser a anterior.")
                  : QStringLiteral("The folder move stopped with %1 already in the new folder. It is finished at the next "
                                   "start; until then, the base folder is still the previous one."))
                  .arg(fileCount(o.moved, pt));
    case BaseFolderMove::Status::notSaved:
        return (pt ? QStringLiteral("%1 na nova pasta, mas não foi possível guardar a nova pasta base (%2). Fica guardada no "
                                   "próximo arranque.")
                  : QStringLiteral("%1 in the new folder, but the new base folder could not be saved (%2). It is saved at "
                                   "the next start."))
                  .arg(fileCount(o.moved, pt), r.detail);
    case BaseFolderMove::Status::moved:
        break;
    }
    const QString base = QDir::toNativeSeparators(r.newSetting.trimmed());
    if (!r.journalRefused.isEmpty()) {
        // Finished without the journal's list: the files found now are counted; the others had moved before.
        const QString head = (pt ? QStringLiteral("A mudança de pasta interrompida foi concluída a partir das preferências do "
                                                  "programa: o ficheiro de registo %1 foi recusado (%2) e não foi usado. ")
                                 : QStringLiteral("The interrupted folder move was finished from the program's preferences: "
                                                  "the record file %1 was refused (%2) and not used. "))
                                 .arg(QDir::toNativeSeparators(r.journalPath), r.journalRefused);
        if (o.kept.empty()) {
            const QString where = base.isEmpty() ? QDir::toNativeSeparators(r.place) : base;
            return head
                + (pt ? QStringLiteral("Os anexos e as exportações estão todos em %1: %2 agora, e os que já tinham "
                                       "passado antes da interrupção também lá estão.")
                          .arg(where, o.moved == 1 ? QStringLiteral("1 ficheiro passou")
                                                   : QStringLiteral("%1 ficheiros passaram").arg(o.moved))
                      : QStringLiteral("Attachments and exports are all in %1: %2 moved now, and those that had moved "
                                       "before the interruption are there too.")
                          .arg(where, fileCount(o.moved, false)));
        }
        return head + keptText(r, pt);
    }
    if (o.kept.empty()) {
        if (o.moved == 0 && !r.resumed)
            return {};
        return resumed
            + (pt ? QStringLiteral("Os anexos e as exportações passaram para a nova pasta: %1.")
                  : QStringLiteral("Attachments and exports moved to the new folder: %1."))
                  .arg(fileCount(o.moved, pt));
    }
    return resumed + keptText(r, pt);
}
} // namespace folvarin
