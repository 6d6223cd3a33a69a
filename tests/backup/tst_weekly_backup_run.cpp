// The weekly automatic backup with a clock the test sets: when it is due, what it writes, and
// what it records when it writes, fails or is skipped.
#include "backup/backup_envelope.h"
#include "backup/backup_file_names.h"
#include "backup/backup_history.h"
#include "backup/backup_settings_store.h"
#include "backup/weekly_backup_run.h"
#include "budget_await.h"
#include "fake_secret_store.h"
#include "model/export/export_paths.h"
#include "model/json_text.h"
#include "platform/backend/backend_error_text.h"
#include "platform/backend/embedded_backend.h"
#include "platform/preferences.h"
#include "shell_store_backend.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_weekly_backup_run {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The capitals matter: whatTheFileHolds expects the backup's file name to carry this address in
// lower case.
const QString kEmail = QStringLiteral("Rita@Exemplo.pt");
const QString kPassword = QStringLiteral("conta-segura-1");
// One day in milliseconds, 86,400,000. The LL suffix makes the products built from it 64-bit.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

// A file that cannot be opened reads as empty, so a missing backup shows up in the tests as a
// failed parse.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test function and each data row gets a new store, preferences, secret store and run from
// init(); only m_dir and m_round live on between them. Tests steer a run through preferences,
// m_secrets and m_nowMs, start it with runOnce(), then compare the returned outcome, the recorded
// one and the files on disk.
class TestWeeklyBackupRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Goes into the store and base folder names, so one test never sees the backups of another in
    // the shared m_dir.
    int m_round = 0;
    std::unique_ptr<ScopedTestPreferences> m_prefs;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<FakeSecretStore> m_secrets;
    // Built on raw pointers to m_backend and m_secrets and on lambdas that read this fixture, so
    // it has to go before them.
    std::unique_ptr<WeeklyBackupRun> m_run;
    QString m_base;
    // The clock reads this at call time, so a test moves time on by adding to it, with no need to
    // build a new run.
    qint64 m_nowMs = 0;

    // Needs a signed-in backend, since the session is dereferenced without a check.
    UserFileContext fileContext() const
    {
        UserFileContext c;
        c.email = m_backend->currentSession()->email;
        c.homeDir = m_dir.path();
        return c;
    }
    QString folder() const { return BackupSettingsStore::effectiveFolder(m_base, fileContext()); }

    // Starts a run and spins the event loop until its callback has answered or kWorkWaitMs is
    // over. A timeout comes back as Failed with "no answer", which keeps it apart from a failure
    // the run reports itself.
    AutoBackupOutcome runOnce()
    {
        std::optional<AutoBackupOutcome> out;
        m_run->run([&](AutoBackupOutcome o) { out = o; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, kWorkWaitMs);
        return out.value_or(AutoBackupOutcome{AutoBackupOutcome::Kind::Failed, std::nullopt, QStringLiteral("no answer")});
    }

    // Backup paths in the order BackupHistory gives them, which pruningAfterTheRun relies on being
    // newest first. A folder that cannot be listed counts as empty.
    QStringList files() const
    {
        const auto entries = BackupHistory::list(folder());
        QStringList out;
        if (entries) {
            for (const BackupHistoryEntry &e : *entries)
                out << e.path;
        }
        return out;
    }

    // The years are taken as raw Json so that a test can store a value of the wrong type. A failed
    // QVERIFY here leaves only this helper: the test is marked as failed, but init() goes on to
    // its next line.
    void seedClient(const char *id, Json anos)
    {
        Json row{{"id", id}, {"owner_id", toStd(m_backend->currentSession()->userId)}, {"nome", std::string("Cliente ") + id},
                 {"anos", std::move(anos)}};
        auto r = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            m_backend->inner()->upsert(QStringLiteral("clientes"), row, QStringLiteral("id"), c, cb);
        });
        QVERIFY(r && r->ok());
    }

    void setPref(const QString &key, const QVariant &v) { Preferences::open()->setValue(key, v); }

