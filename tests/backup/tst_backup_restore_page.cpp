// The backup page on the embedded store: its years, manual and run-now backups, imports, the
// history with restore and delete, and the settings controls.
#include "backup/backup_envelope.h"
#include "backup/backup_file_names.h"
#include "backup/backup_history_tile.h"
#include "backup/backup_payload.h"
#include "backup/backup_reader.h"
#include "backup/backup_switch.h"
#include "backup/backup_year_chip.h"
#include "await_signal.h"
#include "backup_page_fixture.h"
#include "screenshot.h"
#include "test_theme.h"

#include "platform/ui/toast.h"
#include "test_main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace tst_backup_restore_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// A file that cannot be opened reads as an empty array, just as an empty file does. A test that
// parses or deciphers the result therefore fails at that step rather than here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists plain files only, in name order, so two calls on an unchanged folder compare equal. A
// folder that does not exist gives an empty list, so the "nothing written" checks also hold when
// no backup ever created the folder.
QStringList fileNames(const QString &folder)
{
    QStringList out;
    for (const QString &n : QDir(folder).entryList(QDir::Files, QDir::Name))
        out << n;
    return out;
}

// Builds a client held in memory, which is where the page takes its years from. It does not put a
// row in the store: tests that export also call seed(), and a client that was only seeded is
// exported all the same.
ClientePtr cliente(const QString &id, std::vector<int> anos)
{
    ClienteFields f;
    f.id = id;
    f.nome = QStringLiteral("Cliente ") + id;
    f.anos = std::move(anos);
    return std::make_shared<Cliente>(std::move(f));
}

// Builds the text of a plain, unencrypted backup. With the default arguments it has an empty list
// of years and no settings block, so an import has only clients to restore.
QByteArray backupText(const Json &clientes, const Json &settings = Json(), const Json &years = Json::array())
{
    Json b = Json::object();
    b["schema"] = 1;
    b["app"] = "Folvarin";
    // Two tests depend on this exact time: importPlain expects the text unchanged in the
    // confirmation, and importRestoresSettings expects it to become the page's last export time.
    b["exported_at"] = "2026-05-04T10:11:12.000";
    // The mode is shown in the confirmation and, when the settings are restored, ends up as the
    // stored mode of the last export.
    b["mode"] = "full";
    b["since"] = nullptr;
    b["years"] = years;
    b["owner_email"] = "marta@example.com";
    // A null argument leaves the key out altogether instead of writing "settings": null, so the
    // file looks like one without a settings block.
    if (!settings.is_null())
        b["settings"] = settings;
    b["clientes"] = clientes;
    return QByteArray::fromStdString(b.dump(2));
}

// The toast is looked up on the top-level window, so any widget inside that window can be passed.
// No toast compares equal to an empty string.
QString toastText(QWidget *w)
{
    return currentToastText(w->window());
}

} // namespace

// Each test function, and each row of a data-driven one, gets new preferences and a new fixture
// from init(). A test therefore starts from an empty store and an empty backup folder, and state
// carries over only between the steps inside one test.
class TestBackupRestorePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stands in for the home folder during the whole run; initTestCase() points HOME at it.
    QTemporaryDir m_home;
    // Counts the runs of init(). The number names the fixture's subfolder of m_dir, so files left
    // by one test are not listed by the next, and chooseAndOpenFolder uses it to get a folder name
    // of its own.
    int m_round = 0;
    // Must outlive m_fx, whose page reads and writes these preferences. It is declared first so
    // that plain member destruction keeps the same order as cleanup().
    std::unique_ptr<ScopedTestPreferences> m_prefs;
    std::unique_ptr<BackupPageFixture> m_fx;

    // The page lives as long as m_fx->window, so the pointer is dead once that window is reset.
    // What the page should find on opening, such as client years or stored preferences, has to be
    // in place before this call.
    BackupRestorePage *openPage(AppLang lang = AppLang::pt) { return m_fx->open(lang); }

    // True means that the export ended, not that a file was written: noSession gets true for a
    // failed backup, and an incremental one without changes gives true as well. Callers check
    // statusMessage() or the folder afterwards. Where a password dialog is expected, the tests
    // click the button themselves, because the dialog must be answered before the export can end.
    bool createBackup(BackupRestorePage *page)
    {
        return m_fx->runAndWait(&BackupRestorePage::exportFinished, [page] { page->createButton()->click(); });
    }

