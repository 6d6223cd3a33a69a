#include "model/export/folder_move_journal.h"

#include "model/export/atomic_file.h"
#include "model/json.h"
#include "model/json_text.h"

#include <QFile>

namespace folvarin {

namespace {

constexpr int kVersion = 1;
constexpr const char *kKind = "folvarin_folder_move";

std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json *v = jsonMember(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return fromStd(v->get<std::string>());
}

} // namespace

QString FolderMoveJournal::fileName()
{
    return QStringLiteral(".folvarin-folder-move.json");
}

QByteArray FolderMoveJournal::toBytes() const
{
    Json j = Json::object();
    j[kKind] = kVersion;
    j["old_setting"] = toStd(oldSetting);
    j["new_setting"] = toStd(newSetting);
    Json t = Json::array();
    for (const Tree &tree : trees)
        t.push_back(Json{{"from", toStd(tree.from)}, {"to", toStd(tree.to)}});
    j["trees"] = std::move(t);
    Json f = Json::array();
    for (const Entry &e : files)
        f.push_back(Json::array({e.tree, toStd(e.path)}));
    j["files"] = std::move(f);
    return QByteArray::fromStdString(j.dump(1));
}

std::optional<FolderMoveJournal> FolderMoveJournal::fromBytes(const QByteArray &bytes)
{
    const std::optional<Json> parsed = parseJsonLimited(bytes, 8);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json &j = *parsed;
    const Json *version = jsonMember(j, kKind);
    if (!version || jsonInt(*version) != kVersion)
        return std::nullopt;
    FolderMoveJournal out;
    const std::optional<QString> oldSetting = textMember(j, "old_setting");
    const std::optional<QString> newSetting = textMember(j, "new_setting");
    const Json *trees = jsonMember(j, "trees");
    const Json *files = jsonMember(j, "files");
    if (!oldSetting || !newSetting || !trees || !trees->is_array() || !files || !files->is_array())
        return std::nullopt;
    out.oldSetting = *oldSetting;
    out.newSetting = *newSetting;
    for (const Json &t : *trees) {
        const std::optional<QString> from = textMember(t, "from");
        const std::optional<QString> to = textMember(t, "to");
        if (!from || !to || from->isEmpty() || to->isEmpty())
            return std::nullopt;
        out.trees.push_back({*from, *to});
    }
    for (const Json &f : *files) {
        if (!f.is_array() || f.size() != 2 || !f[1].is_string())
            return std::nullopt;
        const std::optional<int> tree = jsonInt(f[0]);
        const QString path = fromStd(f[1].get<std::string>());
        // A path that climbs out of its tree is not one this program wrote.
        if (!tree || *tree < 0 || *tree >= int(out.trees.size()) || path.isEmpty() || path.startsWith(QLatin1Char('/'))
            || path == QLatin1String("..") || path.startsWith(QLatin1String("../")) || path.contains(QLatin1String("/../"))
            || path.endsWith(QLatin1String("/..")))
            return std::nullopt;
        out.files.push_back({*tree, path});
    }
    return out;
}

FileResult FolderMoveJournal::write(const QString &path) const
{
    return writeFileAtomically(path, toBytes(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<FolderMoveJournal> FolderMoveJournal::read(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    std::optional<FolderMoveJournal> j = fromBytes(f.readAll());
    if (!j && error)
        *error = QStringLiteral("not a folder move record");
    return j;
}

} // namespace folvarin
