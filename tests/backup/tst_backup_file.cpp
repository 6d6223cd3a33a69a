// The backup file: its names, its JSON text and members, how it is read back, and the folder's
// listing and pruning.
#include "backup/backup_envelope.h"
#include "backup/backup_file_names.h"
#include "backup/backup_history.h"
#include "backup/backup_paths.h"
#include "backup/backup_payload.h"
#include "backup/backup_reader.h"
#include "backup/backup_writer.h"
#include "budget_await.h"
#include "model/json_text.h"
#include "platform/backend/embedded_backend.h"
#include "shell_store_backend.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_backup_file {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Creates the file or replaces its contents. The time is set through a second opening, after the
// first is closed, because writing would move it again; ReadWrite does not truncate. Without a
// valid time the file keeps the one it got from being written.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
    f.close();
    if (modified.isValid()) {
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadWrite));
        QVERIFY(g.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Keeps the order of the entries and drops their folder, so expected lists need not know the
// temporary path.
QStringList names(const std::vector<BackupHistoryEntry> &entries)
{
    QStringList out;
    for (const BackupHistoryEntry &e : entries)
        out << BackupFileNames::fileName(e.path);
    return out;
}

// Has the shape of a stored client, with a fixed owner. Tests that care about the owner overwrite
// owner_id afterwards.
Json row(const char *id, Json anos)
{
    return Json{{"id", id}, {"owner_id", "u1"}, {"nome", std::string("Cliente ") + id}, {"anos", std::move(anos)}};
}

} // namespace

