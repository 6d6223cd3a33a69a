/*
 * Writes a move's Record as JSON text for the preferences, reads it back, and decides whether what
 * came back may be acted on. recordFrom checks only that the fields are there with the right
 * types; untrusted then checks the values, so a record read back has to pass both before its paths
 * are used. userFolderPlace supplies the rule behind that second check: a folder counts as the
 * user's only when its path is spelled in one of four fixed ways. sameRecordedMove compares a
 * journal with the record, and dropRecord is the one function here that changes the preferences.
 */
#include "backup/base_folder_move_record_internal.h"

#include "model/export/user_folder_move.h"
#include "model/json.h"
#include "model/json_text.h"

#include <QDir>

namespace folvarin::folder_move_detail {

// The keys must stay the same as those recordFrom looks up. A mandatory key renamed on one side
// makes stored records unreadable, so a move already on record could no longer be finished.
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
    // Written even when empty, with both numbers as "0". A record without a mark thus reads back
    // with the same three values as one that lacks these keys.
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
    // Tells a missing or wrongly typed field, which gives nullopt, from an empty string, which is
    // a valid value: `new_setting` may be empty.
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
            // One bad entry refuses the whole list; skipping it would quietly shorten the roots
            // that the folders are checked against.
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
        // `ok` starts false and stays so when the key is missing. Text that is no number, or one
        // above 64 bits such as 18446744073709551616, gives nullopt as well, never 0.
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
        // With a mark present both numbers are required. An inode left at 0 would tell
        // isMadeFolder that the folder is not made yet, and it would then accept any folder.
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
        // A malformed pair refuses the record, since dropping it would leave a folder out of the
        // move. An empty list passes here and is refused by untrusted.
        if (!from || !to || !from->is_string() || !to->is_string())
            return std::nullopt;
        r.trees.push_back({fromStd(from->get<std::string>()), fromStd(to->get<std::string>())});
    }
    return r;
}

// One path component. These names are joined into paths, where a slash or ".." would lead
// elsewhere and a zero character would end the path early in a system call.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

// Compares text only and looks at no disk, so roots must come without a trailing slash. With tag
// "u1" and root "/mnt/b", "/mnt/b/u1/Anexos" gives rel "u1/Anexos" with inBase true, and
// "/mnt/b/Anexos/u1" gives inBase false.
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

namespace {

bool isUserFolder(const QString &folder, const QStringList &roots, const Record &r)
{
    return userFolderPlace(folder, roots, r).has_value();
}

} // namespace

QString untrusted(const Record &r, const QString &journalPath)
{
    // Two empty paths would compare equal, hence the separate test for an empty journal.
    if (r.journal != journalPath || r.journal.isEmpty() || r.trees.empty())
        return QStringLiteral("the record does not name this journal");
    // Must come before the trees are checked, because isUserFolder builds its accepted paths from
    // these two names.
    if (!isPlainName(r.userTag) || !isPlainName(r.userFolder))
        return QStringLiteral("the record's user folder names are not plain names");
    for (const QString &root : r.oldRoots + r.newRoots + QStringList{r.newPlace, r.journalFolder}) {
        if (!UserFolderMove::isPlainFolder(root))
            return QStringLiteral("%1 is not a plain folder").arg(QDir::toNativeSeparators(root));
    }
    for (const Tree &t : r.trees) {
        // Sources are matched against the old roots and targets against the new ones, so a pair
        // written the wrong way round is refused unless the roots coincide.
        if (!UserFolderMove::isPlainFolder(t.from) || !isUserFolder(t.from, r.oldRoots, r))
            return QStringLiteral("%1 is not one of the user's folders").arg(QDir::toNativeSeparators(t.from));
        if (!UserFolderMove::isPlainFolder(t.to) || !isUserFolder(t.to, r.newRoots, r))
            return QStringLiteral("%1 is not one of the user's folders").arg(QDir::toNativeSeparators(t.to));
        // The added slash keeps "/mnt/base2/u1/Anexos" from passing as inside "/mnt/base".
        if (!t.to.startsWith(r.journalFolder + QLatin1Char('/')))
            return QStringLiteral("%1 is not inside %2").arg(QDir::toNativeSeparators(t.to), r.journalFolder);
    }
    if (QFileInfo(r.journal).absolutePath() != r.journalFolder)
        return QStringLiteral("the journal is not beside the new folders");
    return {};
}

bool sameRecordedMove(const FolderMoveJournal &j, const Record &r)
{
    // The sizes are compared first so that the loop can index both lists. Order counts: the same
    // trees listed differently are another move.
    bool same = j.oldSetting == r.oldSetting && j.newSetting == r.newSetting && j.trees.size() == r.trees.size();
    for (size_t i = 0; same && i < j.trees.size(); ++i)
        same = j.trees[i].from == r.trees[i].from && j.trees[i].to == r.trees[i].to;
    return same;
}

QString waitedFolder(const Record &r)
{
    const QString chosen = r.newSetting.trimmed();
    return chosen.isEmpty() ? r.journalFolder : chosen;
}

void dropRecord(QSettings &prefs)
{
    // Both keys go together, since StoredMove::none() still sees a move while either has text.
    // Nothing is synced here, which lets a caller change the setting in the same write.
    prefs.remove(BaseFolderMove::kPendingKey);
    prefs.remove(BaseFolderMove::kRecordKey);
}

} // namespace folvarin::folder_move_detail
