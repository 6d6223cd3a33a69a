#include "model/export/folder_move_journal.h"

#include "model/export/atomic_file.h"
#include "model/json.h"
#include "model/json_text.h"

#include <QFile>
#include <QUtf8StringView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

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

// A name that is not UTF-8 cannot be JSON text: it goes as its bytes in base64.
Json pathJson(const QByteArray &path)
{
    if (QUtf8StringView(path).isValidUtf8())
        return std::string(path.constData(), size_t(path.size()));
    return Json{{"bytes", path.toBase64().toStdString()}};
}

QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The files already read, each (tree, path) once: a table of their indexes, so that a journal of a
// million files costs no node per file.
class EntrySet
{
public:
    explicit EntrySet(const std::vector<FolderMoveJournal::Entry> &files) : m_files(files) {}
    // False when `files[index]` was there already.
    bool insert(size_t index)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        if (!place(index))
            return false;
        ++m_count;
        return true;
    }

private:
    static size_t hashOf(const FolderMoveJournal::Entry &e)
    {
        return std::hash<std::string_view>()(std::string_view(e.path.constData(), size_t(e.path.size())))
            ^ (size_t(e.tree) * 0x9e3779b97f4a7c15ULL);
    }
    bool place(size_t index)
    {
        const FolderMoveJournal::Entry &e = m_files[index];
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hashOf(e) & mask;; at = (at + 1) & mask) {
            const quint32 held = m_slots[at];
            if (held == 0) {
                m_slots[at] = quint32(index + 1);
                return true;
            }
            const FolderMoveJournal::Entry &other = m_files[held - 1];
            if (other.tree == e.tree && other.path == e.path)
                return false;
        }
    }
    void grow()
    {
        std::vector<quint32> old(std::max<size_t>(64, m_slots.size() * 2), 0);
        old.swap(m_slots);
        for (const quint32 held : old) {
            if (held != 0)
                place(held - 1);
        }
    }
    const std::vector<FolderMoveJournal::Entry> &m_files;
    std::vector<quint32> m_slots;
    size_t m_count = 0;
};

// Reads a journal in one pass over its text, straight into its lists: no document is built, so a
// journal of a million files costs its entries' memory alone. The text is taken as `parseJsonLimited`
// with eight levels would take it (other members ignored), and refused as a whole at the first thing
// the program does not write: a member of the wrong kind, an entry that is not [tree, path], a path
// that climbs out of its tree, a tree index out of range. With `tokenOnly`, reading stops at the
// place token.
class JournalReader final : public nlohmann::json_sax<Json>
{
public:
    JournalReader(FolderMoveJournal &out, bool tokenOnly) : m_out(out), m_seen(out.files), m_tokenOnly(tokenOnly) {}

    bool tokenFound() const { return m_tokenFound; }
    // The whole text was read and is a journal.
    bool whole() const
    {
        if (!m_versionOk || !m_has[int(Top::oldSetting)] || !m_has[int(Top::newSetting)] || !m_has[int(Top::trees)]
            || !m_has[int(Top::files)])
            return false;
        return std::all_of(m_out.files.begin(), m_out.files.end(),
                           [n = int(m_out.trees.size())](const FolderMoveJournal::Entry &e) { return e.tree < n; });
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t n) override { return number(n >= 0 && n <= std::numeric_limits<int>::max() ? int(n) : -1); }
    bool number_unsigned(number_unsigned_t n) override { return number(n <= quint64(std::numeric_limits<int>::max()) ? int(n) : -1); }
    bool number_float(number_float_t, const string_t &) override { return scalar(); }
    bool string(string_t &s) override;
    bool binary(binary_t &) override { return false; }
    bool key(string_t &k) override;
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    enum class Top { none, kind, token, oldSetting, newSetting, trees, files, other, count };
    enum class Member { none, from, to, bytes, other };

    bool skipping() const { return m_skipFrom != 0; }
    // A value the program never writes where this one is: the journal is refused.
    bool scalar() { return skipping() || (m_depth == 1 && m_top == Top::other) || (m_depth == 3 && inTrees() && m_member == Member::other)
                      || (m_depth == 4 && m_member == Member::other); }
    bool inTrees() const { return m_top == Top::trees; }
    bool inFiles() const { return m_top == Top::files; }
    bool number(int n);
    bool open(bool object);
    bool close();

