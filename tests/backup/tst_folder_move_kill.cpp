// A change of the base folder killed (SIGKILL) at some point of its move, and the next start: every
// attachment and export is whole (same hash, size, permissions and modification time) in exactly one
// place, the new one, and the attachments listing shows all of them; until that start the setting
// still names the old base. The move runs in a child process, this program started again, which
// stops at the point asked and waits to be killed.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "backup/client_attachments.h"
#include "folder_move_files.h"
#include "stopped_folder_move.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "platform/preferences.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_folder_move_kill {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("marta@example.com");
constexpr qint64 kLargeBytes = 12 * 1024 * 1024;
const QString kTwin = QStringLiteral("LEIA-ME.txt");
// The journal lists the attachments first (22, `kTwin` among them), then the exports by name:
// `kTwin` of the exports is its 23rd file.
constexpr int kTwinExport = 22;

struct ClientYear {
    const char *id;
    const char *nome;
    int ano;
};
const ClientYear kClientYears[] = {
    {"c1", "Padaria Alfa Lda", 2025},
    {"c1", "Padaria Alfa Lda", 2026},
    {"c2", "Talho Beta", 2026},
    {"c3", "Oficina Gama, Lda", 2024},
};

UserFileContext contextIn(const QString &home, const QString &setting)
{
    return userFilesIn(home, setting, kEmail);
}

// Every file under `root`, by its path below it.
QMap<QString, FileFacts> filesUnder(const QString &root)
{
    QMap<QString, FileFacts> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (const FileFacts f = factsOf(p); f.exists && !f.link)
            out.insert(QDir(root).relativeFilePath(p), f);
    }
    return out;
}

QByteArray bytesFor(const QString &name, qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    const QByteArray seed = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed[int(i % seed.size())] ^ char(i / 7));
    return b;
}

QString storedSetting()
{
    return Preferences::open()->value(BackupSettingsStore::kFolder).toString();
}

// What the attachments page lists for each client-year, as the setting `setting` places them.
QStringList listed(const QString &home, const QString &setting)
{
    QStringList out;
    const UserFileContext ctx = contextIn(home, setting);
    for (const ClientYear &cy : kClientYears) {
        const FileResult dir = AttachmentPaths::resolveClientAnoDir(ctx, cy.ano, QLatin1String(cy.id), QLatin1String(cy.nome));
        const ClientAttachments::Listing l = ClientAttachments::list(dir.path);
        if (!l.ok)
            out << QStringLiteral("<%1>").arg(l.error);
        for (const _AttachmentFile &f : l.files)
            out << QStringLiteral("%1/%2/%3").arg(QLatin1String(cy.id)).arg(cy.ano).arg(f.relPath);
    }
    out.sort();
    return out;
}

// The child: moves the base folder and, at the point asked, says so and waits to be killed.
int childMove(char **argv)
{
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString newBase = QString::fromLocal8Bit(argv[3]);
    const QByteArray stage = argv[4];
    const int index = std::atoi(argv[5]);
    const qint64 bytes = std::atoll(argv[6]);
    Preferences::applyIdentity();
    UserFolderMove::Options options;
    options.observer = [&](const UserFolderMove::Step &s) {
        const bool here = (stage == "recorded" && s.stage == UserFolderMove::Stage::recorded)
            || (stage == "journalWritten" && s.stage == UserFolderMove::Stage::journalWritten)
            || (stage == "copying" && s.stage == UserFolderMove::Stage::copying && s.bytes >= bytes)
            || (stage == "committed" && s.stage == UserFolderMove::Stage::committed && s.index == index)
            || (stage == "moved" && s.stage == UserFolderMove::Stage::moved && s.index == index)
            || (stage == "allInPlace" && s.stage == UserFolderMove::Stage::allInPlace);
        if (!here)
            return;
        std::puts("at");
        std::fflush(stdout);
        QThread::sleep(600);
    };
    const BaseFolderMove::Result r = BaseFolderMove::move(contextIn(home, storedSetting()), newBase, options);
    std::printf("done %d\n", int(r.status));
    std::fflush(stdout);
    return 0;
}

