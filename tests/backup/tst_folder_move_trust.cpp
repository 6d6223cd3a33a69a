// A change of the base folder cut short, finished at the next start only from what the program
// itself recorded: a journal that someone who can write the chosen folder changed (trees out of the
// user's folders, "..", absolute paths, links, another setting, another owner, open to all), or that
// is not a small regular file at all (a pipe, a link to /dev/zero), is refused at once with nothing
// touched and the setting kept. A new base whose disk is away keeps the move waiting and finishes it
// once the disk is back; names that are not UTF-8 move and are listed like the others.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "backup/client_attachments.h"
#include "folder_move_files.h"
#include "memory_probe.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "platform/preferences.h"
#include "stopped_folder_move.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_folder_move_trust {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("marta@example.com");
constexpr qint64 kGrowthLimitKb = 64 * 1024;

QByteArray n(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

bool writeAt(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeBytes(n(path), bytes);
}

QByteArray readBytes(const QByteArray &path)
{
    QFile f;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<none>");
    return f.readAll();
}

// Every entry under `root` (links as links, folders too) by its bytes, with what it holds.
QMap<QByteArray, QByteArray> treeOf(const QString &root)
{
    QMap<QByteArray, QByteArray> out;
    std::function<void(const QByteArray &, const QByteArray &)> walk = [&](const QByteArray &dir, const QByteArray &rel) {
        for (const QByteArray &name : UserFolderMove::namesIn(dir).value_or(QList<QByteArray>())) {
            const QByteArray path = dir + '/' + name;
            const QByteArray key = rel.isEmpty() ? name : rel + '/' + name;
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                out.insert(key + '/', QByteArray());
                walk(path, key);
            } else if (S_ISLNK(st.st_mode)) {
                char buffer[4096];
                const ssize_t k = ::readlink(path.constData(), buffer, sizeof buffer);
                out.insert(key, "-> " + QByteArray(buffer, int(std::max<ssize_t>(k, 0))));
            } else {
                out.insert(key, readBytes(path));
            }
        }
    };
    walk(n(root), QByteArray());
    return out;
}

