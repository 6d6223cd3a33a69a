// What the embedded store guarantees beyond the shared behaviour: how it keeps passwords, tokens
// and files, how it treats hostile names and values, and its error texts.
#include "fake_secret_store.h"

#include "model/json_text.h"
#include "model/timestamp.h"
#include "platform/backend/auth_crypto.h"
#include "platform/backend/backend_factory.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/embedded_store.h"
#include "platform/backend/rest_backend.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace tst_embedded_store {

using namespace folvarin;

namespace {

// On Unix this is mode 0600. The folder check in secretsAreNotKeptInClear adds ExeOwner to it,
// which gives 0700.
constexpr auto kUserOnly = QFile::ReadOwner | QFile::WriteOwner;

// 1000 hashing rounds keep each sign-up and sign-in quick beside the default, which
// passwordHashing requires to be at least 600000. A lifetime of 0 gives access tokens that count
// as expired as soon as they are used.
EmbeddedStore::Options options(const QString &dir, qint64 lifetime = 3600)
{
    EmbeddedStore::Options o;
    o.dataDir = dir;
    o.passwordIterations = 1000;
    o.accessTokenLifetimeSecs = lifetime;
    return o;
}

// Qt reports the rights of the current user as User flags next to the Owner flags, so a 0600 file
// would not compare equal to kUserOnly without this mask. Group and other bits are left in, so a
// file that others may read fails the comparison.
QFileDevice::Permissions ownerBits(const QString &path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Every text value stored in the auth tables, to look for secrets kept in clear.
QString dumpAuthTables(const QString &dbPath)
{
    // Stays empty when the database does not open, and an empty dump would satisfy any check that
    // a secret is absent. The caller therefore first looks for the hash prefix, which has to be
    // there.
    QString all;
    {
        // The inner block ends the life of `db` and of the queries on it before removeDatabase
        // runs. Qt expects no object to use a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            for (const char *t : {"auth_users", "auth_sessions", "auth_recovery"}) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
                while (q.next()) {
                    // All columns are taken whatever they are called, so a secret is found even in
                    // a column added later. The line break after each value keeps two neighbouring
                    // values from reading as one text.
                    for (int i = 0; i < q.record().count(); ++i)
                        all += q.value(i).toString() + u'\n';
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return all;
}

// Takes the stored lists from their text and every other document as the store reads it.
class KeepingReader : public DocumentReader
{
public:
    // A list is only checked here, with a callback that ignores its elements, and then kept as its
    // text. Returning nullopt for anything else makes the store parse the document itself and hand
    // it to readValue.
    std::optional<qint64> readText(std::string_view text) override
    {
        if (!readJsonListElements(text, [](const Json &) {}))
            return std::nullopt;
        kept.push_back(Json{{"text", std::string(text)}});
        return qint64(kept.size()) - 1;
    }
    // Shares `kept`, and so the numbering, with readText: a list followed by an object gives 0 and
    // then 1, whichever method took them.
    qint64 readValue(Json value) override
    {
        kept.push_back(Json{{"value", std::move(value)}});
        return qint64(kept.size()) - 1;
    }
    // In the order of the calls. The position of an entry is the number the store puts in the row,
    // and its key, "text" or "value", tells which of the two methods received it.
    std::vector<Json> kept;
};

// Writes past the store through a second connection, so the text reaches the column without the
// store turning it into JSON or checking it. Every row with this `clienteId` is changed, whatever
// its owner or year.
void storeRawDocument(const QString &dbPath, const QString &clienteId, const QString &text)
{
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(dbPath);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("UPDATE pressupostos_por_ano SET data = ? WHERE cliente_id = ?"));
        q.addBindValue(text);
        q.addBindValue(clienteId);
        QVERIFY(q.exec());
        raw.close();
    }
    // Runs after the block above has destroyed the query and the connection object. The name "raw"
    // is then free for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// A budget document nesting too deep, stored for `clienteId`, fails a select that reads with `reader`.
void tooDeepFailsTheSelect(EmbeddedStore &store, const QString &uid, const QString &clienteId,
                           std::shared_ptr<DocumentReader> reader)
{
    // The brackets balance, 300 opened and 300 closed, so the text is well-formed JSON and its
    // depth is the sole reason for the select to fail.
    storeRawDocument(store.databasePath(), clienteId, QString(300, u'[') + QString(300, u']'));
    TableQuery q(QStringLiteral("pressupostos_por_ano"));
    q.select(QStringLiteral("cliente_id,data")).readingDocuments(QStringLiteral("data"), std::move(reader));
    const Result<Json> deep = store.select(uid, q);
    // QVERIFY returns from the function when it fails, so the next line reads `error` only when
    // there is one.
    QVERIFY(!deep.ok());
    QVERIFY(deep.error->message.contains(QStringLiteral("too deep")));
}

// Numbers the lists it accepts and keeps nothing of them. It may be called from several threads at
// once, so its counters are atomic and the number it gives a document depends on which call
// finishes first.
class ListCountingReader : public DocumentReader
{
public:
    std::optional<qint64> readText(std::string_view text) override
    {
        ++running;
        const bool list = readJsonListElements(text, [](const Json &) {});
        --running;
        if (!list)
            return std::nullopt;
        // The value before the increment is returned, so the first list gets 0 and no two calls
        // can get the same number.
        return read++;
    }
    // A document that is not a list gets -1 and leaves the counter alone. The rows of
    // storeOfLargeDocuments hold lists, so they go through readText.
    qint64 readValue(Json) override { return -1; }
    bool readsConcurrently() const override { return true; }
    std::atomic<qint64> read{0};
    std::atomic<int> running{0};
};

// A store of `rows` budget years of a few kilobytes each, spread over many pages of the file.
QString storeOfLargeDocuments(EmbeddedStore &store, int rows)
{
    // Returns the id of the new user, or an empty string when the sign-up or the insert fails.
    // Callers must check for that before they use the id.
    auto up = store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
    if (!up.ok())
        return QString();
    const QString uid = up.value.userId;
    // Forty items of a little over 100 bytes each make a document of more than 4 KB, larger than a
    // 4096-byte page, so its text runs on from the table page into overflow pages. `mes` cycles
    // through the months: i = 11 gives 12 and i = 12 gives 1 again.
    Json items = Json::array();
    for (int i = 0; i < 40; ++i)
        items.push_back(Json{{"id", "item-" + std::to_string(i)}, {"mes", 1 + i % 12}, {"valor", 100.25 + i},
                             {"descricao", std::string(60, 'x')}});
    Json all = Json::array();
    // Owner and year are the same in all rows, so `cliente_id` has to differ: the upserts in this
    // suite identify a row by owner, client and year together. All the rows go in with one insert
    // call.
    for (int i = 0; i < rows; ++i)
        all.push_back(Json{{"owner_id", toStd(uid)}, {"cliente_id", "c" + std::to_string(i)}, {"ano", 2026}, {"data", items}});
    return store.insert(uid, QStringLiteral("pressupostos_por_ano"), all).ok() ? uid : QString();
}

} // namespace

// Each test that needs a store opens it on a temporary folder of its own, so the tests share no
// data and can run alone or in any order. Calls on EmbeddedStore return their result directly,
// while those on EmbeddedBackend answer through a callback and need QTRY_VERIFY to run the event
// loop until it comes.
class TestEmbeddedStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QtTest calls this once before the other tests. Test mode moves the standard locations
        // away from the user's real folders, and dataFolderAndFactory asks for one of them.
        QStandardPaths::setTestModeEnabled(true);
        // QSignalSpy stores signal arguments as QVariant, so the type has to be known to Qt before
        // expiredAccessTokenIsRefreshed reads an AuthEvent back from it.
        qRegisterMetaType<folvarin::AuthEvent>();
    }

