/*
 * Keeps accounts, sessions and the users' table rows in one SQLite file, and answers in the shapes
 * and error wording of a hosted database. Sign-up, sign-in and recovery turn an email and a
 * password or code into a user or a session. Table calls pass tableFor() first, then tie their SQL
 * to the caller's id through buildWhere() or the owner checks in writeRows(). Values enter through
 * toSql() and leave through fromSql(). The methods share one named Qt connection, so they belong
 * on the thread that called open(), which has to succeed before table calls are answered.
 */
#include "platform/backend/embedded_store.h"

#include "model/json_text.h"
#include "model/timestamp.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/table_schema.h"
#include "platform/background_work.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cmath>

namespace folvarin {

namespace errs = backend_errors;

namespace {

// verifyRecovery() stores misses 1 to 4 and deletes the code on the fifth, so the count in the
// table does not reach this number.
constexpr int kRecoveryMaxAttempts = 5;
// In seconds, added to the clock when a code is made. The text of the recovery mail promises 1
// hour, so the two change together.
constexpr qint64 kRecoveryLifetimeSecs = 3600;
// Compared with QString::size(), which counts UTF-16 units, and the password is not trimmed: five
// letters and a space are long enough.
constexpr int kMinPasswordLength = 6;
const QString kSystemSender = QStringLiteral("Folvarin <no-reply@localhost>");

// UTC to the millisecond (2026-07-14T09:25:39.120Z), from the program's clock, so the times rows
// keep compare as text with each other and with an instant written the same way.
QString nowIso()
{
    // Going through whole milliseconds drops the finer digits before the count is scaled back to
    // microseconds: 1500.7 ms becomes 1500, then 1500000 µs.
    const qint64 ms = Timestamp::now().toMSecsSinceEpoch();
    return Timestamp::fromMicrosSinceEpoch(ms * 1000, true).toIsoString();
}

// A double quote inside the name is not doubled, so a name that comes from a caller has to be
// found in the schema first, as select() and writeRows() do through TableSchema::column().
QString quoted(const QString &identifier)
{
    // Identifiers come from the schema only; quoting keeps reserved words usable.
    return u'"' + identifier + u'"';
}

// createSchema() relies on Integer giving exactly INTEGER: SQLite accepts AUTOINCREMENT on no
// other type name.
QString sqlType(TableSchema::Type t)
{
    switch (t) {
    case TableSchema::Type::Integer: return QStringLiteral("INTEGER");
    case TableSchema::Type::Real: return QStringLiteral("REAL");
    case TableSchema::Type::Text:
    case TableSchema::Type::JsonDoc: return QStringLiteral("TEXT");
    }
    // Reached just for a value outside the enum. With no default case in the switch, a compiler
    // can still warn about a type added later.
    return QStringLiteral("TEXT");
}

// A JSON value as the column stores it; the error matches what the hosted database reports.
Result<QVariant> toSql(const TableSchema::Column &col, const Json &v)
{
    // Null passes for every column type. Whether the column may hold it is left to SQLite's NOT
    // NULL check, whose failure sqlError() puts into words.
    if (v.is_null())
        return Result<QVariant>::success(QVariant());
    switch (col.type) {
    case TableSchema::Type::JsonDoc:
        // The whole value is kept as JSON text, so a document that is just a string keeps its
        // quotes and reads back as a string.
        return Result<QVariant>::success(fromStd(v.dump()));
    case TableSchema::Type::Text:
        if (v.is_string())
            return Result<QVariant>::success(fromStd(v.get<std::string>()));
        // Other kinds are kept as their JSON text and not refused: the number 12 is stored as the
        // text 12 and true as the text true. They read back as strings.
        return Result<QVariant>::success(fromStd(v.dump()));
    case TableSchema::Type::Integer: {
        if (v.is_number_integer())
            return Result<QVariant>::success(QVariant::fromValue(qlonglong(v.get<std::int64_t>())));
        if (v.is_number_float()) {
            // Whole floats are taken and fractions refused: 3.0 is stored as 3, while 3.5 is an
            // error. The limit 9.2e18 lies just under the largest 64-bit integer, about 9.223e18.
            const double d = v.get<double>();
            // Checked before the conversion, which is undefined for a value out of range (1e300).
            if (std::isfinite(d) && std::fabs(d) < 9.2e18 && d == std::trunc(d))
                return Result<QVariant>::success(QVariant::fromValue(qlonglong(d)));
            return Result<QVariant>::failure(errs::invalidInteger(fromStd(v.dump())));
        }
        // Numbers sent as text are accepted with blanks around them: " 42 " is stored as 42, while
        // "4x" fails and is quoted in the error as it was sent.
        if (v.is_string()) {
            bool ok = false;
            const qlonglong n = fromStd(v.get<std::string>()).trimmed().toLongLong(&ok);
            if (ok)
                return Result<QVariant>::success(QVariant::fromValue(n));
            return Result<QVariant>::failure(errs::invalidInteger(fromStd(v.get<std::string>())));
        }
        // Booleans, arrays and objects end here; true is not taken for 1.
        return Result<QVariant>::failure(errs::invalidInteger(fromStd(v.dump())));
    }
    case TableSchema::Type::Real: {
        if (v.is_number())
            return Result<QVariant>::success(v.get<double>());
        // `ok` stays false for whatever is not a number or a string holding one, so the
        // placeholder 0.0 below is not stored: " 1.5 " gives 1.5, while true and "abc" give the
        // error.
        bool ok = false;
        const double d = v.is_string() ? fromStd(v.get<std::string>()).trimmed().toDouble(&ok) : 0.0;
        if (ok)
            return Result<QVariant>::success(d);
        return Result<QVariant>::failure(errs::make(400, QStringLiteral("22P02"),
            QStringLiteral("invalid input syntax for type double precision: \"%1\"")
                .arg(v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump()))));
    }
    }
    return Result<QVariant>::success(QVariant());
}

// A stored document's text. Selected as its stored bytes: the text is read once, by the parser.
QByteArray documentBytes(const QVariant &v)
{
    // select() casts documents to BLOB, which arrive as a QByteArray. The read-backs in
    // writeRows(), update() and remove() select the plain TEXT column, which arrives as a string
    // and is encoded here.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// A stored document as JSON; a text that is no JSON stays a text.
Json documentFrom(const QByteArray &text, bool *unreadable)
{
    // The limited parser gives nothing both for broken text and for text nested too deep; the
    // check after it tells the two apart. The text abc just becomes a JSON string, while valid but
    // too deep brackets raise the flag as well. The flag is raised here and not cleared, so a
    // caller starts it at false and can share it among the columns of a row.
    if (std::optional<Json> parsed = parseJsonLimited(text))
        return std::move(*parsed);
    // The acceptor builds nothing, so it checks a deep text without recursing.
    if (unreadable && Json::accept(text.constBegin(), text.constEnd()))
        *unreadable = true;
    return Json(text.toStdString());
}

// Rows whose documents a concurrent reader takes together: a few megabytes of text at most.
constexpr size_t kConcurrentReadBatch = 256;

// Runs `work` for every index below `count`, on this thread and a few helpers, each index once;
// returns when all are done. The helpers take what the window's thread leaves of the processor, and
// count only the cores this program may run on.
void forEachConcurrently(size_t count, const std::function<void(size_t)> &work)
{
    // At least 1, so that `cores - 1` below cannot wrap around to a huge unsigned number.
    const size_t cores = size_t(std::max(1, QThread::idealThreadCount()));
    // One helper per 16 items, at most three, and one core left for the calling thread. With 8
    // cores, 256 items get 3 helpers, 40 items get 2 and 15 items get none; on a single core the
    // calling thread does it all.
    const size_t helpers = std::min({cores - 1, size_t(3), count / 16});
    std::atomic<size_t> next{0};
    // The atomic increment gives each index to one thread; the counter may run past `count`, which
    // ends the loops. `work` has to be fit for several threads at once and must not throw: an
    // exception leaving a helper thread ends the program.
    const auto run = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    // Declared after `next` and `run`, so it is destroyed before them. A jthread joins in its
    // destructor: that is the wait for the helpers, and it keeps the references they hold valid
    // until they finish.
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (size_t h = 0; h < helpers; ++h)
        threads.emplace_back([&run] {
            yieldToTheWindow();
            run();
        });
    // The calling thread takes its share too, so the work gets done even with no helper.
    run();
}

// A stored value as JSON. A document that is valid JSON but nests deeper than a document may is
// unreadable (`unreadable` set, its text in its place): copying or printing it would overflow the stack.
Json fromSql(const TableSchema::Column &col, const QVariant &v, bool *unreadable = nullptr)
{
    // The counterpart of toSql(): SQL NULL and JSON null stand for each other in every column
    // type.
    if (v.isNull())
        return nullptr;
    switch (col.type) {
    case TableSchema::Type::Integer: return Json(std::int64_t(v.toLongLong()));
    case TableSchema::Type::Real: return Json(v.toDouble());
    case TableSchema::Type::Text: return Json(toStd(v.toString()));
    case TableSchema::Type::JsonDoc:
        return documentFrom(documentBytes(v), unreadable);
    }
    return nullptr;
}

// Lists the columns in the order of allColumns(). rowFrom() reads values by position, so the two
// must keep the same order.
QString columnList(const TableSchema &t)
{
    QStringList names;
    for (const auto &c : t.columns)
        names << quoted(c.name);
    return names.join(QStringLiteral(", "));
}

// Value i of the current result row is stored under the name of cols[i], so `cols` has to match
// the SELECT list in order and length. The query must already stand on a row. One flag serves the
// whole row: it tells that some document was unreadable, not which one.
Json rowFrom(const TableSchema &t, const QSqlQuery &q, const std::vector<const TableSchema::Column *> &cols,
             bool *unreadable = nullptr)
{
    Json row = Json::object();
    for (int i = 0; i < int(cols.size()); ++i)
        row[toStd(cols[size_t(i)]->name)] = fromSql(*cols[size_t(i)], q.value(i), unreadable);
    Q_UNUSED(t)
    return row;
}

// A write transaction that takes the write lock when it begins. A deferred one that reads before it
// writes fails at once with "database is locked" when another connection (a second process, a backup
// tool) writes meanwhile; this one waits its turn within the busy time-out instead.
class WriteTransaction
{
public:
    // Callers must check isOpen() before they write: when BEGIN fails, say because the lock did
    // not come free in time, statements would otherwise commit one by one. SQLite has no nested
    // BEGIN, so a method that makes one of these cannot be called while another is open on the
    // same connection.
    explicit WriteTransaction(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery q(m_db);
        m_open = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_open)
            m_error = q.lastError().text();
    }
    // What lets a method return early on an error without undoing its writes by hand: unless
    // commit() succeeded or rollback() was called, leaving the scope rolls back.
    ~WriteTransaction()
    {
        if (m_open)
            rollback();
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }

    // On failure `m_open` stays set, so the destructor, or an explicit rollback(), still ends the
    // transaction. error() then holds the reason.
    bool commit()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT"))) {
            m_error = q.lastError().text();
            return false;
        }
        m_open = false;
        return true;
    }
    // `m_open` is cleared whatever ROLLBACK answers, so the destructor does not try a second time.
    void rollback()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
        m_open = false;
    }