private Q_SLOTS:
    // Runs once, before the first test, and sets what belongs to the whole process: the standard
    // paths, the home folder and the theme.
    void initTestCase()
    {
        // In test mode Qt gives separate locations for its standard paths, so the run stays out of
        // the settings and data of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        // The default folders hang off the home folder: keep it inside the test.
        qputenv("HOME", m_home.path().toUtf8());
        // True is the dark theme. looks() changes it for its rows and sets it back to this value
        // at the end.
        applyTestTheme(true);
    }

    // Qt Test calls this before every test function and before every data row, so a table of four
    // rows builds four fixtures.
    void init()
    {
        // The test preferences are in place before the fixture is built on top of them.
        m_prefs = std::make_unique<ScopedTestPreferences>();
        // The counter goes up first, so the folders are named "1", "2" and so on under m_dir.
        m_fx = std::make_unique<BackupPageFixture>(m_dir.filePath(QString::number(++m_round)));
        // A failed check in init() makes Qt Test skip the test function, so no test runs on a
        // half-built fixture.
        QVERIFY(m_fx->ok());
    }

    // Runs after a failed test as well. It takes things down in the reverse of init(): the page
    // goes while the preferences it uses still exist.
    void cleanup()
    {
        m_fx.reset();
        m_prefs.reset();
    }

    // Each row gives the years of one client, the chips the page should offer and the ones it
    // should check. With the clock in 2025 the offered years are the clients' own in ascending
    // order, and those checked are the current and the previous year where they are offered.
    void openingYears_data()
    {
        QTest::addColumn<QList<int>>("anos");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<QList<int>>("selected");
        // With no client years at all, the current year is offered and checked, so there is still
        // something to select.
        QTest::newRow("no years") << QList<int>{} << QList<int>{2025} << QList<int>{2025};
        QTest::newRow("2022 and 2025") << QList<int>{2022, 2025} << QList<int>{2022, 2025} << QList<int>{2025};
        // Given as 2025, 2024, 2019, the chips come out as 2019, 2024, 2025. Only 2024 and 2025
        // are checked, since 2019 is neither this year nor the last one.
        QTest::newRow("2024 and 2025") << QList<int>{2025, 2024, 2019} << QList<int>{2019, 2024, 2025} << QList<int>{2024, 2025};
        // Neither 2025 nor 2024 is on offer here, so the page checks everything it has instead of
        // opening with an empty selection.
        QTest::newRow("older only") << QList<int>{2021, 2020} << QList<int>{2020, 2021} << QList<int>{2020, 2021};
    }
    void openingYears()
    {
        QFETCH(QList<int>, anos);
        QFETCH(QList<int>, offered);
        QFETCH(QList<int>, selected);
        // Fixes the current year at 2025. The expected selections depend on it and would stop
        // matching when the real year changes.
        ScopedClock clock(Timestamp::fromParts(2025, 6, 1, 12));
        m_fx->clientes.push_back(cliente(QStringLiteral("a"), std::vector<int>(anos.begin(), anos.end())));
        // A client without years must add no chip and must not disturb the years of the other one.
        m_fx->clientes.push_back(cliente(QStringLiteral("b"), {}));
        BackupRestorePage *page = openPage();
        QCOMPARE(QList<int>(page->availableYears().begin(), page->availableYears().end()), offered);
        QCOMPARE(QList<int>(page->selectedYears().begin(), page->selectedYears().end()), selected);
        // The chips and the set of selected years are two views of one choice, so each offered
        // chip is compared with the set.
        for (int y : offered)
            QCOMPARE(page->yearChip(y)->isChecked(), selected.contains(y));
        page->clearYears();
        QVERIFY(page->selectedYears().empty());
        page->selectAllYears();
        QCOMPARE(int(page->selectedYears().size()), offered.size());
        // All years are selected at this point, so one click on a chip must take its year out.
        page->yearChip(offered.first())->click();
        QVERIFY(!page->selectedYears().count(offered.first()));
    }

    // Three exports that build on each other: a full one, an incremental one with nothing new, and
    // an incremental one after a client is added. Each relies on the export time left by the one
    // before, so the steps cannot be reordered.
    void exportFullThenIncremental()
    {
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), {2025, 2026});
        m_fx->seed(QStringLiteral("c2"), QStringLiteral("Beta"), {2024});
        // Mirrors the seeded rows so that the page offers 2024, 2025 and 2026.
        m_fx->clientes = {cliente(QStringLiteral("c1"), {2025, 2026}), cliente(QStringLiteral("c2"), {2024})};
        BackupRestorePage *page = openPage();
        // The selection made on opening covers just the current and the previous year. Without
        // this call, whether the client of 2024 is exported would depend on the day the test runs.
        page->selectAllYears();
        QVERIFY(createBackup(page));
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Backup criado com sucesso:\n")), qPrintable(page->statusMessage()));
        const QStringList first = fileNames(m_fx->folder());
        QCOMPARE(first.size(), 1);
        QVERIFY(first.first().startsWith(QStringLiteral("folvarin_backup_marta@example.com_")));
        const Json doc = Json::parse(readAll(m_fx->folder() + QLatin1Char('/') + first.first()).toStdString());
        QCOMPARE(doc.at("clientes").size(), std::size_t(2));
        // The years of both clients merged and sorted, whatever order the clients came in.
        QCOMPARE(doc.at("years"), Json({2024, 2025, 2026}));
        // A setting added to the backup's settings block, or dropped from it, changes this count.
        QCOMPARE(doc.at("settings").size(), std::size_t(10));
        // The block is written with the settings as they were before this export, so the first
        // backup says null. The incremental file further down holds the time of this first export
        // for the same reason.
        QCOMPARE(doc.at("settings").at("export_last_at"), Json(nullptr));
        QVERIFY(page->settings().lastExportAt);
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastExportMode).toString(), QStringLiteral("full"));
        QCOMPARE(page->historyTiles().size(), 1);

        // No change since: no file, nothing recorded.
        const Timestamp last = *page->settings().lastExportAt;
        // From here on the page exports what changed after the last recorded export.
        page->incrementalCheck()->setChecked(true);
        // With a few milliseconds in between, a second recorded export time would differ from the
        // first, so the comparison with last below would notice it.
        QTest::qWait(5);
        QVERIFY(createBackup(page));
        QCOMPARE(page->statusMessage(), QStringLiteral("Sem alterações desde o último backup. Nada a exportar."));
        QCOMPARE(fileNames(m_fx->folder()), first);
        // The lower bound stays where it was. A change made between the two attempts is then still
        // later than it and goes into the next incremental file.
        QVERIFY(*page->settings().lastExportAt == last);

        // A client added since: only it goes into the incremental file.
        m_fx->seed(QStringLiteral("c3"), QStringLiteral("Gama"), {2025});
        // The new client was added to the store but not to m_fx->clientes, which shows that the
        // export reads its rows from the store and not from the page's client list.
        QVERIFY(createBackup(page));
        const QStringList after = fileNames(m_fx->folder());
        QCOMPARE(after.size(), 2);
        // Picks the new file by its suffix, since the name order of the folder does not tell which
        // file came last. value(0) gives an empty string when there is no match, which the next
        // check reports.
        const QString inc = after.filter(QStringLiteral("_inc.folvarin.json")).value(0);
        QVERIFY(!inc.isEmpty());
        const Json incDoc = Json::parse(readAll(m_fx->folder() + QLatin1Char('/') + inc).toStdString());
        QCOMPARE(incDoc.at("mode"), Json("incremental"));
        QCOMPARE(incDoc.at("clientes").size(), std::size_t(1));
        QCOMPARE(incDoc.at("clientes").at(0).at("id"), Json("c3"));
        // The file states its own lower bound, which is the time of the full export and not that
        // of the empty attempt.
        QCOMPARE(incDoc.at("since"), Json(toStd(BackupPayload::timeText(last))));
        QCOMPARE(incDoc.at("settings").at("export_last_at"), Json(toStd(BackupPayload::timeText(last))));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastExportMode).toString(), QStringLiteral("incremental"));
    }

    // The lower bound of the next incremental backup is read before the rows are selected.
    void lastExportTimeIsTakenBeforeTheSelect()
    {
        // The clock starts at nine and moves on by one second at each reading: the first reading
        // gives 09:00:01, the second 09:00:02. No two readings are equal, so their order can be
        // told from the values.
        qint64 tick = Timestamp::fromParts(2026, 2, 1, 9).toMicrosSinceEpoch();
        ScopedClock clock([&tick] {
            tick += 1000000;
            return Timestamp::fromMicrosSinceEpoch(tick);
        });
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), {2026});
        m_fx->clientes = {cliente(QStringLiteral("c1"), {2026})};
        BackupRestorePage *page = openPage();
        QVERIFY(createBackup(page));
        QVERIFY(page->settings().lastExportAt);
        // The backend notes the time of each read it serves; the last one after the export is the
        // select of the rows.
        const auto &reads = m_fx->backend->reads();
        QVERIFY(!reads.isEmpty());
        // Were the time taken after the select, a change falling between the two would be missing
        // from this file and also lie before the next lower bound, so no incremental backup would
        // pick it up. Strictly less works because the test clock never repeats a value.
        QVERIFY(*page->settings().lastExportAt < reads.last().at);
        // The preference holds milliseconds while the page's time is finer, so both are compared
        // in milliseconds.
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastExportMs).toLongLong(),
                 page->settings().lastExportAt->toMSecsSinceEpoch());
    }

    // With no year selected the click must end in a toast and nothing else: the status line stays
    // empty, the page is not busy and no file appears. The test waits for the toast and not for
    // exportFinished.
    void noYearSelected()
    {
        BackupRestorePage *page = openPage();
        page->clearYears();
        page->createButton()->click();
        QTRY_COMPARE(toastText(page), QStringLiteral("Seleciona pelo menos um ano."));
        QCOMPARE(page->statusMessage(), QString());
        QVERIFY(!page->exportBusy());
        QVERIFY(fileNames(m_fx->folder()).isEmpty());
    }

    void noSession()
    {
        // The page opens while the user is still signed in, so the lost session is met during the
        // export and not on opening.
        BackupRestorePage *page = openPage(AppLang::en);
        bool out = false;
        QObject ctx;
        // The callback writes to a local by reference, so the test waits for it before doing
        // anything else. That also ensures the session is gone when the backup starts.
        m_fx->backend->signOut(&ctx, [&](Result<Unit>) { out = true; });
        QTRY_VERIFY(out);
        // The failed backup still ends with exportFinished, so this is true, and the reason is
        // read from the status line.
        QVERIFY(createBackup(page));
        QCOMPARE(page->statusMessage(), QStringLiteral("Backup failed: Exception: Invalid session. Please login again."));
    }

    // USER stands for the name of the user's backup folder, and saveAs() puts the real name in.
    // usedAsGiven tells whether the chosen path is kept or the backup goes to the user's folder
    // under a generated name.
    void saveAs_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the user folder's parent; "" no answer
        QTest::addColumn<bool>("usedAsGiven");
        QTest::newRow("inside") << "USER/mine.folvarin.json" << true;
        QTest::newRow("inside a subfolder") << "USER/arquivo/mine.folvarin.json" << true;
        // Comparing the start of the text alone would take this folder for the user's own, since
        // its name begins with the same letters. The match has to end at a folder boundary.
        QTest::newRow("sibling with the same start") << "USER_antigo/mine.folvarin.json" << false;
        QTest::newRow("outside") << "../fora.folvarin.json" << false;
        // The text begins with the user's folder but leads out of it, so the ".." has to be
        // resolved before the comparison.
        QTest::newRow("climbing out") << "USER/../fora2.folvarin.json" << false;
        // Closing the dialog does not cancel the backup: it is written to the user's folder under
        // a generated name.
        QTest::newRow("no answer") << "" << false;
        // Checked and written as the same path: the "\\" separators become "/".
        QTest::newRow("backslash separators") << "USER\\arquivo\\barras.folvarin.json" << true;
        QTest::newRow("backslash climbing out") << "USER\\..\\fora3.folvarin.json" << false;
    }
    void saveAs()
    {
        QFETCH(QString, answer);
        QFETCH(bool, usedAsGiven);
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), {2026});
        m_fx->clientes = {cliente(QStringLiteral("c1"), {2026})};
        BackupRestorePage *page = openPage();
        page->selectAllYears();
        const QString user = m_fx->folder();
        // Both extra folders exist beforehand. The sibling is then turned down for where it lies
        // and not because it is missing.
        QDir().mkpath(user + QStringLiteral("/arquivo"));
        QDir().mkpath(user + QStringLiteral("_antigo"));
        const QString parent = QFileInfo(user).absolutePath();
        QString path;
        if (!answer.isEmpty()) {
            // Makes the absolute path that the dialog will return. For the "outside" row the
            // leading ".." is resolved here, so the page gets a plain path one level above the
            // parent.
            path = QDir::cleanPath(parent + QLatin1Char('/')
                                   + QString(answer).replace(QStringLiteral("USER"), QFileInfo(user).fileName()));
            // cleanPath would resolve the ".." and hide what this row is about, so the path is
            // built again without it and the page receives the ".." itself.
            if (answer.contains(QLatin1String("/../")))
                path = parent + QLatin1Char('/') + QString(answer).replace(QStringLiteral("USER"), QFileInfo(user).fileName());
            // Set only when there is an answer; for the empty row the dialog returns nothing.
            m_fx->dialogs.saveAnswer = path;
        }
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::exportFinished, [page] { page->saveAsButton()->click(); }));
        QVERIFY(m_fx->dialogs.asked.value(0).startsWith(QStringLiteral("save:") + user));
        // The status is one line of text followed by the path on the next line, so everything
        // after the first line break is the path.
        const QString written = page->statusMessage().section(QLatin1Char('\n'), 1);
        // The form in which the page is expected to check and write the path. For rows without a
        // backslash it equals path.
        const QString canonical = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Nothing lands in the working folder under the raw text.
        QVERIFY(!QFile::exists(QFileInfo(path).fileName()));
        if (usedAsGiven) {
            QCOMPARE(written, canonical);
            QVERIFY(QFile::exists(canonical));
            // Where a backslash is an ordinary character in file names, writing the unconverted
            // text would create a file with backslashes in its name. This rules that out for the
            // row that has them.
            if (canonical != path)
                QVERIFY(!QFile::exists(path));
        } else {
            // The file lies directly in the user's folder, not in a subfolder, and its name is one
            // the history recognises as a backup.
            QCOMPARE(QFileInfo(written).absolutePath(), user);
            QVERIFY(BackupFileNames::_isBackupFileName(written));
            // Without an answer there is no refused path to look for and no toast to expect.
            if (!path.isEmpty()) {
                QVERIFY(!QFile::exists(path));
                // Also looks at the place the path resolves to. For the row that climbs out with
                // backslashes this is a file next to the user's folder, which the raw text would
                // not reveal.
                QVERIFY(!QFile::exists(QDir::cleanPath(canonical)));
                QTRY_COMPARE(toastText(page), QStringLiteral("Por segurança, o backup é guardado na pasta do utilizador: ") + user);
            }
        }
    }

    // A password typed for one export is kept by the page for the rest of the visit and written to
    // no file. One spy serves the whole test, so its counts add up over the exports.
    void encryptedExportAsksOnceAVisit()
    {
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), {2026});
        m_fx->clientes = {cliente(QStringLiteral("c1"), {2026})};
        BackupRestorePage *page = openPage();
        page->encryptSwitch()->click();
        QVERIFY(page->settings().encrypt);
        // The switch stores its value at once; there is no separate step for saving the settings.
        QVERIFY(Preferences::open()->value(BackupSettingsStore::kEncrypt).toBool());

        // Cancelled: no file.
        QSignalSpy done(page, &BackupRestorePage::exportFinished);
        // Clicked directly, as the export stays open until the dialog below is answered.
        page->createButton()->click();
        QString asked;
        // No value means that the dialog is cancelled. asked receives its title and its text
        // joined by a bar.
        QVERIFY(BackupPageFixture::answerBackupPassword(std::nullopt, &asked));
        QCOMPARE(asked, QStringLiteral("Encriptação|Define a password para proteger o backup."));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Falhou o backup: Exception: Password não definida. Backup cancelado."));
        QVERIFY(fileNames(m_fx->folder()).isEmpty());

        // Typed: the file is an envelope; the next backup of the visit does not ask again.
        const QString password = QStringLiteral("  cifra-da-visita  ");
        page->createButton()->click();
        QVERIFY(BackupPageFixture::answerBackupPassword(password));
        // The spy already holds the signal of the cancelled export, so the end of this one is the
        // second.
        QVERIFY(folvarin::test::awaitSignal(done, 2));
        const QString path = page->statusMessage().section(QLatin1Char('\n'), 1);
        const QByteArray bytes = readAll(path);
        QVERIFY(BackupEnvelope::isEnvelope(Json::parse(bytes.toStdString())));
        // The password was typed with blanks around it, and the file opens with the trimmed form.
        // The password is therefore trimmed before it enciphers anything.
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(bytes), password.trimmed()).ok);
        // The switch for encryption goes into the preferences file; the password must not.
        QVERIFY(!m_prefs->fileText().contains(password.trimmed()));

        // The old file is removed first, so the bytes read from this same path below can only come
        // from the new backup.
        QFile::remove(path);
        QVERIFY(createBackup(page));
        // The export has already ended here. A dialog still open would mean that the password of
        // the visit was not used.
        QVERIFY(!visibleDialog(QStringLiteral("backupPasswordDialog")));
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(readAll(path)), password.trimmed()).ok);
    }

    // The automatic backup started by hand takes every client and every year. It has a file
    // prefix, a last-run time and a busy state of its own, apart from those of a normal export.
    void runNow()
    {
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), {2020});
        // A client without years matches no year selection, so finding it in the file shows that
        // the run does not filter by year.
        m_fx->seed(QStringLiteral("c2"), QStringLiteral("Beta"), Json::array());
        BackupRestorePage *page = openPage(AppLang::en);
        page->clearYears(); // the run-now ignores the selection
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::runNowFinished, [page] { page->runNowButton()->click(); }));
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Auto backup created:\n")), qPrintable(page->statusMessage()));
        const QString path = page->statusMessage().section(QLatin1Char('\n'), 1);
        // The prefix tells automatic backups from manual ones, though the history lists both.
        QVERIFY(BackupFileNames::fileName(path).startsWith(QStringLiteral("folvarin_auto_backup_marta@example.com_")));
        const Json doc = Json::parse(readAll(path).toStdString());
        QCOMPARE(doc.at("clientes").size(), std::size_t(2));
        QCOMPARE(doc.at("mode"), Json("full"));
        QVERIFY(page->settings().lastAutoAt);
        // The time of the run is kept on the page and in the preferences, and the two must agree
        // to the millisecond.
        QCOMPARE(BackupSettingsStore::storedLastAutoMs(), page->settings().lastAutoAt->toMSecsSinceEpoch());
        QCOMPARE(page->historyTiles().size(), 1);
        QVERIFY(!page->runNowBusy());

        // Encrypted without a remembered password: it asks, and a cancel writes nothing.
        page->encryptSwitch()->click();
        QSignalSpy done(page, &BackupRestorePage::runNowFinished);
        page->runNowButton()->click();
        // The button is off from the click until the run ends, so a second run cannot start while
        // the password dialog is open.
        QVERIFY(!page->runNowButton()->isEnabled());
        QString asked;
        QVERIFY(BackupPageFixture::answerBackupPassword(std::nullopt, &asked));
        QCOMPARE(asked, QStringLiteral("Encryption|Enter password to encrypt."));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Auto backup failed: Exception: Missing password."));
        // A cancelled run ends like any other and must give the button back.
        QVERIFY(page->runNowButton()->isEnabled());
    }

    // Ten entries, two without a name: the confirmation counts ten and eight are restored, each
    // with every year the file holds for it, whatever years the page has selected.
    void importPlain()
    {
        // The page then has just 2026 selected, a year the file does not contain. The years found
        // in the store afterwards can therefore not have come through the selection.
        m_fx->clientes = {cliente(QStringLiteral("x"), {2026})};
        BackupRestorePage *page = openPage();
        QCOMPARE(QList<int>(page->selectedYears().begin(), page->selectedYears().end()), QList<int>{2026});
        Json rows = Json::array();
        // Each entry belongs to another user and holds one year as a number and one as text. The
        // restore is expected to set the signed-in user as owner and to store both years as
        // numbers.
        for (int i = 0; i < 8; ++i)
            rows.push_back(Json{{"id", "r" + std::to_string(i)}, {"owner_id", "another-user"},
                                {"nome", "Restaurado " + std::to_string(i)}, {"anos", {2022, "2023"}}});
        // This entry has no name and the next has a blank one. Both count in the confirmation but
        // are left out of the restore, which is why 10 becomes 8.
        rows.push_back(Json{{"id", "n1"}, {"anos", {2022}}});
        rows.push_back(Json{{"id", "n2"}, {"nome", "  "}});
        // Written outside the user's folder and without the backup prefix: a file picked by hand
        // needs neither.
        const QString path = m_fx->writeFile(QStringLiteral("escolhido.folvarin.json"),
                                             backupText(rows, Json(), Json{2022, 2023}), m_dir.path());
        // The blanks around the path must be trimmed, or the file would not be found.
        m_fx->dialogs.openAnswer = QStringLiteral("  ") + path + QStringLiteral(" ");
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->importButton()->click();
        QString summary;
        QVERIFY(BackupPageFixture::answerImport(true, false, &summary));
        QCOMPARE(summary, QStringLiteral("Ficheiro: escolhido.folvarin.json\nData de exportação: 2026-05-04T10:11:12.000\n"
                                         "Modo: full\nAnos incluídos: 2022, 2023\nClientes no backup: 10"));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Importação concluída. Clientes restaurados/atualizados: 8"));
        // The client list is reloaded once for the import as a whole, not once for each restored
        // client.
        QCOMPARE(m_fx->reloads, 1);
        const Json stored = m_fx->storedRows();
        QCOMPARE(stored.size(), std::size_t(8));
        for (const Json &r : stored) {
            QCOMPARE(r.at("owner_id"), Json(toStd(m_fx->userId())));
            QCOMPARE(r.at("anos"), Json({2022, 2023}));
        }
        QVERIFY(!page->importBusy());
    }

    // A line break or another control character in a file's name shows as an escape and never
    // splits the "Ficheiro:" line.
    void fileNameWithControlCharacters()
    {
        BackupRestorePage *page = openPage();
        // The name holds a line break, a tab and a control character that has no short escape. The
        // file goes to the user's folder, so the history lists it too.
        const QString name = QStringLiteral("folvarin_backup_linha\nquebrada\t\u0007x.folvarin.json");
        const QString path = m_fx->writeFile(name, backupText(Json::array({Json{{"id", "a"}, {"nome", "A"}}})));
        QVERIFY(QFile::exists(path));
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        // Starts the import at the path itself, skipping the file dialog.
        page->_importBackupFromPath(path);
        QString summary;
        QVERIFY(BackupPageFixture::answerImport(false, false, &summary));
        QVERIFY(folvarin::test::awaitSignal(done));
        const QStringList lines = summary.split(QLatin1Char('\n'));
        // The summary has one line each for file, export date, mode, years and number of clients.
        // A raw line break in the name would make it six.
        QCOMPARE(lines.size(), 5);
        // Each control character becomes visible text: the line break turns into a backslash and
        // an n, and the one without a short form into a backslash, a u and four hex digits.
        QCOMPARE(lines.first(), QStringLiteral("Ficheiro: folvarin_backup_linha\\nquebrada\\t\\u0007x.folvarin.json"));
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        QCOMPARE(page->historyTiles().size(), 1);
        auto *shown = page->historyTiles().first()->findChild<QWidget *>(QStringLiteral("backupHistoryName"));
        QVERIFY(shown);
        // The widget was looked up as a plain QWidget, so its text is read through the property
        // system.
        QCOMPARE(shown->property("text").toString(), QStringLiteral("folvarin_backup_linha\\nquebrada\\t\\u0007x.folvarin.json"));
    }

    void importCancelled()
    {
        BackupRestorePage *page = openPage(AppLang::en);
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        // No file chosen.
        page->importButton()->click();
        QTRY_COMPARE(page->statusMessage(), QStringLiteral("Import cancelled."));
        // The confirmation cancelled: nothing written.
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_x.folvarin.json"),
                                             backupText(Json::array({Json{{"id", "a"}, {"nome", "A"}}})));
        m_fx->dialogs.openAnswer = path;
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->importButton()->click();
        // The file was read and shown before this point, so cancelling here must still leave the
        // store untouched and the client list as it is.
        QVERIFY(BackupPageFixture::answerImport(false));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Import cancelled."));
        QVERIFY(m_fx->storedRows().empty());
        QCOMPARE(m_fx->reloads, 0);
    }

    // Each row gives the bytes of a file and the status they should lead to. An empty status means
    // that the message comes from the JSON parser and is checked by its beginning only.
    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        QTest::newRow("not an object") << QByteArray("[]") << "Falhou a importação: Exception: Formato inválido de backup.";
        QTest::newRow("schema 2") << QByteArray("{\"schema\": 2}") << "Falhou a importação: Exception: Backup incompatível (schema=2).";
        // One client has no name and the other entry is not an object at all, so nothing is left
        // to restore. The file itself is well formed and therefore gets as far as the
        // confirmation.
        QTest::newRow("nothing to import") << backupText(Json::array({Json{{"id", "a"}}, 5}))
                                           << "Falhou a importação: Exception: Nada para importar.";
        QTest::newRow("syntax") << QByteArray("{\"schema\": 1,") << "";
    }
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        BackupRestorePage *page = openPage();
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_bad.folvarin.json"), bytes);
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(path);
        // This is the one row that shows the confirmation, and the import waits until it is
        // answered. The other rows fail before it.
        if (status.contains(QLatin1String("Nada")))
            QVERIFY(BackupPageFixture::answerImport(true));
        QVERIFY(folvarin::test::awaitSignal(done));
        // The rest of the parser's message is its own wording of the position and the cause, so
        // the test does not rely on it.
        if (status.isEmpty())
            QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Falhou a importação: [json.exception.parse_error")),
                     qPrintable(page->statusMessage()));
        else
            QCOMPARE(page->statusMessage(), status);
        // The path no longer leads to a file. This second import is followed through the status
        // line, because the spy has already been used for the first.
        page->_importBackupFromPath(path + QStringLiteral(".gone"));
        QTRY_COMPARE(page->statusMessage(), QStringLiteral("Falhou a importação: Exception: Ficheiro não encontrado."));
    }

    // A password that enciphers is typed twice; a mismatch keeps the dialog open and sets nothing.
    void aNewPasswordIsTypedTwice_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("pt") << int(AppLang::pt) << QStringLiteral("As passwords não coincidem.");
        QTest::newRow("en") << int(AppLang::en) << QStringLiteral("The passwords do not match.");
    }
    void aNewPasswordIsTypedTwice()
    {
        QFETCH(int, lang);
        QFETCH(QString, mismatch);
        BackupRestorePage *page = openPage(AppLang(lang));
        page->findChild<QPushButton *>(QStringLiteral("backupSetPassword"))->click();
        // The dialog may open after the click has returned, so the test waits for it before
        // looking inside.
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupPasswordDialog")));
        QDialog *d = visibleDialog(QStringLiteral("backupPasswordDialog"));
        auto *first = d->findChild<QLineEdit *>(QStringLiteral("backupPasswordField"));
        auto *again = d->findChild<QLineEdit *>(QStringLiteral("backupPasswordRepeat"));
        // The second field belongs to dialogs that set or use a new password. The one that
        // deciphers has none, which importEncrypted checks.
        QVERIFY(again);
        QCOMPARE(again->echoMode(), QLineEdit::Password);
        auto *wrong = d->findChild<QLabel *>(QStringLiteral("backupPasswordMismatch"));
        QVERIFY(wrong && !wrong->isVisible());
        first->setText(QStringLiteral("cifra-certa-1"));
        // Differs from the first copy in its last character alone, a letter in place of the digit,
        // so the comparison has to be exact.
        again->setText(QStringLiteral("cifra-certa-l"));
        d->findChild<QPushButton *>(QStringLiteral("backupPasswordOk"))->click();
        // Gives the dialog time to close, so that finding it still open afterwards means
        // something.
        QTest::qWait(50);
        QVERIFY(d->isVisible());
        QVERIFY(wrong->isVisible());
        QCOMPARE(wrong->text(), mismatch);
        QCOMPARE(first->text(), QStringLiteral("cifra-certa-1")); // nothing typed is lost
        // No toast: the page must not report a password as set while the copies differ.
        QCOMPARE(toastText(page), QString());
        test::grabToPng(d, QStringLiteral("backup_password_twice_") + QString::number(lang));

        // Blanks around either copy do not count, as the password itself is trimmed.
        again->setText(QStringLiteral(" cifra-certa-1 "));
        d->findChild<QPushButton *>(QStringLiteral("backupPasswordOk"))->click();
        QVERIFY(noDialog(QStringLiteral("backupPasswordDialog")));
        QTRY_COMPARE(toastText(page), lang == int(AppLang::pt) ? QStringLiteral("Password definida.")
                                                                : QStringLiteral("Password set."));

        // The visit's backups use it: an encrypted backup asks nothing and opens with it.
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({Timestamp::now().year()}));
        // The seeded client has the current year, which is the one the page selects when no client
        // has years, so the backup has something to export.
        page->encryptSwitch()->click();
        QVERIFY(createBackup(page));
        QVERIFY(!visibleDialog(QStringLiteral("backupPasswordDialog")));
        const QByteArray bytes = readAll(page->statusMessage().section(QLatin1Char('\n'), 1));
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(bytes), QStringLiteral("cifra-certa-1")).ok);
    }

    // Blanks only in both fields: nothing is set, and the page says so; the next encrypted backup
    // still asks for its password.
    void aBlankPasswordSetsNothingAndSaysSo_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("said");
        QTest::newRow("pt") << int(AppLang::pt)
                            << QStringLiteral("Password não definida: a password não pode ficar em branco.");
        QTest::newRow("en") << int(AppLang::en) << QStringLiteral("Password not set: the password cannot be blank.");
    }
    void aBlankPasswordSetsNothingAndSaysSo()
    {
        QFETCH(int, lang);
        QFETCH(QString, said);
        BackupRestorePage *page = openPage(AppLang(lang));
        // Remembering is switched on first. A blank password that was accepted would then reach
        // the secret store, where the check below would find it.
        page->rememberSwitch()->click();
        QTRY_VERIFY(page->settings().remembers());
        page->findChild<QPushButton *>(QStringLiteral("backupSetPassword"))->click();
        // Fills both fields with the same blanks, so the copies match and the refusal comes from
        // the password being blank.
        QVERIFY(BackupPageFixture::answerBackupPassword(QStringLiteral("   ")));
        QTRY_COMPARE(toastText(page), said);
        test::grabToPng(m_fx->window.get(), QStringLiteral("backup_password_blank_") + QString::number(lang));
        QVERIFY(page->settings().savedPassword.isEmpty());
        QVERIFY(!m_fx->secrets.values.contains(BackupSettingsStore::kSavedPassword));

        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({Timestamp::now().year()}));
        // The page holds no password, so an encrypted backup has to ask for one.
        page->encryptSwitch()->click();
        QSignalSpy done(page, &BackupRestorePage::exportFinished);
        page->createButton()->click();
        // The answer succeeds only if the dialog came up. Cancelling it ends the export without a
        // file.
        QVERIFY(BackupPageFixture::answerBackupPassword(std::nullopt));
        QVERIFY(folvarin::test::awaitSignal(done));
        QVERIFY(fileNames(m_fx->folder()).isEmpty());
    }

    // A large backup is read, parsed and prepared away from the window's thread: the window's timer
    // ticks while the read is on its way (held open at its gate until a tick has run), and the
    // rows are handed to the backend in one upsert. The store refuses that upsert here, so nothing
    // is written and the import says why.
    void importOfALargeFileKeepsTheWindowTicking()
    {
        // Many rows make the file take real work to read and parse; the number is checked again in
        // the summary and in the upsert.
        const int n = 10000;
        Json rows = Json::array();
        for (int i = 0; i < n; ++i) {
            const std::string k = std::to_string(i);
            rows.push_back(Json{{"id", "g" + k}, {"owner_id", "x"}, {"nome", "Cliente " + k}, {"nif", "50" + k},
                                {"responsavel", "Ana"}, {"email", "c" + k + "@exemplo.pt"},
                                {"tipo_cliente", "consultoria"}, {"idioma_preferido", "pt"}, {"anos", {2025, 2026}}});
        }
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_grande.folvarin.json"), backupText(rows));
        // Drops the test's own copy of the rows, which is no longer needed once the file is
        // written.
        rows = Json();
        BackupRestorePage *page = openPage();
        // The refused upsert is still logged by the backend, so the test can inspect what was sent
        // without anything being stored.
        m_fx->backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"), QStringLiteral("disk full"));

        // The read stops at its gate, the file open, until a tick of the window's timer lets it go.
        // A read on the window's thread, or a window that waits for the read, lets no tick in: the
        // gate gives up after the longest wait for work and the read goes on without one.
        QThread *const windowThread = QThread::currentThread();
        // These flags are atomic because the gate sets them on the reader's thread while the timer
        // and the test read them on the window's thread. held is true just while the read waits at
        // the gate.
        std::atomic<bool> held{false};
        std::atomic<bool> gatePassed{false};
        std::atomic<bool> readOnWindowThread{false};
        // Starts with no permits, so the read blocks at the gate until the timer releases one.
        QSemaphore letGo;
        // The gate refers to locals of this test, so it must be gone before they are. noGate below
        // takes care of that.
        BackupReader::setReadGate([&] {
            // Waiting here on the window's thread would stop the very timer that lets the read go,
            // so this case is noted and not waited for.
            if (QThread::currentThread() == windowThread) {
                readOnWindowThread = true;
            } else {
                held = true;
                // The wait has a limit: if no tick ever comes, the read goes on and the test ends
                // with a failed check instead of hanging.
                letGo.tryAcquire(1, kWorkWaitMs);
                held = false;
            }
            // Set on both branches, so the wait further down ends whichever thread did the
            // reading.
            gatePassed = true;
        });
        // Clears the gate on every way out, including the early return of a failed check. It is
        // declared after the locals the gate uses, so it runs before they are destroyed.
        const auto noGate = qScopeGuard([] { BackupReader::setReadGate({}); });
        int ticksWhileHeld = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, &tick, [&] {
            // Counts one tick while the read is held and ignores the others, so the semaphore is
            // released once and the count checked later is exactly 1.
            if (!held || ticksWhileHeld)
                return;
            ++ticksWhileHeld;
            // A failed comparison leaves just this lambda: the read is then not released and goes
            // on when the gate's own limit runs out.
            QCOMPARE(page->statusMessage(), QStringLiteral("A abrir backup..."));
            test::grabToPng(page->window(), QStringLiteral("backup_import_busy"));
            letGo.release();
        });
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        tick.start();
        page->_importBackupFromPath(path);
        // The busy state, the status text and the disabled button are already in place when the
        // call returns, before the read has ended.
        QVERIFY(page->importBusy());
        QCOMPARE(page->statusMessage(), QStringLiteral("A abrir backup..."));
        QVERIFY(!page->importButton()->isEnabled());
        // Waits longer than the gate's own limit. A window that did not tick is then reported by
        // the check on the ticks below and not by this wait.
        QTRY_VERIFY_WITH_TIMEOUT(gatePassed, 2 * kWorkWaitMs);
        tick.stop();
        QVERIFY2(!readOnWindowThread, "the file was read on the window's thread");
        QVERIFY2(ticksWhileHeld == 1, "the window's thread did not tick while the file was being read");

        QString summary;
        QVERIFY(BackupPageFixture::answerImport(true, false, &summary));
        QVERIFY2(summary.endsWith(QStringLiteral("Clientes no backup: 10000")), qPrintable(summary));
        QVERIFY(folvarin::test::awaitSignal(done));

        // All the rows go out in a single upsert, so the store takes the import as a whole or, as
        // here, refuses it as a whole.
        QCOMPARE(m_fx->backend->writes().size(), 1);
        const Json &sent = m_fx->backend->writes().at(0).rows;
        QCOMPARE(sent.size(), std::size_t(n));
        // The last row shows that the order of the file is kept and that the end of the list was
        // prepared like the rest, with the new owner and its years.
        QCOMPARE(sent.back().at("id"), Json("g9999"));
        QCOMPARE(sent.back().at("owner_id"), Json(toStd(m_fx->userId())));
        QCOMPARE(sent.back().at("anos"), Json({2025, 2026}));
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Falhou a importação: ")), qPrintable(page->statusMessage()));
        QVERIFY(m_fx->storedRows().empty());
        // The client list is not reloaded, as nothing in the store has changed.
        QCOMPARE(m_fx->reloads, 0);
        QVERIFY(!page->importBusy());
    }

    // A file far above any real backup is refused before it is read, the limit in the message.
    void importRefusesAFileFarTooLarge_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("status");
        QTest::newRow("pt") << int(AppLang::pt)
                            << "Falhou a importação: Exception: Ficheiro demasiado grande para um backup (limite de 32 MB).";
        QTest::newRow("en") << int(AppLang::en) << "Import failed: Exception: File too large for a backup (limit 32 MB).";
    }
    void importRefusesAFileFarTooLarge()
    {
        QFETCH(int, lang);
        QFETCH(QString, status);
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_enorme.folvarin.json"),
                                             backupText(Json::array({Json{{"id", "a"}, {"nome", "A"}}})));
        {
            // The inner block closes the file before the import opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // One byte above the limit is the smallest size that must be refused. The text at the
            // start stays as it was and the added part is zeros, so the message has to name the
            // size and not a parse error.
            QVERIFY(f.resize(BackupReader::kMaxFileBytes + 1)); // sparse: nothing to read in it
        }
        BackupRestorePage *page = openPage(AppLang(lang));
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(path);
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), status);
        // The refusal comes before the confirmation, so the user is not asked about a file that
        // cannot be imported.
        QVERIFY(visibleDialog(QStringLiteral("backupImportDialog")) == nullptr);
        QVERIFY(m_fx->storedRows().empty());
        QVERIFY(!page->importBusy());
    }

    // The page closed while its file is still being read: the late result touches nothing.
    void importResultForAClosedPageIsDropped()
    {
        Json rows = Json::array();
        // Enough rows to keep the read busy while the window is closed right after the start.
        for (int i = 0; i < 5000; ++i)
            rows.push_back(Json{{"id", "p" + std::to_string(i)}, {"nome", "P"}, {"anos", {2026}}});
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_p.folvarin.json"), backupText(rows));
        BackupRestorePage *page = openPage();
        page->_importBackupFromPath(path);
        // Destroys the window and the page with it; page must not be used after this line.
        m_fx->window.reset();
        // With the page gone there is no signal to wait for, so the test gives the late result a
        // fixed time to arrive and then checks that it changed nothing.
        QTest::qWait(1500);
        QVERIFY(visibleDialog(QStringLiteral("backupImportDialog")) == nullptr);
        QVERIFY(m_fx->storedRows().empty());
    }

    // The password asked when a backup is enciphered (a new backup, or the automatic one run now,
    // with no password set for the visit nor remembered) is typed twice too: a mismatch keeps the
    // dialog open and writes nothing; the matching copy enciphers the file.
    void theBackupsOwnPasswordIsTypedTwice_data()
    {
        // Picks which of the two ways to make a backup is tested. Both have to open the same
        // dialog with the repeated field.
        QTest::addColumn<bool>("runNow");
        QTest::newRow("new backup") << false;
        QTest::newRow("run now") << true;
    }
    void theBackupsOwnPasswordIsTypedTwice()
    {
        QFETCH(bool, runNow);
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({Timestamp::now().year()}));
        BackupRestorePage *page = openPage();
        page->encryptSwitch()->click();
        QVERIFY(page->settings().encrypt);
        // Each way ends with a signal of its own, so the spy has to follow the button that the
        // next statement clicks.
        QSignalSpy done(page, runNow ? &BackupRestorePage::runNowFinished : &BackupRestorePage::exportFinished);
        (runNow ? page->runNowButton() : page->createButton())->click();
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupPasswordDialog")));
        QDialog *d = visibleDialog(QStringLiteral("backupPasswordDialog"));
        auto *first = d->findChild<QLineEdit *>(QStringLiteral("backupPasswordField"));
        auto *again = d->findChild<QLineEdit *>(QStringLiteral("backupPasswordRepeat"));
        QVERIFY(again);
        first->setText(QStringLiteral("cifra-do-dia-1"));
        again->setText(QStringLiteral("cifra-do-dia-l"));
        d->findChild<QPushButton *>(QStringLiteral("backupPasswordOk"))->click();
        QTest::qWait(50);
        QVERIFY(d->isVisible());
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("backupPasswordMismatch"))->isVisible());
        // The run is still open behind the dialog: a mismatch neither ends it nor writes a file.
        QCOMPARE(done.count(), 0);
        QVERIFY(fileNames(m_fx->folder()).isEmpty());

        again->setText(QStringLiteral("cifra-do-dia-1"));
        d->findChild<QPushButton *>(QStringLiteral("backupPasswordOk"))->click();
        QVERIFY(folvarin::test::awaitSignal(done));
        const QByteArray bytes = readAll(page->statusMessage().section(QLatin1Char('\n'), 1));
        // When no file was written the path leads nowhere and the bytes are empty, so the status
        // is printed to show why.
        QVERIFY2(!bytes.isEmpty(), qPrintable(page->statusMessage()));
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(bytes), QStringLiteral("cifra-do-dia-1")).ok);
    }

    // Five imports run one after the other on a single spy, which is why the awaited count rises
    // from 1 to 5. The working file comes last, so the failed attempts must leave nothing behind
    // that disturbs it.
    void importEncrypted()
    {
        // Accented letters in the password and in the client's name check that text survives the
        // way through UTF-8 and the cipher.
        const QString password = QStringLiteral("Cifra-Ímpar-9");
        // The file is enciphered here directly and not exported by the page, so the test covers
        // the import alone.
        const BackupEnvelope::Outcome sealed = BackupEnvelope::encrypt(
            QString::fromUtf8(backupText(Json::array({Json{{"id", "e1"}, {"nome", "Encriptado Ç"}, {"anos", {2026}}}}))),
            password);
        QVERIFY(sealed.ok);
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_e.folvarin.json"), sealed.text.toUtf8());
        BackupRestorePage *page = openPage(AppLang::en);
        QSignalSpy done(page, &BackupRestorePage::importFinished);

        page->_importBackupFromPath(path);
        // The password that deciphers is typed once.
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupPasswordDialog")));
        QVERIFY(!visibleDialog(QStringLiteral("backupPasswordDialog"))->findChild<QLineEdit *>(QStringLiteral("backupPasswordRepeat")));
        QString asked;
        QVERIFY(BackupPageFixture::answerBackupPassword(std::nullopt, &asked));
        QCOMPARE(asked, QStringLiteral("Protected backup|Enter the password to decrypt."));
        QVERIFY(folvarin::test::awaitSignal(done));
        // Cancelling the password is reported as a failed import. This differs from cancelling the
        // confirmation, which says that the import was cancelled.
        QCOMPARE(page->statusMessage(), QStringLiteral("Import failed: Exception: Missing password."));

        // A wrong password and a changed tag look alike to the cipher: the message names both.
        page->_importBackupFromPath(path);
        QVERIFY(BackupPageFixture::answerBackupPassword(QStringLiteral("nao-e-esta")));
        QVERIFY(folvarin::test::awaitSignal(done, 2));
        QCOMPARE(page->statusMessage(), QStringLiteral("Import failed: Exception: Wrong password or damaged file."));
        QVERIFY(m_fx->storedRows().empty());
        Json changed = Json::parse(sealed.text.toStdString());
        // Decodes the tag, flips the lowest bit of its first byte, for example 0x41 to 0x40, and
        // encodes it again. The password and the enciphered text stay right, so the tag alone
        // makes the import fail.
        QByteArray tag = QByteArray::fromBase64(QByteArray::fromStdString(changed.at("tag").get<std::string>()));
        tag[0] = char(tag[0] ^ 0x01);
        changed["tag"] = tag.toBase64().toStdString();
        const QString tampered = m_fx->writeFile(QStringLiteral("folvarin_backup_t.folvarin.json"),
                                                 QByteArray::fromStdString(changed.dump(2)));
        // The language changes while the page is open, and the next message has to follow it.
        page->setLang(AppLang::pt);
        page->_importBackupFromPath(tampered);
        QVERIFY(BackupPageFixture::answerBackupPassword(password));
        QVERIFY(folvarin::test::awaitSignal(done, 3));
        QCOMPARE(page->statusMessage(), QStringLiteral("Falhou a importação: Exception: Password errada ou ficheiro danificado."));
        // Deciphered but not a backup: the reader's text stays.
        const BackupEnvelope::Outcome notABackup = BackupEnvelope::encrypt(QStringLiteral("[1, 2]"), password);
        // The password is right and the text deciphers, but it is a list and not a backup object.
        // The message therefore differs from the one for a wrong password.
        const QString list = m_fx->writeFile(QStringLiteral("folvarin_backup_l.folvarin.json"), notABackup.text.toUtf8());
        page->_importBackupFromPath(list);
        QVERIFY(BackupPageFixture::answerBackupPassword(password));
        QVERIFY(folvarin::test::awaitSignal(done, 4));
        QCOMPARE(page->statusMessage(), QStringLiteral("Falhou a importação: Exception: Falha ao ler o backup desencriptado."));
        page->setLang(AppLang::en);

        page->_importBackupFromPath(path);
        QVERIFY(BackupPageFixture::answerBackupPassword(password));
        // The confirmation comes after the password, since the summary can be filled in only from
        // the deciphered text.
        QVERIFY(BackupPageFixture::answerImport(true));
        QVERIFY(folvarin::test::awaitSignal(done, 5));
        QCOMPARE(page->statusMessage(), QStringLiteral("Import completed. Clients restored/updated: 1"));
        QCOMPARE(m_fx->storedRows().at(0).at("nome"), Json("Encriptado Ç"));
    }

    // The confirmation shows the current folder and the backup's; the backup's is taken only when
    // the user picks it. The restore never touches the remembered password.
    void importRestoresSettings()
    {
        QTemporaryDir elsewhere;
        // The saved password and the preference are set before the page opens, so that the restore
        // has something it could wrongly overwrite.
        m_fx->secrets.values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("fica-igual"));
        Preferences::open()->setValue(BackupSettingsStore::kRememberPassword, true);
        BackupRestorePage *page = openPage();
        const QString current = page->baseFolder();
        // Each value given here can be recognised later. Remembering is off in the file but on in
        // the preferences, and there is no last export time in the block.
        const Json settings{{"backup_folder", toStd(elsewhere.path())}, {"auto_weekly", true}, {"auto_cleanup", false},
                            {"keep_last_n", 5}, {"encrypt_enabled", false}, {"remember_password", false}};
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_s.folvarin.json"),
                                             backupText(Json::array({Json{{"id", "s1"}, {"nome", "S"}}}), settings));
        QSignalSpy done(page, &BackupRestorePage::importFinished);

        // Not picked: every other setting is restored, the folder stays.
        page->_importBackupFromPath(path);
        QString folderLine;
        QString backupFolderLine;
        // The fifth argument tells whether the backup's folder is picked. The two lines with the
        // current folder and the backup's are read from the dialog before it is confirmed.
        QVERIFY(BackupPageFixture::answerImport(true, true, nullptr, &folderLine, false, &backupFolderLine));
        QCOMPARE(folderLine, QStringLiteral("Pasta de backups atual: ") + QDir::toNativeSeparators(current));
        QCOMPARE(backupFolderLine, QStringLiteral("Pasta do backup: ") + QDir::toNativeSeparators(elsewhere.path()));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Importação concluída. Clientes restaurados/atualizados: 1"));
        QCOMPARE(page->baseFolder(), current);
        QVERIFY(page->settings().autoWeekly);
        QCOMPARE(page->settings().keepLastN, 5);

        // Picked: the folder is the backup's too.
        page->_importBackupFromPath(path);
        // The same file again, this time with its folder picked, so the folder is the one thing
        // that should come out differently.
        QVERIFY(BackupPageFixture::answerImport(true, true, nullptr, &folderLine, true));
        QVERIFY(folvarin::test::awaitSignal(done, 2));
        QCOMPARE(page->statusMessage(), QStringLiteral("Importação concluída. Clientes restaurados/atualizados: 1"));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), QDir::toNativeSeparators(elsewhere.path()));
        QVERIFY(page->settings().autoWeekly);
        QVERIFY(!page->settings().autoCleanup);
        // The preference follows the file, yet the saved password checked below is still there.
        // Turning the switch off by hand, as in settingsControls, does remove it.
        QVERIFY(!page->settings().rememberPassword);
        QCOMPARE(page->settings().keepLastN, 5);
        // The time comes from the file's export time, not from the settings block. The next
        // incremental backup then starts from the moment the restored data was exported.
        QVERIFY(page->settings().lastExportAt && *page->settings().lastExportAt == Timestamp::fromParts(2026, 5, 4, 10, 11, 12));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kLastExportMode).toString(), QStringLiteral("full"));
        QCOMPARE(m_fx->secrets.values.value(BackupSettingsStore::kSavedPassword), QStringLiteral("fica-igual"));
        // The stored folder is the base; the page adds a subfolder named after the account and
        // writes the backups there.
        QCOMPARE(page->effectiveFolder(), QDir::toNativeSeparators(elsewhere.path()) + QStringLiteral("/marta@example.com"));

        // A folder that is not on this computer is named as such and the current one stays.
        const Json away{{"backup_folder", "/nao/existe/aqui"}, {"auto_weekly", false}};
        const QString path2 = m_fx->writeFile(QStringLiteral("folvarin_backup_t.folvarin.json"),
                                              backupText(Json::array({Json{{"id", "s1"}, {"nome", "S"}}}), away));
        page->_importBackupFromPath(path2);
        QVERIFY(BackupPageFixture::answerImport(true, true, nullptr, &folderLine, false, &backupFolderLine));
        // The line names the path as well as saying that it does not exist, so the user can see
        // which folder was meant.
        QVERIFY2(backupFolderLine.contains(QStringLiteral("/nao/existe/aqui")) && backupFolderLine.contains(QStringLiteral("não existe")),
                 qPrintable(backupFolderLine));
        QVERIFY(folvarin::test::awaitSignal(done, 3));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), QDir::toNativeSeparators(elsewhere.path()));
        // The missing folder holds back just the folder; the other setting in the same block is
        // restored.
        QVERIFY(!page->settings().autoWeekly);
    }

    void historyShowsTwelve()
    {
        BackupRestorePage *page = openPage(AppLang::en);
        // Cleanup starts switched on. It is turned off so that none of the thirteen files is
        // removed before they are counted.
        page->cleanupSwitch()->click(); // off
        QVERIFY(!page->settings().autoCleanup);
        // The files get times of their own in the past, one minute apart, so the order of the
        // history does not depend on how fast they are written.
        const QDateTime old = QDateTime::currentDateTime().addDays(-20);
        // File number i is i * 100 bytes long and i minutes later than the first. Number 12 is
        // therefore the newest, with 1200 bytes.
        for (int i = 0; i < 13; ++i) {
            const QString p = m_fx->writeFile(QStringLiteral("folvarin_backup_h%1.folvarin.json").arg(i, 2, 10, QLatin1Char('0')),
                                              QByteArray(i * 100, 'x'));
            QFile f(p);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file has to be open for its time to be set.
            QVERIFY(f.setFileTime(old.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        // Not a backup name: the history must not list this file and the cleanup must not delete
        // it.
        m_fx->writeFile(QStringLiteral("other.txt"), "x");
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        // The page knows all thirteen files but makes tiles for twelve, and the line below the
        // tiles tells the user so.
        QCOMPARE(int(page->history().size()), 13);
        const QList<BackupHistoryTile *> tiles = page->historyTiles();
        QCOMPARE(tiles.size(), 12);
        QCOMPARE(BackupFileNames::fileName(tiles.first()->path()), QStringLiteral("folvarin_backup_h12.folvarin.json"));
        // 1200 bytes divided by 1024 is about 1.17, shown as 1.2 KB.
        QCOMPARE(tiles.first()->detailText(),
                 BackupRestorePage::_fmtDateTime(old.addSecs(12 * 60)) + QStringLiteral(" • 1.2 KB"));
        QCOMPARE(tiles.first()->restoreButton()->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(tiles.first()->deleteButton()->toolTip(), QStringLiteral("Delete"));
        auto *more = page->findChild<QLabel *>(QStringLiteral("backupHistoryMore"));
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Showing 12 most recent."));

        // A file gone since the listing shows the start of 1970 and 0 B.
        QFile::remove(tiles.first()->path());
        // The same tile now gives another text, so the time and the size are looked up when asked
        // for and not kept from the listing.
        QCOMPARE(tiles.first()->detailText(),
                 BackupRestorePage::_fmtDateTime(QDateTime::fromMSecsSinceEpoch(0)) + QStringLiteral(" • 0 B"));

        // The kept count can only be typed while cleanup is on; turning it on keeps 20, a count of 3 leaves three at once.
        QVERIFY(!page->keepLastField()->isEnabled());
        // Twelve files are left after the removal above, fewer than the 20 to keep, so switching
        // the cleanup on deletes none.
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->cleanupSwitch()->click(); }));
        QVERIFY(page->keepLastField()->isEnabled());
        QCOMPARE(page->historyTiles().size(), 12);
        page->keepLastField()->setText(QStringLiteral(" 3 "));
        // Return applies the count. The blanks around the 3 are dropped, and the cleanup and the
        // new listing follow at once.
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { QTest::keyClick(page->keepLastField(), Qt::Key_Return); }));
        QCOMPARE(page->keepLastField()->text(), QStringLiteral("3"));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kKeepLastN).toInt(), 3);
        QCOMPARE(fileNames(m_fx->folder()).filter(QStringLiteral("folvarin_backup_")).size(), 3);
        QCOMPARE(page->historyTiles().size(), 3);
        QVERIFY(!more->isVisible());
        // The cleanup counts and deletes backup files alone.
        QVERIFY(QFile::exists(m_fx->folder() + QStringLiteral("/other.txt")));

        // A kept count that does not parse keeps the current one; 0 becomes 1.
        page->keepLastField()->setText(QStringLiteral("abc"));
        QTest::keyClick(page->keepLastField(), Qt::Key_Return);
        // The field goes back to the value in use, so it does not go on showing text that was not
        // accepted.
        QCOMPARE(page->keepLastField()->text(), QStringLiteral("3"));
        page->keepLastField()->setText(QStringLiteral("0"));
        QTest::keyClick(page->keepLastField(), Qt::Key_Return);
        // With 1 as the lowest count, the cleanup leaves at least one backup.
        QCOMPARE(page->settings().keepLastN, 1);
    }

    void restoreFromTheHistory()
    {
        BackupRestorePage *page = openPage();
        // Written after the page opened, so the history does not show it until the refresh below.
        m_fx->writeFile(QStringLiteral("folvarin_backup_r.folvarin.json"),
                        backupText(Json::array({Json{{"id", "h1"}, {"nome", "Da história"}, {"anos", {2021}}}})));
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        QCOMPARE(page->historyTiles().size(), 1);
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        // A restore from the history goes through the same confirmation and ends with the same
        // signal as an import.
        page->historyTiles().first()->restoreButton()->click();
        QVERIFY(BackupPageFixture::answerImport(true));
        QVERIFY(folvarin::test::awaitSignal(done));
        // The page has no chip for 2021, as no client is loaded, and the year is restored all the
        // same.
        QCOMPARE(m_fx->storedRows().at(0).at("anos"), Json({2021}));
    }

    // Three attempts on one file: cancelled, with a wrong password and with the right one. Each
    // ends with deleteFinished, whatever its result, so the awaited count goes 1, 2, 3.
    void deleteFromTheHistory()
    {
        BackupRestorePage *page = openPage();
        // The content is not a valid backup, which does not matter here: listing and deleting do
        // not need to read it.
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_d.folvarin.json"), "{}");
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        QSignalSpy done(page, &BackupRestorePage::deleteFinished);

        // "Cancelar" keeps the file and asks for no password.
        page->historyTiles().first()->deleteButton()->click();
        QVERIFY(answerDialog(QStringLiteral("backupDeleteDialog"), QStringLiteral("backupDeleteCancel")));
        QVERIFY(folvarin::test::awaitSignal(done));
        QVERIFY(!visibleDialog(QStringLiteral("passwordConfirmationDialog")));
        QVERIFY(QFile::exists(path));

        // A wrong account password keeps it.
        page->historyTiles().first()->deleteButton()->click();
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupDeleteDialog")));
        QCOMPARE(visibleDialog(QStringLiteral("backupDeleteDialog"))->findChild<QLabel *>(QStringLiteral("backupDeleteText"))->text(),
                 QStringLiteral("Tens a certeza que queres eliminar este ficheiro?\nfolvarin_backup_d.folvarin.json"));
        QVERIFY(answerDialog(QStringLiteral("backupDeleteDialog"), QStringLiteral("backupDeleteConfirm")));
        QVERIFY(passwordDialogShown());
        // This asks for the password of the account, not the one that protects a backup.
        QCOMPARE(passwordDialogMessage(), QStringLiteral("Para eliminar backups, confirma a password da conta: marta@example.com"));
        QVERIFY(answerPassword(QStringLiteral("errada")));
        QVERIFY(folvarin::test::awaitSignal(done, 2));
        QVERIFY(QFile::exists(path));

        // The right one deletes it.
        page->historyTiles().first()->deleteButton()->click();
        QVERIFY(answerDialog(QStringLiteral("backupDeleteDialog"), QStringLiteral("backupDeleteConfirm")));
        QVERIFY(answerPassword(BackupPageFixture::password()));
        QVERIFY(folvarin::test::awaitSignal(done, 3));
        QVERIFY(!QFile::exists(path));
        QTRY_COMPARE(toastText(page), QStringLiteral("Backup eliminado."));
        // The history is brought up to date by the deletion itself, and the label for an empty
        // history takes the place of the tiles.
        QVERIFY(page->historyTiles().isEmpty());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("backupHistoryEmpty"))->isVisible());
    }

    // The steps share one page and build on each other: the second message about the weekly backup
    // needs encryption on and no saved password, and the later steps need both encryption and
    // remembering on.
    void settingsControls()
    {
        BackupRestorePage *page = openPage();
        auto *line = page->findChild<QLabel *>(QStringLiteral("backupAutoWeeklyLine"));
        QCOMPARE(line->text(), QStringLiteral("Ainda não executado."));
        page->autoWeeklySwitch()->click();
        QVERIFY(Preferences::open()->value(BackupSettingsStore::kAutoWeekly).toBool());
        QTRY_COMPARE(toastText(page), QStringLiteral("Ativado. A app faz o backup 1x/semana enquanto estiver aberta."));
        // Switched off again, so that the next click on it turns it on with encryption active.
        page->autoWeeklySwitch()->click();
        page->encryptSwitch()->click();
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupEncryptLine"))->text(), QStringLiteral("Backups ficam protegidos (AES)."));
        page->autoWeeklySwitch()->click();
        // An automatic backup cannot ask for a password, so with encryption on and none saved the
        // page adds this note. The earlier click, without encryption, gave the plain message.
        QTRY_COMPARE(toastText(page), QStringLiteral("Nota: com encriptação ativa, o backup automático só funciona se guardares a password nas definições."));

        // Remembering on, then a password set: secret store only.
        auto *remove = page->findChild<QPushButton *>(QStringLiteral("backupRemovePassword"));
        page->rememberSwitch()->click();
        QVERIFY(Preferences::open()->value(BackupSettingsStore::kRememberPassword).toBool());
        // Remembering is on but no password has been saved yet, so there is nothing to remove and
        // the button stays hidden.
        QVERIFY(!remove->isVisible());
        page->findChild<QPushButton *>(QStringLiteral("backupSetPassword"))->click();
        QString asked;
        QVERIFY(BackupPageFixture::answerBackupPassword(QStringLiteral(" Lembrada-1 "), &asked));
        QCOMPARE(asked, QStringLiteral("Definir password|Define a password para encriptar/desencriptar backups."));
        // The password may reach the secret store after the dialog has closed, so the test waits
        // for it. It is stored without the blanks it was typed with.
        QTRY_COMPARE(m_fx->secrets.values.value(BackupSettingsStore::kSavedPassword), QStringLiteral("Lembrada-1"));
        QTRY_COMPARE(toastText(page), QStringLiteral("Password definida."));
        QVERIFY(remove->isVisible());
        // The preferences keep only the fact that a password is remembered.
        QVERIFY(!m_prefs->fileText().contains(QStringLiteral("Lembrada-1")));

        // Remembered: an encrypted backup asks nothing.
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({Timestamp::now().year()}));
        QVERIFY(createBackup(page));
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Backup criado")), qPrintable(page->statusMessage()));
        const QByteArray bytes = readAll(page->statusMessage().section(QLatin1Char('\n'), 1));
        // The password must not appear in readable form anywhere in the file it protects.
        QVERIFY(!bytes.contains("Lembrada-1"));
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(bytes), QStringLiteral("Lembrada-1")).ok);

        remove->click();
        QTRY_VERIFY(!m_fx->secrets.values.contains(BackupSettingsStore::kSavedPassword));
        QTRY_COMPARE(toastText(page), QStringLiteral("Password guardada removida."));
        // The button goes away with the password it removes.
        QVERIFY(!remove->isVisible());

        // Turning remembering off forgets the password.
        m_fx->secrets.values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("outra"));
        // The switch is on, so this click turns it off. The password was put straight into the
        // store just before, which shows that the switch clears the store itself.
        page->rememberSwitch()->click();
        QTRY_VERIFY(!m_fx->secrets.values.contains(BackupSettingsStore::kSavedPassword));
        QVERIFY(!Preferences::open()->value(BackupSettingsStore::kRememberPassword).toBool());
    }

    // Without a system secret store the password would go to a plain file: the option is off,
    // says why, and neither keeps nor uses a password.
    void rememberNeedsASystemStore()
    {
        // Everything here is set before the page opens. It is the state of a computer where
        // remembering was once on, with a password still in the store.
        m_fx->secrets.systemStore = false;
        Preferences::open()->setValue(BackupSettingsStore::kRememberPassword, true);
        Preferences::open()->setValue(BackupSettingsStore::kEncrypt, true);
        m_fx->secrets.values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("antiga-em-claro"));
        BackupRestorePage *page = openPage();
        // The stored preference says on, but without a system store the switch shows off and
        // cannot be changed.
        QVERIFY(!page->rememberSwitch()->isChecked());
        QVERIFY(!page->rememberSwitch()->isEnabled());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupRememberLine"))->text(),
                 QStringLiteral("Indisponível: este computador não tem um cofre de passwords do sistema."));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("backupRemovePassword"))->isVisible());
        // A click on a disabled switch has no effect, and the check after it confirms that the
        // option cannot be turned on this way.
        page->rememberSwitch()->click();
        QVERIFY(!page->rememberSwitch()->isChecked());

        // A password set now stays for the visit only.
        const QStringList before = m_fx->secrets.calls;
        page->findChild<QPushButton *>(QStringLiteral("backupSetPassword"))->click();
        QVERIFY(BackupPageFixture::answerBackupPassword(QStringLiteral("so-da-visita")));
        QTRY_COMPARE(toastText(page), QStringLiteral("Password definida."));
        // The list of calls is the same as before the password was set, so the secret store was
        // not touched at all, and the old entry is still there.
        QCOMPARE(m_fx->secrets.calls, before);
        QCOMPARE(m_fx->secrets.values.value(BackupSettingsStore::kSavedPassword), QStringLiteral("antiga-em-claro"));

        // The old clear copy is not what enciphers the backup.
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({Timestamp::now().year()}));
        QVERIFY(createBackup(page));
        const QByteArray bytes = readAll(page->statusMessage().section(QLatin1Char('\n'), 1));
        QVERIFY(BackupEnvelope::decrypt(QString::fromUtf8(bytes), QStringLiteral("so-da-visita")).ok);
        // Checked in both directions: the file opens with the password of this visit and does not
        // open with the one left in the store.
        QVERIFY(!BackupEnvelope::decrypt(QString::fromUtf8(bytes), QStringLiteral("antiga-em-claro")).ok);

        page->setLang(AppLang::en);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupRememberLine"))->text(),
                 QStringLiteral("Unavailable: this computer has no system password store."));
        const QString shot = grabToPng(m_fx->window.get(), QStringLiteral("backup_page_no_keychain_en"));
        QVERIFY(QFile::exists(shot));
    }

    void chooseAndOpenFolder()
    {
        BackupRestorePage *page = openPage();
        // The chosen folder ends in the account's own subfolder and a slash. The page has to strip
        // that part, or the subfolder would be added a second time below it.
        const QString chosen = m_dir.filePath(QStringLiteral("nova%1/marta@example.com/").arg(m_round));
        QDir().mkpath(chosen);
        m_fx->dialogs.folderAnswer = chosen;
        // A new folder means another set of backups, so the choice is followed by a refresh of the
        // history, and the test waits for that.
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed,
                                 [page] { page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click(); }));
        const QString base = m_dir.filePath(QStringLiteral("nova%1").arg(m_round));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), QDir::toNativeSeparators(base));
        QCOMPARE(page->effectiveFolder(), QDir::toNativeSeparators(base) + QStringLiteral("/marta@example.com"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupFolderLabel"))->text(), page->effectiveFolder());

        // No answer changes nothing.
        m_fx->dialogs.folderAnswer.reset();
        page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        // No signal tells that nothing happened, so the test waits a moment before it checks that
        // the folder is unchanged.
        QTest::qWait(20);
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), QDir::toNativeSeparators(base));

        // Removes the folder to show that opening it creates it first.
        QDir(page->effectiveFolder()).removeRecursively();
        page->findChild<QPushButton *>(QStringLiteral("backupOpenFolder"))->click();
        QVERIFY(QDir(page->effectiveFolder()).exists());
        // The fixture logs the paths it is asked to open, so the test sees which folder was meant
        // and that it was asked for once.
        QCOMPARE(m_fx->files.targets(QStringLiteral("open")), QStringList{page->effectiveFolder()});
    }

    // Tab goes down the page as it reads, whichever card made each control.
    void tabGoesDownThePage()
    {
        // Two years give two chips, and the backup file below gives one history tile, so each kind
        // of control is on the page.
        m_fx->clientes = {cliente(QStringLiteral("a"), {2025, 2026})};
        BackupRestorePage *page = openPage();
        m_fx->writeFile(QStringLiteral("folvarin_backup_marta@example.com_2026-04-01.folvarin.json"), QByteArray("{}"));
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        QStringList order;
        QWidget *first = page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"));
        QWidget *w = first;
        // The focus chain is a ring, so the walk ends when it is back at its start. The condition
        // comes last because the first widget would otherwise end the loop at once.
        do {
            // The scroll area takes the focus too; the controls are what the test follows.
            if (w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus) && page->isAncestorOf(w)
                && w->objectName() != QStringLiteral("backupScroll"))
                order << w->objectName();
            // Moves on outside the condition, so that widgets left out of the list are still
            // stepped over.
            w = w->nextInFocusChain();
        } while (w != first);
        // The chips follow in ascending years. The button that removes a saved password is hidden
        // here and so does not appear in the order.
        QCOMPARE(order, QStringList({
                            QStringLiteral("backupChooseFolder"), QStringLiteral("backupOpenFolder"),
                            QStringLiteral("backupAutoWeeklySwitch"), QStringLiteral("backupRunNow"),
                            QStringLiteral("backupEncryptSwitch"), QStringLiteral("backupRememberSwitch"),
                            QStringLiteral("backupCleanupSwitch"), QStringLiteral("backupKeepLastField"),
                            QStringLiteral("backupSetPassword"), QStringLiteral("backupYearChip_2025"),
                            QStringLiteral("backupYearChip_2026"), QStringLiteral("backupSelectAllYears"),
                            QStringLiteral("backupClearYears"), QStringLiteral("backupIncrementalCheck"),
                            QStringLiteral("backupCreate"), QStringLiteral("backupSaveAs"),
                            QStringLiteral("backupImport"), QStringLiteral("backupHistoryRefresh"),
                            QStringLiteral("backupHistoryRestore"), QStringLiteral("backupHistoryDelete"),
                        }));
    }

    // The weekly run is silent: its last outcome is what the settings card tells.
    void showsTheWeeklyOutcome()
    {
        // Written before the page opens, as the weekly run may have happened while the page was
        // closed.
        BackupSettingsStore::writeAutoOutcome(
            {AutoBackupOutcome::Kind::SkippedNoPassword, Timestamp::fromParts(2026, 4, 2, 8, 15), QString()});
        // The last run is a week older than the last check. A skipped check must not pass for a
        // run, so the page shows the two times on separate lines.
        Preferences::open()->setValue(BackupSettingsStore::kLastAutoMs, Timestamp::fromParts(2026, 3, 26, 8, 15).toMSecsSinceEpoch());
        BackupRestorePage *page = openPage();
        auto *outcome = page->findChild<QLabel *>(QStringLiteral("backupAutoOutcomeLine"));
        QVERIFY(outcome->isVisible());
        QCOMPARE(outcome->text(), QStringLiteral("Última verificação automática: 02/04/2026 08:15 — ignorado: sem password guardada."));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupAutoWeeklyLine"))->text(), QStringLiteral("Último: 2026-03-26 08:15"));
        // Both lines change their wording with the language, while the dates keep their format.
        page->setLang(AppLang::en);
        QCOMPARE(outcome->text(), QStringLiteral("Last automatic check: 02/04/2026 08:15 — skipped: no remembered password."));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("backupAutoWeeklyLine"))->text(), QStringLiteral("Last: 2026-03-26 08:15"));
    }

    void looks_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::addColumn<bool>("dark");
        QTest::newRow("pt-dark") << true << true;
        QTest::newRow("en-light") << false << false;
        QTest::newRow("pt-light") << true << false;
        QTest::newRow("en-dark") << false << true;
    }
    // Makes pictures for a person to look at. The checks cover that the pictures exist and that
    // the dialogs open and close, not what they look like.
    void looks()
    {
        QFETCH(bool, pt);
        QFETCH(bool, dark);
        // Set before the page is opened, so that the page is built with the theme of this row.
        applyTestTheme(dark);
        m_fx->clientes = {cliente(QStringLiteral("a"), {2024, 2025, 2026}), cliente(QStringLiteral("b"), {2026})};
        // A failed weekly run with a long reason fills the outcome line, which is the case that
        // needs the most room.
        BackupSettingsStore::writeAutoOutcome({AutoBackupOutcome::Kind::Failed, Timestamp::fromParts(2026, 4, 2, 8, 15),
                                               QStringLiteral("cannot create folder /Volumes/Backup/marta")});
        Preferences::open()->setValue(BackupSettingsStore::kRememberPassword, true);
        // With a saved password the button that removes it is visible and gets into the picture
        // too.
        m_fx->secrets.values.insert(BackupSettingsStore::kSavedPassword, QStringLiteral("x"));
        BackupRestorePage *page = openPage(pt ? AppLang::pt : AppLang::en);
        for (int i = 0; i < 3; ++i)
            m_fx->writeFile(QStringLiteral("folvarin_backup_marta@example.com_2026-04-0%1.folvarin.json").arg(i + 1), QByteArray(2000 * (i + 1), 'x'));
        QVERIFY(m_fx->runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        page->encryptSwitch()->click();
        // No file was set for the open dialog, so the import is cancelled, and that puts a text in
        // the status line for the picture.
        page->importButton()->click();
        QTRY_VERIFY(!page->statusMessage().isEmpty());
        // High enough for the long page to be shown with as little scrolling as possible.
        m_fx->window->resize(980, 1750);
        // Lets the new size reach the layout before the picture is taken.
        QTest::qWait(50);
        const QString shot = grabToPng(m_fx->window.get(), QStringLiteral("backup_page_%1_%2").arg(pt ? "pt" : "en", dark ? "dark" : "light"));
        QVERIFY(QFile::exists(shot));

        // The import confirmation with a settings block, and the password prompt.
        const QString file = m_fx->writeFile(QStringLiteral("folvarin_backup_look.folvarin.json"),
                                             backupText(Json::array({Json{{"id", "a"}, {"nome", "A"}}}),
                                                        Json{{"backup_folder", "/Volumes/Externo/Backups"}}, Json{2025, 2026}));
        page->_importBackupFromPath(file);
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupImportDialog")));
        QVERIFY(QFile::exists(grabToPng(visibleDialog(QStringLiteral("backupImportDialog")),
                                        QStringLiteral("backup_import_%1_%2").arg(pt ? "pt" : "en", dark ? "dark" : "light"))));
        // The confirmation has to be closed before the password dialog is opened and photographed.
        QVERIFY(BackupPageFixture::answerImport(false));
        page->_setPassword();
        QTRY_VERIFY(visibleDialog(QStringLiteral("backupPasswordDialog")));
        QVERIFY(QFile::exists(grabToPng(visibleDialog(QStringLiteral("backupPasswordDialog")),
                                        QStringLiteral("backup_password_%1_%2").arg(pt ? "pt" : "en", dark ? "dark" : "light"))));
        QVERIFY(BackupPageFixture::answerBackupPassword(std::nullopt));
        // The theme belongs to the whole process, so the dark one that initTestCase() chose is set
        // again for whatever runs next.
        applyTestTheme(true);
    }
};

// The test class is declared in a .cpp file, so the moc output included at the very end is what
// supplies its signal and slot code.
FOLVARIN_QTEST_MAIN(tst_backup_restore_page, TestBackupRestorePage)

} // namespace tst_backup_restore_page
#include "tst_backup_restore_page.moc"
