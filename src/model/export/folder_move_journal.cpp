#include "model/export/folder_move_journal.h"

#include "model/export/atomic_file.h"
#include "model/json.h"
#include "model/json_text.h"

#include <QFile>
#include <QSet>
#include <QUtf8StringView>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvarin {

namespace {

constexpr int kVersion = 1;
constexpr const char *kKind = "folvarin_folder_move";
// A journal entry is a tree index and a path of at most PATH_MAX bytes, escaped: a few KiB at worst.
constexpr qint64 kBytesPerFile = 8 * 1024;
constexpr qint64 kBaseBytes = 4 * 1024 * 1024;

std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json *v = jsonMember(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return fromStd(v->get<std::string>());
}

// A name that is not UTF-8 cannot be JSON text: it goes as its bytes in base64.
Json pathJson(const QByteArray &path)
{
    if (QUtf8StringView(path).isValidUtf8())
        return std::string(path.constData(), size_t(path.size()));
    return Json{{"bytes", path.toBase64().toStdString()}};
}

std::optional<QByteArray> pathFrom(const Json &v)
{
    if (v.is_string()) {
        const std::string &s = v.get_ref<const std::string &>();
        return QByteArray(s.data(), qsizetype(s.size()));
    }
    if (!v.is_object())
        return std::nullopt;
    const Json *b = jsonMember(v, "bytes");
    if (!b || !b->is_string())
        return std::nullopt;
    const std::string &s = b->get_ref<const std::string &>();
    const QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(QByteArray(s.data(), qsizetype(s.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return r.decoded;
}

} // namespace

QString FolderMoveJournal::fileName()
{
    return QStringLiteral(".folvarin-folder-move.json");
}

qint64 FolderMoveJournal::sizeLimit(qint64 plannedFiles)
{
    return kBaseBytes + std::max<qint64>(plannedFiles, 0) * kBytesPerFile;
}

bool FolderMoveJournal::isTreeRelative(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\0'))
        return false;
    for (const QByteArray &segment : path.split('/')) {
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    }
    return true;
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
        f.push_back(Json::array({e.tree, pathJson(e.path)}));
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
    // A file listed more than once is settled and counted once.
    QSet<QByteArray> seen;
    seen.reserve(qsizetype(files->size()));
    for (const Json &f : *files) {
        if (!f.is_array() || f.size() != 2)
            return std::nullopt;
        const std::optional<int> tree = jsonInt(f[0]);
        const std::optional<QByteArray> path = pathFrom(f[1]);
        // A path that climbs out of its tree is not one this program wrote.
        if (!tree || *tree < 0 || *tree >= int(out.trees.size()) || !path || !isTreeRelative(*path))
            return std::nullopt;
        const QByteArray key = QByteArray::number(*tree) + '\0' + *path;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.files.push_back({*tree, *path});
    }
    return out;
}

FileResult FolderMoveJournal::write(const QString &path) const
{
    return writeFileAtomically(path, toBytes(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString FolderMoveJournal::untrustedFile(const struct stat &st, uid_t user)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (st.st_uid != user)
        return QStringLiteral("not the user's own file");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("its group or others may write it");
    return {};
}

std::optional<FolderMoveJournal> FolderMoveJournal::read(const QString &path, QString *error, qint64 maxBytes)
{
    auto fail = [error](const QString &why) -> std::optional<FolderMoveJournal> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ELOOP ? QStringLiteral("a link, not a folder move record")
                                   : QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (const QString why = untrustedFile(st, ::geteuid()); !why.isEmpty())
        return fail(why);
    if (qint64(st.st_size) > maxBytes)
        return fail(QStringLiteral("larger than a folder move record can be"));
    // Read up to one byte past the limit: a file that grows meanwhile is refused too.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return fail(QStringLiteral("larger than a folder move record can be"));
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(bytes.size()) * 2)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    std::optional<FolderMoveJournal> j = fromBytes(bytes);
    if (!j)
        return fail(QStringLiteral("not a folder move record"));
    return j;
}

} // namespace folvarin