private:
    // Copies of a QSqlDatabase refer to the same connection, so statements made through db() while
    // this object lives belong to its transaction.
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};

// The pointers lead into `t.columns`, so the schema has to outlive the list.
std::vector<const TableSchema::Column *> allColumns(const TableSchema &t)
{
    std::vector<const TableSchema::Column *> cols;
    for (const auto &c : t.columns)
        cols.push_back(&c);
    return cols;
}

// Turns a failed statement into the hosted database's wording where there is one.
BackendError sqlError(const TableSchema *t, const QSqlError &e)
{
    const QString text = e.text();
    static const QRegularExpression unique(QStringLiteral("UNIQUE constraint failed: ([^ ]+)"));
    static const QRegularExpression notNullRe(QStringLiteral("NOT NULL constraint failed: [^.]+\\.([A-Za-z0-9_]+)"));
    if (t) {
        const auto um = unique.match(text);
        if (um.hasMatch()) {
            QStringList cols;
            for (const QString &qualified : um.captured(1).split(u',')) {
                const QString c = qualified.section(u'.', 1).trimmed();
                if (!c.isEmpty())
                    cols << c;
            }
            const bool isPk = QSet<QString>(cols.begin(), cols.end())
                == QSet<QString>(t->primaryKey.begin(), t->primaryKey.end());
            return errs::duplicateKey(isPk ? t->name + QStringLiteral("_pkey")
                                           : t->name + u'_' + cols.join(u'_') + QStringLiteral("_key"));
        }
        // From "NOT NULL constraint failed: orders.total" the part after the dot, total, is
        // reported together with the table's name.
        const auto nm = notNullRe.match(text);
        if (nm.hasMatch())
            return errs::notNull(t->name, nm.captured(1));
    }
    // Without a table, or for a failure of another kind, SQLite's own text is passed on.
    return errs::storeFailure(text);
}


// WHERE text and values for the owner rule plus the caller's filters.
struct Where {
    // Starts with a space and WHERE, ready to be put behind a table name. It has one ? per entry
    // of `values`, in the same order.
    QString sql;
    QVariantList values;
};

// Builds the condition that keeps a caller to their own rows. With an owner column `user_id` and
// the filters a = null and b >= 5, the text is WHERE "user_id" = ? AND "a" IS NULL AND "b" >= ?,
// with the caller's id and 5 as values. An unknown column or a value that does not fit its column
// is an error, not a filter left out.
Result<Where> buildWhere(const TableSchema &t, const QString &userId, const std::vector<Filter> &filters)
{
    Where w;
    QStringList parts;
    // The owner rule comes first and is joined by AND, so the caller's filters can narrow the
    // result but not widen it to other users' rows.
    parts << quoted(t.ownerColumn) + QStringLiteral(" = ?");
    w.values << userId;
    for (const Filter &f : filters) {
        const TableSchema::Column *col = t.column(f.column);
        if (!col)
            return Result<Where>::failure(errs::columnMissing(t.name, f.column));
        // In SQL `= NULL` is true for no row, so equality with null needs its own form, which has
        // no placeholder and adds no value.
        if (f.op == Filter::Op::Eq && f.value.is_null()) {
            parts << quoted(col->name) + QStringLiteral(" IS NULL");
            continue;
        }
        // Filters are converted as stored values are, so "42" finds 42 in an integer column. A
        // null with >= is bound as NULL and matches no row.
        auto v = toSql(*col, f.value);
        if (!v.ok())
            return Result<Where>::failure(*v.error);
        parts << quoted(col->name) + (f.op == Filter::Op::Eq ? QStringLiteral(" = ?") : QStringLiteral(" >= ?"));
        w.values << v.value;
    }
    w.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return Result<Where>::success(w);
}

// Binds by position. Callers that need one more value, such as a row id, add it after this call,
// and its ? has to be the last in the statement.
void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
}

QString connectionName()
{
    // Qt keeps its connections in one registry for the whole process, so two stores need different
    // names: the first gets folvarin-embedded-0, the next folvarin-embedded-1.
    static std::atomic<int> counter{0};
    return QStringLiteral("folvarin-embedded-%1").arg(counter.fetch_add(1));
}

} // namespace

// The outbox path is built from `m_options`, because `options` has been moved from by then. That
// needs `m_options` to be declared before `m_outbox` in the class, as members are initialized in
// declaration order.
EmbeddedStore::EmbeddedStore(Options options)
    : m_options(std::move(options)), m_connection(connectionName()),
      m_outbox(QDir(m_options.dataDir).filePath(QStringLiteral("outbox")))
{
    // Password hashing gets at least one round, whatever the settings say.
    if (m_options.passwordIterations < 1)
        m_options.passwordIterations = 1;
}