    // A page of the file that cannot be read, met after the first rows, fails the select: the rows
    // read before it are no answer, with a reader of either kind as without one.
    void aDamagedPageFailsTheSelect_data()
    {
        // 0 reads without a reader, 1 uses KeepingReader, which does not declare itself
        // concurrent, and 2 uses ListCountingReader, which does. All three must end in the same
        // error.
        QTest::addColumn<int>("reader");
        QTest::newRow("no reader") << 0;
        QTest::newRow("reader on the store's thread") << 1;
        QTest::newRow("concurrent reader") << 2;
    }
    void aDamagedPageFailsTheSelect()
    {
        QFETCH(int, reader);
        QTemporaryDir dir;
        QString uid;
        {
            // The block ends this store before the bytes of its file are overwritten. The damaged
            // file is then opened by a new store, which has no pages in memory from before.
            EmbeddedStore store(options(dir.path()));
            // open() gives back an error when it fails and nothing when it succeeds, so the
            // negation stands for success here and in the other tests.
            QVERIFY(!store.open());
            uid = storeOfLargeDocuments(store, 300);
            QVERIFY(!uid.isEmpty());
        }
        const QString path = QDir(dir.path()).filePath(QStringLiteral("folvarin.sqlite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        constexpr qint64 kPage = 4096;
        // Counts whole pages. The seek below works on integers from left to right, so it lands on
        // a page boundary: with 350 pages, 350 * 7 / 10 is 245 and the offset is 245 * 4096.
        const qint64 pages = file.size() / kPage;
        // Guards the arithmetic that follows. Even with 101 pages the damage covers pages 70 to
        // 85, so it stays inside the file, does not lengthen it, and leaves the header and the
        // first pages intact.
        QVERIFY(pages > 100);
        // A run of pages holds one of the rows' table pages, not only the overflow of their documents.
        QVERIFY(file.seek(pages * 7 / 10 * kPage));
        // 16 pages are 65536 bytes. SQLite tells the kind of a b-tree page from its first byte,
        // and 0xff is none of the kinds it knows, so a table page in this run is reported as
        // malformed.
        QCOMPARE(file.write(QByteArray(16 * kPage, '\xff')), 16 * kPage);
        file.close();
        {
            // The damage is met part way through the rows.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damaged"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // Rows are fetched one by one and not cached, so the loop below really stops at the
            // row where the damage begins.
            q.setForwardOnly(true);
            QVERIFY(q.exec(QStringLiteral("SELECT data FROM pressupostos_por_ano ORDER BY rowid")));
            int before = 0;
            while (q.next())
                ++before;
            // next() returns false both at the end of the rows and on an error. More than 10 rows
            // followed by a valid lastError prove that the damage lies in the middle, which is the
            // case the store has to handle. Without these two checks a failure at the very first
            // row would pass as well.
            QVERIFY(before > 10);
            QVERIFY(q.lastError().isValid());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damaged"));

        EmbeddedStore store(options(dir.path()));
        // Opening succeeds because the pages it needs are intact, so the error has to come from
        // the select.
        QVERIFY(!store.open());
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        q.select(QStringLiteral("cliente_id,data"));
        if (reader == 1)
            q.readingDocuments(QStringLiteral("data"), std::make_shared<KeepingReader>());
        else if (reader == 2)
            q.readingDocuments(QStringLiteral("data"), std::make_shared<ListCountingReader>());
        // The select has good rows in hand when it meets the damage. Should it wrongly succeed,
        // the message of the next check says how many rows it returned.
        const Result<Json> read = store.select(uid, q);
        QVERIFY2(!read.ok(), qPrintable(QStringLiteral("%1 rows").arg(read.value.size())));
        // Part of SQLite's own text for a corrupt file, so the cause reaches the caller and is not
        // replaced by a general failure.
        QVERIFY(read.error->message.contains(QStringLiteral("malformed")));
    }

    void passwordHashing()
    {
        QVERIFY(AuthCrypto::kDefaultIterations >= 600000);
        const QString h = AuthCrypto::hashPassword(QStringLiteral("segredo1"), 1000);
        // The number of rounds is written into the hash. verifyPassword therefore needs no other
        // setting, and hashes made with 1000 rounds stay valid beside those made with another
        // count.
        QVERIFY(h.startsWith(QStringLiteral("pbkdf2_sha256$1000$")));
        QVERIFY(!h.contains(QStringLiteral("segredo1")));
        QVERIFY(AuthCrypto::verifyPassword(QStringLiteral("segredo1"), h));
        QVERIFY(!AuthCrypto::verifyPassword(QStringLiteral("segredo2"), h));
        // The trailing space counts: a password is compared as it was typed, without trimming.
        QVERIFY(!AuthCrypto::verifyPassword(QStringLiteral("segredo1 "), h));
        // Salted: the same password gives another hash.
        QVERIFY(AuthCrypto::hashPassword(QStringLiteral("segredo1"), 1000) != h);
        // A stored text that is not in the hash format matches no password, and neither does one
        // in the right format that claims 0 rounds. Both are answered with false and not with a
        // crash.
        QVERIFY(!AuthCrypto::verifyPassword(QStringLiteral("x"), QStringLiteral("plain")));
        QVERIFY(!AuthCrypto::verifyPassword(QStringLiteral("x"), QStringLiteral("pbkdf2_sha256$0$AAAA$AAAA")));
        QCOMPARE(AuthCrypto::randomDigits(6).size(), 6);
        QVERIFY(AuthCrypto::randomToken() != AuthCrypto::randomToken());
    }

    void secretsAreNotKeptInClear()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        QVERIFY(store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString()).ok());
        // Sign-up, sign-in and the recovery request each come before the dump, so that the tables
        // for users, sessions and recovery have something in them to inspect.
        auto s = store.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"));
        QVERIFY(s.ok());
        QVERIFY(store.sendRecovery(QStringLiteral("ana@example.pt")).ok());
        const QString dump = dumpAuthTables(store.databasePath());
        // Shows that the dump really read the tables. Without it, the three checks for absent
        // secrets would also pass on an empty text.
        QVERIFY(dump.contains(QStringLiteral("pbkdf2_sha256$")));
        QVERIFY(!dump.contains(QStringLiteral("segredo1")));
        QVERIFY(!dump.contains(s.value.accessToken));
        QVERIFY(!dump.contains(s.value.refreshToken));

        // An unknown address costs the same check as a known one and never passes.
        const auto unknown = store.credentialFor(QStringLiteral("ninguem@example.pt"));
        // The empty user id marks the address as unknown, yet a hash with the configured 1000
        // rounds comes with it. A caller can run the same verification in both cases, and the time
        // it takes does not tell whether the address exists.
        QVERIFY(unknown.userId.isEmpty());
        QVERIFY(unknown.storedHash.startsWith(QStringLiteral("pbkdf2_sha256$1000$")));
        QVERIFY(!AuthCrypto::verifyPassword(QString(), unknown.storedHash));
        QVERIFY(!AuthCrypto::verifyPassword(QStringLiteral("segredo1"), unknown.storedHash));

        QCOMPARE(ownerBits(store.databasePath()), QFileDevice::Permissions(kUserOnly));
        const QStringList mails = QDir(store.outboxPath()).entryList(QDir::Files);
        // The calls above have left two mails as files in the outbox. They carry codes in readable
        // form, so they need the same restricted rights as the database.
        QCOMPARE(mails.size(), 2);
        for (const QString &m : mails)
            QCOMPARE(ownerBits(QDir(store.outboxPath()).filePath(m)), QFileDevice::Permissions(kUserOnly));
        // A folder needs the execute bit to be entered, so its owner has one right more than on
        // the files.
        QCOMPARE(ownerBits(store.outboxPath()), QFileDevice::Permissions(kUserOnly | QFile::ExeOwner));
    }

    void hostileNamesAndValues()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        const QString uid = QStringLiteral("u1");
        // Pasted into an SQL text, the quote would end the literal and the rest would run as a
        // second statement. Getting the same text back, as id and as name, shows that it travels
        // as a value.
        const QString evil = QStringLiteral("x'); DROP TABLE clientes; --");
        auto ins = store.insert(uid, QStringLiteral("clientes"), Json{{"id", toStd(evil)}, {"nome", toStd(evil)}});
        QVERIFY(ins.ok());
        QCOMPARE(fromStd(ins.value[0]["nome"].get<std::string>()), evil);
        auto back = store.select(uid, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("id"), toStd(evil)));
        QVERIFY(back.ok());
        QCOMPARE(back.value.size(), size_t(1));