    FolderMoveJournal &m_out;
    EntrySet m_seen;
    bool m_tokenOnly;
    bool m_tokenFound = false;
    bool m_versionOk = false;
    bool m_has[int(Top::count)] = {};
    int m_depth = 0;
    int m_skipFrom = 0; // the depth of a container of no interest being read past
    Top m_top = Top::none;
    Member m_member = Member::none;
    // The tree or entry being read.
    std::optional<QString> m_from, m_to;
    int m_position = 0;
    int m_tree = -1;
    std::optional<QByteArray> m_path;
    bool m_bytesSeen = false;
};

bool JournalReader::key(string_t &k)
{
    if (skipping())
        return true;
    if (m_depth == 1) {
        m_top = k == kKind        ? Top::kind
            : k == "place_token" ? Top::token
            : k == "old_setting" ? Top::oldSetting
            : k == "new_setting" ? Top::newSetting
            : k == "trees"       ? Top::trees
            : k == "files"       ? Top::files
                                 : Top::other;
        // A member written twice is not the program's.
        if (m_top != Top::other && m_has[int(m_top)])
            return false;
        m_has[int(m_top)] = true;
    } else if (m_depth == 3 && inTrees()) {
        m_member = k == "from" ? Member::from : k == "to" ? Member::to : Member::other;
    } else if (m_depth == 4 && inFiles()) {
        m_member = k == "bytes" ? Member::bytes : Member::other;
    }
    return true;
}

bool JournalReader::number(int n)
{
    if (!skipping() && m_depth == 1 && m_top == Top::kind) {
        m_versionOk = n == kVersion;
        return m_versionOk;
    }
    if (!skipping() && m_depth == 3 && inFiles()) {
        if (m_position++ != 0 || n < 0)
            return false;
        m_tree = n;
        return true;
    }
    return scalar();
}