EmbeddedStore::~EmbeddedStore()
{
    // The connection exists only once open() got as far as adding it; a store that was not opened
    // has nothing to close.
    if (QSqlDatabase::contains(m_connection)) {
        {
            // This handle lives in a block of its own because removeDatabase() expects that no
            // QSqlDatabase for the connection is still around. The `false` keeps the lookup from
            // opening a closed connection.
            QSqlDatabase d = QSqlDatabase::database(m_connection, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString EmbeddedStore::databasePath() const
{
    return QDir(m_options.dataDir).filePath(QStringLiteral("folvarin.sqlite"));
}

QString EmbeddedStore::outboxPath() const { return m_outbox.folder(); }

// Looks the connection up by name on each call, so no handle is kept in the object that would get
// in the way of its removal. It does not open it.
QSqlDatabase EmbeddedStore::db() const { return QSqlDatabase::database(m_connection, false); }

// Creates the folder, the file and the tables. `m_open` is set as the last step, so after a
// failure on the way tableFor() keeps refusing and a later call starts again from the top.
std::optional<BackendError> EmbeddedStore::open()
{
    // A second call after a success changes nothing.
    if (m_open)
        return std::nullopt;
    if (m_options.dataDir.isEmpty() || !QDir().mkpath(m_options.dataDir))
        return errs::storeFailure(QStringLiteral("the data folder cannot be created"));
    // For the owner alone. On a folder the execute bit is the right to enter it, so it cannot be
    // dropped.
    QFile::setPermissions(m_options.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    d.setDatabaseName(databasePath());
    // Milliseconds: a statement that meets another connection's lock retries for up to 5 seconds
    // before it fails. The wait in WriteTransaction rests on this, and the option has to be set
    // before the connection is opened.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d.open())
        return errs::storeFailure(d.lastError().text());
    // Narrowed before createSchema(), so the file is the owner's alone before tables are put in
    // it.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    if (auto e = createSchema())
        return e;
    m_open = true;
    return std::nullopt;
}

// Runs at every open, so each step has to bear repeating: tables and indexes are made IF NOT
// EXISTS, and missing columns are found by comparing the table with the schema. There is no
// transaction around it; a run that stops halfway is completed by the next one.
std::optional<BackendError> EmbeddedStore::createSchema()
{
    QSqlDatabase d = db();
    // The journal mode comes first because SQLite cannot switch to WAL inside a transaction. The
    // auth tables keep hashes of passwords, tokens and recovery codes, not the values themselves.
    // `auth_recovery` has the user as its key, so a user has at most one code.
    QStringList statements = {
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auth_users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
                       "password_hash TEXT NOT NULL, user_metadata TEXT, created_at TEXT, confirmed_at TEXT, "
                       "last_sign_in_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auth_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
                       "access_hash TEXT NOT NULL UNIQUE, refresh_hash TEXT NOT NULL UNIQUE, "
                       "access_expires_at INTEGER NOT NULL, created_at TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auth_recovery (user_id TEXT PRIMARY KEY, code_hash TEXT NOT NULL, "
                       "expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)"),
    };
    // No table is made WITHOUT ROWID. select(), writeRows() and update() address and order rows by
    // `rowid`, so it has to stay that way.
    for (const TableSchema &t : TableSchema::all()) {
        QStringList defs;
        for (const auto &c : t.columns) {
            QString def = quoted(c.name) + u' ' + sqlType(c.type);
            // SQLite allows AUTOINCREMENT only inline, straight after INTEGER PRIMARY KEY. NOT
            // NULL is left off such a column because SQLite fills in the number itself.
            if (c.autoIncrement)
                def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            if (c.notNull && !c.autoIncrement)
                def += QStringLiteral(" NOT NULL");
            defs << def;
        }
        // An inline key must not be declared twice, so the separate PRIMARY KEY clause is for the
        // other tables. The lookup is used without a check: a primary key has to name a column of
        // its own table.
        const bool inlinePk = t.primaryKey.size() == 1 && t.column(t.primaryKey.first())->autoIncrement;
        if (!inlinePk) {
            QStringList pk;
            for (const QString &c : t.primaryKey)
                pk << quoted(c);
            defs << QStringLiteral("PRIMARY KEY (") + pk.join(QStringLiteral(", ")) + u')';
        }
        for (const QStringList &key : t.uniqueKeys) {
            QStringList u;
            for (const QString &c : key)
                u << quoted(c);
            defs << QStringLiteral("UNIQUE (") + u.join(QStringLiteral(", ")) + u')';
        }
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(t.name) + QStringLiteral(" (")
                + defs.join(QStringLiteral(", ")) + u')';
        // Each query filters by owner, so that column needs an index. When it leads the primary
        // key, the key's own index already serves.
        if (t.ownerColumn != t.primaryKey.value(0))
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(t.name + QStringLiteral("_owner_idx"))
                    + QStringLiteral(" ON ") + quoted(t.name) + u'(' + quoted(t.ownerColumn) + u')';
        // The index name is made of the table and its columns: `orders` over a and b gives
        // orders_a_b_idx. As creation skips names that exist, other columns mean a new name and a
        // new index, while the old one stays.
        for (const QStringList &index : t.indexes) {
            QStringList cols;
            for (const QString &c : index)
                cols << quoted(c);
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ")
                    + quoted(t.name + u'_' + index.join(u'_') + QStringLiteral("_idx")) + QStringLiteral(" ON ")
                    + quoted(t.name) + u'(' + cols.join(QStringLiteral(", ")) + u')';
        }
    }
    for (const QString &s : statements) {
        QSqlQuery q(d);
        if (!q.exec(s))
            return errs::storeFailure(q.lastError().text());
    }
    // A store made before a column was added gets it now; a stamped one starts from the row's
    // creation time, so the rows keep their order by change.
    for (const TableSchema &t : TableSchema::all()) {
        // table_info gives a row per column the stored table really has; field 1 is its name.
        // CREATE TABLE IF NOT EXISTS leaves an older table as it was, so this is where the
        // difference shows.
        QSqlQuery info(d);
        if (!info.exec(QStringLiteral("PRAGMA table_info(") + quoted(t.name) + u')'))
            return errs::storeFailure(info.lastError().text());
        QSet<QString> have;
        while (info.next())
            have.insert(info.value(1).toString());
        // Ends the read before the table is altered, so no statement is still open on it.
        info.finish();
        for (const auto &c : t.columns) {
            // SQLite refuses to add a NOT NULL column that has no default, so such a column is
            // passed over. A column added to the schema of an existing table therefore has to be
            // nullable.
            if (have.contains(c.name) || c.notNull)
                continue;
            QSqlQuery add(d);
            if (!add.exec(QStringLiteral("ALTER TABLE ") + quoted(t.name) + QStringLiteral(" ADD COLUMN ")
                          + quoted(c.name) + u' ' + sqlType(c.type)))
                return errs::storeFailure(add.lastError().text());
            // Without this the old rows would hold NULL, and a select for what changed since a
            // time, a >= filter, would not find them.
            if (c.stampedOnWrite && t.column(QStringLiteral("created_at"))) {
                QSqlQuery fill(d);
                if (!fill.exec(QStringLiteral("UPDATE ") + quoted(t.name) + QStringLiteral(" SET ") + quoted(c.name)
                               + QStringLiteral(" = ") + quoted(QStringLiteral("created_at")) + QStringLiteral(" WHERE ")
                               + quoted(c.name) + QStringLiteral(" IS NULL")))
                    return errs::storeFailure(fill.lastError().text());
            }
        }
    }
    QSqlQuery version(d);
    if (!version.exec(QStringLiteral("PRAGMA user_version = 2")))
        return errs::storeFailure(version.lastError().text());
    return std::nullopt;
}

// ---- auth -----------------------------------------------------------------------------------------

QString EmbeddedStore::normalizeEmail(const QString &email) { return email.trimmed().toLower(); }

std::optional<BackendError> EmbeddedStore::checkSignUpInput(const QString &email, const QString &password)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!re.match(normalizeEmail(email)).hasMatch())
        return errs::invalidEmail();
    if (password.size() < kMinPasswordLength)
        return errs::weakPassword();
    return std::nullopt;
}

// Returns a hash to check in either case. For an unknown address, or when the query fails,
// `userId` stays empty, and that is how signInWithPassword() knows there is no account behind the
// hash.
EmbeddedStore::Credential EmbeddedStore::credentialFor(const QString &email)
{
    Credential c;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, password_hash FROM auth_users WHERE email = ?"));
    q.addBindValue(normalizeEmail(email));
    if (q.exec() && q.next()) {
        c.userId = q.value(0).toString();
        c.storedHash = q.value(1).toString();
        return c;
    }
    // Same cost as a real check, and it can never match: the "hash" is random bytes.
    if (m_decoyHash.isEmpty())
        m_decoyHash = QStringLiteral("pbkdf2_sha256$%1$%2$%3")
                          .arg(m_options.passwordIterations)
                          .arg(QString::fromLatin1(AuthCrypto::randomBytes(16).toBase64()),
                               QString::fromLatin1(AuthCrypto::randomBytes(32).toBase64()));
    c.storedHash = m_decoyHash;
    return c;
}

// Gives the user without tokens: `accessToken`, `refreshToken` and `expiresAt` are left for
// openSession() and refreshSession() to fill in. It opens no transaction, so it can be called
// inside one.
Result<Session> EmbeddedStore::userById(const QString &userId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, email, user_metadata FROM auth_users WHERE id = ?"));
    q.addBindValue(userId);
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    if (!q.next())
        return Result<Session>::failure(errs::make(404, QStringLiteral("user_not_found"), QStringLiteral("User not found")));
    Session s;
    s.userId = q.value(0).toString();
    s.email = q.value(1).toString();
    // Metadata that is missing, broken, too deep or not an object becomes an empty object, so
    // callers can look up keys without checking the kind first.
    const std::optional<Json> meta = parseJsonLimited(q.value(2).toString().toUtf8());
    s.userMetadata = meta && meta->is_object() ? *meta : Json::object();
    return Result<Session>::success(s);
}

// Checks no credentials: callers must have proved who the user is. Each call adds a row, so one
// user can have several sessions side by side.
Result<Session> EmbeddedStore::openSession(const QString &userId)
{
    auto user = userById(userId);
    if (!user.ok())
        return user;
    Session s = user.value;
    s.accessToken = AuthCrypto::randomToken();
    s.refreshToken = AuthCrypto::randomToken();
    // Seconds since 1970: with a lifetime of 3600, a token made at 1000000 ends at 1003600.
    s.expiresAt = QDateTime::currentSecsSinceEpoch() + m_options.accessTokenLifetimeSecs;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO auth_sessions (id, user_id, access_hash, refresh_hash, access_expires_at, "
                             "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
    q.addBindValue(userId);
    // The table gets the hashes, and the plain tokens exist just in the session returned. A token
    // is later found by hashing it again, so these columns and the lookups must use the same
    // function.
    q.addBindValue(AuthCrypto::sha256Hex(s.accessToken));
    q.addBindValue(AuthCrypto::sha256Hex(s.refreshToken));
    q.addBindValue(s.expiresAt);
    q.addBindValue(nowIso());
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    // The result is not looked at: the session is already stored, and a missing sign-in time does
    // not turn the sign-in into a failure.
    QSqlQuery touch(db());
    touch.prepare(QStringLiteral("UPDATE auth_users SET last_sign_in_at = ? WHERE id = ?"));
    touch.addBindValue(nowIso());
    touch.addBindValue(userId);
    touch.exec();
    return Result<Session>::success(s);
}

void EmbeddedStore::writeConfirmationMail(const QString &email, const QString &redirectTo)
{
    MailOutbox::Message m;
    m.kind = QStringLiteral("signup");
    m.from = kSystemSender;
    m.to = email;
    m.subject = QStringLiteral("Confirma o teu email / Confirm your email");
    m.body = QStringLiteral("A tua conta Folvarin está confirmada: já podes entrar com o teu email e palavra-passe.\n"
                            "Your Folvarin account is confirmed: you can sign in with your email and password.\n");
    // The link is added only when there is one; a blank address leaves the mail without it.
    if (!redirectTo.trimmed().isEmpty())
        m.body += QStringLiteral("\n") + MailOutbox::headerSafe(redirectTo) + u'\n';
    // The result is not used: the account is committed by now and stays valid without the mail.
    m_outbox.write(m);
}

// Takes the finished hash and not the password, so the slow hashing is over before the write lock
// is taken. Returns the new user without tokens; a session needs a sign-in.
Result<Session> EmbeddedStore::createUser(const QString &email, const QString &passwordHash, const Json &metadata,
                                          const QString &redirectTo)
{
    const QString normalized = normalizeEmail(email);
    {
        // Gives the common case its own error. Should another process add the same address between
        // this look and the insert, the UNIQUE rule on `email` stops the insert, which is then
        // reported as a store failure.
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT 1 FROM auth_users WHERE email = ?"));
        q.addBindValue(normalized);
        if (q.exec() && q.next())
            return Result<Session>::failure(errs::userExists());
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Taken once, so the creation and confirmation times of the account and the creation time of
    // its profile are equal.
    const QString now = nowIso();
    QSqlDatabase d = db();
    // The account and its profile are written together: if the second insert fails, leaving the
    // method rolls back the first, and no user is left without a profile.
    WriteTransaction tx(d);
    if (!tx.isOpen())
        return Result<Session>::failure(errs::storeFailure(tx.error()));
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO auth_users (id, email, password_hash, user_metadata, created_at, confirmed_at) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(normalized);
    q.addBindValue(passwordHash);
    q.addBindValue(fromStd((metadata.is_object() ? metadata : Json::object()).dump()));
    q.addBindValue(now);
    q.addBindValue(now);
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    // Every user gets a profile row, as the hosted project's sign-up trigger does.
    QSqlQuery p(d);
    p.prepare(QStringLiteral("INSERT INTO \"profiles\" (\"id\", \"email\", \"created_at\") VALUES (?, ?, ?)"));
    p.addBindValue(id);
    p.addBindValue(normalized);
    p.addBindValue(now);
    if (!p.exec())
        return Result<Session>::failure(errs::storeFailure(p.lastError().text()));
    if (!tx.commit())
        return Result<Session>::failure(errs::storeFailure(tx.error()));
    // After the commit, so an account that was rolled back leaves no mail behind.
    writeConfirmationMail(normalized, redirectTo);
    return userById(id);
}

Result<Session> EmbeddedStore::signUp(const QString &email, const QString &password, const Json &metadata,
                                      const QString &redirectTo)
{
    if (auto e = checkSignUpInput(email, password))
        return Result<Session>::failure(*e);
    // The input was checked first because hashing is slow on purpose; a refused address or
    // password does not pay for it.
    return createUser(email, AuthCrypto::hashPassword(password, m_options.passwordIterations), metadata, redirectTo);
}

Result<Session> EmbeddedStore::signInWithPassword(const QString &email, const QString &password)
{
    // The password is verified even when no account was found, and both cases end in the same
    // error, so neither the answer nor skipped hashing tells which one it was.
    const Credential c = credentialFor(email);
    const bool ok = AuthCrypto::verifyPassword(password, c.storedHash);
    if (!ok || c.userId.isEmpty())
        return Result<Session>::failure(errs::invalidCredentials());
    return openSession(c.userId);
}

// The new hash and the end of the other sessions form one transaction: there is no moment when the
// password is changed and the old sessions still count. An unknown user changes no row and gets a
// 404.
Result<Unit> EmbeddedStore::setPasswordHash(const QString &userId, const QString &passwordHash,
                                            const QString &keepAccessToken)
{
    WriteTransaction tx(db());
    if (!tx.isOpen())
        return Result<Unit>::failure(errs::storeFailure(tx.error()));
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE auth_users SET password_hash = ? WHERE id = ?"));
    q.addBindValue(passwordHash);
    q.addBindValue(userId);
    if (!q.exec())
        return Result<Unit>::failure(errs::storeFailure(q.lastError().text()));
    if (q.numRowsAffected() < 1)
        return Result<Unit>::failure(errs::make(404, QStringLiteral("user_not_found"), QStringLiteral("User not found")));
    // Whoever held the old password loses the sessions it opened; the one changing it stays.
    QSqlQuery end(db());
    end.prepare(QStringLiteral("DELETE FROM auth_sessions WHERE user_id = ? AND access_hash <> ?"));
    end.addBindValue(userId);
    end.addBindValue(keepAccessToken.isEmpty() ? QString() : AuthCrypto::sha256Hex(keepAccessToken));
    if (!end.exec())
        return Result<Unit>::failure(errs::storeFailure(end.lastError().text()));
    if (!tx.commit())
        return Result<Unit>::failure(errs::storeFailure(tx.error()));
    return Result<Unit>::success({});
}

// Hashes outside the transaction that setPasswordHash() opens, so other writers do not wait for
// it. The length is checked here because setPasswordHash() sees just the hash.
Result<Unit> EmbeddedStore::updatePassword(const QString &userId, const QString &newPassword,
                                           const QString &keepAccessToken)
{
    if (newPassword.size() < kMinPasswordLength)
        return Result<Unit>::failure(errs::weakPassword());
    return setPasswordHash(userId, AuthCrypto::hashPassword(newPassword, m_options.passwordIterations), keepAccessToken);
}

Result<Unit> EmbeddedStore::resendConfirmation(const QString &email, const QString &redirectTo)
{
    // The answer is the same whether the address is known, so it reveals no accounts. Every account
    // here is confirmed as it is created and its mail already written: a resend has nothing to send.
    Q_UNUSED(email);
    Q_UNUSED(redirectTo);
    return Result<Unit>::success({});
}

Result<Unit> EmbeddedStore::sendRecovery(const QString &email)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id FROM auth_users WHERE email = ?"));
    q.addBindValue(normalizeEmail(email));
    if (!q.exec())
        return Result<Unit>::failure(errs::storeFailure(q.lastError().text()));
    // An unknown address gets the same success as a known one, with no code made and no mail
    // written.
    if (!q.next())
        return Result<Unit>::success({});
    const QString userId = q.value(0).toString();
    const QString code = AuthCrypto::randomDigits(6);
    QSqlQuery w(db());
    // The user is the key of the table, so a new code replaces the one before it and the count of
    // misses starts again at 0.
    w.prepare(QStringLiteral("INSERT OR REPLACE INTO auth_recovery (user_id, code_hash, expires_at, attempts) "
                             "VALUES (?, ?, ?, 0)"));
    w.addBindValue(userId);
    // The user id goes into the hash, so the same digits give different hashes for two users.
    // verifyRecovery() has to build exactly the same text, colon included.
    w.addBindValue(AuthCrypto::sha256Hex(userId + u':' + code));
    w.addBindValue(QDateTime::currentSecsSinceEpoch() + kRecoveryLifetimeSecs);
    if (!w.exec())
        return Result<Unit>::failure(errs::storeFailure(w.lastError().text()));
    MailOutbox::Message m;
    m.kind = QStringLiteral("recovery");
    m.from = kSystemSender;
    m.to = normalizeEmail(email);
    m.subject = QStringLiteral("Recuperar palavra-passe / Reset password");
    m.body = QStringLiteral("Código de recuperação / Recovery code: %1\n\n"
                            "Cola este código na janela de recuperação da Folvarin (válido durante 1 hora).\n"
                            "Paste this code into Folvarin's recovery window (valid for 1 hour).\n")
                 .arg(code);
    // The code is stored before its mail is written. If the outbox fails, the caller gets the
    // error while the row stays; the next request replaces it.
    QString error;
    if (m_outbox.write(m, &error).isEmpty())
        return Result<Unit>::failure(errs::storeFailure(error));
    return Result<Unit>::success({});
}

// Trades a mailed code for a session. An unknown address, no pending code, a wrong one and an
// expired one all give the same answer. A match uses up the code and ends the user's sessions
// before a new one is opened; the password itself is changed separately.
Result<Session> EmbeddedStore::verifyRecovery(const QString &email, const QString &code)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT u.id, r.code_hash, r.expires_at, r.attempts FROM auth_users u "
                             "JOIN auth_recovery r ON r.user_id = u.id WHERE u.email = ?"));
    q.addBindValue(normalizeEmail(email));
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    if (!q.next())
        return Result<Session>::failure(errs::otpInvalid());
    const QString userId = q.value(0).toString();
    const QByteArray stored = q.value(1).toString().toLatin1();
    const qint64 expiresAt = q.value(2).toLongLong();
    const int attempts = q.value(3).toInt();
    // Blanks around a pasted code are dropped; the digits are then hashed together with the user
    // id, as sendRecovery() did.
    const QByteArray given = AuthCrypto::sha256Hex(userId + u':' + code.trimmed()).toLatin1();
    const bool match = AuthCrypto::constantTimeEquals(stored, given);
    // A right code is still refused once its time is over. The second named in `expires_at` itself
    // still counts as valid, unlike an access token's.
    if (!match || expiresAt < QDateTime::currentSecsSinceEpoch() || attempts >= kRecoveryMaxAttempts) {
        QSqlQuery bump(db());
        // Starting from 0, four wrong codes raise the count to 4. On the fifth, 4 + 1 reaches the
        // limit and the row is deleted, after which the right code fails too. An expired row is
        // deleted at the first try.
        if (attempts + 1 >= kRecoveryMaxAttempts || expiresAt < QDateTime::currentSecsSinceEpoch())
            bump.prepare(QStringLiteral("DELETE FROM auth_recovery WHERE user_id = ?"));
        else
            bump.prepare(QStringLiteral("UPDATE auth_recovery SET attempts = attempts + 1 WHERE user_id = ?"));
        bump.addBindValue(userId);
        bump.exec();
        return Result<Session>::failure(errs::otpInvalid());
    }
    QSqlQuery used(db());
    used.prepare(QStringLiteral("DELETE FROM auth_recovery WHERE user_id = ?"));
    used.addBindValue(userId);
    used.exec();
    // A recovery is for a password that may be known to someone else: their sessions end with it.
    QSqlQuery end(db());
    end.prepare(QStringLiteral("DELETE FROM auth_sessions WHERE user_id = ?"));
    end.addBindValue(userId);
    if (!end.exec())
        return Result<Session>::failure(errs::storeFailure(end.lastError().text()));
    return openSession(userId);
}