private Q_SLOTS:
    void init()
    {
        // Comes before the first setPref, so that the settings below land in the test's own
        // preferences.
        m_prefs = std::make_unique<ScopedTestPreferences>();
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_secrets = std::make_unique<FakeSecretStore>();
        m_base = m_dir.filePath(QStringLiteral("base%1").arg(m_round));
        QVERIFY(QDir().mkpath(m_base));
        setPref(BackupSettingsStore::kFolder, m_base);
        setPref(BackupSettingsStore::kAutoWeekly, true);
        // 2026-06-15 10:30 is what whatTheFileHolds expects in the file name and in exported_at.
        m_nowMs = Timestamp::fromParts(2026, 6, 15, 10, 30).toMSecsSinceEpoch();
        m_run = std::make_unique<WeeklyBackupRun>(m_backend.get(), m_secrets.get(), [this] { return fileContext(); });
        m_run->setClock([this] { return Timestamp::fromMicrosSinceEpoch(m_nowMs * 1000); });
        // One client with a list of years, one with an empty list and one with a string where a
        // list belongs. The export has to cope with the three of them.
        seedClient("c1", {2025, 2026});
        seedClient("c2", Json::array());
        seedClient("c3", "odd");
    }

    void cleanup()
    {
        // The run goes first because it holds pointers to the two objects reset after it.
        m_run.reset();
        m_backend.reset();
        m_secrets.reset();
        m_prefs.reset();
    }

    // The limit is 7 * 86,400,000 = 604,800,000 ms. 6 days 23 hours is 601,200,000 ms, an hour
    // short. The value -1 stands for "no backup recorded yet", not for an age.
    void dueAtTheSevenDayBound_data()
    {
        QTest::addColumn<qint64>("lastAgoMs");
        QTest::addColumn<bool>("due");
        QTest::newRow("never") << qint64(-1) << true;
        QTest::newRow("6 days 23 hours") << 6 * kDay + 23 * 3600 * 1000LL << false;
        QTest::newRow("7 days less 1 ms") << 7 * kDay - 1 << false;
        QTest::newRow("exactly 7 days") << 7 * kDay << true;
        QTest::newRow("8 days") << 8 * kDay << true;
        // A stored time three days ahead gives a negative age, which is under a week, so a clock
        // that was set back does not start a backup.
        QTest::newRow("in the future") << -3 * kDay << false;
    }
    void dueAtTheSevenDayBound()
    {
        QFETCH(qint64, lastAgoMs);
        QFETCH(bool, due);
        // For "never" the key stays unset, so the run meets the same state as on a first start.
        if (lastAgoMs != -1)
            setPref(BackupSettingsStore::kLastAutoMs, m_nowMs - lastAgoMs);
        const qint64 before = BackupSettingsStore::storedLastAutoMs();
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, due ? AutoBackupOutcome::Kind::Written : AutoBackupOutcome::Kind::None);
        QCOMPARE(files().size(), due ? 1 : 0);
        // A check that is not due must leave the stored time alone, otherwise each check would
        // push the next backup further off.
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), due ? m_nowMs : before);
        QCOMPARE(BackupSettingsStore::readAutoOutcome().kind, o.kind);
    }

    // The first argument is the current time, the second the last backup. A last time of 0 counts
    // as never, so the first case is due although only 1000 ms lie between the two.
    void dueRule()
    {
        QVERIFY(WeeklyBackupRun::isDue(1000, 0));
        QVERIFY(WeeklyBackupRun::isDue(1000, -WeeklyBackupRun::kWeekMs));
        QVERIFY(WeeklyBackupRun::isDue(WeeklyBackupRun::kWeekMs, -5));
        // The gap is (week + 9) - 10 = week - 1 ms, just under the limit.
        QVERIFY(!WeeklyBackupRun::isDue(WeeklyBackupRun::kWeekMs + 9, 10));
    }

    // The check six hours after a "6 days 23 hours" check finds the backup due.
    void nextCheckSixHoursLater()
    {
        setPref(BackupSettingsStore::kLastAutoMs, m_nowMs - (6 * kDay + 23 * 3600 * 1000LL));
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::None);
        // 6 days 23 hours plus 6 hours is 7 days 5 hours, past the limit.
        m_nowMs += 6 * 3600 * 1000LL;
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::Written);
        // The time stored is that of the run itself, not the moment the backup fell due, so the
        // next week counts from here.
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), m_nowMs);
        // And once recorded, not again for a week.
        m_nowMs += 6 * 3600 * 1000LL;
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::None);
        QCOMPARE(files().size(), 1);
    }

    void whatTheFileHolds()
    {
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Written);
        QCOMPARE(files().size(), 1);
        const QString path = files().first();
        // For a written backup the detail is the file's path; for a failure it is the error text.
        QCOMPARE(o.detail, path);
        QCOMPARE(BackupFileNames::fileName(path),
                 QStringLiteral("folvarin_auto_backup_rita@exemplo.pt_2026-06-15_1030.folvarin.json"));
        const std::optional<Json> doc = parseJsonLimited(readAll(path));
        QVERIFY(doc);
        QCOMPARE(doc->at("schema"), Json(1));
        QCOMPARE(doc->at("mode"), Json("full"));
        QCOMPARE(doc->at("since"), Json(nullptr));
        QCOMPARE(doc->at("exported_at"), Json("2026-06-15T10:30:00.000"));
        // Only c1 has usable years, so the document's list equals that client's list.
        QCOMPARE(doc->at("years"), Json({2025, 2026}));
        const Json &rows = doc->at("clientes");
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows.at(0).at("anos"), Json({2025, 2026}));
        QCOMPARE(rows.at(1).at("anos"), Json::array());
        // The string "odd" stored for c3 is exported as an empty list, just like the empty list of
        // c2, and the row itself is kept.
        QCOMPARE(rows.at(2).at("anos"), Json::array());
        const Json &s = doc->at("settings");
        // The exact count makes the test fail when a setting is added to or dropped from the
        // export.
        QCOMPARE(s.size(), std::size_t(8));
        QCOMPARE(s.at("auto_weekly"), Json(true));
        QCOMPARE(s.at("backup_user_email"), Json(toStd(m_backend->currentSession()->email)));
        // This is the base folder the user chose, not the user's own folder that the files go
        // into, and it is written with the platform's separators.
        QCOMPARE(s.at("backup_folder"), Json(toStd(QDir::toNativeSeparators(m_base))));
        // Looks at the raw text, because parsing would hide whether the file is indented by two
        // spaces.
        QVERIFY(readAll(path).contains("\n  \"schema\": 1,\n"));
    }

    void offOrSignedOutDoesNothing()
    {
        setPref(BackupSettingsStore::kAutoWeekly, false);
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::None);
        // A missing key has to mean the same as false: the weekly backup is off until it is
        // switched on.
        Preferences::open()->remove(BackupSettingsStore::kAutoWeekly);
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::None);
        QVERIFY(files().isEmpty());
        QCOMPARE(BackupSettingsStore::readAutoOutcome().kind, AutoBackupOutcome::Kind::None);

        // Switched on again, so that only the missing backend can stop the next run.
        setPref(BackupSettingsStore::kAutoWeekly, true);
        WeeklyBackupRun noSession(nullptr, m_secrets.get(), [this] { return fileContext(); });
        std::optional<AutoBackupOutcome> out;
        noSession.run([&](AutoBackupOutcome o) { out = o; });
        // Even with nothing to do the callback must be called, or whoever waits for the run would
        // hang.
        QTRY_VERIFY(out.has_value());
        QCOMPARE(out->kind, AutoBackupOutcome::Kind::None);
    }

    void encryptedWithARememberedPassword()
    {
        const QString password = QStringLiteral("Semanal-Ç-42");
        setPref(BackupSettingsStore::kEncrypt, true);
        setPref(BackupSettingsStore::kRememberPassword, true);
        // Stored with blanks around it, while decrypt below gets the bare password: the run has to
        // trim what it reads. The Ç also takes a non-ASCII character through the key derivation.
        m_secrets->values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("  ") + password + QStringLiteral(" "));
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::Written);
        const QByteArray bytes = readAll(files().first());
        const std::optional<Json> envelope = parseJsonLimited(bytes);
        QVERIFY(envelope && BackupEnvelope::isEnvelope(*envelope));
        // Neither the password nor client data may be readable in the file, and the password must
        // not reach the preferences either.
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains("Cliente"));
        QVERIFY(!m_prefs->fileText().contains(password));
        const BackupEnvelope::Outcome opened = BackupEnvelope::decrypt(QString::fromUtf8(bytes), password);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(parseJsonLimited(opened.text.toUtf8())->at("clientes").size(), std::size_t(3));
    }

    // Encryption on and no remembered password: nothing is written nor recorded as done, but the
    // skip is recorded for the page, and every later check stops there again.
    void encryptedWithoutARememberedPasswordIsSkipped_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("systemStore");
        // A password is stored here, but the setting is off, so it must not be used.
        QTest::newRow("remembering off") << false << "guardada-mas-desligada" << true;
        QTest::newRow("nothing stored") << true << "" << true;
        // Three blanks trim down to nothing and count as no password.
        QTest::newRow("blank stored") << true << "   " << true;
        // A password an earlier version kept in a plain file is not used without a keychain.
        QTest::newRow("no system store") << true << "num-ficheiro" << false;
    }
    void encryptedWithoutARememberedPasswordIsSkipped()
    {
        QFETCH(bool, remember);
        QFETCH(QString, stored);
        QFETCH(bool, systemStore);
        m_secrets->systemStore = systemStore;
        setPref(BackupSettingsStore::kEncrypt, true);
        setPref(BackupSettingsStore::kRememberPassword, remember);
        // An empty column inserts no entry, which keeps "nothing stored" apart from "blank
        // stored".
        if (!stored.isEmpty())
            m_secrets->values.insert(BackupSettingsStore::kSavedPassword, stored);
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::SkippedNoPassword);
        QVERIFY(files().isEmpty());
        // The time stays 0, so the backup remains due and the check six hours later reaches the
        // password step again.
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), qint64(0));
        const AutoBackupOutcome recorded = BackupSettingsStore::readAutoOutcome();
        QCOMPARE(recorded.kind, AutoBackupOutcome::Kind::SkippedNoPassword);
        // The skip carries its own time, separate from the time of the last backup.
        QVERIFY(recorded.at && recorded.at->toMSecsSinceEpoch() == m_nowMs);
        m_nowMs += 6 * 3600 * 1000LL;
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::SkippedNoPassword);
    }

    void aFailingFolderIsRecorded()
    {
        // The base "folder" is a file, so the user's folder cannot be made inside it.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker%1").arg(m_round));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        setPref(BackupSettingsStore::kFolder, blocker);
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Failed);
        QVERIFY2(o.detail.contains(QStringLiteral("cannot create folder")), qPrintable(o.detail));
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), qint64(0));
        const AutoBackupOutcome recorded = BackupSettingsStore::readAutoOutcome();
        QCOMPARE(recorded.kind, AutoBackupOutcome::Kind::Failed);
        QCOMPARE(recorded.detail, o.detail);
        QVERIFY(recorded.describe(true).contains(QStringLiteral("falhou: ")));

        // The next check tries again, and a success replaces the record.
        setPref(BackupSettingsStore::kFolder, m_base);
        // The clock has not moved since the failure. The retry is due at once because a failure
        // leaves the last time at 0.
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::Written);
        QCOMPARE(BackupSettingsStore::readAutoOutcome().kind, AutoBackupOutcome::Kind::Written);
    }

    void aFailingSelectIsRecorded()
    {
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("clientes"), QStringLiteral("serviço indisponível"));
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Failed);
        // A short error without a token reaches the detail unchanged.
        QCOMPARE(o.detail, QStringLiteral("serviço indisponível"));
        QVERIFY(files().isEmpty());
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), qint64(0));
    }

    // The failure's text is kept and later shown on the backups page: short, and without the token.
    void aFailureTextIsShortAndMasked()
    {
        // The session's real token, so the masking is tried on the value that could actually leak.
        const QString token = m_backend->currentSession()->accessToken;
        // The 5000 trailing characters push the text over the length limit, so masking and
        // shortening are both needed.
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("clientes"),
                              QStringLiteral("proxy echo: Authorization: Bearer ") + token + u' ' + QString(5000, u'x'));
        const AutoBackupOutcome o = runOnce();
        QCOMPARE(o.kind, AutoBackupOutcome::Kind::Failed);
        QVERIFY2(!o.detail.contains(token), qPrintable(o.detail));
        QVERIFY(o.detail.contains(QStringLiteral("Bearer ***")));
        // The result may be one character longer than the limit.
        QVERIFY(o.detail.size() <= kMaxErrorTextChars + 1);
        const AutoBackupOutcome recorded = BackupSettingsStore::readAutoOutcome();
        QVERIFY(!recorded.detail.contains(token));
        QVERIFY(!recorded.describe(true).contains(token));
    }

    // Manual and automatic backups are pruned together, newest kept; one that will not go is skipped.
    void pruningAfterTheRun()
    {
        // No run has created the user's folder yet, and the seeded files need it.
        QVERIFY(QDir().mkpath(folder()));
        // File times are compared with the real clock, not with m_nowMs. The seeds get ages from
        // 40 days (index 0) down to 36 days (index 4).
        const QDateTime old = QDateTime::currentDateTime().addDays(-40);
        QStringList seeded;
        for (int i = 0; i < 5; ++i) {
            // Odd indexes are manual backups and even ones automatic, so the kept and the removed
            // files include both kinds.
            const QString name = i % 2 ? QStringLiteral("folvarin_backup_x_%1.folvarin.json").arg(i)
                                       : QStringLiteral("folvarin_auto_backup_x_%1.folvarin.json").arg(i);
            const QString path = folder() + QLatin1Char('/') + name;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{}");
            // Written out before the time is set, since a later write of buffered bytes would
            // renew the modification time.
            f.flush();
            QVERIFY(f.setFileTime(old.addDays(i), QFileDevice::FileModificationTime));
            f.close();
            seeded << path;
        }
        // With the new backup there are six files. The new one and seeds 4 and 3 are kept, seeds
        // 2, 1 and 0 are to go, and the remover below refuses seed 1, which leaves four.
        setPref(BackupSettingsStore::kKeepLastN, 3);
        QStringList refused;
        m_run->setRemover([&](const QString &path) {
            if (path.endsWith(QLatin1String("_1.folvarin.json"))) {
                refused << path;
                return false;
            }
            return QFile::remove(path);
        });
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::Written);
        const QStringList left = files();
        QCOMPARE(left.size(), 4);
        QVERIFY(BackupFileNames::fileName(left.at(0)).startsWith(QLatin1String("folvarin_auto_backup_rita")));
        QCOMPARE(left.mid(1, 2), (QStringList{seeded.at(4), seeded.at(3)}));
        // The refused file is tried once and does not stop the pruning: seed 0, which is older, is
        // still removed.
        QCOMPARE(refused, QStringList{seeded.at(1)});
        QVERIFY(left.contains(seeded.at(1)));

        // Cleanup off: nothing is pruned.
        setPref(BackupSettingsStore::kAutoCleanup, false);
        // Clears the last time so that the backup is due again without waiting a week.
        setPref(BackupSettingsStore::kLastAutoMs, 0);
        // File names go down to the minute, so one minute more gives the second backup a name of
        // its own. The count then rises from 4 to 5 although the limit is still 3.
        m_nowMs += 60 * 1000;
        QCOMPARE(runOnce().kind, AutoBackupOutcome::Kind::Written);
        QCOMPARE(files().size(), 5);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include that follows is needed for its
// slots to be found.
FOLVARIN_QTEST_GUILESS_MAIN(tst_weekly_backup_run, TestWeeklyBackupRun)

} // namespace tst_weekly_backup_run
#include "tst_weekly_backup_run.moc"