        // Table and column names cannot be bound as SQL parameters as values can. These calls put
        // SQL into each place where a name is accepted: the table, the selected columns, the order
        // and the keys of a row.
        auto badTable = store.select(uid, TableQuery(QStringLiteral("clientes; DROP TABLE clientes")));
        QVERIFY(!badTable.ok());
        QCOMPARE(badTable.error->message, QStringLiteral("relation \"public.clientes; DROP TABLE clientes\" does not exist"));
        auto badColumn = store.select(uid, TableQuery(QStringLiteral("clientes")).select(QStringLiteral("nome, \"x\" FROM auth_users --")));
        QVERIFY(!badColumn.ok());
        // PostgreSQL's code for an undefined column. The text after the comma asks for auth_users,
        // so accepting it would have exposed the password hashes.
        QCOMPARE(badColumn.error->code, QStringLiteral("42703"));
        auto badOrder = store.select(uid, TableQuery(QStringLiteral("clientes")).order(QStringLiteral("nome; DROP")));
        QVERIFY(!badOrder.ok());
        auto badPayload = store.insert(uid, QStringLiteral("clientes"), Json{{"id", "2"}, {"nome) VALUES ('a'); --", "x"}});
        QVERIFY(!badPayload.ok());
        // The code PostgREST uses when a row names a column its table lacks, so callers see the
        // same answer as from a hosted backend.
        QCOMPARE(badPayload.error->code, QStringLiteral("PGRST204"));
        // One row is left: the table was not dropped, and the refused insert with id "2" wrote
        // nothing.
        QCOMPARE(store.select(uid, TableQuery(QStringLiteral("clientes"))).value.size(), size_t(1));