// Trades a refresh token for a new pair. The expiry of the access token plays no part, so a
// session can be renewed after it has run out.
Result<Session> EmbeddedStore::refreshSession(const QString &refreshToken)
{
    if (refreshToken.isEmpty())
        return Result<Session>::failure(errs::refreshTokenNotFound());
    // Read and rotation in one write transaction: a token is never used twice.
    WriteTransaction tx(db());
    if (!tx.isOpen())
        return Result<Session>::failure(errs::storeFailure(tx.error()));
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, user_id FROM auth_sessions WHERE refresh_hash = ?"));
    q.addBindValue(AuthCrypto::sha256Hex(refreshToken));
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    if (!q.next())
        return Result<Session>::failure(errs::refreshTokenNotFound());
    const QString sessionId = q.value(0).toString();
    // A session whose user is gone or cannot be read is reported as an unknown token; the
    // transaction ends without a change.
    auto user = userById(q.value(1).toString());
    if (!user.ok())
        return Result<Session>::failure(errs::refreshTokenNotFound());
    // Rotation: the used refresh token stops working.
    Session s = user.value;
    s.accessToken = AuthCrypto::randomToken();
    s.refreshToken = AuthCrypto::randomToken();
    s.expiresAt = QDateTime::currentSecsSinceEpoch() + m_options.accessTokenLifetimeSecs;
    // Both hashes are replaced in the same row: the session keeps its id, the old access token
    // stops working together with the old refresh token, and renewing adds no rows.
    QSqlQuery u(db());
    u.prepare(QStringLiteral("UPDATE auth_sessions SET access_hash = ?, refresh_hash = ?, access_expires_at = ? "
                             "WHERE id = ?"));
    u.addBindValue(AuthCrypto::sha256Hex(s.accessToken));
    u.addBindValue(AuthCrypto::sha256Hex(s.refreshToken));
    u.addBindValue(s.expiresAt);
    u.addBindValue(sessionId);
    if (!u.exec())
        return Result<Session>::failure(errs::storeFailure(u.lastError().text()));
    // Closes the read before COMMIT, so no statement is still open when the transaction ends.
    q.finish();
    if (!tx.commit())
        return Result<Session>::failure(errs::storeFailure(tx.error()));
    return Result<Session>::success(s);
}

