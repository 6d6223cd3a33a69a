// The backup settings: nine preference keys, the remembered password in the secret store only,
// and what an import restores from a backup's settings block.
#include "backup/backup_settings_snapshot.h"
#include "backup/backup_settings_store.h"
#include "fake_secret_store.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "platform/preferences.h"
#include "platform/secrets/file_secret_store.h"
#include "platform/services.h"
#include "platform/user_file_context.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace tst_backup_settings {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Builds a context without any services. The email keeps its capitals, so lower-casing is left to
// the code under test, and the fields not set here keep their defaults.
UserFileContext ctxFor(const QString &email, const QString &home)
{
    UserFileContext c;
    c.email = email;
    c.homeDir = home;
    c.documentsDir = home + QStringLiteral("/Documentos");
    return c;
}

// Runs the asynchronous load and waits for its callback. `secrets` may be null, which stands for a
// computer with no secret store. If no answer comes in time, the result is a default-constructed
// BackupSettings.
BackupSettings loadNow(SecretStore *secrets, const UserFileContext &ctx)
{
    std::optional<BackupSettings> out;
    // Declared after `out`, so it goes first on return and the callback's target outlives it.
    QObject context;
    BackupSettingsStore::load(secrets, ctx, &context, [&](BackupSettings s) { out = std::move(s); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
    return out.value_or(BackupSettings{});
}

// Runs the asynchronous save and returns its error text, where an empty string means success. A
// save that does not answer in time returns "no answer", so it cannot pass for a success.
QString saveNow(const BackupSettingsStore::Changes &c, SecretStore *secrets)
{
    std::optional<QString> out;
    QObject context;
    BackupSettingsStore::save(c, secrets, &context, [&](QString e) { out = e; });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
    return out.value_or(QStringLiteral("no answer"));
}

// The settings object lives for this one statement. Its destructor writes the value out, so a load
// or a look at the file right after sees it.
void setPref(const QString &key, const QVariant &value)
{
    Preferences::open()->setValue(key, value);
}

} // namespace

// Each case sets preferences, runs the store through loadNow or saveNow, then reads the
// preferences or the fake secret store directly, so that a mistake made alike in reading and
// writing does not cancel out.
class TestBackupSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedTestPreferences> m_prefs;
    // Shared by the whole run, unlike the preferences, which are made anew for each test.
    QTemporaryDir m_home;
    // The capitals matter: several cases check where the address is lower-cased and where it stays
    // as typed.
    const QString m_email = QStringLiteral("Ana.Silva@Empresa.pt");

    UserFileContext ctx() const { return ctxFor(m_email, m_home.path()); }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees the
    // preferences that an earlier one wrote.
    void init() { m_prefs = std::make_unique<ScopedTestPreferences>(); }
    void cleanup() { m_prefs.reset(); }

    void defaults()
    {
        FakeSecretStore secrets;
        const BackupSettings s = loadNow(&secrets, ctx());
        QCOMPARE(s.folder, _defaultBackupFolderPath(ctx()));
        // Spells the path out as well, because the line above would still pass if the default
        // folder function itself changed.
        QCOMPARE(s.folder, QDir::toNativeSeparators(m_home.path() + QStringLiteral("/Documentos/Folvarin/Backups")));
        QVERIFY(!s.autoWeekly);
        QVERIFY(!s.lastAutoAt);
        QVERIFY(!s.lastExportAt);
        QVERIFY(!s.encrypt);
        QVERIFY(!s.rememberPassword);
        QCOMPARE(s.savedPassword, QString());
        QVERIFY(s.autoCleanup);
        QCOMPARE(s.keepLastN, 20);
        QCOMPARE(BackupSettingsStore::effectiveFolder(s.folder, ctx()),
                 s.folder + QDir::separator() + QStringLiteral("ana.silva@empresa.pt"));
        // The secret store is asked even though remembering is off.
        QVERIFY(secrets.calls.contains(QStringLiteral("read:backup_saved_password")));
    }

    // The count is kept within 1 to 200. Numbers outside go to the nearer end, so 350 reads as 200
    // and -4 as 1, while text that is no number gives the default of 20 and not the lower end.
    void keptCountIsClampedOnReadAndWrite_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("0") << QVariant(0) << 1;
        QTest::newRow("350") << QVariant(350) << 200;
        QTest::newRow("-4") << QVariant(-4) << 1;
        QTest::newRow("7") << QVariant(7) << 7;
        QTest::newRow("not a number") << QVariant(QStringLiteral("muitos")) << 20;
    }
    void keptCountIsClampedOnReadAndWrite()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        setPref(BackupSettingsStore::kKeepLastN, stored);
        QCOMPARE(loadNow(nullptr, ctx()).keepLastN, read);

        BackupSettingsStore::Changes c;
        c.keepLastN = 0;
        QCOMPARE(saveNow(c, nullptr), QString());
        // Read straight from the preferences, since loadNow clamps too and would hide an unclamped
        // 0 in the file.
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kKeepLastN).toInt(), 1);
        c.keepLastN = 999;
        saveNow(c, nullptr);
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kKeepLastN).toInt(), 200);
    }

    // A stored time of 0 or less means that there was no such backup; storedLastAutoMs reports
    // that case as 0.
    void timesBelowOneAreNone()
    {
        setPref(BackupSettingsStore::kLastAutoMs, 0);
        setPref(BackupSettingsStore::kLastExportMs, -5);
        BackupSettings s = loadNow(nullptr, ctx());
        QVERIFY(!s.lastAutoAt);
        QVERIFY(!s.lastExportAt);
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), qint64(0));

        // The 250 milliseconds are there so that a save that rounds to whole seconds fails the
        // comparison after loading.
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5, 1, 250);
        BackupSettingsStore::Changes c;
        c.lastAutoAt = at;
        c.lastExportAt = at;
        c.lastExportMode = QStringLiteral("incremental");
        QCOMPARE(saveNow(c, nullptr), QString());
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastAutoMs).toLongLong(), at.toMSecsSinceEpoch());
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastExportMode).toString(), QStringLiteral("incremental"));
        s = loadNow(nullptr, ctx());
        QVERIFY(s.lastAutoAt && *s.lastAutoAt == at);
        QVERIFY(s.lastExportAt && *s.lastExportAt == at);
    }

    // A stored time far outside the calendar (a damaged or hand-edited file) reads as none.
    void timesOutOfRangeAreNone_data()
    {
        QTest::addColumn<qlonglong>("ms");
        QTest::newRow("largest") << qlonglong(std::numeric_limits<qint64>::max());
        // The first millisecond of the year 10000 in UTC, one past the last accepted value checked
        // at the end of the test. The rows around it are the ends of the 64-bit range.
        QTest::newRow("after 9999") << qlonglong(253402300800000LL);
        QTest::newRow("smallest") << qlonglong(std::numeric_limits<qint64>::min());
    }
    void timesOutOfRangeAreNone()
    {
        // The same value goes into all three stored times: last automatic run, last export and
        // last outcome. The outcome keeps its kind, Failed, and loses just its time, so an
        // unreadable time does not hide that the run failed.
        QFETCH(qlonglong, ms);
        setPref(BackupSettingsStore::kLastAutoMs, ms);
        setPref(BackupSettingsStore::kLastExportMs, ms);
        setPref(BackupSettingsStore::kAutoOutcomeKind, QStringLiteral("failed"));
        setPref(BackupSettingsStore::kAutoOutcomeMs, ms);
        const BackupSettings s = loadNow(nullptr, ctx());
        QVERIFY(!s.lastAutoAt);
        QVERIFY(!s.lastExportAt);
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), qint64(0));
        const AutoBackupOutcome o = BackupSettingsStore::readAutoOutcome();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Failed);
        QVERIFY(!o.at);
        // The last moment of the year 9999 still reads.
        setPref(BackupSettingsStore::kLastAutoMs, qlonglong(253402300799999LL));
        QVERIFY(loadNow(nullptr, ctx()).lastAutoAt.has_value());
    }

    void folderIsNormalisedOnRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        // Both slashes at the end are removed, not just one.
        QTest::newRow("trailing separators") << "/data/copias//" << "/data/copias";
        QTest::newRow("backslashes") << "/data\\copias\\" << "/data/copias";
        QTest::newRow("ends in the user folder") << "/data/copias/ANA.SILVA@EMPRESA.PT" << "/data/copias";
        QTest::newRow("blank") << "   " << "";
    }
    void folderIsNormalisedOnRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        setPref(BackupSettingsStore::kFolder, stored);
        // An empty expectation stands for the default folder, which depends on the temporary home
        // and so cannot be written in the data table.
        const QString expected = read.isEmpty() ? _defaultBackupFolderPath(ctx()) : QDir::toNativeSeparators(read);
        QCOMPARE(loadNow(nullptr, ctx()).folder, expected);
    }

    void onlyTheValuesGivenAreWritten()
    {
        BackupSettingsStore::Changes c;
        // The spaces around the path are trimmed before it is stored.
        c.folder = QStringLiteral("  /srv/b  ");
        c.autoWeekly = true;
        c.encrypt = true;
        QCOMPARE(saveNow(c, nullptr), QString());
        const std::unique_ptr<QSettings> p = Preferences::open();
        QCOMPARE(p->value(BackupSettingsStore::kFolder).toString(), QStringLiteral("/srv/b"));
        QVERIFY(p->value(BackupSettingsStore::kAutoWeekly).toBool());
        QVERIFY(p->value(BackupSettingsStore::kEncrypt).toBool());
        // Asks whether the key exists, not for its value: a missing key and a stored false both
        // read as false, and a field left out of Changes must not be written at all.
        QVERIFY(!p->contains(BackupSettingsStore::kAutoCleanup));
        QVERIFY(!p->contains(BackupSettingsStore::kKeepLastN));
        QVERIFY(!p->contains(BackupSettingsStore::kRememberPassword));
        // Looks through every key in the store, so a value saved under a name without the common
        // prefix is caught too.
        for (const QString &key : p->allKeys())
            QVERIFY2(key.startsWith(QLatin1String("backup_")), qPrintable(key));
    }

    // Remembering needs a system secret store: a file standing in for one, or none at all, turns
    // it off whatever the preference holds (the preference itself is left as it is).
    void rememberingNeedsASystemStore()
    {
        Preferences::open()->setValue(BackupSettingsStore::kRememberPassword, true);
        FakeSecretStore keychain;
        keychain.values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("guardada"));
        BackupSettings s = loadNow(&keychain, ctx());
        QVERIFY(s.secretStoreAnswers);
        QVERIFY(s.remembers());
        QCOMPARE(s.rememberedPassword(), QStringLiteral("guardada"));

        // The same fake with the same password inside, now reporting that it is not a system
        // store. The preference still reads true, but remembers() is false and the password is
        // withheld.
        keychain.systemStore = false;
        s = loadNow(&keychain, ctx());
        QVERIFY(!s.secretStoreAnswers);
        QVERIFY(s.rememberPassword);
        QVERIFY(!s.remembers());
        QCOMPARE(s.rememberedPassword(), QString());

        QTemporaryDir dir;
        FileSecretStore file(dir.filePath(QStringLiteral("secrets.json")));
        // The password really is in the file, so the empty result below comes from the kind of
        // store and not from a missing entry. An empty return from writeNow means that it
        // succeeded.
        QVERIFY(file.writeNow(BackupSettingsStore::kSavedPassword, QStringLiteral("em-claro")).isEmpty());
        s = loadNow(&file, ctx());
        QVERIFY(!s.secretStoreAnswers);
        QCOMPARE(s.rememberedPassword(), QString());

        QVERIFY(!loadNow(nullptr, ctx()).secretStoreAnswers);
        QVERIFY(Preferences::open()->value(BackupSettingsStore::kRememberPassword).toBool());
    }

    // The remembered password lives in the secret store: never in the preferences file.
    void passwordGoesToTheSecretStoreOnly()
    {
        FakeSecretStore secrets;
        const QString password = QStringLiteral("Cofre-Único-77");
        BackupSettingsStore::Changes c;
        c.rememberPassword = true;
        c.savedPassword = password;
        QCOMPARE(saveNow(c, &secrets), QString());
        QCOMPARE(secrets.values.value(BackupSettingsStore::kSavedPassword), password);
        QVERIFY(!m_prefs->fileText().contains(password));
        // Not even the key's name may be in the file, so an empty or encoded value under it fails
        // as well.
        QVERIFY(!m_prefs->fileText().contains(BackupSettingsStore::kSavedPassword));
        const BackupSettings s = loadNow(&secrets, ctx());
        QCOMPARE(s.savedPassword, password);
        QCOMPARE(s.rememberedPassword(), password);

        BackupSettingsStore::Changes off;
        off.rememberPassword = false;
        // An empty password still counts as a value given: saving it removes the entry from the
        // secret store, where leaving the field unset would not touch it.
        off.savedPassword = QString();
        QCOMPARE(saveNow(off, &secrets), QString());
        QVERIFY(!secrets.values.contains(BackupSettingsStore::kSavedPassword));
        QCOMPARE(loadNow(&secrets, ctx()).rememberedPassword(), QString());

        // From here the fake fails with this text, which save has to hand back unchanged.
        secrets.failWith = QStringLiteral("keychain locked");
        BackupSettingsStore::Changes again;
        again.savedPassword = password;
        again.autoCleanup = false;
        // The password is stored first. When that fails the save ends there, so autoCleanup from
        // the same Changes is not written and the caller does not get a half-applied save.
        QCOMPARE(saveNow(again, &secrets), QStringLiteral("keychain locked"));
        QVERIFY(!Preferences::open()->contains(BackupSettingsStore::kAutoCleanup)); // the rest waits for the password
        QVERIFY(!m_prefs->fileText().contains(password));
        // A null store is an error once there is a password to store; the other cases pass null
        // and succeed because they give none.
        QCOMPARE(saveNow(again, nullptr), QStringLiteral("no secret store"));
    }

    // A password an earlier installation left in the plain preferences moves on the first read.
    void passwordLeftInThePreferencesIsMoved()
    {
        FakeSecretStore secrets;
        setPref(BackupSettingsStore::kSavedPassword, QStringLiteral("antiga-123"));
        setPref(BackupSettingsStore::kRememberPassword, true);
        // Makes sure that the password was in the file to begin with; otherwise its absence after
        // the load would prove nothing.
        QVERIFY(m_prefs->fileText().contains(QStringLiteral("antiga-123")));
        // Loading has a side effect here: it copies the password to the secret store and then
        // removes it from the preferences.
        const BackupSettings s = loadNow(&secrets, ctx());
        QCOMPARE(s.savedPassword, QStringLiteral("antiga-123"));
        QCOMPARE(secrets.values.value(BackupSettingsStore::kSavedPassword), QStringLiteral("antiga-123"));
        QVERIFY(!Preferences::open()->contains(BackupSettingsStore::kSavedPassword));
        QVERIFY(!m_prefs->fileText().contains(QStringLiteral("antiga-123")));

        // A password already in the secret store wins; the old one is only removed.
        setPref(BackupSettingsStore::kSavedPassword, QStringLiteral("mais-antiga"));
        // The secret store already holds antiga-123, so that is returned, and mais-antiga is
        // dropped from the preferences without being copied over it.
        QCOMPARE(loadNow(&secrets, ctx()).savedPassword, QStringLiteral("antiga-123"));
        QVERIFY(!m_prefs->fileText().contains(QStringLiteral("mais-antiga")));
    }

    void passwordStaysPutWhenTheSecretStoreFails()
    {
        // The order of the move matters: the plain copy may go only after the secret store has
        // taken the password, or a locked store would lose it.
        FakeSecretStore secrets;
        secrets.failWith = QStringLiteral("no keychain");
        setPref(BackupSettingsStore::kSavedPassword, QStringLiteral("antiga-123"));
        // Not lost: still usable, and moved on a later read once the store answers.
        QCOMPARE(loadNow(&secrets, ctx()).savedPassword, QStringLiteral("antiga-123"));
        QVERIFY(Preferences::open()->contains(BackupSettingsStore::kSavedPassword));
        secrets.failWith.clear();
        // The same load, with the store answering again, now completes the move.
        QCOMPARE(loadNow(&secrets, ctx()).savedPassword, QStringLiteral("antiga-123"));
        QVERIFY(!Preferences::open()->contains(BackupSettingsStore::kSavedPassword));
    }

    void restoringFromABackupBlock()
    {
        // A folder that exists, unlike the one named in the next test, which is not taken over.
        QTemporaryDir other;
        // The block mixes forms on purpose: keep_last_n is the text "7" and still reads as 7, and
        // the folder's final slash is dropped. The email and the effective folder belong to
        // somebody else and do not affect the folder restored.
        const Json block = Json{{"backup_folder", toStd(other.path() + QStringLiteral("/"))},
                                {"backup_user_email", "someone@else.pt"},
                                {"backup_user_folder", "someone@else.pt"},
                                {"backup_effective_folder", "/x/someone@else.pt"},
                                {"auto_weekly", true},
                                {"auto_cleanup", true},
                                {"keep_last_n", "7"},
                                {"encrypt_enabled", true},
                                {"remember_password", true},
                                {"export_last_at", "2020-01-01T00:00:00.000"}};
        // The arguments after the block are the current folder, the current count and the time
        // that the backup was made. They are the fallbacks for what the block cannot give.
        const auto r = BackupSettingsStore::fromBackupBlock(block, QStringLiteral("/current"), 20,
                                                            QStringLiteral("2026-03-07T09:05:00.000"), ctx());
        QVERIFY(r.folderFromBackup);
        QCOMPARE(r.folder, QDir::toNativeSeparators(other.path()));
        QVERIFY(r.autoWeekly && r.autoCleanup && r.encrypt && r.rememberPassword);
        QCOMPARE(r.keepLastN, 7);
        // The time comes from the argument, 7 March 2026, and not from export_last_at in the
        // block, which says 2020.
        QVERIFY(r.exportedAt && *r.exportedAt == Timestamp::fromParts(2026, 3, 7, 9, 5));
    }

    void restoringKeepsWhatTheBlockCannotGive()
    {
        // Every value has the wrong form: a missing folder, the text "true", the number 1 for a
        // switch, and a count that is not whole. Switches accept a real JSON true and nothing else
        // here; the count falls back to the current 33.
        const Json block = Json{{"backup_folder", "/no/such/folder/here"},
                                {"auto_weekly", "true"},
                                {"encrypt_enabled", 1},
                                {"keep_last_n", 7.5}};
        const auto r = BackupSettingsStore::fromBackupBlock(block, QStringLiteral("/current/"), 33,
                                                            QStringLiteral("ontem"), ctx());
        QVERIFY(!r.folderFromBackup);
        QCOMPARE(r.folder, QDir::toNativeSeparators(QStringLiteral("/current")));
        // The refused folder is still returned as text, apart from the folder in use.
        QCOMPARE(r.backupFolderText, QStringLiteral("/no/such/folder/here"));
        QVERIFY(!r.autoWeekly);
        QVERIFY(!r.autoCleanup); // missing from the block
        QVERIFY(!r.encrypt);
        QVERIFY(!r.rememberPassword);
        QCOMPARE(r.keepLastN, 33);
        // "ontem" is not a time, so there is none; it does not fail the rest of the restore.
        QVERIFY(!r.exportedAt);
        // A whole number in the block is clamped and not replaced by the current count: 0 gives 1
        // and 900 gives 200, although 33 is passed in.
        QCOMPARE(BackupSettingsStore::fromBackupBlock(Json{{"keep_last_n", 0}}, QString(), 33, QString(), ctx()).keepLastN, 1);
        QCOMPARE(BackupSettingsStore::fromBackupBlock(Json{{"keep_last_n", 900}}, QString(), 33, QString(), ctx()).keepLastN, 200);
    }

    void snapshotBlocks()
    {
        BackupSettings s;
        s.autoWeekly = false;
        s.encrypt = true;
        s.rememberPassword = true;
        // Set so that the searches of both blocks below have something to find if the password
        // were ever written to a backup.
        s.savedPassword = QStringLiteral("nunca-no-ficheiro");
        s.keepLastN = 9;
        s.lastExportAt = Timestamp::fromParts(2026, 3, 1, 10);
        const Json page = BackupSettingsSnapshot::forPage(QStringLiteral("/b/ana"), QStringLiteral("/b"), s, ctx());
        std::vector<std::string> keys;
        for (auto it = page.begin(); it != page.end(); ++it)
            keys.push_back(it.key());
        // Compares names and order together, so Json has to keep keys in the order they were
        // added, and a reordered or extra key fails.
        QCOMPARE(keys, (std::vector<std::string>{"backup_folder", "backup_user_email", "backup_user_folder",
                                                 "backup_effective_folder", "auto_weekly", "auto_cleanup", "keep_last_n",
                                                 "encrypt_enabled", "remember_password", "export_last_at"}));
        // The page's block holds the lower-cased email, while the weekly one below holds it as
        // typed.
        QCOMPARE(page.at("backup_user_email"), Json("ana.silva@empresa.pt"));
        QCOMPARE(page.at("export_last_at"), Json("2026-03-01T10:00:00.000"));
        QVERIFY(!QString::fromStdString(page.dump()).contains(s.savedPassword));

        // The weekly block has no effective folder and no last export time. It states auto_weekly
        // as true although the settings say false, and takes the count from its argument, 350,
        // without clamping it and in place of the 9 in the settings.
        const Json weekly = BackupSettingsSnapshot::forWeeklyRun(QStringLiteral("/b"), s, 350, ctx());
        keys.clear();
        for (auto it = weekly.begin(); it != weekly.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"backup_folder", "backup_user_email", "backup_user_folder", "auto_weekly",
                                                 "auto_cleanup", "keep_last_n", "encrypt_enabled", "remember_password"}));
        QCOMPARE(weekly.at("backup_user_email"), Json(toStd(m_email)));
        QCOMPARE(weekly.at("auto_weekly"), Json(true));
        QCOMPARE(weekly.at("keep_last_n"), Json(350));
        QVERIFY(!QString::fromStdString(weekly.dump()).contains(s.savedPassword));
    }

    // A folder chosen for backups is where the exports and the attachments go too: everyone
    // reads the one store that start-up names.
    void exportsAndAttachmentsFollowTheBackupFolder()
    {
        // Settings opened under the application's organisation name must be the same store that
        // Preferences::open() uses, or the folder saved below would not reach the readers.
        QCOMPARE(QCoreApplication::organizationName(), Preferences::organisation());
        QTemporaryDir base;
        BackupSettingsStore::Changes c;
        c.folder = base.path();
        QCOMPARE(saveNow(c, nullptr), QString());
        Services services;
        // The folder comes from the preferences just saved. The email is filled in by hand because
        // the Services object here has no user set up.
        UserFileContext fromPrefs = currentUserFileContext(services);
        fromPrefs.email = m_email;
        const FileResult exports = _resolveExportDir(fromPrefs);
        QVERIFY2(exports.ok, qPrintable(exports.error));
        // Compares the beginning only, as folders for the user and the kind of file are added
        // below the base.
        QVERIFY2(exports.path.startsWith(base.path()), qPrintable(exports.path));
        const FileResult anexos = AttachmentPaths::resolveClientAnoDir(fromPrefs, 2026, QStringLiteral("c1"), QStringLiteral("Cliente"));
        QVERIFY2(anexos.ok, qPrintable(anexos.error));
        QVERIFY2(anexos.path.startsWith(base.path()), qPrintable(anexos.path));
        QCOMPARE(loadNow(nullptr, fromPrefs).folder, QDir::toNativeSeparators(base.path()));
    }

    void autoOutcomeRecord()
    {
        // With nothing recorded yet the kind is None, which is different from a recorded run
        // without a time.
        QCOMPARE(BackupSettingsStore::readAutoOutcome().kind, AutoBackupOutcome::Kind::None);
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5);
        QCOMPARE(BackupSettingsStore::writeAutoOutcome({AutoBackupOutcome::Kind::Failed, at, QStringLiteral("disco cheio")}),
                 QString());
        const AutoBackupOutcome o = BackupSettingsStore::readAutoOutcome();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Failed);
        QVERIFY(o.at && *o.at == at);
        // True gives Portuguese and false English. The stored detail follows the colon for a
        // failure; the other kinds below have fixed texts and an empty detail.
        QCOMPARE(o.describe(true), QStringLiteral("Última verificação automática: 07/03/2026 09:05 — falhou: disco cheio"));
        QCOMPARE(AutoBackupOutcome({AutoBackupOutcome::Kind::SkippedNoPassword, at, {}}).describe(false),
                 QStringLiteral("Last automatic check: 07/03/2026 09:05 — skipped: no remembered password."));
        QCOMPARE(AutoBackupOutcome({AutoBackupOutcome::Kind::Written, at, {}}).describe(true),
                 QStringLiteral("Última verificação automática: 07/03/2026 09:05 — backup criado."));
        // With no outcome there is no sentence at all, not one with an empty date.
        QCOMPARE(AutoBackupOutcome{}.describe(true), QString());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_backup_settings, TestBackupSettings)

} // namespace tst_backup_settings
#include "tst_backup_settings.moc"
