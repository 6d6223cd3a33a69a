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
#include "model/json.h"
#include "platform/preferences.h"
#include "stopped_folder_move.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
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


QString storedSetting()
{
    return Preferences::open()->value(BackupSettingsStore::kFolder).toString();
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
    // A journal within its size limit naming thousands of files that are not there (in folders that
    // are, and in folders that are not) beside the real ones: every real file moves once, the count
    // told is the files in the new folders, and nothing else is made or touched. (Its cost is the
    // benchmark's, bench/folder_move_figures.cpp.)
    void aJournalNamingThousandsOfAbsentFilesMovesTheRealOnes()
    {
        Fixture fx;
        pendingMove(fx);
        if (QTest::currentTestFailed())
            return;
        std::optional<FolderMoveJournal> j = FolderMoveJournal::read(fx.journal);
        QVERIFY(j);
        const QByteArray yearRel = n(fx.year.mid(fx.oldAnexos.size() + 1));
        QCOMPARE(j->trees.front().from, fx.oldAnexos);
        QSet<QByteArray> real;
        for (const FolderMoveJournal::Entry &e : j->files)
            real.insert(QByteArray::number(e.tree) + ':' + e.path);
        for (int i = 0; i < 100; ++i) {
            const QByteArray rel = yearRel + "/extra_" + QByteArray::number(i) + ".pdf";
            QVERIFY(writeAt(fx.oldAnexos + QLatin1Char('/') + QString::fromUtf8(rel), "extra " + QByteArray::number(i)));
            j->files.push_back({0, rel});
            real.insert("0:" + rel);
        }
        for (int i = 0; i < 3000; ++i) {
            const QByteArray name = QByteArray::number(i, 36);
            const QByteArray rel = i % 3 == 0 ? yearRel + '/' + name
                : i % 3 == 1                   ? "2026/nada_" + QByteArray::number(i % 7) + '/' + name
                                               : name;
            j->files.push_back({int(i % int(j->trees.size())), rel});
        }
        QVERIFY(j->write(fx.journal).ok);
        QMap<QByteArray, QByteArray> outside = treeOf(fx.work.path());
        auto withoutUserFolders = [&fx](QMap<QByteArray, QByteArray> tree) {
            const QByteArray oldUser = n(fx.oldUser.mid(fx.work.path().size() + 1));
            const QByteArray newUser = n(fx.newUser.mid(fx.work.path().size() + 1));
            tree.removeIf([&](const auto &it) { return it.key().startsWith(oldUser + '/') || it.key().startsWith(newUser + '/'); });
            return tree;
        };
        outside = withoutUserFolders(outside);

        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QVERIFY(r.journalRefused.isEmpty());
        QVERIFY(r.outcome.kept.empty());
        QCOMPARE(r.outcome.moved, int(real.size()));
        QVERIFY2(BaseFolderMove::describe(r, true).endsWith(QStringLiteral("%1 ficheiros.").arg(real.size())),
                 qPrintable(BaseFolderMove::describe(r, true)));
        everyFileInTheNewPlace(fx, 4 + 100);
        // Each real file once in the new folders, and nothing else made there.
        QSet<QByteArray> there;
        for (int k = 0; k < int(j->trees.size()); ++k) {
            const QMap<QByteArray, QByteArray> tree = treeOf(j->trees[size_t(k)].to);
            for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
                if (!it.key().endsWith('/'))
                    there.insert(QByteArray::number(k) + ':' + it.key());
                else
                    QVERIFY2(!it.key().contains("nada_"), it.key().constData());
            }
        }
        QCOMPARE(there, real);
        QCOMPARE(withoutUserFolders(treeOf(fx.work.path())), outside);
    }

    void aTamperedJournalIsRefused_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<bool>("finished"); // from the program's own record; else nothing is touched
        QTest::newRow("a tree from the home's key folder into the shared folder") << QStringLiteral("tree outside") << true;
        QTest::newRow("a tree whose source climbs with ..") << QStringLiteral("tree dotdot") << true;
        QTest::newRow("a tree into the autostart folder") << QStringLiteral("tree autostart") << true;
        QTest::newRow("an entry that climbs with ..") << QStringLiteral("entry dotdot") << true;
        QTest::newRow("an absolute entry") << QStringLiteral("entry absolute") << true;
        QTest::newRow("an entry through a link in the old folder") << QStringLiteral("link old") << true;
        QTest::newRow("an entry through a link in the new folder") << QStringLiteral("link new") << true;
        QTest::newRow("a foreign new setting") << QStringLiteral("new setting") << true;
        QTest::newRow("another owner") << QStringLiteral("owner") << true;
        QTest::newRow("open to everyone, mode 0666") << QStringLiteral("mode") << true;
        QTest::newRow("open to everyone, with a copy left unfinished") << QStringLiteral("mode with copy") << true;
        QTest::newRow("its group may write it, mode 0620") << QStringLiteral("group mode") << true;
        QTest::newRow("a link to a valid journal of the user's own") << QStringLiteral("link to journal") << true;
        QTest::newRow("the new user folder swapped for a link") << QStringLiteral("link user folder") << false;
        QTest::newRow("a record from before, naming only the journal") << QStringLiteral("no record") << false;
        QTest::newRow("a record with its place token but not the made folder's inode") << QStringLiteral("no made inode")
                                                                                  << false;
    }
    // Whoever can write the shared folder cannot split the move: a journal that cannot be trusted is
    // refused and the move finished from the program's own record, every file then in one place and
    // listed, nothing outside the user's folders touched, and the message names what was refused.
    // Only a record that cannot be acted on leaves the move unfinished, with nothing touched.
    void aTamperedJournalIsRefused()
    {
        QFETCH(QString, tamper);
        QFETCH(bool, finished);
        if (tamper == QLatin1String("owner") && ::geteuid() != 0)
            QSKIP("only root can give a file to another user (the owner check itself is held by journalFileChecks)");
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
        const QString ownJournal = fx.work.filePath(QStringLiteral("meu-registo.json"));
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
        } else if (tamper == QLatin1String("mode with copy")) {
            // As a kill in the middle of a copy across disks leaves it, under a name the journal's order gave.
            QVERIFY(writeAt(fx.newYear + QStringLiteral("/.folvarin-move-3.part"), "meia cópia"));
            QCOMPARE(::chmod(n(fx.journal).constData(), 0666), 0);
            rewrite = false;
        } else if (tamper == QLatin1String("group mode")) {
            QCOMPARE(::chmod(n(fx.journal).constData(), 0620), 0);
            rewrite = false;
        } else if (tamper == QLatin1String("link to journal")) {
            // The very journal, whole and the user's own, but reached through a link.
            QVERIFY(QFile::rename(fx.journal, ownJournal));
            QVERIFY(QFile::link(ownJournal, fx.journal));
            rewrite = false;
        } else if (tamper == QLatin1String("no record")) {
            Preferences::open()->remove(BaseFolderMove::kRecordKey);
            rewrite = false;
        } else if (tamper == QLatin1String("no made inode")) {
            // Without it the folder the move made cannot be told from folders of the same names.
            Json record = Json::parse(toStd(Preferences::open()->value(BaseFolderMove::kRecordKey).toString()));
            QVERIFY(record.contains("place_token") && record.contains("made_device"));
            QCOMPARE(record.erase("made_inode"), size_t(1));
            Preferences::open()->setValue(BaseFolderMove::kRecordKey, fromStd(record.dump()));
            rewrite = false;
        }
        if (rewrite)
            QVERIFY(writeBytes(n(fx.journal), j->toBytes(), 0600));
        const QByteArray ownJournalBytes = readBytes(n(ownJournal));
        const QMap<QByteArray, QByteArray> oldBefore = treeOf(fx.oldBase);
        const QMap<QByteArray, QByteArray> newBefore = treeOf(fx.newBase);
        const QMap<QByteArray, QByteArray> homeBefore = treeOf(fx.home);

        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        const QString text = BaseFolderMove::describe(r, true);
        // Never anything outside the user's folders, whatever the journal said.
        QCOMPARE(treeOf(fx.home), homeBefore);
        QVERIFY(treeOf(fx.home).contains(".ssh/id_ed25519"));
        QCOMPARE(treeOf(autostart), (QMap<QByteArray, QByteArray>()));
        QVERIFY(!treeOf(fx.newBase).contains("loot/"));
        QCOMPARE(readBytes(n(ownJournal)), ownJournalBytes);
        QVERIFY(!BaseFolderMove::pending());
        if (!finished) {
            QCOMPARE(int(r.status), int(BaseFolderMove::Status::recordLost));
            QVERIFY2(text.startsWith(QStringLiteral("Não foi possível concluir a mudança de pasta interrompida: o registo ")), qPrintable(text));
            QVERIFY2(text.endsWith(QStringLiteral("os ficheiros que já tinham passado estão em %1.").arg(fx.newUser)), qPrintable(text));
            QCOMPARE(treeOf(fx.oldBase), oldBefore);
            QCOMPARE(treeOf(fx.newBase), newBefore);
            QCOMPARE(storedSetting(), fx.oldBase);
            if (tamper == QLatin1String("link user folder"))
                QFile::remove(fx.newUser);
            return;
        }
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QVERIFY2(!r.journalRefused.isEmpty(), qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("A mudança de pasta interrompida foi concluída a partir das preferências do "
                                                "programa: o ficheiro de registo %1 foi recusado (")
                                     .arg(fx.journal)),
                 qPrintable(text));
        QCOMPARE(storedSetting(), fx.newBase);
        QVERIFY(!QFileInfo::exists(fx.journal) && !QFileInfo(fx.journal).isSymLink());
        QCOMPARE(moveLeftovers(fx.newBase), QStringList());
        const QMap<QByteArray, QByteArray> listedAfter = treeOf(fx.newYear);
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
            QCOMPARE(listedAfter.value(name), QByteArray("conteúdo ") + name);
        const ClientAttachments::Listing listed = ClientAttachments::list(fx.newYear);
        QVERIFY(listed.ok);
        QCOMPARE(int(listed.files.size()), 4);
        QCOMPARE(readBytes(n(fx.newUser + QStringLiteral("/Exports/planeador.csv"))), QByteArray("a;b"));
        if (tamper == QLatin1String("link new")) {
            // The one file whose new folder is a link stays where it was, and is named there.
            QCOMPARE(treeOf(fx.oldUser).keys(), (QList<QByteArray>{"Anexos/", "Anexos/fora/", "Anexos/fora/evil.desktop"}));
            QVERIFY2(text.contains(QStringLiteral("Este ficheiro ficou na pasta anterior, onde continua:\n%1/fora/evil.desktop — ")
                                       .arg(QFileInfo(fx.oldAnexos).canonicalFilePath())),
                     qPrintable(text));
            return;
        }
        QCOMPARE(treeOf(fx.oldUser), (QMap<QByteArray, QByteArray>()));
        QVERIFY2(text.endsWith(QStringLiteral("Os anexos e as exportações estão todos em %1: %2 ficheiros passaram agora, e os "
                                              "que já tinham passado antes da interrupção também lá estão.")
                                   .arg(fx.newBase)
                                   .arg(tamper == QLatin1String("link old") ? 6 : 5)),
                 qPrintable(text));
    }

    // A pipe or a link to /dev/zero in the journal's place: refused at once, in a child process whose
    // memory is watched, and the move finished from the record without it.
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
        QCOMPARE(run.said.value(QStringLiteral("status")).toInt(), int(BaseFolderMove::Status::moved));
        // Refused before it is read: a pipe or an endless file that were read would never let the child end, a
        // padded one would grow it. How fast the refusal comes is the benchmark's figure, not a verdict.
        qInfo("refused after %s ms", qPrintable(run.said.value(QStringLiteral("ms"))));
        QVERIFY2(run.said.value(QStringLiteral("grownKb")).toLongLong() < kGrowthLimitKb,
                 qPrintable(run.said.value(QStringLiteral("grownKb"))));
        QVERIFY2(run.said.value(QStringLiteral("text")).startsWith(
                     QStringLiteral("A mudança de pasta interrompida foi concluída a partir das preferências do programa: o "
                                    "ficheiro de registo %1 foi recusado (").arg(fx.journal)),
                 qPrintable(run.said.value(QStringLiteral("text"))));
        QCOMPARE(treeOf(fx.home), fx.homeBefore);
        everyFileInTheNewPlace(fx, 4);
        // The move ended with the refusal: the next start does not meet it again.
        QCOMPARE(int(BaseFolderMove::resumePending().status), int(BaseFolderMove::Status::nothingPending));
    }

    // What the journal must be before its list is taken, decided on the file's own attributes, so that
    // it holds for any user the suite runs as: a regular file of the user's, that neither its group
    // nor others may write. And read from disk: a group-writable journal is refused like one open to all.
    void journalFileChecks()
    {
        QTemporaryDir dir;
        const QByteArray file = n(dir.filePath(QStringLiteral("registo.json")));
        QVERIFY(writeBytes(file, FolderMoveJournal().toBytes(), 0600));
        QCOMPARE(::chmod(file.constData(), 0600), 0);
        struct stat st {};
        QCOMPARE(::stat(file.constData(), &st), 0);
        QCOMPARE(FolderMoveJournal::untrustedFile(st, st.st_uid), QString());
        QVERIFY(FolderMoveJournal::read(QFile::decodeName(file)));
        QCOMPARE(FolderMoveJournal::untrustedFile(st, st.st_uid + 1), QStringLiteral("not the user's own file"));
        QCOMPARE(FolderMoveJournal::untrustedFile(st, 0 == st.st_uid ? 65534 : 0), QStringLiteral("not the user's own file"));
        for (const mode_t mode : {mode_t(0620), mode_t(0602), mode_t(0660), mode_t(0666)}) {
            QCOMPARE(::chmod(file.constData(), mode), 0);
            QCOMPARE(::stat(file.constData(), &st), 0);
            QCOMPARE(FolderMoveJournal::untrustedFile(st, st.st_uid), QStringLiteral("its group or others may write it"));
            QString why;
            QVERIFY(!FolderMoveJournal::read(QFile::decodeName(file), &why));
            QCOMPARE(why, QStringLiteral("its group or others may write it"));
        }
        QCOMPARE(::stat(n(dir.path()).constData(), &st), 0);
        QCOMPARE(FolderMoveJournal::untrustedFile(st, st.st_uid), QStringLiteral("not a regular file"));
    }

    // A journal that names one moved file over and over (within its size bound) is read as the set
    // of files it names: each is settled and counted once, and the resume's work follows the files,
    // not the entries.
    void aFileListedOverAndOverIsCountedOnce()
    {
        Fixture fx;
        pendingMove(fx);
        if (QTest::currentTestFailed())
            return;
        std::optional<FolderMoveJournal> j = FolderMoveJournal::read(fx.journal);
        QVERIFY(j);
        QCOMPARE(int(j->files.size()), 5);
        const FolderMoveJournal::Entry first = j->files.front();
        for (int i = 0; i < 100000; ++i)
            j->files.push_back(first);
        const QByteArray bytes = j->toBytes();
        QVERIFY2(bytes.size() <= FolderMoveJournal::sizeLimit(5), qPrintable(QString::number(bytes.size())));
        QVERIFY(writeBytes(n(fx.journal), bytes, 0600));
        // The yardstick: reading the journal once, which its size bound bounds. Both sides are timed
        // in the same process under the same load, so a busy machine slows them alike.
        const qint64 readBefore = processorMs();
        QCOMPARE(int(FolderMoveJournal::fromBytes(bytes)->files.size()), 5);
        const qint64 readMs = processorMs() - readBefore;

        const qint64 cpuBefore = processorMs();
        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        const qint64 cpuMs = processorMs() - cpuBefore;
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QVERIFY(r.journalRefused.isEmpty());
        QCOMPARE(r.outcome.moved, 5);
        QCOMPARE(BaseFolderMove::describe(r, true),
                 QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as exportações passaram "
                                "para a nova pasta: 5 ficheiros."));
        everyFileInTheNewPlace(fx, 4);
        // Beyond that one reading the resume's work is the five files; settling the same file again
        // for every entry took ten times the reading.
        QVERIFY2(cpuMs < 2 * readMs + 500, qPrintable(QStringLiteral("resume %1 ms, reading %2 ms of processor time").arg(cpuMs).arg(readMs)));
    }

    // The new base is a disk mounted there (a bind mount); it is away at the next start and back at
    // the one after. Without the right to mount, the folder is renamed away and back instead.
    void aNewBaseAwayKeepsTheMoveUntilItIsBack()
    {
        QTemporaryDir place;
        QVERIFY(place.isValid());
        RemovableDisk disk(place.filePath(QStringLiteral("disco")));
        QVERIFY(disk.ok());
        Fixture fx;
        pendingMove(fx, disk.mountPoint());
        if (QTest::currentTestFailed())
            return;
        const QMap<QByteArray, QByteArray> oldBefore = treeOf(fx.oldBase);
        // Still waiting, nothing touched: the record kept, the old base stored, its files as they were.
        const auto untouched = [&] {
            return BaseFolderMove::pending() && storedSetting() == fx.oldBase && treeOf(fx.oldBase) == oldBefore;
        };

        // Away: an unmounted disk leaves its empty mount point.
        QVERIFY(disk.takeAway());
        const BaseFolderMove::Result waiting = BaseFolderMove::resumePending();
        QCOMPARE(int(waiting.status), int(BaseFolderMove::Status::waitingForFolder));
        QCOMPARE(BaseFolderMove::describe(waiting, true),
                 QStringLiteral("A mudança de pasta interrompida fica concluída quando a pasta %1 voltar a estar "
                                "acessível. Até lá, a pasta base continua a ser a anterior. Em Backups, nas "
                                "definições, podes indicar onde está agora essa pasta ou desistir da mudança.")
                     .arg(fx.newBase));
        QVERIFY(untouched());
        if (disk.realMount())
            QCOMPARE(treeOf(disk.mountPoint()), (QMap<QByteArray, QByteArray>()));
        // A second start with the disk still away changes nothing either.
        QCOMPARE(int(BaseFolderMove::resumePending().status), int(BaseFolderMove::Status::waitingForFolder));
        // Nor does another base chosen meanwhile: refused, saying what waits and for which folder.
        const QString other = fx.work.filePath(QStringLiteral("outra"));
        QVERIFY(QDir().mkpath(other));
        const BaseFolderMove::Result refused = BaseFolderMove::move(contextIn(fx.home, fx.oldBase), other);
        QCOMPARE(int(refused.status), int(BaseFolderMove::Status::earlierWaiting));
        QCOMPARE(BaseFolderMove::describe(refused, false),
                 QStringLiteral("The base folder did not change: the earlier move, to %1, has not finished because that "
                                "folder cannot be reached. Point it to where that folder is now, or give it up, before "
                                "choosing another.")
                     .arg(fx.newBase));
        QVERIFY(untouched());
        QCOMPARE(treeOf(other), (QMap<QByteArray, QByteArray>()));

        // Back.
        QVERIFY(disk.putBack());
        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QCOMPARE(r.outcome.kept.size(), size_t(0));
        QCOMPARE(BaseFolderMove::describe(r, true),
                 QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as exportações passaram "
                                "para a nova pasta: 5 ficheiros."));
        everyFileInTheNewPlace(fx, 4);
        QCOMPARE(readBytes(n(fx.newYear + QStringLiteral("/d.pdf"))), QByteArray("conteúdo d.pdf"));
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
            removeTreeByBytes(n(oldBase));
            removeTreeByBytes(n(newBase));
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