// Tells an unknown token from one that has run out, so a caller can know when a refresh is worth
// trying.
Result<Session> EmbeddedStore::userForAccessToken(const QString &accessToken)
{
    if (accessToken.isEmpty())
        return Result<Session>::failure(errs::noSession());
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT user_id, access_expires_at FROM auth_sessions WHERE access_hash = ?"));
    q.addBindValue(AuthCrypto::sha256Hex(accessToken));
    if (!q.exec())
        return Result<Session>::failure(errs::storeFailure(q.lastError().text()));
    if (!q.next())
        return Result<Session>::failure(errs::jwtInvalid());
    // The end time itself is already too late: a token ending at 1003600 works through 1003599.
    // The row is left in place because it also holds the refresh hash.
    if (q.value(1).toLongLong() <= QDateTime::currentSecsSinceEpoch())
        return Result<Session>::failure(errs::jwtExpired());
    auto user = userById(q.value(0).toString());
    if (!user.ok())
        return Result<Session>::failure(errs::jwtInvalid());
    return user;
}

// The row holds both hashes, so the refresh token ends with the access token. A token that matches
// no row is a success too: the session is gone either way.
Result<Unit> EmbeddedStore::signOut(const QString &accessToken)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM auth_sessions WHERE access_hash = ?"));
    q.addBindValue(AuthCrypto::sha256Hex(accessToken));
    if (!q.exec())
        return Result<Unit>::failure(errs::storeFailure(q.lastError().text()));
    return Result<Unit>::success({});
}

// ---- tables ---------------------------------------------------------------------------------------