bool JournalReader::string(string_t &s)
{
    if (skipping())
        return true;
    if (m_depth == 1) {
        switch (m_top) {
        case Top::token:
            m_out.placeToken = fromStd(s);
            m_tokenFound = true;
            return !m_tokenOnly;
        case Top::oldSetting:
            m_out.oldSetting = fromStd(s);
            return true;
        case Top::newSetting:
            m_out.newSetting = fromStd(s);
            return true;
        case Top::other:
            return true;
        default:
            return false;
        }
    }
    if (m_depth == 3 && inTrees()) {
        if (m_member == Member::from)
            m_from = fromStd(s);
        else if (m_member == Member::to)
            m_to = fromStd(s);
        return true;
    }
    if (m_depth == 3 && inFiles()) {
        if (m_position++ != 1)
            return false;
        m_path = bytesOf(s);
        return true;
    }
    if (m_depth == 4 && inFiles() && m_member == Member::bytes) {
        const QByteArray::FromBase64Result r = QByteArray::fromBase64Encoding(bytesOf(s), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return false;
        m_path = r.decoded;
        m_bytesSeen = true;
        return true;
    }
    return scalar();
}

bool JournalReader::open(bool object)
{
    if (++m_depth > 8)
        return false;
    if (skipping())
        return true;
    switch (m_depth) {
    case 1:
        return object;
    case 2:
        if (m_top == Top::other) {
            m_skipFrom = m_depth;
            return true;
        }
        return !object && (inTrees() || inFiles());
    case 3:
        if (inTrees() && object) {
            m_from.reset();
            m_to.reset();
            m_member = Member::none;
            return true;
        }
        if (inFiles() && !object) {
            m_position = 0;
            m_tree = -1;
            m_path.reset();
            return true;
        }
        return false;
    case 4:
        if (inTrees() && m_member == Member::other) {
            m_skipFrom = m_depth;
            return true;
        }
        if (inFiles() && object && m_position++ == 1) {
            m_bytesSeen = false;
            m_member = Member::none;
            return true;
        }
        return false;
    default: // inside a path's object
        if (m_member == Member::other) {
            m_skipFrom = m_depth;
            return true;
        }
        return false;
    }
}

bool JournalReader::close()
{
    const int depth = m_depth--;
    if (skipping()) {
        if (depth == m_skipFrom)
            m_skipFrom = 0;
        return true;
    }
    if (depth == 3 && inTrees()) {
        if (!m_from || !m_to || m_from->isEmpty() || m_to->isEmpty())
            return false;
        m_out.trees.push_back({*m_from, *m_to});
        return true;
    }
    if (depth == 3 && inFiles()) {
        // A path that climbs out of its tree is not one this program wrote.
        if (m_position != 2 || m_tree < 0 || !m_path || !FolderMoveJournal::isTreeRelative(*m_path))
            return false;
        m_out.files.push_back({m_tree, *m_path});
        // A file listed more than once is settled and counted once.
        if (!m_seen.insert(m_out.files.size() - 1))
            m_out.files.pop_back();
        return true;
    }
    if (depth == 4 && inFiles())
        return m_bytesSeen;
    return true;
}

// The journal file at `path`, read in pieces into `reader`: `error` says why it cannot be. With
// `headOnly`, no more than its first `maxBytes` are read, whatever its size.
bool readJournalFile(const QString &path, qint64 maxBytes, JournalReader &reader, QString *error, bool headOnly = false)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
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
    if (const QString why = FolderMoveJournal::untrustedFile(st, ::geteuid()); !why.isEmpty())
        return fail(why);
    if (!headOnly && qint64(st.st_size) > maxBytes)
        return fail(QStringLiteral("larger than a folder move record can be"));
    // Read up to the limit and one byte past it: a file that grows meanwhile is refused too.
    std::vector<char> buffer(size_t(headOnly ? 4096 : 1 << 20));
    qint64 total = 0;
    QString readError;
    const std::function<std::string_view()> next = [&]() -> std::string_view {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readError = QString::fromLocal8Bit(std::strerror(errno));
            if (n <= 0)
                return {};
            total += n;
            if (total > maxBytes && headOnly)
                return {};
            if (total > maxBytes) {
                readError = QStringLiteral("larger than a folder move record can be");
                return {};
            }
            return std::string_view(buffer.data(), size_t(n));
        }
    };
    const bool parsed = readJsonPieces(next, &reader);
    if (!readError.isEmpty())
        return fail(readError);
    if (!parsed && !(headOnly && reader.tokenFound()))
        return fail(QStringLiteral("not a folder move record"));
    return true;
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
    if (path.isEmpty() || path.contains('\0'))
        return false;
    // Segment by segment, without copying: a journal can name a million paths.
    const QByteArrayView all(path);
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf('/', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView segment = all.sliced(start, end - start);
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

QByteArray FolderMoveJournal::toBytes() const
{
    Json j = Json::object();
    j[kKind] = kVersion;
    // Before the lists: the token is found in the head of the file.
    if (!placeToken.isEmpty())
        j["place_token"] = toStd(placeToken);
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
    FolderMoveJournal out;
    JournalReader reader(out, false);
    bool given = false;
    const std::function<std::string_view()> next = [&]() -> std::string_view {
        if (std::exchange(given, true))
            return {};
        return std::string_view(bytes.constData(), size_t(bytes.size()));
    };
    if (!readJsonPieces(next, &reader) || !reader.whole())
        return std::nullopt;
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
    FolderMoveJournal out;
    JournalReader reader(out, false);
    if (!readJournalFile(path, maxBytes, reader, error))
        return std::nullopt;
    if (!reader.whole()) {
        if (error)
            *error = QStringLiteral("not a folder move record");
        return std::nullopt;
    }
    return out;
}

QString FolderMoveJournal::readPlaceToken(const QString &path)
{
    FolderMoveJournal out;
    JournalReader reader(out, true);
    // The head is enough: the token comes before the lists.
    if (!readJournalFile(path, 64 * 1024, reader, nullptr, true) || !reader.tokenFound())
        return {};
    return out.placeToken;
}

} // namespace folvarin