// The child: points the waiting move at `folder` and, at its `step`th step, says so and waits to be
// killed; a retarget that ends first says "done".
int childRetarget(char **argv)
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int step = std::atoi(argv[3]);
    Preferences::applyIdentity();
    int steps = 0;
    UserFolderMove::Options options;
    options.observer = [&](const UserFolderMove::Step &) {
        if (steps++ != step)
            return;
        std::puts("at");
        std::fflush(stdout);
        QThread::sleep(600);
    };
    const BaseFolderMove::Result r = BaseFolderMove::retarget(folder, options);
    std::printf("done %d\n", int(r.status));
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestFolderMoveKill : public QObject
{
    Q_OBJECT

    bool m_otherDisk = false;
    QString m_whyNot;

    struct Fixture {
        std::unique_ptr<ScopedTestPreferences> prefs;
        QTemporaryDir work;
        std::unique_ptr<QTemporaryDir> other;
        QString home, oldBase, newBase, oldUser, newUser;
        QMap<QString, FileFacts> before;
        QStringList listedBefore;
    };

    // Attachments of four client-years (one large), exports, each with its own permissions and date.
    void populate(Fixture &fx, bool otherDisk)
    {
        fx.prefs = std::make_unique<ScopedTestPreferences>();
        QVERIFY(fx.work.isValid());
        fx.home = fx.work.filePath(QStringLiteral("home"));
        fx.oldBase = fx.work.filePath(QStringLiteral("copias"));
        if (otherDisk) {
            fx.other = std::make_unique<QTemporaryDir>(kOtherDisk + QStringLiteral("/folvarin-kill-XXXXXX"));
            QVERIFY(fx.other->isValid());
        }
        fx.newBase = (otherDisk ? fx.other->path() : fx.work.path()) + QStringLiteral("/nova");
        QVERIFY(QDir().mkpath(fx.oldBase));
        QVERIFY(QDir().mkpath(fx.newBase));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, fx.oldBase);
        const UserFileContext ctx = contextIn(fx.home, fx.oldBase);
        const int modes[] = {0600, 0640, 0644, 0444, 0750};
        qint64 secs = 1700000000;
        int n = 0;
        for (const ClientYear &cy : kClientYears) {
            const QString dir = AttachmentPaths::resolveClientAnoDir(ctx, cy.ano, QLatin1String(cy.id), QLatin1String(cy.nome)).path;
            QVERIFY(dir.startsWith(fx.oldBase));
            for (int i = 0; i < 4; ++i) {
                const QString name = QStringLiteral("fatura_%1.pdf").arg(i);
                makeFile(dir + QLatin1Char('/') + name, bytesFor(dir + name, 2000 + 7919 * i), modes[n++ % 5], secs += 3600);
            }
            makeFile(dir + QStringLiteral("/ENI_vs_LDA/comparacao.pdf"), bytesFor(dir, 54321), 0600, secs += 60);
        }
        const QString large = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda")).path
            + QStringLiteral("/extrato_anual.csv");
        makeFile(large, bytesFor(large, kLargeBytes), 0640, secs += 60);
        const QString exports = _resolveExportDir(ctx).path;
        QVERIFY(exports.startsWith(fx.oldBase));
        makeFile(exports + QStringLiteral("/planeador_2026.csv"), bytesFor(exports, 3000), 0644, secs += 60);
        makeFile(exports + QStringLiteral("/pessoal_2025.csv"), bytesFor(exports + QLatin1Char('p'), 4000), 0600, secs += 60);
        // A file of the same name at the top of both folders: two files, each of its own folder.
        makeFile(AttachmentPaths::resolveUserAnexosRoot(ctx).path + QLatin1Char('/') + kTwin, bytesFor(QStringLiteral("anexos"), 700),
                 0644, secs += 60);
        makeFile(exports + QLatin1Char('/') + kTwin, bytesFor(QStringLiteral("exports"), 900), 0600, secs += 60);

        fx.oldUser = fx.oldBase + QLatin1Char('/') + kEmail;
        fx.newUser = fx.newBase + QLatin1Char('/') + kEmail;
        fx.before = filesUnder(fx.oldUser);
        QCOMPARE(fx.before.size(), 4 * 5 + 1 + 2 + 2);
        fx.listedBefore = listed(fx.home, fx.oldBase);
        QCOMPARE(fx.listedBefore.size(), 4 * 5 + 1);
    }

    // Runs the move in a child and kills it once it says it is at the point asked.
    bool killAt(Fixture &fx, const QString &stage, int index, qint64 bytes)
    {
        return runChild(fx, {QStringLiteral("--move"), fx.home, fx.newBase, stage, QString::number(index), QString::number(bytes)})
            == Child::killed;
    }

    enum class Child { killed, finished, failed };
    // The child with `arguments`, killed once it says it is at its point; `finished` when it ended first.
    Child runChild(Fixture &fx, const QStringList &arguments)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(QFileInfo(fx.prefs->filePath()).absolutePath()).absolutePath());
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments(test::selfArguments() << arguments);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        if (!child.waitForStarted(folvarin::test::kWorkWaitMs))
            return Child::failed;
        QByteArray said;
        while (!said.contains("at\n") && !said.contains("done")) {
            if (!child.waitForReadyRead(folvarin::test::kWorkWaitMs))
                break;
            said += child.readAllStandardOutput();
        }
        if (!said.contains("at\n")) {
            const bool finished = said.contains("done") && child.waitForFinished(folvarin::test::kWorkWaitMs)
                && child.exitStatus() == QProcess::NormalExit;
            if (!finished) {
                qWarning("the child never reached %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), said.constData());
                child.kill();
                child.waitForFinished(folvarin::test::kWorkWaitMs);
            }
            return finished ? Child::finished : Child::failed;
        }
        child.kill(); // SIGKILL: no chance to tidy up
        return child.waitForFinished(folvarin::test::kWorkWaitMs) && child.exitStatus() == QProcess::CrashExit
            ? Child::killed
            : Child::failed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_whyNot = whyNoOtherDisk();
        m_otherDisk = m_whyNot.isEmpty();
    }

    void aKilledMoveIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("bytes");
        // Before any file moves: the move is on the program's record, the folders and journal not yet
        // made; then made and written. Nothing of it may stay behind unrecorded.
        QTest::newRow("same disk, recorded, nothing made yet") << false << QStringLiteral("recorded") << -1 << qint64(0);
        QTest::newRow("same disk, journal written, no file moved") << false << QStringLiteral("journalWritten") << -1
                                                                   << qint64(0);
        QTest::newRow("other disk, journal written, no file moved") << true << QStringLiteral("journalWritten") << -1
                                                                    << qint64(0);
        QTest::newRow("same disk, after 5 files") << false << QStringLiteral("moved") << 4 << qint64(0);
        QTest::newRow("same disk, all in place, setting not saved") << false << QStringLiteral("allInPlace") << -1 << qint64(0);
        QTest::newRow("other disk, after 5 files") << true << QStringLiteral("moved") << 4 << qint64(0);
        QTest::newRow("other disk, in the middle of the large file") << true << QStringLiteral("copying") << -1
                                                                     << qint64(5 * 1024 * 1024);
        QTest::newRow("other disk, copy in place, original not yet removed") << true << QStringLiteral("committed") << 7
                                                                             << qint64(0);
        QTest::newRow("other disk, copy in place, an export named as an attachment") << true << QStringLiteral("committed")
                                                                                     << kTwinExport << qint64(0);
        QTest::newRow("other disk, all in place, setting not saved") << true << QStringLiteral("allInPlace") << -1 << qint64(0);
    }
    void aKilledMoveIsFinishedAtTheNextStart()
    {
        QFETCH(bool, otherDisk);
        QFETCH(QString, stage);
        QFETCH(int, index);
        QFETCH(qint64, bytes);
        if (otherDisk && !m_otherDisk)
            QSKIP(qPrintable(m_whyNot));
        Fixture fx;
        populate(fx, otherDisk);
        if (QTest::currentTestFailed())
            return;
        // The file the journal lists at `index`, by its path below the user's folder.
        const UserFolderMove::Plan plan = UserFolderMove::plan(contextIn(fx.home, fx.oldBase), fx.oldBase, fx.newBase);
        QCOMPARE(int(plan.journal.files.size()), int(fx.before.size()));
        QString atIndex;
        if (index >= 0) {
            const FolderMoveJournal::Entry &e = plan.journal.files[size_t(index)];
            atIndex = QDir(fx.oldUser).relativeFilePath(plan.journal.trees[size_t(e.tree)].from + QLatin1Char('/') + QFile::decodeName(e.path));
        }
        QVERIFY(killAt(fx, stage, index, bytes));

        // Until the next start the program still reads the old base; the move is on record.
        QCOMPARE(storedSetting(), fx.oldBase);
        QVERIFY(BaseFolderMove::pending());
        const QString journal = Preferences::open()->value(BaseFolderMove::kPendingKey).toString();
        QVERIFY2(journal.startsWith(fx.newUser), qPrintable(journal));
        const bool recordedOnly = stage == QLatin1String("recorded");
        QCOMPARE(QFileInfo::exists(journal), !recordedOnly);
        QCOMPARE(QFileInfo::exists(fx.newUser), !recordedOnly);
        // Nothing is lost at the moment of the kill: each file is whole in one place at least.
        const QMap<QString, FileFacts> oldNow = filesUnder(fx.oldUser);
        QMap<QString, FileFacts> newNow = filesUnder(fx.newUser);
        QCOMPARE(newNow.remove(FolderMoveJournal::fileName()), qsizetype(recordedOnly ? 0 : 1));
        if (recordedOnly || stage == QLatin1String("journalWritten"))
            QCOMPARE(oldNow, fx.before);
        QStringList inBoth;
        for (auto it = fx.before.cbegin(); it != fx.before.cend(); ++it) {
            QVERIFY2(oldNow.value(it.key()) == it.value() || newNow.value(it.key()) == it.value(), qPrintable(it.key()));
            if (oldNow.contains(it.key()) && newNow.contains(it.key()))
                inBoth << it.key();
        }
        // The kill came where it was asked to.
        if (stage == QLatin1String("copying")) {
            QCOMPARE(moveLeftovers(fx.newBase).size(), 1);
            QVERIFY(QFileInfo(moveLeftovers(fx.newBase).first()).size() < kLargeBytes);
        } else {
            QCOMPARE(moveLeftovers(fx.newBase), QStringList());
        }
        QCOMPARE(inBoth, stage == QLatin1String("committed") ? QStringList{atIndex} : QStringList());
        if (index == kTwinExport)
            QCOMPARE(atIndex, QStringLiteral("Exports/") + kTwin);
        if (stage == QLatin1String("moved"))
            QCOMPARE(newNow.size(), index + 1);
        if (stage == QLatin1String("allInPlace"))
            QVERIFY(oldNow.isEmpty());

        // The next start.
        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QVERIFY(r.resumed);
        QVERIFY(r.outcome.kept.empty());
        QCOMPARE(storedSetting(), fx.newBase);
        QVERIFY(!BaseFolderMove::pending());
        QVERIFY(!QFileInfo::exists(journal));
        QVERIFY(Preferences::open()->value(BaseFolderMove::kRecordKey).toString().isEmpty());

        // Every file whole, in the new place only, dates and permissions kept, and listed from there.
        QCOMPARE(filesUnder(fx.newUser), fx.before);
        QCOMPARE(filesUnder(fx.oldUser), (QMap<QString, FileFacts>()));
        QCOMPARE(moveLeftovers(fx.newBase), QStringList());
        QCOMPARE(moveLeftovers(fx.oldBase), QStringList());
        QCOMPARE(listed(fx.home, storedSetting()), fx.listedBefore);
        QVERIFY(AttachmentPaths::resolveUserAnexosRoot(contextIn(fx.home, storedSetting())).path.startsWith(fx.newBase));
        QVERIFY(BaseFolderMove::describe(r, true).startsWith(QStringLiteral("A mudança de pasta interrompida foi concluída.")));
    }

    // A move waiting for its disk, pointed at the disk's new place and killed at a random step of
    // that (ten times): at the kill each file is whole in one place; the next start finishes the move
    // or it keeps waiting and is pointed there again; then every file is in the new place, once.
    void aRetargetKilledAtRandomMomentsLosesNoFile()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("steps drawn from seed %u", seed);
        QRandomGenerator random(seed);
        int killed = 0;
        for (int run = 0; run < 10; ++run) {
            Fixture fx;
            populate(fx, false);
            if (QTest::currentTestFailed())
                return;
            RemovableDisk disk(fx.work.filePath(QStringLiteral("disco")));
            QVERIFY(disk.ok());
            QCOMPARE(int(moveStoppedAfterFirstFile(contextIn(fx.home, fx.oldBase), disk.mountPoint()).status),
                     int(BaseFolderMove::Status::stopped));
            QVERIFY(disk.takeAway());
            QCOMPARE(int(BaseFolderMove::resumePending().status), int(BaseFolderMove::Status::waitingForFolder));
            const QString newMount = fx.work.filePath(QStringLiteral("disco-1"));
            QVERIFY(disk.putBackAt(newMount));
            const QString newUser = newMount + QLatin1Char('/') + kEmail;

            // Steps: the record rewritten, then one per file.
            const int step = int(random.bounded(quint32(fx.before.size() + 3)));
            const Child child = runChild(fx, {QStringLiteral("--retarget"), newMount, QString::number(step)});
            QVERIFY2(child != Child::failed, qPrintable(QString::number(step)));
            killed += child == Child::killed ? 1 : 0;
            const QMap<QString, FileFacts> oldNow = filesUnder(fx.oldUser);
            QMap<QString, FileFacts> newNow = filesUnder(newUser);
            newNow.remove(FolderMoveJournal::fileName());
            // Across the mounts each file is copied: at the kill it is whole in one place at least, in
            // both only as the one whose copy had its name, beside at most the copy being made.
            int inBoth = 0;
            for (auto it = fx.before.cbegin(); it != fx.before.cend(); ++it) {
                const bool inOld = oldNow.value(it.key()) == it.value();
                const bool inNew = newNow.value(it.key()) == it.value();
                QVERIFY2(inOld || inNew, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(it.key())));
                inBoth += inOld && inNew ? 1 : 0;
            }
            QVERIFY(inBoth <= 1);
            QStringList strays;
            for (const QString &name : oldNow.keys() + newNow.keys()) {
                if (!fx.before.contains(name))
                    strays << name;
            }
            QVERIFY2(strays.size() <= 1 && moveLeftovers(newMount).size() == strays.size(),
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(strays.join(QLatin1Char(' ')))));

            // The next start finishes it, or it keeps waiting for the disk's old place.
            BaseFolderMove::Result r = BaseFolderMove::resumePending();
            if (r.status == BaseFolderMove::Status::waitingForFolder)
                r = BaseFolderMove::retarget(newMount);
            QVERIFY2(r.status == BaseFolderMove::Status::moved
                         || (child == Child::finished && r.status == BaseFolderMove::Status::nothingPending),
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(BaseFolderMove::describe(r, false))));
            QVERIFY(r.outcome.kept.empty());
            QCOMPARE(storedSetting(), newMount);
            QVERIFY(!BaseFolderMove::pending());
            QCOMPARE(filesUnder(newUser), fx.before);
            QCOMPARE(filesUnder(fx.oldUser), (QMap<QString, FileFacts>()));
            QCOMPARE(moveLeftovers(newMount), QStringList());
            QCOMPARE(listed(fx.home, storedSetting()), fx.listedBefore);
        }
        qInfo("%d of 10 runs killed before the end", killed);
    }

    // Killed with a copy in place and its original still there, and the original then changed before
    // the next start: neither version is thrown away, and the user is told which file stayed.
    void anOriginalChangedAfterTheKillStaysBesideItsCopy()
    {
        if (!m_otherDisk)
            QSKIP(qPrintable(m_whyNot));
        Fixture fx;
        populate(fx, true);
        if (QTest::currentTestFailed())
            return;
        const int index = 3;
        QVERIFY(killAt(fx, QStringLiteral("committed"), index, 0));
        const std::optional<FolderMoveJournal> journal =
            FolderMoveJournal::read(Preferences::open()->value(BaseFolderMove::kPendingKey).toString());
        QVERIFY(journal);
        const FolderMoveJournal::Entry &e = journal->files[size_t(index)];
        const QString original = journal->trees[size_t(e.tree)].from + QLatin1Char('/') + QFile::decodeName(e.path);
        const QString copy = journal->trees[size_t(e.tree)].to + QLatin1Char('/') + QFile::decodeName(e.path);
        QVERIFY(factsOf(copy).exists);
        {
            QFile f(original);
            QVERIFY(f.open(QIODevice::Append));
            f.write("mudou depois");
        }
        const FileFacts changed = factsOf(original);
        const FileFacts copied = factsOf(copy);

        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QCOMPARE(r.outcome.kept.size(), size_t(1));
        QCOMPARE(r.outcome.kept[0].path, original);
        QVERIFY(factsOf(original) == changed);
        QVERIFY(factsOf(copy) == copied);
        QVERIFY(BaseFolderMove::describe(r, true).contains(QDir::toNativeSeparators(original)));
        QCOMPARE(filesUnder(fx.newUser).size(), fx.before.size());
        QCOMPARE(filesUnder(fx.oldUser).size(), 1);
        QCOMPARE(moveLeftovers(fx.newBase), QStringList());
    }
};

FOLVARIN_TEST_MAIN(tst_folder_move_kill)
{
    if (argc == 7 && qstrcmp(argv[1], "--move") == 0) {
        QCoreApplication app(argc, argv);
        return childMove(argv);
    }
    if (argc == 4 && qstrcmp(argv[1], "--retarget") == 0) {
        QCoreApplication app(argc, argv);
        return childRetarget(argv);
    }
    QCoreApplication app(argc, argv);
    TestFolderMoveKill t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_folder_move_kill
#include "tst_folder_move_kill.moc"