Result<const TableSchema *> EmbeddedStore::tableFor(const QString &userId, const QString &table) const
{
    // Table calls start here, and the order decides which error is reported: store not open, then
    // no user, then no such table. An empty user id must not get further, as it would become the
    // owner in buildWhere().
    if (!m_open)
        return Result<const TableSchema *>::failure(errs::storeFailure(QStringLiteral("the store is not open")));
    if (userId.isEmpty())
        return Result<const TableSchema *>::failure(errs::noSession());
    const TableSchema *t = TableSchema::find(table);
    if (!t)
        return Result<const TableSchema *>::failure(errs::relationMissing(table));
    return Result<const TableSchema *>::success(t);
}

// Checks the columns, builds the SQL, then reads row by row into batches, which `flush` turns into
// the answer. Without a concurrent reader a batch is one row, so both ways share the same path and
// the same order of rows.
Result<Json> EmbeddedStore::select(const QString &userId, const TableQuery &query)
{
    auto tr = tableFor(userId, query.table);
    if (!tr.ok())
        return Result<Json>::failure(*tr.error);
    const TableSchema &t = *tr.value;

    std::vector<const TableSchema::Column *> cols;
    const QString wanted = query.columns.trimmed();
    if (wanted.isEmpty() || wanted == QLatin1String("*")) {
        cols = allColumns(t);
    } else {
        // A * inside the list stands for all columns at that place. Names come out of the schema,
        // so what goes into the SQL is the schema's own spelling.
        for (const QString &raw : wanted.split(u',')) {
            const QString name = raw.trimmed();
            if (name == QLatin1String("*")) {
                const auto all = allColumns(t);
                cols.insert(cols.end(), all.begin(), all.end());
                continue;
            }
            const TableSchema::Column *c = t.column(name);
            if (!c)
                return Result<Json>::failure(errs::columnMissing(t.name, name));
            cols.push_back(c);
        }
    }
    auto where = buildWhere(t, userId, query.filters);
    if (!where.ok())
        return Result<Json>::failure(*where.error);

    QStringList names;
    for (const auto *c : cols) {
        // A document comes as its UTF-8 bytes, not decoded into a text and encoded back.
        names << (c->type == TableSchema::Type::JsonDoc ? QStringLiteral("CAST(%1 AS BLOB)").arg(quoted(c->name))
                                                        : quoted(c->name));
    }
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + quoted(t.name);
    if (!query.orderColumn.isEmpty()) {
        // The order column has to be in the table but not among the columns asked for.
        const TableSchema::Column *oc = t.column(query.orderColumn);
        if (!oc)
            return Result<Json>::failure(errs::columnMissing(t.name, query.orderColumn));
        // The hosted database's defaults: nulls last going up, first going down.
        sql += where.value.sql + QStringLiteral(" ORDER BY ") + quoted(oc->name)
            + (query.ascending ? QStringLiteral(" ASC NULLS LAST") : QStringLiteral(" DESC NULLS FIRST"))
            + QStringLiteral(", rowid ASC");
    } else if (std::none_of(cols.begin(), cols.end(),
                            [](const TableSchema::Column *c) { return c->type == TableSchema::Type::JsonDoc; })) {
        // No document: an index holding every column asked for answers without reading the rows.
        sql += where.value.sql + QStringLiteral(" ORDER BY rowid ASC");
    } else {
        // In the order they were written. Asked for in one go, SQLite finds the rows through the
        // owner's index and then sorts them whole, documents and all, before the first one comes
        // back; the row ids alone are found and sorted first, and the rows read in their order.
        sql += QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + quoted(t.name) + where.value.sql
            + QStringLiteral(") ORDER BY rowid ASC");
    }
    // Whichever form was chosen above, `where.value.sql` appears in it once, so the values fit.
    // LIMIT comes last in the text, and so does its value. A negative limit means none; 0 gives no
    // rows.
    QVariantList values = where.value.values;
    if (query.limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << query.limit;
    }
    QSqlQuery q(db());
    // Read once, in order: the driver then keeps only the current row, not every document read so far.
    q.setForwardOnly(true);
    q.prepare(sql);
    bindAll(q, values);
    if (!q.exec())
        return Result<Json>::failure(sqlError(&t, q.lastError()));
    // The stored documents of the reader's column go to the reader, read from their text.
    const TableSchema::Column *readerColumn = nullptr;
    // Set only if the reader's column was asked for and holds documents. Otherwise the reader is
    // not called and `documentsRead` is false.
    if (query.reader) {
        for (const auto *c : cols) {
            if (c->type == TableSchema::Type::JsonDoc && c->name == query.readerColumn)
                readerColumn = c;
        }
    }
    // The names are converted once here and not again for each row.
    std::vector<std::string> keys;
    keys.reserve(cols.size());
    for (const auto *c : cols)
        keys.push_back(toStd(c->name));
    Json rows = Json::array();
    int skipped = 0;
    // A reader that takes documents on several threads at once gets them a batch at a time: the
    // parse of a year of every client is most of a sign-in's wait, and each document is read alone.
    const bool concurrent = readerColumn && query.reader->readsConcurrently();
    const size_t batchSize = concurrent ? kConcurrentReadBatch : 1;
    // A row on its way to the answer. `readerIndex` stays -1 when there is no document for the
    // reader, as with a NULL. `text` is that document, and `number` is set if the reader took it
    // from the text. `unreadable` covers the whole row.
    struct PendingRow {
        Json row;
        int readerIndex = -1;
        QByteArray text;
        std::optional<qint64> number;
        bool unreadable = false;
    };
    std::vector<PendingRow> batch;
    batch.reserve(batchSize);
    bool tooDeep = false;
    // Puts the document the reader did not take from its text into the row, then the row into the
    // answer, in row order.
    const auto finish = [&](PendingRow &p) {
        // Two ways for the reader: the number it got from the raw text, or, if it gave none, the
        // parsed document handed to readValue(). A document too deep skips readValue() and marks
        // the row.
        if (p.readerIndex >= 0) {
            Json value;
            if (p.number) {
                value = *p.number;
            } else {
                bool deep = false;
                value = documentFrom(p.text, &deep);
                if (deep)
                    p.unreadable = true;
                else
                    value = query.reader->readValue(std::move(value));
            }
            p.row[keys[size_t(p.readerIndex)]] = std::move(value);
        }
        // Read as its text, such a document would be saved over on the next write: only a select
        // that may leave rows out goes on without it.
        if (p.unreadable && (!query.skipUnreadable || query.maybeSingle)) {
            tooDeep = true;
            return;
        }
        // Counted and reported as `unreadableRows`, so a caller can tell a short answer from a
        // complete one.
        if (p.unreadable)
            ++skipped;
        else
            rows.push_back(std::move(p.row));
    };
    // The threads do just the readText() part, each on its own row. finish() then runs on this
    // thread in row order, so `rows` and `skipped` need no lock and the answer keeps the order of
    // the query.
    const auto flush = [&] {
        if (concurrent) {
            forEachConcurrently(batch.size(), [&](size_t i) {
                PendingRow &p = batch[i];
                if (p.readerIndex >= 0) {
                    p.number = query.reader->readText(std::string_view(p.text.constData(), size_t(p.text.size())));
                    // The text is not needed once the number is there; finish() looks at the
                    // number first.
                    if (p.number)
                        p.text.clear();
                }
            });
        }
        for (PendingRow &p : batch) {
            // One row that is too deep fails the whole select, so the rest of the batch is not
            // worked on.
            if (!tooDeep)
                finish(p);
        }
        batch.clear();
    };
    while (!tooDeep && q.next()) {
        PendingRow p;
        p.row = Json::object();
        for (int i = 0; i < int(cols.size()); ++i) {
            const TableSchema::Column &col = *cols[size_t(i)];
            const QVariant v = q.value(i);
            // A NULL goes the other way and becomes JSON null without the reader being asked.
            if (&col == readerColumn && !v.isNull()) {
                p.readerIndex = i;
                p.text = documentBytes(v);
                if (!concurrent) {
                    p.number = query.reader->readText(std::string_view(p.text.constData(), size_t(p.text.size())));
                }
                // The column keeps its place among the others.
                p.row[keys[size_t(i)]] = nullptr;
            } else {
                p.row[keys[size_t(i)]] = fromSql(col, v, &p.unreadable);
            }
        }
        batch.push_back(std::move(p));
        // With a concurrent reader, 600 rows are flushed at 256 and at 512, and the last 88 after
        // the loop.
        if (batch.size() >= batchSize)
            flush();
    }
    // next() is false at the end and on a page SQLite cannot read: the rows so far are no answer.
    if (!tooDeep && q.lastError().isValid())
        return Result<Json>::failure(sqlError(&t, q.lastError()));
    if (!tooDeep)
        flush();
    if (tooDeep)
        return Result<Json>::failure(errs::storeFailure(
            QStringLiteral("a stored document of %1 nests too deep to be read").arg(t.name)));
    Result<Json> out;
    // No row gives JSON null and one row gives the object itself; two or more are an error with
    // their count. Rows are not left out in this mode, so there is no skipped count to report.
    if (query.maybeSingle) {
        if (rows.size() > 1)
            return Result<Json>::failure(errs::notSingle(qsizetype(rows.size())));
        out = Result<Json>::success(rows.empty() ? Json(nullptr) : std::move(rows.front()));
    } else {
        out = Result<Json>::success(std::move(rows));
        out.unreadableRows = skipped;
    }
    // Says that the reader was in charge of its column, even if no row came back.
    out.documentsRead = readerColumn != nullptr;
    return out;
}