// The class holds no state: each slot builds its own rows and temporary folder, so a slot can run
// alone or in any order.
class TestBackupFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backupFileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isBackup");
        QTest::newRow("manual json") << "folvarin_backup_ana_2026-03-07.folvarin.json" << true;
        QTest::newRow("automatic json") << "folvarin_auto_backup_ana_2026-03-07_0905.folvarin.json" << true;
        QTest::newRow("enc") << "folvarin_backup_ana.folvarin.enc" << true;
        QTest::newRow("json.enc") << "folvarin_auto_backup_ana.folvarin.json.enc" << true;
        // Case does not matter, in the prefix or in the ending.
        QTest::newRow("capitals") << "FOLVARIN_BACKUP_X.FOLVARIN.JSON" << true;
        QTest::newRow("in a folder") << "/home/ana/Backups/ana/folvarin_backup_x.folvarin.json" << true;
        // A backslash separates folders on every platform, so a path written on Windows is judged
        // by its last part too.
        QTest::newRow("windows folder") << "C:\\Backups\\folvarin_auto_backup_x.folvarin.enc" << true;
        // The prefix alone is not enough: the name must also carry the ".folvarin" part before its
        // extension.
        QTest::newRow("plain json") << "folvarin_backup_x.json" << false;
        QTest::newRow("other prefix") << "notes.folvarin.json" << false;
        QTest::newRow("export file") << "folvarin_export_x.folvarin.json" << false;
        // Only the last part of the path counts. Here the prefix belongs to the folder, and the
        // file itself is no backup.
        QTest::newRow("prefix only in the folder") << "folvarin_backup_/notes.folvarin.json" << false;
        QTest::newRow("enc without folvarin") << "folvarin_backup_x.enc" << false;
    }
    void backupFileNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, isBackup);
        QCOMPARE(BackupFileNames::_isBackupFileName(path), isBackup);
    }

    void namesFromTheLocalClock()
    {
        // One millisecond before the next minute: the automatic name must still say 0905, so the
        // time is cut and not rounded. A manual name carries the date alone, so two of the same
        // kind on one day for one user are equal.
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5, 59, 999);
        QCOMPARE(BackupFileNames::manualName(QStringLiteral("ana@x.pt"), at, false),
                 QStringLiteral("folvarin_backup_ana@x.pt_2026-03-07.folvarin.json"));
        QCOMPARE(BackupFileNames::manualName(QStringLiteral("ana@x.pt"), at, true),
                 QStringLiteral("folvarin_backup_ana@x.pt_2026-03-07_inc.folvarin.json"));
        QCOMPARE(BackupFileNames::autoName(QStringLiteral("ana@x.pt"), at),
                 QStringLiteral("folvarin_auto_backup_ana@x.pt_2026-03-07_0905.folvarin.json"));
        // The names produced must be recognised by the check that tells backups from other files;
        // otherwise the program's own backups would not count as such.
        for (const QString &n : {BackupFileNames::manualName(QStringLiteral("u"), at, true),
                                 BackupFileNames::autoName(QStringLiteral("u"), at)})
            QVERIFY(BackupFileNames::_isBackupFileName(n));
        // Both separators are honoured in one path: "a/b\c.json" gives "c.json".
        QCOMPARE(BackupFileNames::fileName(QStringLiteral("a/b\\c.json")), QStringLiteral("c.json"));
    }

    void timeText()
    {
        // Three decimals when there are no microseconds, six when there are: 6 ms and 7 µs become
        // ".006007".
        QCOMPARE(BackupPayload::timeText(Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6)),
                 QStringLiteral("2026-01-02T03:04:05.006"));
        QCOMPARE(BackupPayload::timeText(Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6, 7)),
                 QStringLiteral("2026-01-02T03:04:05.006007"));
    }

    // Schema 1, the members in their order, two spaces per level, non-ASCII as is.
    void jsonTextAndMemberOrder()
    {
        Json settings = Json::object();
        settings["backup_folder"] = "/b";
        // The years are handed in and written as they are: 2025 appears although the one client
        // has an empty list of years. The client also brings an accent, quotes, an emoji and a
        // tab, to show which characters are escaped and which are not.
        const Json payload = BackupPayload::assemble(
            Timestamp::fromParts(2026, 3, 7, 9, 5, 0, 120), false, std::nullopt, {2025}, QStringLiteral("Ana@X.pt"),
            settings,
            {Json{{"id", "c1"}, {"nome", "A\u00e7ores \"Lda\" \U0001F680\t"}, {"anos", Json::array()}, {"extra", Json::object()}}});
        // Iteration follows the order in which members were added, so the keys can be compared as
        // a list.
        std::vector<std::string> keys;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"schema", "app", "exported_at", "mode", "since", "years", "owner_email",
                                                 "settings", "clientes"}));
        // Built line by line: moc cannot read raw strings holding escaped quotes.
        const QStringList lines = {
            QStringLiteral("{"),
            QStringLiteral("  \"schema\": 1,"),
            QStringLiteral("  \"app\": \"Folvarin\","),
            QStringLiteral("  \"exported_at\": \"2026-03-07T09:05:00.120\","),
            QStringLiteral("  \"mode\": \"full\","),
            QStringLiteral("  \"since\": null,"),
            QStringLiteral("  \"years\": ["),
            QStringLiteral("    2025"),
            QStringLiteral("  ],"),
            QStringLiteral("  \"owner_email\": \"Ana@X.pt\","),
            QStringLiteral("  \"settings\": {"),
            QStringLiteral("    \"backup_folder\": \"/b\""),
            QStringLiteral("  },"),
            QStringLiteral("  \"clientes\": ["),
            QStringLiteral("    {"),
            QStringLiteral("      \"id\": \"c1\","),
            QString::fromUtf8("      \"nome\": \"A\u00e7ores \\\"Lda\\\" \U0001F680\\t\","),
            QStringLiteral("      \"anos\": [],"),
            QStringLiteral("      \"extra\": {}"),
            QStringLiteral("    }"),
            QStringLiteral("  ]"),
            QStringLiteral("}"),
        };
        const QString expected = lines.join(QLatin1Char('\n'));
        // Compares the whole text, so indentation, escapes and the one-line form of an empty list
        // or object are all fixed by this test.
        QCOMPARE(BackupPayload::toJsonText(payload), expected);

        // The other branch: incremental, with a lower bound and with null settings, which must
        // come out as an empty object and not as null.
        const Json inc = BackupPayload::assemble(Timestamp::fromParts(2026, 3, 7), true,
                                                 Timestamp::fromParts(2026, 3, 1, 8), {}, QString(), Json(), {});
        QCOMPARE(inc.at("mode"), Json("incremental"));
        QCOMPARE(inc.at("since"), Json("2026-03-01T08:00:00.000"));
        QCOMPARE(inc.at("settings"), Json::object());
        QVERIFY(!BackupPayload::toJsonText(inc).endsWith(QLatin1Char('\n')));
    }

    void anosAreRebuilt_data()
    {
        QTest::addColumn<QString>("anos");
        QTest::addColumn<QString>("years");
        // Order and repeats are kept; this step converts and filters but does not sort.
        QTest::newRow("integers") << "[2024, 2023, 2024]" << "[2024,2023,2024]";
        QTest::newRow("texts become integers") << R"(["2024", " 2025 "])" << "[2024,2025]";
        // A decimal is dropped even when it is whole, as 2024.0 is, and so are words, booleans and
        // nulls. Only 2026 remains.
        QTest::newRow("decimals and words dropped") << R"([2024.0, 2024.5, "dois", true, null, 2026])" << "[2026]";
        QTest::newRow("not a list") << R"("2024")" << "[]";
        // An empty text tells the test to leave the member out altogether, and the row still comes
        // back with an empty list.
        QTest::newRow("missing") << "" << "[]";
    }
    void anosAreRebuilt()
    {
        QFETCH(QString, anos);
        QFETCH(QString, years);
        Json r = Json{{"id", "c"}, {"nome", "N"}};
        if (!anos.isEmpty())
            r["anos"] = Json::parse(anos.toStdString());
        // No year set means no filter, so the row must come back whatever its years were.
        const std::optional<Json> shaped = BackupPayload::shapeRow(r, std::nullopt);
        QVERIFY(shaped);
        QCOMPARE(shaped->at("anos"), Json::parse(years.toStdString()));
    }

    void yearSetKeepsOnlyItsYears()
    {
        const BackupPayload::YearSet set{2024};
        // The row is kept with its years cut to the set: 2023 goes and 2024 stays.
        const auto both = BackupPayload::shapeRow(row("a", {2023, 2024}), set);
        QVERIFY(both);
        QCOMPARE(both->at("anos"), Json({2024}));
        // A row with no year left in the set is left out. So is one without the member, although
        // without a set it would be kept with an empty list.
        QVERIFY(!BackupPayload::shapeRow(row("b", {2023}), set));
        QVERIFY(!BackupPayload::shapeRow(Json{{"id", "c"}, {"nome", "N"}}, set));
        // With a set, the member is the set itself, even when there are no rows. Without one, it
        // is the years of all rows, sorted and without repeats: {2024} and {2023, 2024} give 2023,
        // 2024.
        QCOMPARE(BackupPayload::yearsMember({}, set), std::vector<int>{2024});
        QCOMPARE(BackupPayload::yearsMember({row("a", {2024}), row("b", {2023, 2024})}, std::nullopt),
                 (std::vector<int>{2023, 2024}));
    }

    void readingTheMembers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("mode");
        QTest::newRow("schema 1") << R"({"schema": 1, "mode": "full"})" << "" << "full";
        QTest::newRow("schema as text") << R"({"schema": "1", "mode": "incremental"})" << "" << "incremental";
        // A schema that is not an integer, or a text that does not read as one, counts as 0, and
        // the message then shows 0 and not what the file held. The same goes for a missing schema.
        QTest::newRow("schema 1.0") << R"({"schema": 1.0})" << "Backup incompatível (schema=0)." << "";
        QTest::newRow("schema text 1.0") << R"({"schema": "1.0"})" << "Backup incompatível (schema=0)." << "";
        QTest::newRow("schema missing") << R"({"clientes": []})" << "Backup incompatível (schema=0)." << "";
        QTest::newRow("schema 2") << R"({"schema": 2})" << "Backup incompatível (schema=2)." << "";
        // Without a mode the boolean "incremental" decides. Only a real true counts: the text
        // "true" two rows below still gives full.
        QTest::newRow("no mode, incremental") << R"({"schema": 1, "incremental": true})" << "" << "incremental";
        QTest::newRow("no mode, no flag") << R"({"schema": 1})" << "" << "full";
        QTest::newRow("no mode, flag as text") << R"({"schema": 1, "incremental": "true"})" << "" << "full";
    }
    void readingTheMembers()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, mode);
        QString why;
        // The second argument picks the language of the message, true for Portuguese and false for
        // English. The message must stay empty when the contents are accepted.
        const auto c = BackupReader::interpret(Json::parse(text.toStdString()), true, &why);
        QCOMPARE(c.has_value(), error.isEmpty());
        QCOMPARE(why, error);
        if (c)
            QCOMPARE(c->mode, mode);
    }

    void readingTheRest()
    {
        QString why;
        // One valid file with odd members: a null since reads as empty text, 1.5 falls out of the
        // years, and settings that are not an object read as absent.
        const auto c = BackupReader::interpret(
            Json::parse(R"({"schema":1,"exported_at":"2026-03-07T09:05:00.000","since":null,"years":[2024,"2025",1.5],
                            "clientes":[{"id":"a"},3],"settings":"no"})"),
            false, &why);
        QVERIFY(c);
        QCOMPARE(c->exportedAt, QStringLiteral("2026-03-07T09:05:00.000"));
        QCOMPARE(c->since, QString());
        QCOMPARE(c->years, (std::vector<int>{2024, 2025}));
        // The entry 3 is still counted: interpret passes the list on as it is, and entries that
        // are no rows are dropped later, by prepareRowsForRestore.
        QCOMPARE(c->clientes.size(), std::size_t(2));
        QVERIFY(!c->settings);
        QVERIFY(!BackupReader::interpret(Json::parse(R"({"schema":"x"})"), false, &why));
        QCOMPARE(why, QStringLiteral("Incompatible backup (schema=0)."));
    }

    void envelopeMarks_data()
    {
        QTest::addColumn<QString>("enc");
        QTest::addColumn<bool>("isEnvelope");
        QTest::newRow("1") << "1" << true;
        // The number 1.0 is accepted here, unlike for the schema, while the text "1.0" is not. A
        // boolean is no mark either.
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("text 1") << R"("1")" << true;
        QTest::newRow("text 0") << R"("0")" << false;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("text 1.0") << R"("1.0")" << false;
        QTest::newRow("null") << "null" << false;
    }
    void envelopeMarks()
    {
        QFETCH(QString, enc);
        QFETCH(bool, isEnvelope);
        // A schema member beside the mark must not sway the answer, and without "enc" the object
        // is no envelope.
        const Json object = Json::parse(QStringLiteral("{\"enc\": %1, \"schema\": 1}").arg(enc).toStdString());
        QCOMPARE(BackupEnvelope::isEnvelope(object), isEnvelope);
        QVERIFY(!BackupEnvelope::isEnvelope(Json::parse(R"({"schema": 1})")));
    }

    void openingFiles()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("none.folvarin.json"));
        QCOMPARE(BackupReader::open(missing, true).error, QStringLiteral("Ficheiro não encontrado."));
        QCOMPARE(BackupReader::open(missing, false).error, QStringLiteral("File not found."));
        // A folder exists but is no file, so it gets the same message as a missing path.
        QCOMPARE(BackupReader::open(dir.path(), false).error, QStringLiteral("File not found."));

        const QString list = dir.filePath(QStringLiteral("list.json"));
        // Well-formed JSON whose top level is not an object gets the format message and not the
        // parser's.
        writeFile(list, "[1, 2]");
        QCOMPARE(BackupReader::open(list, true).error, QStringLiteral("Formato inválido de backup."));

        const QString broken = dir.filePath(QStringLiteral("broken.json"));
        writeFile(broken, "{\"schema\": 1,,}");
        const BackupReader::Opened b = BackupReader::open(broken, true);
        QVERIFY(!b.ok());
        // The flag marks an error whose text comes from the JSON parser, so it is not one of the
        // translated messages.
        QVERIFY(b.parserError);
        QVERIFY2(b.error.contains(QStringLiteral("parse error")), qPrintable(b.error));

        // Nesting too deep to copy safely reads as no backup, without a crash.
        const QString deep = dir.filePath(QStringLiteral("deep.json"));
        // The brackets are balanced, so the text is valid JSON: it is the depth of 100000 that has
        // it refused.
        writeFile(deep, QByteArray("{\"a\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
        QCOMPARE(BackupReader::open(deep, false).error, QStringLiteral("Invalid backup format."));

        const QString good = dir.filePath(QStringLiteral("good.json"));
        writeFile(good, "{\"schema\": 1, \"nome\": \"Ç\"}");
        const BackupReader::Opened g = BackupReader::open(good, true);
        QVERIFY(g.ok());
        QCOMPARE(g.object->at("nome"), Json("Ç"));

        // A file past the size limit is refused before it is read; one at the limit is read.
        const QString huge = dir.filePath(QStringLiteral("huge.json"));
        writeFile(huge, "{\"schema\": 1}");
        // Growing the file by resize saves writing out the whole length. One byte over the limit
        // must be refused by open and by load alike.
        QVERIFY(QFile::resize(huge, BackupReader::kMaxFileBytes + 1));
        QCOMPARE(BackupReader::open(huge, true).error,
                 QStringLiteral("Ficheiro demasiado grande para um backup (limite de 32 MB)."));
        QCOMPARE(BackupReader::load(huge, false).error, QStringLiteral("File too large for a backup (limit 32 MB)."));
        // At the limit the file is read, but what follows the object is filler, so opening may
        // still fail. The test therefore only rules out the size message.
        QVERIFY(QFile::resize(huge, BackupReader::kMaxFileBytes));
        QVERIFY(!BackupReader::open(huge, false).error.contains(QStringLiteral("32 MB")));
    }

    // What the page gets back from a file: its contents, an envelope to decipher, or the message.
    void loadingFiles()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.json"));
        writeFile(good, R"({"schema": 1, "exported_at": "2026-05-04T10:11:12", "years": [2026], "clientes": [{"id": "a"}]})");
        const BackupReader::Loaded plain = BackupReader::load(good, true);
        // Contents and envelope text exclude each other; when both are absent, the error says why.
        QVERIFY(plain.contents && !plain.envelopeText);
        QCOMPARE(plain.contents->exportedAt, QStringLiteral("2026-05-04T10:11:12"));
        QCOMPARE(plain.contents->clientes.size(), std::size_t(1));

        const QString schema2 = dir.filePath(QStringLiteral("schema2.json"));
        writeFile(schema2, R"({"schema": 2})");
        const BackupReader::Loaded wrong = BackupReader::load(schema2, false);
        QVERIFY(!wrong.contents && !wrong.envelopeText);
        QCOMPARE(wrong.error, QStringLiteral("Incompatible backup (schema=2)."));

        const BackupEnvelope::Outcome sealed = BackupEnvelope::encrypt(QStringLiteral(R"({"schema": 1})"), QStringLiteral("p"));
        QVERIFY(sealed.ok);
        // The envelope lies under a plain ".json" name: it is recognised by what it holds and not
        // by its name.
        const QString envelope = dir.filePath(QStringLiteral("sealed.json"));
        writeFile(envelope, sealed.text.toUtf8());
        const BackupReader::Loaded locked = BackupReader::load(envelope, true);
        QVERIFY(!locked.contents && locked.envelopeText);
        // Deciphered text that is itself an envelope is not deciphered again.
        QVERIFY(!BackupReader::loadDecrypted(sealed.text, true).contents);
        QVERIFY(BackupReader::loadDecrypted(QStringLiteral(R"({"schema": 1})"), true).contents);

        QObject context;
        std::optional<BackupReader::Loaded> late;
        // The answer comes through the event loop, so the optional stays empty until the wait
        // below lets it run.
        BackupReader::loadInBackground(good, true, &context, [&](BackupReader::Loaded l) { late = std::move(l); });
        QTRY_VERIFY(late.has_value());
        QVERIFY(late->contents);
    }

    // Ten entries, of which two lack a name and one is not an object: eight go back, under the
    // signed-in user, each with every year the file holds for it.
    void preparingRowsForRestore()
    {
        Json clientes = Json::array();
        for (int i = 0; i < 8; ++i) {
            // The id is copied into the row, so the temporary string may go at the end of the
            // statement. The years mix a number, a numeric text and a decimal.
            Json r = row(std::to_string(i).c_str(), {2023, "2024", 2024.5});
            // A foreign owner, which the restore must replace by the signed-in user, while
            // created_at has to survive.
            r["owner_id"] = "someone-else";
            r["created_at"] = "2026-01-01T00:00:00.000Z";
            clientes.push_back(r);
        }
        // A name of blanks counts as no name.
        clientes.push_back(Json{{"id", "x"}, {"nome", "   "}});
        clientes.push_back(Json{{"id", "y"}});
        clientes.push_back(42);
        clientes.push_back(Json{{"id", ""}, {"nome", "No id"}});
        // Accepted although its id is a number and its years are no list; the checks below expect
        // both to come back unchanged.
        clientes.push_back(Json{{"nome", "Anos odd"}, {"id", 7}, {"anos", "2024"}});
        const Json rows = BackupReader::prepareRowsForRestore(clientes, QStringLiteral("me"));
        // Of thirteen entries four are dropped: the blank name, the missing name, the bare number
        // and the empty id. Nine remain, and the odd one is last, at index 8, because the order is
        // kept.
        QCOMPARE(rows.size(), std::size_t(9));
        for (const Json &r : rows)
            QCOMPARE(r.at("owner_id"), Json("me"));
        QCOMPARE(rows.at(0).at("anos"), Json({2023, 2024}));
        QCOMPARE(rows.at(0).at("created_at"), Json("2026-01-01T00:00:00.000Z"));
        QCOMPARE(rows.at(0).at("nome"), Json("Cliente 0"));
        // A value that is no list passes as it is, whereas shapeRow would turn it into an empty
        // list.
        QCOMPARE(rows.at(8).at("anos"), Json("2024"));
        QCOMPARE(rows.at(8).at("id"), Json(7));
    }

    void listingAndPruning()
    {
        QTemporaryDir dir;
        // Modification times are set a day apart in the past, so the order does not hang on how
        // fast the files are written.
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        QStringList made;
        for (int i = 0; i < 8; ++i) {
            const QString name = i % 2 ? QStringLiteral("folvarin_backup_u_%1.folvarin.json").arg(i)
                                       : QStringLiteral("folvarin_auto_backup_u_%1.folvarin.enc").arg(i);
            writeFile(dir.filePath(name), QByteArray(i * 600, 'x'), base.addDays(i));
            // Prepending puts the newest first, the order expected of the listing: made.at(0) is
            // file 7 and made.at(7) is file 0.
            made.prepend(name);
        }
        // Newer than the backups, so it would head the list if its name were not checked. The
        // folder named like a backup and the newer file inside "sub" must stay out too.
        writeFile(dir.filePath(QStringLiteral("notes.folvarin.json")), "x", base.addDays(20));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folvarin_backup_dir.folvarin.json")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        writeFile(dir.filePath(QStringLiteral("sub/folvarin_backup_deep.folvarin.json")), "x", base.addDays(25));

        auto listed = BackupHistory::list(dir.path());
        QVERIFY(listed);
        QCOMPARE(names(*listed), made);
        // The newest is file 7, written with 7 * 600 = 4200 bytes.
        QCOMPARE(listed->front().size, qint64(7 * 600));

        // One file refuses to go: it is skipped and the next one is still tried.
        QStringList tried;
        // Index 6 is file 1, the second of the three that pruning to five has to remove.
        const QString stuck = listed->at(6).path;
        auto remover = [&](const QString &path) {
            tried << BackupFileNames::fileName(path);
            return path == stuck ? false : QFile::remove(path);
        };
        // Keeps files 7 to 3 and tries 2, 1 and 0 in that order. The refusal on file 1 must not
        // stop the attempt on file 0.
        const auto kept = BackupHistory::prune(*listed, 5, remover);
        // The result holds just the five to keep; the file that would not go is absent from it
        // although it is still on disk, as the listing afterwards shows.
        QCOMPARE(names(kept), made.mid(0, 5));
        QCOMPARE(tried, made.mid(5));
        QCOMPARE(names(*BackupHistory::list(dir.path())), made.mid(0, 5) << made.at(6));

        // A count of 0 is raised to 1, so the newest backup survives. No remover is passed, so the
        // default one deletes for real, including the file refused before.
        QCOMPARE(names(BackupHistory::prune(*BackupHistory::list(dir.path()), 0)), made.mid(0, 1));
        QCOMPARE(names(*BackupHistory::list(dir.path())), made.mid(0, 1));
        // A missing folder gives no list at all, which a caller can tell from an empty one.
        QVERIFY(!BackupHistory::list(dir.filePath(QStringLiteral("missing"))));
    }

    void keptCountIsClamped()
    {
        // The paths do not exist, so nothing is deleted. The number kept is forced into 1 to 200:
        // 500 becomes 200, while 0 and -3 become 1.
        std::vector<BackupHistoryEntry> many(250);
        for (std::size_t i = 0; i < many.size(); ++i)
            many[i].path = QStringLiteral("/nonexistent/folvarin_backup_%1.folvarin.json").arg(i);
        QCOMPARE(BackupHistory::prune(many, 500).size(), std::size_t(200));
        QCOMPARE(BackupHistory::prune(many, 0).size(), std::size_t(1));
        QCOMPARE(BackupHistory::prune(many, -3).size(), std::size_t(1));
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the bytes before rounding: one byte short of a megabyte is
        // 1023.999 KB, which is shown as 1024.0 KB.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("3.5 MB") << qint64(3670016) << "3.5 MB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(BackupHistory::sizeText(bytes), text);
    }

    // "Guardar como..." keeps an answer only inside the user's folder, by canonical paths.
    void insideTheUserFolder()
    {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("Backups/ana/sub")));
        // Begins with the same letters as the user's folder, so comparing paths as plain text
        // prefixes would wrongly accept it.
        QVERIFY(root.mkpath(QStringLiteral("Backups/ana_old")));
        QVERIFY(root.mkpath(QStringLiteral("Elsewhere")));
        // A link inside the user's folder that leads out of it: only resolving the links shows
        // where a file would really land.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("Elsewhere")), root.filePath(QStringLiteral("Backups/ana/link"))));
        const QString user = root.filePath(QStringLiteral("Backups/ana"));
        QVERIFY(BackupPaths::isInsideFolder(user + QStringLiteral("/mine.folvarin.json"), user));
        QVERIFY(BackupPaths::isInsideFolder(user + QStringLiteral("/sub/mine.folvarin.json"), user));
        // Blanks around the path are cut and a backslash counts as a separator before the path is
        // judged.
        QVERIFY(BackupPaths::isInsideFolder(QStringLiteral("  ") + user + QStringLiteral("\\mine.folvarin.json  "), user));
        QVERIFY(BackupPaths::isInsideFolder(user + QStringLiteral("/mine.json"), user + QStringLiteral("/")));
        QVERIFY(!BackupPaths::isInsideFolder(root.filePath(QStringLiteral("Backups/ana_old/x.folvarin.json")), user));
        QVERIFY(!BackupPaths::isInsideFolder(user + QStringLiteral("/../ana_old/x.folvarin.json"), user));
        QVERIFY(!BackupPaths::isInsideFolder(user + QStringLiteral("/link/x.folvarin.json"), user));
        // The folder that would hold the file does not exist, so it has no canonical path and the
        // answer is no.
        QVERIFY(!BackupPaths::isInsideFolder(user + QStringLiteral("/nofolder/x.folvarin.json"), user));
        // An existing folder cannot be the name of a file to write, even though it lies inside.
        QVERIFY(!BackupPaths::isInsideFolder(user + QStringLiteral("/sub"), user));
        QVERIFY(!BackupPaths::isInsideFolder(user + QStringLiteral("/x.json"), root.filePath(QStringLiteral("missing"))));
        QVERIFY(!BackupPaths::isInsideFolder(QString(), user));

        // The path that passes is the one to write: trimmed, "/" for "\", ".." resolved.
        QCOMPARE(BackupPaths::pathInsideFolder(QStringLiteral("  ") + user + QStringLiteral("\\sub\\mine.folvarin.json  "), user),
                 std::optional<QString>(user + QStringLiteral("/sub/mine.folvarin.json")));
        // ".." is allowed as long as the resolved path stays inside the folder.
        QCOMPARE(BackupPaths::pathInsideFolder(user + QStringLiteral("/sub/../mine.folvarin.json"), user),
                 std::optional<QString>(user + QStringLiteral("/mine.folvarin.json")));
        // Backslashes have to be turned before ".." is resolved, or this path would look like one
        // long file name inside the folder.
        QCOMPARE(BackupPaths::pathInsideFolder(user + QStringLiteral("\\..\\ana_old\\x.folvarin.json"), user), std::nullopt);
        QCOMPARE(BackupPaths::pathInsideFolder(user + QStringLiteral("/.."), user), std::nullopt);
    }

    // A backup is written whole or not at all: a failed write leaves no file of its own and an
    // earlier file of the same name as it was.
    void writingIsWholeOrNothing()
    {
        QTemporaryDir dir;
        const Json payload = BackupPayload::assemble(Timestamp::fromParts(2026, 3, 7), false, std::nullopt, {2026},
                                                     QStringLiteral("a@b.pt"), Json::object(),
                                                     {Json{{"id", "c1"}, {"nome", "Ção"}, {"anos", {2026}}}});
        // Turns the asynchronous write into a plain call by running the event loop until the
        // answer is there. Running out of time counts as a failure with its own message. ctx is
        // declared after out and so is destroyed first, which leaves no live context when out
        // goes.
        auto write = [&](const QString &path, const std::optional<QString> &password) {
            std::optional<FileResult> out;
            QObject ctx;
            BackupWriter::write(payload, path, password, &ctx, [&](FileResult r) { out = r; });
            (void)QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
            return out.value_or(FileResult::failure(QStringLiteral("no answer")));
        };
        const QString path = dir.filePath(QStringLiteral("folvarin_backup_a_2026-03-07.folvarin.json"));
        const FileResult plain = write(path, std::nullopt);
        QVERIFY2(plain.ok, qPrintable(plain.error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Without a password the file is exactly the payload's text, nothing before or after it.
        QCOMPARE(QString::fromUtf8(f.readAll()), BackupPayload::toJsonText(payload));
        f.close();

        // The envelope fails (no password): the earlier file stays as it was, nothing else appears.
        const QDateTime before = QFileInfo(path).lastModified();
        // A password made only of blanks counts as none, so the write fails instead of falling
        // back to plain text.
        const FileResult sealed = write(path, QStringLiteral("   "));
        QVERIFY(!sealed.ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), BackupPayload::toJsonText(payload));
        f.close();
        // An unchanged time as well as unchanged text: the earlier file was not even rewritten
        // with the same contents.
        QCOMPARE(QFileInfo(path).lastModified(), before);

        // The target cannot be written (a folder holds its name): no file, no leftover.
        const QString blocked = dir.filePath(QStringLiteral("folvarin_backup_b.folvarin.json"));
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(!write(blocked, std::nullopt).ok);
        // The listing takes files only, so the folder that blocks the name is not in it, while a
        // leftover file would be.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        // A missing target folder is a failure too; nothing is written elsewhere in its place.
        QVERIFY(!write(dir.filePath(QStringLiteral("missing/folder/x.folvarin.json")), std::nullopt).ok);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // The rows come from the store: only the user's, oldest first, shaped by the year set; with
    // a lower bound the store without `updated_at` is asked again on `created_at`.
    void payloadFromTheStore()
    {
        QTemporaryDir dir;
        QString error;
        auto backend = ShellStoreBackend::signedIn(dir.filePath(QStringLiteral("db")), QStringLiteral("Ana@X.pt"),
                                                   QStringLiteral("segredo-1"), &error);
        QVERIFY2(backend, qPrintable(error));
        const QString uid = backend->currentSession()->userId;
        // The three clients differ in their years so that a year set can keep one, trim one and
        // drop one.
        for (auto [id, anos] : std::vector<std::pair<const char *, Json>>{{"a", {2024}}, {"b", {2023, 2024}}, {"c", {2022}}}) {
            Json r = row(id, anos);
            // Rows must belong to the signed-in user, because the payload takes only that user's.
            r["owner_id"] = toStd(uid);
            auto done = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) { backend->inner()->upsert("clientes", r, "id", c, cb); });
            QVERIFY(done && done->ok());
            // Sets the rows apart in time, so that oldest first is a definite order.
            QTest::qWait(2);
        }
        Json settings = Json{{"backup_folder", "/b"}};
        const Session user = *backend->currentSession();
        // The awaited value is an optional around the result, so each check first asks whether an
        // answer came at all.
        auto full = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            buildClientesBackupPayload(*backend, settings, user, std::nullopt, false, std::nullopt, c, cb);
        });
        QVERIFY(full && full->ok());
        QCOMPARE(full->value.at("clientes").size(), std::size_t(3));
        QCOMPARE(full->value.at("clientes").at(0).at("id"), Json("a"));
        // No year set, so the years are gathered from the rows: {2024}, {2023, 2024} and {2022}
        // give three, sorted.
        QCOMPARE(full->value.at("years"), Json({2022, 2023, 2024}));
        QCOMPARE(full->value.at("owner_email"), Json(toStd(user.email)));
        QCOMPARE(full->value.at("settings"), settings);
        QVERIFY(full->value.at("clientes").at(0).contains("created_at"));

        // With the set {2024, 2030} client c drops out and b keeps only 2024. The years member
        // repeats the set, so 2030 appears although no client has it.
        auto limited = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            buildClientesBackupPayload(*backend, settings, user, BackupPayload::YearSet{2024, 2030}, false, std::nullopt, c, cb);
        });
        QVERIFY(limited && limited->ok());
        QCOMPARE(limited->value.at("clientes").size(), std::size_t(2));
        QCOMPARE(limited->value.at("clientes").at(1).at("anos"), Json({2024}));
        QCOMPARE(limited->value.at("years"), Json({2024, 2030}));

        // Remembers how many reads came before, which is also the index of the first one the next
        // call makes.
        const int readsBefore = backend->reads().size();
        // The bound lies a day back and the rows were stored moments ago, so all three qualify.
        auto since = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            buildClientesBackupPayload(*backend, settings, user, std::nullopt, true, Timestamp::now().addDays(-1), c, cb);
        });
        QVERIFY(since && since->ok());
        QCOMPARE(since->value.at("clientes").size(), std::size_t(3));
        QCOMPARE(since->value.at("mode"), Json("incremental"));
        // The store keeps updated_at on clientes: one select by it, its bound the instant in UTC.
        QCOMPARE(backend->reads().size(), readsBefore + 1);
        const TableQuery &bySince = backend->reads().at(readsBefore).query;
        QCOMPARE(bySince.orderColumn, QStringLiteral("updated_at"));
        // The time bound is expected as the last filter of the query; one added after it would
        // make this check look at the wrong one.
        QCOMPARE(bySince.filters.back().column, QStringLiteral("updated_at"));
        QVERIFY(QString::fromStdString(bySince.filters.back().value.get<std::string>()).endsWith(QLatin1Char('Z')));

        // With a bound in the future no row qualifies, and that is a success with an empty list,
        // not an error.
        auto later = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            buildClientesBackupPayload(*backend, settings, user, std::nullopt, true, Timestamp::now().addDays(1), c, cb);
        });
        QVERIFY(later && later->ok());
        QVERIFY(later->value.at("clientes").empty());

        // Stays in force from here on, so it comes last in the slot. The store's own message must
        // reach the caller unchanged.
        backend->setFailure(QStringLiteral("select"), QStringLiteral("clientes"), QStringLiteral("down"));
        auto failed = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            buildClientesBackupPayload(*backend, settings, user, std::nullopt, false, std::nullopt, c, cb);
        });
        QVERIFY(failed && !failed->ok());
        QCOMPARE(failed->error->message, QStringLiteral("down"));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_backup_file, TestBackupFile)

} // namespace tst_backup_file
#include "tst_backup_file.moc"