// `root` and all it holds, whatever its names: QDir's removal cannot reach a name that is not UTF-8.
void removeTree(const QByteArray &root)
{
    struct stat st {};
    if (::lstat(root.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        for (const QByteArray &name : UserFolderMove::namesIn(root).value_or(QList<QByteArray>()))
            removeTree(root + '/' + name);
        ::rmdir(root.constData());
        return;
    }
    ::unlink(root.constData());
}

QString storedSetting()
{
    return Preferences::open()->value(BackupSettingsStore::kFolder).toString();
}

bool mountBind(const QString &from, const QString &onto)
{
    return ::mount(n(from).constData(), n(onto).constData(), nullptr, MS_BIND, nullptr) == 0;
}

// The child of the pipe and /dev/zero cases: the start's resume, its time and memory.
int childResume()
{
    Preferences::applyIdentity();
    const qint64 before = residentKb();
    // A resume that reads without end is stopped here, before it takes the machine's memory.
    std::atomic<bool> over{false};
    std::thread watch([&] {
        while (!over) {
            if (residentKb() - before > 1024 * 1024) {
                std::puts("ended\tmemory");
                std::fflush(stdout);
                ::_exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer timer;
    timer.start();
    const BaseFolderMove::Result r = BaseFolderMove::resumePending();
    const qint64 ms = timer.elapsed();
    over = true;
    watch.join();
    std::printf("status\t%d\nms\t%lld\ngrownKb\t%lld\ntext\t%s\n", int(r.status), ms, peakResidentKb() - before,
                BaseFolderMove::describe(r, true).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestFolderMoveTrust : public QObject
{
    Q_OBJECT

    struct Fixture {
        std::unique_ptr<ScopedTestPreferences> prefs;
        QTemporaryDir work;
        QString home, oldBase, newBase, oldUser, newUser, journal;
        QString oldAnexos, newAnexos, year, newYear;
        QMap<QByteArray, QByteArray> homeBefore;
    };

    static UserFileContext contextIn(const QString &home, const QString &setting)
    {
        return userFilesIn(home, setting, kEmail);
    }

    // The user's home with a key, a shell start file and an autostart folder; attachments and an
    // export in the old base; the move to the new base stopped after its first file, on record.
    void pendingMove(Fixture &fx, const QString &newBase = QString())
    {
        fx.prefs = std::make_unique<ScopedTestPreferences>();
        QVERIFY(fx.work.isValid());
        fx.home = fx.work.filePath(QStringLiteral("home"));
        fx.oldBase = fx.work.filePath(QStringLiteral("copias"));
        fx.newBase = newBase.isEmpty() ? fx.work.filePath(QStringLiteral("partilhada")) : newBase;
        QVERIFY(QDir().mkpath(fx.oldBase));
        QVERIFY(QDir().mkpath(fx.newBase));
        QVERIFY(writeAt(fx.home + QStringLiteral("/.ssh/id_ed25519"), "-----BEGIN OPENSSH PRIVATE KEY-----"));
        QVERIFY(writeAt(fx.home + QStringLiteral("/.bashrc"), "export PATH"));
        QVERIFY(QDir().mkpath(fx.home + QStringLiteral("/.config/autostart")));
        fx.homeBefore = treeOf(fx.home);
        Preferences::open()->setValue(BackupSettingsStore::kFolder, fx.oldBase);
        const UserFileContext ctx = contextIn(fx.home, fx.oldBase);
        fx.year = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
            QVERIFY(writeAt(fx.year + QLatin1Char('/') + QLatin1String(name), QByteArray("conteúdo ") + name));
        QVERIFY(writeAt(_resolveExportDir(ctx).path + QStringLiteral("/planeador.csv"), "a;b"));
        fx.oldAnexos = AttachmentPaths::resolveUserAnexosRoot(ctx).path;
        fx.oldUser = fx.oldBase + QLatin1Char('/') + kEmail;
        fx.newUser = fx.newBase + QLatin1Char('/') + kEmail;
        fx.newAnexos = fx.newUser + QStringLiteral("/Anexos");
        fx.newYear = fx.newBase + fx.year.mid(fx.oldBase.size());

        const BaseFolderMove::Result r = moveStoppedAfterFirstFile(ctx, fx.newBase);
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::stopped));
        QCOMPARE(r.outcome.moved, 1);
        QVERIFY(BaseFolderMove::pending());
        fx.journal = Preferences::open()->value(BaseFolderMove::kPendingKey).toString();
        QVERIFY2(fx.journal.startsWith(fx.newUser + QLatin1Char('/')), qPrintable(fx.journal));
    }

    // Every file of the user's in one place, the new one, and the attachments page lists them there.
    void everyFileInTheNewPlace(const Fixture &fx, int attachments)
    {
        QCOMPARE(storedSetting(), fx.newBase);
        QVERIFY(!BaseFolderMove::pending());
        QVERIFY(!QFileInfo::exists(fx.journal));
        QCOMPARE(treeOf(fx.oldUser), (QMap<QByteArray, QByteArray>()));
        const ClientAttachments::Listing listed = ClientAttachments::list(
            AttachmentPaths::resolveClientAnoDir(contextIn(fx.home, storedSetting()), 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path);
        QVERIFY(listed.ok);
        QCOMPARE(int(listed.files.size()), attachments);
        QCOMPARE(moveLeftovers(fx.newBase), QStringList());
    }

private Q_SLOTS:
    void aTamperedJournalIsRefused_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::newRow("a tree from the home's key folder into the shared folder") << QStringLiteral("tree outside");
        QTest::newRow("a tree whose source climbs with ..") << QStringLiteral("tree dotdot");
        QTest::newRow("a tree into the autostart folder") << QStringLiteral("tree autostart");
        QTest::newRow("an entry that climbs with ..") << QStringLiteral("entry dotdot");
        QTest::newRow("an absolute entry") << QStringLiteral("entry absolute");
        QTest::newRow("an entry through a link in the old folder") << QStringLiteral("link old");
        QTest::newRow("an entry through a link in the new folder") << QStringLiteral("link new");
        QTest::newRow("the new user folder swapped for a link") << QStringLiteral("link user folder");
        QTest::newRow("a foreign new setting") << QStringLiteral("new setting");
        QTest::newRow("another owner") << QStringLiteral("owner");
        QTest::newRow("open to everyone, mode 0666") << QStringLiteral("mode");
        QTest::newRow("a record from before, naming only the journal") << QStringLiteral("no record");
    }
    void aTamperedJournalIsRefused()
    {
        QFETCH(QString, tamper);
        if (tamper == QLatin1String("owner") && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        Fixture fx;
        pendingMove(fx);
        if (QTest::currentTestFailed())
            return;
        std::optional<FolderMoveJournal> j = FolderMoveJournal::read(fx.journal);
        QVERIFY(j);
        const QString ssh = fx.home + QStringLiteral("/.ssh");
        const QString autostart = fx.home + QStringLiteral("/.config/autostart");
        QVERIFY(QDir().mkpath(fx.oldAnexos + QStringLiteral("/fora")));
        QVERIFY(writeAt(fx.oldAnexos + QStringLiteral("/fora/evil.desktop"), "[Desktop Entry]\nExec=sh"));
        bool rewrite = true;
        if (tamper == QLatin1String("tree outside")) {
            j->trees = {{ssh, fx.newBase + QStringLiteral("/loot")}};
            j->files.clear();
        } else if (tamper == QLatin1String("tree dotdot")) {
            j->trees[0].from = fx.oldAnexos + QStringLiteral("/../../../home");
        } else if (tamper == QLatin1String("tree autostart")) {
            j->trees[0].to = autostart;
            j->files.push_back({0, "fora/evil.desktop"});
        } else if (tamper == QLatin1String("entry dotdot")) {
            j->files.push_back({0, "../../../home/.bashrc"});
        } else if (tamper == QLatin1String("entry absolute")) {
            j->files.push_back({0, n(ssh) + "/id_ed25519"});
        } else if (tamper == QLatin1String("link old")) {
            QVERIFY(QFile::link(ssh, fx.oldAnexos + QStringLiteral("/chave")));
            j->files.push_back({0, "chave/id_ed25519"});
        } else if (tamper == QLatin1String("link new")) {
            QVERIFY(QFile::link(autostart, fx.newAnexos + QStringLiteral("/fora")));
            j->files.push_back({0, "fora/evil.desktop"});
        } else if (tamper == QLatin1String("link user folder")) {
            const QString elsewhere = fx.work.filePath(QStringLiteral("outro"));
            QVERIFY(QDir().rename(fx.newUser, elsewhere));
            QVERIFY(QFile::link(elsewhere, fx.newUser));
            rewrite = false;
        } else if (tamper == QLatin1String("new setting")) {
            j->newSetting = fx.home + QStringLiteral("/.config");
        } else if (tamper == QLatin1String("owner")) {
            QCOMPARE(::chown(n(fx.journal).constData(), 65534, 65534), 0);
            rewrite = false;
        } else if (tamper == QLatin1String("mode")) {
            QCOMPARE(::chmod(n(fx.journal).constData(), 0666), 0);
            rewrite = false;
        } else if (tamper == QLatin1String("no record")) {
            Preferences::open()->remove(BaseFolderMove::kRecordKey);
            rewrite = false;
        }
        if (rewrite)
            QVERIFY(writeBytes(n(fx.journal), j->toBytes(), 0600));
        const QMap<QByteArray, QByteArray> oldBefore = treeOf(fx.oldBase);
        const QMap<QByteArray, QByteArray> newBefore = treeOf(fx.newBase);
        const QMap<QByteArray, QByteArray> homeBefore = treeOf(fx.home);

        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::recordLost));
        const QString text = BaseFolderMove::describe(r, true);
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível concluir a mudança de pasta interrompida: o registo ")), qPrintable(text));
        // Nothing moved, nothing made or removed anywhere; the setting stays; the record goes.
        QCOMPARE(treeOf(fx.home), homeBefore);
        QCOMPARE(treeOf(fx.oldBase), oldBefore);
        QCOMPARE(treeOf(fx.newBase), newBefore);
        QVERIFY(treeOf(fx.home).contains(".ssh/id_ed25519"));
        QCOMPARE(treeOf(autostart), (QMap<QByteArray, QByteArray>()));
        QCOMPARE(storedSetting(), fx.oldBase);
        QVERIFY(!BaseFolderMove::pending());
        if (tamper == QLatin1String("link user folder"))
            QFile::remove(fx.newUser);
    }

    // A pipe or a link to /dev/zero in the journal's place: refused at once, in a child process whose
    // memory is watched, and not again at the start after.
    void aJournalThatIsNotASmallFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << QStringLiteral("fifo");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("a whole journal padded past the size it can have") << QStringLiteral("large");
    }
    void aJournalThatIsNotASmallFileIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        Fixture fx;
        pendingMove(fx);
        if (QTest::currentTestFailed())
            return;
        // A whole journal, the very one written, but padded past what a move of these files can need.
        QByteArray padded;
        {
            QFile f(fx.journal);
            QVERIFY(f.open(QIODevice::ReadOnly));
            padded = f.readAll();
        }
        padded.append(QByteArray(FolderMoveJournal::sizeLimit(5) + 1 - padded.size(), ' '));
        QVERIFY(FolderMoveJournal::fromBytes(padded));
        QVERIFY(QFile::remove(fx.journal));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(n(fx.journal).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), fx.journal));
        } else {
            QVERIFY(writeBytes(n(fx.journal), padded, 0600));
        }
        const QMap<QByteArray, QByteArray> oldBefore = treeOf(fx.oldBase);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(QFileInfo(fx.prefs->filePath()).absolutePath()).absolutePath());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const ChildRun run = runSelfAsChild({QStringLiteral("--resume")}, kWorkWaitMs, env);
        if (kind == QLatin1String("fifo") && !run.finished) {
            // Whoever still holds the pipe open for reading lets go.
            const int fd = ::open(n(fx.journal).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.said.value(QStringLiteral("ended")) + run.errors));
        QCOMPARE(run.said.value(QStringLiteral("status")).toInt(), int(BaseFolderMove::Status::recordLost));
        QVERIFY2(run.said.value(QStringLiteral("ms")).toLongLong() < 1000, qPrintable(run.said.value(QStringLiteral("ms"))));
        QVERIFY2(run.said.value(QStringLiteral("grownKb")).toLongLong() < kGrowthLimitKb,
                 qPrintable(run.said.value(QStringLiteral("grownKb"))));
        QVERIFY2(run.said.value(QStringLiteral("text")).startsWith(QStringLiteral("Não foi possível concluir a mudança de pasta interrompida")),
                 qPrintable(run.said.value(QStringLiteral("text"))));
        QCOMPARE(storedSetting(), fx.oldBase);
        QCOMPARE(treeOf(fx.oldBase), oldBefore);
        QCOMPARE(treeOf(fx.home), fx.homeBefore);
        // The record went with the refusal: the next start does not meet it again.
        QVERIFY(!BaseFolderMove::pending());
        QCOMPARE(int(BaseFolderMove::resumePending().status), int(BaseFolderMove::Status::nothingPending));
    }

    // The new base is a disk mounted there (a bind mount); it is away at the next start and back at
    // the one after. Without the right to mount, the folder is renamed away and back instead.
    void aNewBaseAwayKeepsTheMoveUntilItIsBack()
    {
        QTemporaryDir disk;
        QVERIFY(disk.isValid());
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const QString mountPoint = place.filePath(QStringLiteral("disco"));
        QVERIFY(QDir().mkpath(mountPoint));
        const bool mounted = mountBind(disk.path(), mountPoint);
        const QString away = place.filePath(QStringLiteral("disco-fora"));
        if (!mounted)
            qInfo("no bind mount here (%s): the folder is renamed away and back", std::strerror(errno));
        auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(n(mountPoint).constData(), MNT_DETACH);
        });
        Fixture fx;
        pendingMove(fx, mountPoint);
        if (QTest::currentTestFailed())
            return;
        const QMap<QByteArray, QByteArray> oldBefore = treeOf(fx.oldBase);

        // Away: an unmounted disk leaves its empty mount point.
        if (mounted)
            QCOMPARE(::umount2(n(mountPoint).constData(), 0), 0);
        else
            QVERIFY(QDir().rename(mountPoint, away));
        const BaseFolderMove::Result waiting = BaseFolderMove::resumePending();
        QCOMPARE(int(waiting.status), int(BaseFolderMove::Status::waitingForFolder));
        QCOMPARE(BaseFolderMove::describe(waiting, true),
                 QStringLiteral("A mudança de pasta interrompida fica concluída quando a pasta %1 voltar a estar "
                                "acessível. Até lá, a pasta base continua a ser a anterior.")
                     .arg(fx.newBase));
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(storedSetting(), fx.oldBase);
        QCOMPARE(treeOf(fx.oldBase), oldBefore);
        if (mounted)
            QCOMPARE(treeOf(mountPoint), (QMap<QByteArray, QByteArray>()));
        // A second start with the disk still away changes nothing either.
        QCOMPARE(int(BaseFolderMove::resumePending().status), int(BaseFolderMove::Status::waitingForFolder));

        // Back.
        if (mounted)
            QVERIFY(mountBind(disk.path(), mountPoint));
        else
            QVERIFY(QDir().rename(away, mountPoint));
        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QCOMPARE(r.outcome.kept.size(), size_t(0));
        QCOMPARE(BaseFolderMove::describe(r, true),
                 QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as exportações passaram "
                                "para a nova pasta: 5 ficheiros."));
        everyFileInTheNewPlace(fx, 4);
        QCOMPARE(readBytes(n(fx.newYear + QStringLiteral("/d.pdf"))), QByteArray("conteúdo d.pdf"));
        if (mounted)
            QCOMPARE(treeOf(disk.path()), treeOf(mountPoint));
    }

    // Names that are not UTF-8 (as from an old share or archive) move like the others, on this disk
    // and on another, and the attachments page lists them in the new folder; one that cannot move is
    // named among those that stayed, by its own bytes.
    void namesThatAreNotUtf8Move_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("same disk") << false;
        QTest::newRow("other disk") << true;
    }
    void namesThatAreNotUtf8Move()
    {
        QFETCH(bool, otherDisk);
        if (otherDisk && !whyNoOtherDisk().isEmpty())
            QSKIP(qPrintable(whyNoOtherDisk()));
        ScopedTestPreferences prefs;
        QTemporaryDir work;
        std::unique_ptr<QTemporaryDir> other;
        if (otherDisk)
            other = std::make_unique<QTemporaryDir>(kOtherDisk + QStringLiteral("/folvarin-names-XXXXXX"));
        const QString home = work.filePath(QStringLiteral("home"));
        const QString oldBase = work.filePath(QStringLiteral("copias"));
        const QString newBase = (otherDisk ? other->path() : work.path()) + QStringLiteral("/nova");
        auto tidy = qScopeGuard([&] {
            removeTree(n(oldBase));
            removeTree(n(newBase));
        });
        QVERIFY(QDir().mkpath(oldBase));
        QVERIFY(QDir().mkpath(newBase));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, oldBase);
        const UserFileContext ctx = contextIn(home, oldBase);
        const QString year = AttachmentPaths::resolveClientAnoDir(ctx, 2025, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        const QString newYear = newBase + year.mid(oldBase.size());
        const QList<QByteArray> names{"fatura\xff\xfe.pdf", "recibo_\xe7\xe3o.pdf", "normal.pdf", "sub\xe9/nota.txt"};
        QCOMPARE(::mkdir((n(year) + "/sub\xe9").constData(), 0755), 0);
        for (const QByteArray &name : names)
            QVERIFY(writeBytes(n(year) + '/' + name, "bytes of " + name));
        // One that cannot move: the new folder has a file of that name.
        const QByteArray clash = "duplicado\xa0.pdf";
        QVERIFY(writeBytes(n(year) + '/' + clash, "old"));
        QVERIFY(QDir().mkpath(newYear));
        QVERIFY(writeBytes(n(newYear) + '/' + clash, "new"));
        const int listedBefore = int(ClientAttachments::list(year).files.size());
        QCOMPARE(listedBefore, names.size() + 1);

        const BaseFolderMove::Result r = BaseFolderMove::move(ctx, newBase);
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QCOMPARE(r.outcome.moved, names.size());
        QCOMPARE(r.outcome.kept.size(), size_t(1));
        QCOMPARE(r.outcome.kept[0].nativePath, n(QFileInfo(year).canonicalFilePath()) + '/' + clash);
        QCOMPARE(r.outcome.kept[0].why, UserFolderMove::KeptReason::nameTaken);
        QVERIFY2(BaseFolderMove::describe(r, true).contains(QStringLiteral("duplicado")), qPrintable(BaseFolderMove::describe(r, true)));
        for (const QByteArray &name : names) {
            QCOMPARE(readBytes(n(newYear) + '/' + name), "bytes of " + name);
            QCOMPARE(readBytes(n(year) + '/' + name), QByteArray("<none>"));
        }
        QCOMPARE(readBytes(n(year) + '/' + clash), QByteArray("old"));
        QCOMPARE(readBytes(n(newYear) + '/' + clash), QByteArray("new"));
        QCOMPARE(storedSetting(), newBase);
        const ClientAttachments::Listing listed = ClientAttachments::list(
            AttachmentPaths::resolveClientAnoDir(contextIn(home, storedSetting()), 2025, QStringLiteral("c1"), QStringLiteral("Alfa")).path);
        QVERIFY(listed.ok);
        QCOMPARE(int(listed.files.size()), names.size() + 1);
    }
};

FOLVARIN_TEST_MAIN(tst_folder_move_trust)
{
    if (argc == 2 && qstrcmp(argv[1], "--resume") == 0) {
        QCoreApplication app(argc, argv);
        return childResume();
    }
    QCoreApplication app(argc, argv);
    TestFolderMoveTrust t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_folder_move_trust
#include "tst_folder_move_trust.moc"