Result<Json> EmbeddedStore::insert(const QString &userId, const QString &table, const Json &rows)
{
    return writeRows(userId, table, rows, false, QString());
}

Result<Json> EmbeddedStore::upsert(const QString &userId, const QString &table, const Json &rows,
                                   const QString &onConflict)
{
    return writeRows(userId, table, rows, true, onConflict);
}

// Shared by insert() and upsert(). It writes one row or a list of them in a single transaction and
// returns the rows as stored, in the order given; one bad row undoes them all. An empty list is a
// success with an empty answer.
Result<Json> EmbeddedStore::writeRows(const QString &userId, const QString &table, const Json &rows, bool upsert,
                                      const QString &onConflict)
{
    auto tr = tableFor(userId, table);
    if (!tr.ok())
        return Result<Json>::failure(*tr.error);
    const TableSchema &t = *tr.value;
    if (!rows.is_object() && !rows.is_array())
        return Result<Json>::failure(errs::make(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
    const Json list = rows.is_object() ? Json::array({rows}) : rows;

    // The columns that decide whether a row is already there: those the caller names, or else the
    // primary key. They must form a unique key, or the lookup below could match several rows.
    QStringList conflict;
    if (upsert) {
        for (const QString &c : onConflict.split(u',', Qt::SkipEmptyParts)) {
            if (!c.trimmed().isEmpty())
                conflict << c.trimmed();
        }
        if (conflict.isEmpty())
            conflict = t.primaryKey;
        // Caller's names go into the SQL through quoted(), so they have to be columns of the
        // table.
        for (const QString &c : conflict) {
            if (!t.column(c))
                return Result<Json>::failure(errs::columnMissing(t.name, c));
        }
        if (!t.isUniqueKey(conflict))
            return Result<Json>::failure(errs::noConflictTarget());
    }

    QSqlDatabase d = db();
    WriteTransaction tx(d);
    if (!tx.isOpen())
        return Result<Json>::failure(errs::storeFailure(tx.error()));
    // The error is built before the rollback runs, so it still describes the statement that
    // failed.
    auto fail = [&tx](BackendError e) {
        tx.rollback();
        return Result<Json>::failure(std::move(e));
    };

    Json out = Json::array();
    for (const Json &row : list) {
        if (!row.is_object())
            return fail(errs::make(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
        // Values per column in table order; the owner column defaults to the caller.
        std::vector<std::pair<const TableSchema::Column *, QVariant>> values;
        // Any key that is no column of the table is an error, not ignored, so a misspelt name
        // cannot lose data unnoticed.
        for (auto it = row.begin(); it != row.end(); ++it) {
            const TableSchema::Column *c = t.column(fromStd(it.key()));
            if (!c)
                return fail(errs::payloadColumnMissing(t.name, fromStd(it.key())));
            auto v = toSql(*c, it.value());
            if (!v.ok())
                return fail(*v.error);
            values.emplace_back(c, v.value);
        }
        // The pointer leads into `values` and is good only until something is added to or removed
        // from it, so it is used at once.
        auto valueOf = [&values](const QString &name) -> const QVariant * {
            for (const auto &p : values) {
                if (p.first->name == name)
                    return &p.second;
            }
            return nullptr;
        };
        const QVariant *owner = valueOf(t.ownerColumn);
        // Left out, the owner is filled in; given, it has to be the caller, and null is refused as
        // well. From here on `values` has an owner, so the UPDATE below has at least one column to
        // set.
        if (!owner)
            values.emplace_back(t.column(t.ownerColumn), QVariant(userId));
        else if (owner->isNull() || owner->toString() != userId)
            return fail(errs::rowLevelSecurity(t.name));
        for (const auto &c : t.columns) {
            if (c.stampedOnWrite) {
                // The store's own time of the write, whatever the row says: what changed since a
                // time is what a later select by it finds.
                values.erase(std::remove_if(values.begin(), values.end(),
                                            [&c](const auto &p) { return p.first == &c; }),
                             values.end());
                values.emplace_back(&c, QVariant(nowIso()));
            } else if (c.defaultNow && !valueOf(c.name)) {
                values.emplace_back(&c, QVariant(nowIso()));
            }
        }

        // An upsert that meets a row: merge over it, but only over the caller's own row.
        qlonglong existing = -1;
        if (upsert) {
            QStringList parts;
            QVariantList keyValues;
            bool complete = true;
            for (const QString &k : conflict) {
                const QVariant *v = valueOf(k);
                // A key that is missing or null can match no row, so the lookup is skipped and the
                // row is inserted. That is how an upsert without an id gets a new number.
                if (!v || v->isNull()) {
                    complete = false;
                    break;
                }
                parts << quoted(k) + QStringLiteral(" = ?");
                keyValues << *v;
            }
            if (complete) {
                // The transaction already holds the write lock, so no other connection can change
                // or take this key between the lookup and the write.
                QSqlQuery find(d);
                find.prepare(QStringLiteral("SELECT rowid, ") + quoted(t.ownerColumn) + QStringLiteral(" FROM ")
                             + quoted(t.name) + QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")));
                bindAll(find, keyValues);
                if (!find.exec())
                    return fail(sqlError(&t, find.lastError()));
                if (find.next()) {
                    // The lookup goes by key alone, across all owners, so another user's row has
                    // to be refused here; the error undoes the whole call.
                    if (find.value(1).toString() != userId)
                        return fail(errs::rowLevelSecurity(t.name));
                    existing = find.value(0).toLongLong();
                }
            }
        }

        QSqlQuery w(d);
        if (existing >= 0) {
            // Just the columns in `values` are set, so a column the payload does not name keeps
            // what is stored.
            QStringList sets;
            QVariantList vals;
            for (const auto &p : values) {
                if (p.first->defaultNow && !row.contains(toStd(p.first->name)))
                    continue; // a merge keeps the stored creation time
                sets << quoted(p.first->name) + QStringLiteral(" = ?");
                vals << p.second;
            }
            w.prepare(QStringLiteral("UPDATE ") + quoted(t.name) + QStringLiteral(" SET ")
                      + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
            bindAll(w, vals);
            w.addBindValue(existing);
        } else {
            QStringList names, marks;
            QVariantList vals;
            for (const auto &p : values) {
                names << quoted(p.first->name);
                marks << QStringLiteral("?");
                vals << p.second;
            }
            w.prepare(QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                      + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')');
            bindAll(w, vals);
        }
        if (!w.exec())
            return fail(sqlError(&t, w.lastError()));
        // An update keeps its row id, while an insert learns it from the driver.
        const qlonglong rowid = existing >= 0 ? existing : w.lastInsertId().toLongLong();

        // Read back and not echoed, so the answer has what the database filled in: the number of a
        // new row, and the stored values of columns a merge left alone.
        QSqlQuery back(d);
        back.prepare(QStringLiteral("SELECT ") + columnList(t) + QStringLiteral(" FROM ") + quoted(t.name)
                     + QStringLiteral(" WHERE rowid = ?"));
        back.addBindValue(rowid);
        if (!back.exec() || !back.next())
            return fail(sqlError(&t, back.lastError()));
        out.push_back(rowFrom(t, back, allColumns(t)));
    }
    if (!tx.commit())
        return fail(errs::storeFailure(tx.error()));
    return Result<Json>::success(out);
}

// Changes the caller's rows that match and returns them as they are afterwards. An empty filter
// list is refused, so a forgotten filter cannot rewrite all of a user's rows. Errors after the
// transaction begins return directly and leave the rollback to its destructor.
Result<Json> EmbeddedStore::update(const QString &userId, const QString &table, const Json &values,
                                   const std::vector<Filter> &filters)
{
    auto tr = tableFor(userId, table);
    if (!tr.ok())
        return Result<Json>::failure(*tr.error);
    const TableSchema &t = *tr.value;
    if (!values.is_object())
        return Result<Json>::failure(errs::make(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
    if (filters.empty())
        return Result<Json>::failure(errs::whereRequired("UPDATE"));
    QStringList sets;
    QVariantList setValues;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const TableSchema::Column *c = t.column(fromStd(it.key()));
        if (!c)
            return Result<Json>::failure(errs::payloadColumnMissing(t.name, fromStd(it.key())));
        auto v = toSql(*c, it.value());
        if (!v.ok())
            return Result<Json>::failure(*v.error);
        // The owner may be named but not changed; null reads as an empty text and is refused too.
        if (c->name == t.ownerColumn && v.value.toString() != userId)
            return Result<Json>::failure(errs::rowLevelSecurity(t.name));
        if (c->stampedOnWrite)
            continue; // set below, by the store
        sets << quoted(c->name) + QStringLiteral(" = ?");
        setValues << v.value;
    }
    // Stamped once for the call, so the matching rows share one time. With nothing else to set
    // there is no stamp either, and the rows come back unchanged.
    for (const auto &c : t.columns) {
        if (c.stampedOnWrite && !sets.isEmpty()) {
            sets << quoted(c.name) + QStringLiteral(" = ?");
            setValues << nowIso();
        }
    }
    auto where = buildWhere(t, userId, filters);
    if (!where.ok())
        return Result<Json>::failure(*where.error);

    QSqlDatabase d = db();
    WriteTransaction tx(d);
    if (!tx.isOpen())
        return Result<Json>::failure(errs::storeFailure(tx.error()));
    // The ids are collected before the first write, because a change can take a row out of the
    // filter. With status = a as the filter and b as the new status, a row no longer matches once
    // written, but is still read back by its id.
    QSqlQuery ids(d);
    ids.prepare(QStringLiteral("SELECT rowid FROM ") + quoted(t.name) + where.value.sql + QStringLiteral(" ORDER BY rowid"));
    bindAll(ids, where.value.values);
    if (!ids.exec())
        return Result<Json>::failure(sqlError(&t, ids.lastError()));
    QList<qlonglong> rowids;
    while (ids.next())
        rowids << ids.value(0).toLongLong();
    // A read that broke off would leave some matching rows unchanged, so it fails the call before
    // the first write.
    if (ids.lastError().isValid())
        return Result<Json>::failure(sqlError(&t, ids.lastError()));
    Json out = Json::array();
    for (qlonglong rowid : rowids) {
        if (!sets.isEmpty()) {
            QSqlQuery u(d);
            u.prepare(QStringLiteral("UPDATE ") + quoted(t.name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                      + QStringLiteral(" WHERE rowid = ?"));
            bindAll(u, setValues);
            u.addBindValue(rowid);
            if (!u.exec())
                return Result<Json>::failure(sqlError(&t, u.lastError()));
        }
        QSqlQuery back(d);
        back.prepare(QStringLiteral("SELECT ") + columnList(t) + QStringLiteral(" FROM ") + quoted(t.name)
                     + QStringLiteral(" WHERE rowid = ?"));
        back.addBindValue(rowid);
        if (back.exec() && back.next())
            out.push_back(rowFrom(t, back, allColumns(t)));
    }
    ids.finish();
    if (!tx.commit())
        return Result<Json>::failure(errs::storeFailure(tx.error()));
    return Result<Json>::success(out);
}

// Deletes the caller's matching rows and returns them as they were. As in update(), an empty
// filter list is refused.
Result<Json> EmbeddedStore::remove(const QString &userId, const QString &table, const std::vector<Filter> &filters)
{
    auto tr = tableFor(userId, table);
    if (!tr.ok())
        return Result<Json>::failure(*tr.error);
    const TableSchema &t = *tr.value;
    if (filters.empty())
        return Result<Json>::failure(errs::whereRequired("DELETE"));
    auto where = buildWhere(t, userId, filters);
    if (!where.ok())
        return Result<Json>::failure(*where.error);
    QSqlDatabase d = db();
    WriteTransaction tx(d);
    if (!tx.isOpen())
        return Result<Json>::failure(errs::storeFailure(tx.error()));
    // Read first, since nothing is left to return after the delete. Both statements use the same
    // condition under one write lock, so the rows returned are the rows deleted.
    QSqlQuery sel(d);
    sel.prepare(QStringLiteral("SELECT ") + columnList(t) + QStringLiteral(" FROM ") + quoted(t.name) + where.value.sql
                + QStringLiteral(" ORDER BY rowid"));
    bindAll(sel, where.value.values);
    if (!sel.exec())
        return Result<Json>::failure(sqlError(&t, sel.lastError()));
    Json out = Json::array();
    while (sel.next())
        out.push_back(rowFrom(t, sel, allColumns(t)));
    // If not all rows could be read, nothing is deleted: the answer would lack some of them.
    if (sel.lastError().isValid())
        return Result<Json>::failure(sqlError(&t, sel.lastError()));
    sel.finish();
    QSqlQuery del(d);
    del.prepare(QStringLiteral("DELETE FROM ") + quoted(t.name) + where.value.sql);
    bindAll(del, where.value.values);
    if (!del.exec())
        return Result<Json>::failure(sqlError(&t, del.lastError()));
    if (!tx.commit())
        return Result<Json>::failure(errs::storeFailure(tx.error()));
    return Result<Json>::success(out);
}

// ---- functions ------------------------------------------------------------------------------------

Result<Json> EmbeddedStore::invokeFunction(const Session &user, const QString &name, const Json &body)
{
    if (name != QLatin1String("contact-email"))
        return Result<Json>::failure(errs::functionNotFound());
    if (user.userId.isEmpty() || user.email.isEmpty())
        return Result<Json>::failure(errs::noSession());
    // Reads a field as trimmed text. What is absent or null becomes empty, and a number is
    // accepted as its digits, so 123 gives "123". The check with contains() is needed: looking up
    // a missing key in a const JSON object is undefined.
    auto text = [&body](const char *key) {
        if (!body.is_object() || !body.contains(key))
            return QString();
        const Json &v = body[key];
        return (v.is_string() ? fromStd(v.get<std::string>()) : (v.is_null() ? QString() : fromStd(v.dump()))).trimmed();
    };
    const QString email = text("email");
    // The Portuguese field names are a fallback for when the English one is missing or blank.
    const QString subject = text("subject").isEmpty() ? text("assunto") : text("subject");
    const QString message = text("message").isEmpty() ? text("mensagem") : text("message");
    if (email.isEmpty() || subject.isEmpty() || message.isEmpty()) {
        // The message of this error is itself a JSON text with `ok` and `error`, so a caller can
        // read it as the function's answer.
        const Json answer = {{"ok", false}, {"error", "Missing email, subject or message"}};
        return Result<Json>::failure(errs::make(400, QString(), fromStd(answer.dump())));
    }
    MailOutbox::Message m;
    m.kind = QStringLiteral("contact");
    m.from = user.email;
    m.replyTo = email;
    // A blank recipient in the settings falls back to the local address.
    m.to = m_options.contactRecipient.trimmed().isEmpty() ? QStringLiteral("support@localhost")
                                                          : m_options.contactRecipient.trimmed();
    const QString category = text("category");
    // The category goes in front in brackets: category Billing with subject Help gives [Billing]
    // Help; without a category the subject stands alone.
    m.subject = (category.isEmpty() ? QString() : u'[' + category + QStringLiteral("] ")) + subject;
    m.replyTo = MailOutbox::headerSafe(email);
    const QList<QPair<const char *, QString>> lines = {
        {"Empresa / Company", text("company")}, {"NIF", text("nif")}, {"Nome / Name", text("name")},
        {"Contacto / Phone", text("phone")}, {"Localidade / City", text("locality")}, {"Email", email},
        {"Conta / Account", user.email},
    };
    // Each line is written even if its field is empty, so the mail has the same layout every time.
    // The message follows after a blank line.
    for (const auto &l : lines)
        m.body += QLatin1String(l.first) + QStringLiteral(": ") + MailOutbox::headerSafe(l.second) + u'\n';
    m.body += u'\n' + message + u'\n';
    QString error;
    const QString path = m_outbox.write(m, &error);
    // The outbox reports a failure by an empty path and puts the reason in `error`.
    if (path.isEmpty())
        return Result<Json>::failure(errs::storeFailure(error));
    return Result<Json>::success(Json{{"ok", true}});
}

} // namespace folvarin