        // A whole-number column refuses reals it cannot hold, and takes whole ones.
        for (const double bad : {1e300, -1e300, 9.3e18, 2026.5}) {
            // The largest 64-bit integer is about 9.22e18, so 9.3e18 is just beyond it and 1e300
            // far beyond, while 2026.5 has a fraction. Each must be refused before any conversion,
            // because casting an out-of-range double to an integer is undefined in C++.
            auto r = store.insert(uid, QStringLiteral("pressupostos_por_ano"),
                                  Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", bad}});
            QVERIFY(!r.ok());
            QCOMPARE(r.error->code, QStringLiteral("22P02"));
        }
        auto whole = store.insert(uid, QStringLiteral("pressupostos_por_ano"),
                                  Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026.0}});
        QVERIFY(whole.ok());
        QVERIFY(whole.value[0]["ano"] == Json(2026));
    }

    void databaseErrorTexts()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        const QString uid = QStringLiteral("u1");
        QVERIFY(store.insert(uid, QStringLiteral("clientes"), Json{{"id", "1"}, {"nome", "A"}}).ok());
        // The same primary key with another name is a conflict, status 409, and does not overwrite
        // the row. Replacing needs upsert.
        auto dup = store.insert(uid, QStringLiteral("clientes"), Json{{"id", "1"}, {"nome", "B"}});
        QVERIFY(!dup.ok());
        QCOMPARE(dup.error->status, 409);
        QCOMPARE(dup.error->message, QStringLiteral("duplicate key value violates unique constraint \"clientes_pkey\""));

        auto notInt = store.insert(uid, QStringLiteral("pessoal_por_ano"), Json{{"cliente_id", "1"}, {"ano", "dois mil"}});
        QVERIFY(!notInt.ok());
        QCOMPARE(notInt.error->message, QStringLiteral("invalid input syntax for type integer: \"dois mil\""));
        // Text that spells a whole number is converted: "2026" is stored and returned as an
        // integer, while "dois mil" above is refused. The `data` column was not given and comes
        // back as null.
        auto textYear = store.insert(uid, QStringLiteral("pessoal_por_ano"), Json{{"cliente_id", "1"}, {"ano", "2026"}});
        QVERIFY(textYear.ok());
        QVERIFY(textYear.value[0]["ano"].is_number_integer());
        QVERIFY(textYear.value[0]["data"].is_null());

        auto missing = store.insert(uid, QStringLiteral("pessoal_por_ano"), Json{{"ano", 2026}});
        QVERIFY(!missing.ok());
        QCOMPARE(missing.error->message,
                 QStringLiteral("null value in column \"cliente_id\" of relation \"pessoal_por_ano\" violates not-null constraint"));

        // An empty user id stands for no session. The call is refused with 401 and does not come
        // back as an empty list.
        auto noSession = store.select(QString(), TableQuery(QStringLiteral("clientes")));
        QVERIFY(!noSession.ok());
        QCOMPARE(noSession.error->status, 401);

        // A failed row leaves none of the batch behind.
        auto batch = store.insert(uid, QStringLiteral("clientes"), Json::array({Json{{"id", "2"}}, Json{{"id", "1"}}}));
        QVERIFY(!batch.ok());
        QCOMPARE(store.select(uid, TableQuery(QStringLiteral("clientes"))).value.size(), size_t(1));
    }

    void expiredAccessTokenIsRefreshed()
    {
        QTemporaryDir dir;
        {
            // With a lifetime of 0 the access token is out of date at its first use, so the test
            // needs no waiting.
            EmbeddedStore store(options(dir.path(), 0));
            QVERIFY(!store.open());
            QVERIFY(store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString()).ok());
            auto s = store.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"));
            QVERIFY(s.ok());
            auto user = store.userForAccessToken(s.value.accessToken);
            QVERIFY(!user.ok());
            // An expired token has a message of its own, which sets it apart from a forged one.
            // The session behind it still exists and can be refreshed.
            QCOMPARE(user.error->message, QStringLiteral("JWT expired"));
            QCOMPARE(store.userForAccessToken(QStringLiteral("forged")).error->status, 401);
            // Refresh tokens rotate: the old one stops working.
            auto r = store.refreshSession(s.value.refreshToken);
            QVERIFY(r.ok());
            auto again = store.refreshSession(s.value.refreshToken);
            QVERIFY(!again.ok());
            QCOMPARE(again.error->message, QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        }

        // The backend opens the same folder, so the account created through the store above is the
        // one that signs in here.
        EmbeddedBackend::Options o;
        o.dataDir = dir.path();
        o.passwordIterations = 1000;
        o.accessTokenLifetimeSecs = 0;
        // Declared before the backend, which is given a pointer to it, and so destroyed after it.
        test::FakeSecretStore secrets;
        EmbeddedBackend b(o, &secrets);
        // The callback fills this from the event loop. An empty optional means no answer yet,
        // which differs from an answer that is an error.
        std::optional<Result<Session>> in;
        b.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), this, [&](Result<Session> r) { in = r; });
        QTRY_VERIFY(in.has_value());
        QVERIFY(in->ok());
        // Taken before the select, to compare with the token afterwards. A refresh replaces this
        // token, so a changed value is the sign that one took place.
        const QString firstRefresh = b.currentSession()->refreshToken;
        QSignalSpy events(&b, &Backend::authStateChanged);
        std::optional<Result<Json>> rows;
        // The access token has expired by now, yet the caller gets its rows and sees no error: the
        // backend renews the session on its own as part of the call.
        b.select(TableQuery(QStringLiteral("clientes")), this, [&](Result<Json> r) { rows = r; });
        QTRY_VERIFY(rows.has_value());
        QVERIFY(rows->ok());
        QVERIFY(b.currentSession()->refreshToken != firstRefresh);
        QTRY_VERIFY(!events.isEmpty());
        QVERIFY(events.last().at(0).value<AuthEvent>() == AuthEvent::TokenRefreshed);
        // The saved token has to follow each rotation. The store refuses a token that has been
        // used, as the first part of this test shows, so an old one left here could not restore
        // the session.
        QCOMPARE(secrets.values.value(o.secretKey), b.currentSession()->refreshToken);
    }

    void recoveryCodeAttemptsAreLimited()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        QVERIFY(store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString()).ok());
        QVERIFY(store.sendRecovery(QStringLiteral("ana@example.pt")).ok());
        // The store sends nothing over a network here: mails are files in the outbox, and the
        // recovery mail is picked by its file name because the folder may hold others.
        QFile f(QDir(store.outboxPath()).filePath(QDir(store.outboxPath()).entryList({QStringLiteral("*recovery*")}).first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString mail = QString::fromUtf8(f.readAll());
        // "code: " is six characters long. If it starts at position 40, the digits start at 46,
        // and the six characters from there are the code.
        const QString code = mail.mid(mail.indexOf(QStringLiteral("code: ")) + 6, 6);
        // Made to differ from the real code in every run: 999999 is used unless that happens to be
        // the code, and then 999998.
        const QString wrong = code == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999");
        for (int i = 0; i < 5; ++i)
            QVERIFY(!store.verifyRecovery(QStringLiteral("ana@example.pt"), wrong).ok());
        // The right code fails after five wrong ones, so the attempts are counted against the
        // code. Trying one number after another cannot succeed.
        QVERIFY(!store.verifyRecovery(QStringLiteral("ana@example.pt"), code).ok());
        // Unknown addresses are answered the same as known ones.
        QVERIFY(store.sendRecovery(QStringLiteral("ninguem@example.pt")).ok());
        QVERIFY(store.resendConfirmation(QStringLiteral("ninguem@example.pt"), QString()).ok());
    }

    void unusableFolderFailsEveryCall()
    {
        QTemporaryDir dir;
        // A plain file stands where the store needs a folder, so the folder cannot be created or
        // used, whatever rights the test runs with.
        const QString file = dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        EmbeddedBackend::Options o;
        o.dataDir = file;
        EmbeddedBackend b(o, nullptr);
        // The constructor does not throw. It keeps the error, and later calls deliver it through
        // their callbacks, so a caller who never looks at openError() still learns of it.
        QVERIFY(b.openError().has_value());
        std::optional<Result<Session>> r;
        b.signInWithPassword(QStringLiteral("a@b.pt"), QStringLiteral("x"), this, [&](Result<Session> s) { r = s; });
        QTRY_VERIFY(r.has_value());
        QVERIFY(!r->ok());
        QVERIFY(r->error->message.contains(QStringLiteral("embedded store")));
    }

    // Two connections on one file, each writing as fast as it can: every write waits its turn within
    // the busy time-out instead of failing with "database is locked".
    void twoWritersOnOneFile()
    {
        QTemporaryDir dir;
        QString userId;
        {
            // Creates the file and the user before the threads start, so both writers open a
            // finished store.
            EmbeddedStore setup(options(dir.path()));
            QVERIFY(!setup.open());
            auto up = setup.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
            QVERIFY(up.ok());
            userId = up.value.userId;
        }
        constexpr int kWrites = 150;
        // Written by both threads, hence atomic. The list of messages is no atomic type and has
        // errorsLock.
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorsLock;
        auto writer = [&](int which) {
            // Created inside the thread, because a Qt database connection may only be used in the
            // thread that made it.
            EmbeddedStore store(options(dir.path()));
            if (store.open()) {
                // A writer that cannot open the store counts all its writes as failed. Otherwise
                // the test could pass with one writer doing nothing.
                failures += kWrites;
                return;
            }
            for (int i = 0; i < kWrites; ++i) {
                // The years repeat after 20 writes: i = 19 gives 2019 and i = 20 gives 2000 again.
                // Both writers use the same client and years, so they compete for the same rows as
                // well as for the file.
                const Json row = {{"owner_id", toStd(userId)}, {"cliente_id", "c1"}, {"ano", 2000 + (i % 20)},
                                  {"data", Json::array({which, i})}, {"updated_at", "2026-01-01T00:00:00"}};
                auto r = store.upsert(userId, QStringLiteral("pressupostos_por_ano"), row, QStringLiteral("owner_id,cliente_id,ano"));
                if (!r.ok()) {
                    ++failures;
                    const std::lock_guard l(errorsLock);
                    // Keeps the first three messages, enough to show the cause without flooding
                    // the report.
                    if (errors.size() < 3)
                        errors << r.error->message;
                }
            }
        };
        std::thread a(writer, 1);
        std::thread b(writer, 2);
        // Both threads must have ended before `failures` and `errors` are read below, where
        // `errors` is used without its lock.
        a.join();
        b.join();
        QVERIFY2(failures == 0, qPrintable(QString::number(failures) + QStringLiteral(" failed: ") + errors.join(u'|')));
        EmbeddedStore check(options(dir.path()));
        QVERIFY(!check.open());
        // 300 writes leave 20 rows, one for each year, since an upsert on an existing key replaces
        // the row.
        QCOMPARE(check.select(userId, TableQuery(QStringLiteral("pressupostos_por_ano"))).value.size(), size_t(20));
    }

    // A stored document nested 100 000 levels deep makes the read fail, once and without a crash; the
    // row can still be replaced and deleted.
    void deepStoredDocumentIsUnreadable()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        auto up = store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
        QVERIFY(up.ok());
        const QString uid = up.value.userId;
        QVERIFY(store.insert(uid, QStringLiteral("pressupostos_por_ano"),
                             Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json::array()}}).ok());
        // Deep enough to exhaust the stack of a reader that calls itself once per level, so the
        // depth limit has to act before that happens.
        const int depth = 100000;
        {
            // Written behind the store's back, as a damaged or hand-made file would hold it.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(store.databasePath());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            q.prepare(QStringLiteral("UPDATE pressupostos_por_ano SET data = ?"));
            q.addBindValue(QString(depth, u'[') + QString(depth, u']'));
            QVERIFY(q.exec());
            raw.close();
        }
        // The connection and its query ended with the block above, as Qt requires before the name
        // is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        // atMostOne makes the result the row itself and not a list, which is why
        // `again.value["data"]` below needs no index.
        q.select(QStringLiteral("data")).eq(QStringLiteral("ano"), 2026).atMostOne();
        auto read = store.select(uid, q);
        QVERIFY(!read.ok());
        QVERIFY(read.error->message.contains(QStringLiteral("too deep")));
        // The list read without a filter fails as well: one unreadable row is enough unless the
        // query allows rows to be left out.
        QVERIFY(!store.select(uid, TableQuery(QStringLiteral("pressupostos_por_ano"))).ok());
        // Replaced, the row reads again; it can also be deleted.
        QVERIFY(store.upsert(uid, QStringLiteral("pressupostos_por_ano"),
                             Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json::array({1})}},
                             QStringLiteral("owner_id,cliente_id,ano")).ok());
        // Reuses the query that failed before. It succeeds now, so the failure came from the
        // document and left nothing behind in the store.
        auto again = store.select(uid, q);
        QVERIFY(again.ok());
        QVERIFY(again.value["data"] == Json::array({1}));
        QVERIFY(store.remove(uid, QStringLiteral("pressupostos_por_ano"), {Filter{Filter::Op::Eq, QStringLiteral("ano"), 2026}}).ok());
    }

    // A select with a document reader hands it each stored document of its column in row order: a
    // list straight from its text, anything else as the store reads it without a reader (a text that
    // is no JSON as that text); the rows hold the reader's numbers, and a null stays null. A document
    // nesting too deep still fails the select.
    void documentsGoToTheirReaderAsTheyAreRead()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        auto up = store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
        QVERIFY(up.ok());
        const QString uid = up.value.userId;
        const QString table = QStringLiteral("pressupostos_por_ano");
        const Json list = Json::parse(R"([{"mes":1,"id":"a1","valor":10.5},2])");
        // One document for each case: a list, an object, a null, a text, an empty list, and a
        // number that is replaced below by broken JSON.
        const std::vector<std::pair<const char *, Json>> stored = {
            {"c1", list}, {"c2", Json{{"mes", 1}}}, {"c3", nullptr}, {"c4", "texto"}, {"c5", Json::array()}, {"c6", 1}};
        for (const auto &[id, data] : stored)
            QVERIFY(store.insert(uid, table, Json{{"owner_id", toStd(uid)}, {"cliente_id", id}, {"ano", 2026}, {"data", data}}).ok());
        // Belongs to another year, so the filter excludes it. If its document reached the reader
        // all the same, it would appear in `kept` and the numbers would no longer match.
        QVERIFY(store.insert(uid, table, Json{{"owner_id", toStd(uid)}, {"cliente_id", "c0"}, {"ano", 2025}, {"data", list}}).ok());
        // The list is cut off after its first element. It starts like a list, so the reader has to
        // notice the broken end and turn it down.
        storeRawDocument(store.databasePath(), QStringLiteral("c6"), QStringLiteral("[{\"mes\":1},"));

        auto reader = std::make_shared<KeepingReader>();
        TableQuery q(table);
        q.select(QStringLiteral("cliente_id,data")).eq(QStringLiteral("ano"), 2026).readingDocuments(QStringLiteral("data"), reader);
        const Result<Json> read = store.select(uid, q);
        QVERIFY(read.ok());
        QVERIFY(read.documentsRead);
        // The numbers count the documents handed over. c1 is a list and gets 0, and c2 is an
        // object that readText declines, so readValue gives it 1. The null of c3 is not handed
        // over and uses up no number, so c4, c5 and c6 get 2, 3 and 4.
        const Json expectedRows = Json::parse(R"([{"cliente_id":"c1","data":0},{"cliente_id":"c2","data":1},
            {"cliente_id":"c3","data":null},{"cliente_id":"c4","data":2},{"cliente_id":"c5","data":3},
            {"cliente_id":"c6","data":4}])");
        QCOMPARE(QString::fromStdString(read.value.dump()), QString::fromStdString(expectedRows.dump()));
        const std::vector<Json> expectedKept = {Json{{"text", list.dump()}}, Json{{"value", {{"mes", 1}}}},
                                                Json{{"value", "texto"}}, Json{{"text", "[]"}},
                                                Json{{"value", "[{\"mes\":1},"}}};
        // Must hold before the loop, which indexes `kept` by the length of the expected list.
        QCOMPARE(reader->kept.size(), expectedKept.size());
        for (std::size_t i = 0; i < expectedKept.size(); ++i)
            QCOMPARE(QString::fromStdString(reader->kept[i].dump()), QString::fromStdString(expectedKept[i].dump()));

        // Without the reader's column, or without a reader, the documents come as JSON.
        auto unused = std::make_shared<KeepingReader>();
        TableQuery ids(table);
        // Names a reader for a column that is not selected. This is no error: the reader is not
        // called, and documentsRead stays false to tell the caller that the rows hold no reader
        // numbers.
        ids.select(QStringLiteral("cliente_id")).readingDocuments(QStringLiteral("data"), unused);
        const Result<Json> idsRead = store.select(uid, ids);
        QVERIFY(idsRead.ok());
        QVERIFY(!idsRead.documentsRead);
        QVERIFY(unused->kept.empty());
        TableQuery plain(table);
        plain.select(QStringLiteral("data")).eq(QStringLiteral("cliente_id"), "c1");
        const Result<Json> plainRead = store.select(uid, plain);
        QVERIFY(plainRead.ok());
        QVERIFY(!plainRead.documentsRead);
        QVERIFY(plainRead.value.at(0).at("data") == list);

        // Too deep is unreadable, with a reader as without.
        tooDeepFailsTheSelect(store, uid, QStringLiteral("c5"), std::make_shared<KeepingReader>());
    }

    // A reader that reads concurrently gets the documents of many rows on several threads: each row
    // still holds the number of its own document, what the reader does not take from its text comes
    // to readValue in row order, and a document nesting too deep fails the select wherever it is.
    void aConcurrentReaderGetsEachRowsOwnDocument()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        auto up = store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
        QVERIFY(up.ok());
        const QString uid = up.value.userId;
        const QString table = QStringLiteral("pressupostos_por_ano");
        constexpr int kRows = 700; // a few batches, the last one short
        Json rows = Json::array();
        for (int i = 0; i < kRows; ++i) {
            // In each 50 rows, the one at 7 holds an object, the one at 9 a null, and the other 48
            // a list. In 700 rows this makes 14 objects, 14 nulls and 672 lists, spread over the
            // whole table.
            Json data = i % 50 == 7 ? Json{{"row", i}} : i % 50 == 9 ? Json(nullptr) : Json::array({Json{{"row", i}}});
            rows.push_back(Json{{"owner_id", toStd(uid)}, {"cliente_id", "c" + std::to_string(i)}, {"ano", 2026}, {"data", data}});
        }
        QVERIFY(store.insert(uid, table, rows).ok());

        class ConcurrentReader : public DocumentReader
        {
        public:
            std::optional<qint64> readText(std::string_view text) override
            {
                // Takes lists of rows only, as the loader's readers take their own shape only.
                const Json doc = Json::parse(text);
                if (!doc.is_array() || doc.empty() || !doc.at(0).is_object())
                    return std::nullopt;
                // Parsing runs before the lock is taken, so threads can parse side by side. Adding
                // the entry and computing its position belong under one lock: otherwise another
                // thread could add an entry in between, and two documents would get the same
                // number.
                const std::lock_guard lock(mutex);
                rowOf.push_back(doc.at(0).at("row").get<int>());
                threads.insert(std::this_thread::get_id());
                return qint64(rowOf.size()) - 1;
            }
            qint64 readValue(Json value) override
            {
                // Changes the same `rowOf` as readText, so it takes the same mutex.
                const std::lock_guard lock(mutex);
                valueRows.push_back(value.at("row").get<int>());
                rowOf.push_back(value.at("row").get<int>());
                return qint64(rowOf.size()) - 1;
            }
            bool readsConcurrently() const override { return true; }
            std::mutex mutex;
            // From the number given to a document to the row it came from. Threads finish in no
            // fixed order, so entry 0 need not be row 0.
            std::vector<int> rowOf;
            // The rows that came through readValue, in the order of its calls. This order is
            // promised even though the calls to readText have none.
            std::vector<int> valueRows;
            std::set<std::thread::id> threads;
        };
        auto reader = std::make_shared<ConcurrentReader>();
        TableQuery q(table);
        q.select(QStringLiteral("cliente_id,data")).readingDocuments(QStringLiteral("data"), reader);
        const Result<Json> read = store.select(uid, q);
        QVERIFY(read.ok());
        QCOMPARE(int(read.value.size()), kRows);
        std::vector<int> expectedValueRows;
        for (int i = 0; i < kRows; ++i) {
            const Json &row = read.value.at(size_t(i));
            // The rows themselves must come back in the order they were inserted, however the
            // threads shared the documents.
            QCOMPARE(row.at("cliente_id").get<std::string>(), "c" + std::to_string(i));
            if (i % 50 == 9) {
                QVERIFY(row.at("data").is_null());
                continue;
            }
            if (i % 50 == 7)
                expectedValueRows.push_back(i);
            // The number itself cannot be predicted, so the check goes through the reader: the
            // entry it points to must name this very row. A number that slipped to a neighbouring
            // row would be caught here.
            const qint64 n = row.at("data").get<qint64>();
            QVERIFY(n >= 0 && n < qint64(reader->rowOf.size()));
            QCOMPARE(reader->rowOf[size_t(n)], i);
        }
        // Expects 7, 57, 107 and so on up to 657.
        QCOMPARE(reader->valueRows, expectedValueRows);
        // 700 / 50 is 14, the number of nulls. They are not handed over, so the reader has seen
        // 686 documents, each of them once.
        QCOMPARE(int(reader->rowOf.size()), kRows - kRows / 50);

        // Row 600 held a list and lies late in the table. The reader declines the new text, since
        // its first element is a list and not an object, so the error has to come from the store.
        tooDeepFailsTheSelect(store, uid, QStringLiteral("c600"), std::make_shared<ConcurrentReader>());
    }

    // A client's `updated_at` is the store's time of its last write: set on insert, on an upsert that
    // meets the row and on an update, whatever the row says; a store made before the column existed
    // gets it when it opens, filled from `created_at`.
    void clientesKeepTheirLastChange()
    {
        QTemporaryDir dir;
        const QString uid = QStringLiteral("u1");
        {
            // A store as an earlier version made it: clientes without updated_at.
            QDir().mkpath(dir.path());
            // Gives the file the name under which the store looks for it, so that open() below
            // finds an existing database and does not create a new one.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            raw.setDatabaseName(dir.filePath(QStringLiteral("folvarin.sqlite")));
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE \"clientes\" (\"id\" TEXT NOT NULL, \"owner_id\" TEXT NOT NULL, \"nome\" TEXT, \"nif\" TEXT, "
                "\"responsavel\" TEXT, \"email\" TEXT, \"telemovel\" TEXT, \"tipo_cliente\" TEXT, \"idioma_preferido\" TEXT, "
                "\"anos\" TEXT, \"lang\" TEXT, \"created_at\" TEXT, PRIMARY KEY (\"id\"))")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO \"clientes\" (\"id\", \"owner_id\", \"nome\", \"created_at\") "
                                          "VALUES ('old', 'u1', 'Antigo', '2025-01-02T03:04:05.006Z')")));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        Timestamp now = Timestamp::fromParts(2026, 7, 14, 9, 25, 39, 120, 456, true);
        // The clock reads `now` by reference, so each later assignment to it moves the time the
        // store sees. It is in place before the store opens.
        ScopedClock clock([&now] { return now; });
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        auto old = store.select(uid, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("id"), "old"));
        QVERIFY(old.ok());
        QCOMPARE(old.value.size(), size_t(1));
        // The value has been copied from `created_at` as it stood. The time of opening is not
        // used, so old clients do not all look freshly changed.
        QCOMPARE(old.value[0]["updated_at"], Json("2025-01-02T03:04:05.006Z"));

        // Inserted: both times are the write's, in UTC to the millisecond; a given updated_at is not kept.
        auto ins = store.insert(uid, QStringLiteral("clientes"),
                                Json{{"id", "c1"}, {"nome", "Alfa"}, {"updated_at", "1999-01-01T00:00:00.000"}});
        QVERIFY(ins.ok());
        // The clock stands at 39.120456 seconds, and the stored text is cut to 39.120.
        QCOMPARE(ins.value[0]["created_at"], Json("2026-07-14T09:25:39.120Z"));
        QCOMPARE(ins.value[0]["updated_at"], Json("2026-07-14T09:25:39.120Z"));

        // Thirty minutes in microseconds: 09:25:39 becomes 09:55:39, which the upsert below must
        // show in `updated_at` while `created_at` stays.
        now = now.addMicros(30 * 60 * 1000000LL);
        auto renamed = store.upsert(uid, QStringLiteral("clientes"),
                                    Json{{"id", "c1"}, {"owner_id", toStd(uid)}, {"nome", "Alfa Renomeada"}}, QStringLiteral("id"));
        QVERIFY(renamed.ok());
        QCOMPARE(renamed.value[0]["created_at"], Json("2026-07-14T09:25:39.120Z"));
        QCOMPARE(renamed.value[0]["updated_at"], Json("2026-07-14T09:55:39.120Z"));

        // One minute more, 09:56:39, for the row that came from the old table. It now has a later
        // change than c1, although it was created first.
        now = now.addMicros(60 * 1000000LL);
        auto updated = store.update(uid, QStringLiteral("clientes"), Json{{"nif", "500000000"}},
                                    {Filter{Filter::Op::Eq, QStringLiteral("id"), "old"}});
        QVERIFY(updated.ok());
        QCOMPARE(updated.value[0]["created_at"], Json("2025-01-02T03:04:05.006Z"));
        QCOMPARE(updated.value[0]["updated_at"], Json("2026-07-14T09:56:39.120Z"));

        // What changed since a time is what a select by updated_at finds.
        auto since = store.select(uid, TableQuery(QStringLiteral("clientes"))
                                           .gte(QStringLiteral("updated_at"), "2026-07-14T09:30:00.000Z")
                                           .order(QStringLiteral("updated_at")));
        QVERIFY(since.ok());
        QCOMPARE(since.value.size(), size_t(2));
        QCOMPARE(since.value[0]["id"], Json("c1"));
        QCOMPARE(since.value[1]["id"], Json("old"));
    }

    // A list read that may leave rows out gives the readable ones and counts the others; a read
    // of at most one row, or one that may not leave rows out, still fails.
    void unreadableRowsAreLeftOutWhereTheReadAllowsIt()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        auto up = store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString());
        QVERIFY(up.ok());
        const QString uid = up.value.userId;
        // 300 levels are more than the store reads back, yet the insert below accepts them. The
        // row is therefore stored properly and fails only when it is read.
        const Json deep = Json::parse(std::string(300, '[') + std::string(300, ']'));
        for (const char *id : {"a", "b", "c"}) {
            Json row{{"id", id}, {"owner_id", toStd(uid)}, {"nome", id}, {"anos", {2026}}};
            // The comparison goes through std::string because `id` is a plain pointer, and == on
            // two pointers would compare addresses. Just the middle row gets the deep document, so
            // good rows lie on both sides of it.
            if (std::string(id) == "b")
                row["anos"] = deep;
            QVERIFY(store.insert(uid, QStringLiteral("clientes"), row).ok());
        }
        TableQuery list(QStringLiteral("clientes"));
        list.order(QStringLiteral("id")).skippingUnreadable();
        const Result<Json> read = store.select(uid, list);
        QVERIFY(read.ok());
        QCOMPARE(read.value.size(), size_t(2));
        QCOMPARE(read.value.at(0).at("id"), Json("a"));
        QCOMPARE(read.value.at(1).at("id"), Json("c"));
        // Tells the caller that the list is incomplete, which the two rows alone would not show.
        QCOMPARE(read.unreadableRows, 1);

        QVERIFY(!store.select(uid, TableQuery(QStringLiteral("clientes"))).ok());
        TableQuery single(QStringLiteral("clientes"));
        // Here the permission to skip does not apply. Leaving out the one row asked for would look
        // as if it did not exist, so the read fails.
        single.eq(QStringLiteral("id"), "b").skippingUnreadable().atMostOne();
        QVERIFY(!store.select(uid, single).ok());
        // A table without rows counts none as unreadable.
        QCOMPARE(store.select(uid, TableQuery(QStringLiteral("pressupostos_por_ano")).skippingUnreadable()).unreadableRows, 0);
    }

    // A password change ends the user's other sessions in the store, and only those.
    void passwordChangeKeepsOnlyTheCurrentSession()
    {
        QTemporaryDir dir;
        EmbeddedStore store(options(dir.path()));
        QVERIFY(!store.open());
        QVERIFY(store.signUp(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), Json::object(), QString()).ok());
        QVERIFY(store.signUp(QStringLiteral("rui@example.pt"), QStringLiteral("segredo1"), Json::object(), QString()).ok());
        // Two sessions of the same user and one of another, all started before the change, so each
        // kind of session is there to be kept or ended.
        auto current = store.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"));
        auto older = store.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"));
        auto someoneElse = store.signInWithPassword(QStringLiteral("rui@example.pt"), QStringLiteral("segredo1"));
        QVERIFY(current.ok() && older.ok() && someoneElse.ok());
        // The access token names the session that stays. Without it the store could not tell the
        // user's current session from the older one.
        QVERIFY(store.updatePassword(current.value.userId, QStringLiteral("novaSenha9"), current.value.accessToken).ok());
        QVERIFY(store.userForAccessToken(current.value.accessToken).ok());
        QVERIFY(!store.userForAccessToken(older.value.accessToken).ok());
        // The refresh token has to end together with the access token. Otherwise the ended session
        // could simply obtain a new one.
        QVERIFY(!store.refreshSession(older.value.refreshToken).ok());
        QVERIFY(store.userForAccessToken(someoneElse.value.accessToken).ok());
        QVERIFY(store.refreshSession(current.value.refreshToken).ok());
        // The old password no longer works for ana, while rui, who had chosen the same one, keeps
        // his session.
        QVERIFY(!store.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
    }

    void dataFolderAndFactory()
    {
        // Spaces around the path and the slash at its end are removed, so the same folder written
        // in different ways gives one path.
        QCOMPARE(EmbeddedBackend::defaultDataDir(QStringLiteral(" /tmp/x/ ")), QStringLiteral("/tmp/x"));
        // An empty setting falls back to the application's data folder, which is a test location
        // because of initTestCase.
        QCOMPARE(EmbeddedBackend::defaultDataDir(QString()),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

        QTemporaryDir dir;
        AppConfig local;
        local.dataDir = dir.path();
        // A configuration without a backend address selects the embedded store.
        auto embedded = createBackend(local, nullptr);
        // Has to come before the static_cast below, which does not check the type itself.
        QVERIFY(dynamic_cast<EmbeddedBackend *>(embedded.get()));
        QCOMPARE(static_cast<EmbeddedBackend *>(embedded.get())->databasePath(),
                 QDir(dir.path()).filePath(QStringLiteral("folvarin.sqlite")));

        AppConfig hosted;
        hosted.backendUrl = QStringLiteral("https://project.example.test");
        hosted.backendAnonKey = QStringLiteral("anon");
        auto rest = createBackend(hosted, nullptr);
        // An address together with a key selects the hosted backend. The test looks at the type
        // alone and makes no call on it.
        QVERIFY(dynamic_cast<RestBackend *>(rest.get()));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_embedded_store, TestEmbeddedStore)

} // namespace tst_embedded_store
#include "tst_embedded_store.moc"
