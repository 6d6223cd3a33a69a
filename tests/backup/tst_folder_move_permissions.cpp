// Folders closed by their permissions during a change of the base folder. An old folder that does
// not let its files go: each file ends in exactly one place, whole, and the message names those that
// stayed and why. A new base that cannot be written: nothing moves, the setting stays, and nothing
// lands in the documents folder instead. Run as root, the test acts as "nobody", to whom the
// permissions apply.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "backup/client_attachments.h"
#include "folder_move_files.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "ordinary_user.h"
#include "platform/preferences.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_folder_move_permissions {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("marta@example.com");

UserFileContext contextIn(const QString &home, const QString &setting)
{
    return userFilesIn(home, setting, kEmail);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAt(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

void setMode(const QString &path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Every folder under `root` open again to its owner, so that it can be removed.
void reopen(const QString &root)
{
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList dirs{root};
    while (it.hasNext())
        dirs << it.next();
    for (const QString &d : dirs)
        ::chmod(QFile::encodeName(d).constData(), 0700);
}

} // namespace

class TestFolderMovePermissions : public QObject
{
    Q_OBJECT

    bool m_otherDisk = false;

    // Attachments of two client-years and two exports, made by the ordinary user.
    struct Fixture {
        std::unique_ptr<QTemporaryDir> work;
        std::unique_ptr<QTemporaryDir> other;
        std::unique_ptr<ScopedTestPreferences> prefs;
        QString home, oldBase, newBase;
        QString year2025, year2026, exports;
        QMap<QString, QByteArray> files; // where each file was, and its bytes
        ~Fixture()
        {
            if (work)
                reopen(work->path());
            if (other)
                reopen(other->path());
        }
    };

    void build(Fixture &fx, bool otherDisk)
    {
        fx.work = std::make_unique<QTemporaryDir>();
        QVERIFY(fx.work->isValid());
        fx.prefs = std::make_unique<ScopedTestPreferences>();
        fx.home = fx.work->filePath(QStringLiteral("home"));
        fx.oldBase = fx.work->filePath(QStringLiteral("copias"));
        if (otherDisk) {
            fx.other = std::make_unique<QTemporaryDir>(kOtherDisk + QStringLiteral("/folvarin-perm-XXXXXX"));
            QVERIFY(fx.other->isValid());
        }
        fx.newBase = (otherDisk ? fx.other->path() : fx.work->path()) + QStringLiteral("/nova");
        QVERIFY(QDir().mkpath(fx.oldBase));
        QVERIFY(QDir().mkpath(fx.newBase));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, fx.oldBase);
        const UserFileContext ctx = contextIn(fx.home, fx.oldBase);
        fx.year2025 = AttachmentPaths::resolveClientAnoDir(ctx, 2025, QStringLiteral("c1"), QStringLiteral("Padaria Alfa")).path;
        fx.year2026 = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Padaria Alfa")).path;
        fx.exports = _resolveExportDir(ctx).path;
        const QStringList paths{fx.year2025 + QStringLiteral("/fatura.pdf"), fx.year2025 + QStringLiteral("/recibo.pdf"),
                                fx.year2025 + QStringLiteral("/ENI_vs_LDA/comparacao.pdf"),
                                fx.year2026 + QStringLiteral("/contrato.pdf"), fx.exports + QStringLiteral("/planeador.csv")};
        for (const QString &p : paths) {
            const QByteArray bytes = "conteúdo de " + p.toUtf8();
            QVERIFY(writeAt(p, bytes));
            fx.files.insert(p, bytes);
        }
    }

    // The same file below the new base.
    QString moved(const Fixture &fx, const QString &path) const
    {
        return fx.newBase + path.mid(fx.oldBase.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_otherDisk = whyNoOtherDisk().isEmpty();
    }

    void anOldFolderThatKeepsItsFiles_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::addColumn<QString>("closed");
        QTest::newRow("same disk, the whole attachments folder") << false << QStringLiteral("anexos");
        QTest::newRow("other disk, the whole attachments folder") << true << QStringLiteral("anexos");
        QTest::newRow("same disk, one year's folder") << false << QStringLiteral("year");
        QTest::newRow("other disk, one year's folder") << true << QStringLiteral("year");
        // A shared folder with the sticky bit: the file can be read and copied, but only its owner may
        // take it out, which shows only once its copy is in place.
        QTest::newRow("same disk, another user's file") << false << QStringLiteral("foreign");
        QTest::newRow("other disk, another user's file") << true << QStringLiteral("foreign");
    }
    void anOldFolderThatKeepsItsFiles()
    {
        QFETCH(bool, otherDisk);
        QFETCH(QString, closed);
        if (otherDisk && !m_otherDisk)
            QSKIP("no /dev/shm on another file system here");
        if (closed == QLatin1String("foreign") && !ScopedOrdinaryUser::canActAsAnotherUser())
            QSKIP("only a test run as root can make a file of another user");
        Fixture fx;
        std::optional<ScopedOrdinaryUser> ordinary(std::in_place);
        if (!ordinary->ok())
            QSKIP(qPrintable(ordinary->why()));
        build(fx, otherDisk);
        if (QTest::currentTestFailed())
            return;

        QStringList staying;
        if (closed == QLatin1String("anexos")) {
            const QString anexos = AttachmentPaths::resolveUserAnexosRoot(contextIn(fx.home, fx.oldBase)).path;
            QDirIterator it(anexos, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList dirs{anexos};
            while (it.hasNext())
                dirs << it.next();
            for (const QString &d : dirs)
                setMode(d, 0555);
            for (const QString &p : fx.files.keys()) {
                if (p.startsWith(anexos))
                    staying << p;
            }
        } else if (closed == QLatin1String("year")) {
            setMode(fx.year2025, 0555);
            staying << fx.year2025 + QStringLiteral("/fatura.pdf") << fx.year2025 + QStringLiteral("/recibo.pdf");
        } else {
            // Root puts a file of its own in the year's folder and makes the folder its own, shared and sticky.
            ordinary.reset();
            const QString foreign = fx.year2025 + QStringLiteral("/alheio.pdf");
            QVERIFY(writeAt(foreign, "de outro utilizador"));
            setMode(foreign, 0644);
            QCOMPARE(::chown(QFile::encodeName(fx.year2025).constData(), 0, 0), 0);
            setMode(fx.year2025, 01777);
            fx.files.insert(foreign, "de outro utilizador");
            staying << foreign;
            ordinary.emplace();
            QVERIFY(ordinary->ok());
        }
        staying.sort();

        const BaseFolderMove::Result r = BaseFolderMove::move(contextIn(fx.home, fx.oldBase), fx.newBase);
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::moved));
        QStringList kept;
        for (const UserFolderMove::Kept &k : r.outcome.kept) {
            kept << k.path;
            QCOMPARE(k.why, UserFolderMove::KeptReason::oldFolderLocked);
        }
        QCOMPARE(kept, staying);
        QCOMPARE(r.outcome.moved, int(fx.files.size() - staying.size()));

        // Each file whole in exactly one place: the old one for those that stayed, the new one for the rest.
        for (auto it = fx.files.cbegin(); it != fx.files.cend(); ++it) {
            const bool stays = staying.contains(it.key());
            QCOMPARE(readAll(stays ? it.key() : moved(fx, it.key())), it.value());
            QVERIFY2(!QFileInfo::exists(stays ? moved(fx, it.key()) : it.key()), qPrintable(it.key()));
        }
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), fx.newBase);
        QVERIFY(!BaseFolderMove::pending());
        for (const QString &f : filesUnder(fx.newBase) + filesUnder(fx.oldBase))
            QVERIFY2(!f.contains(QLatin1String(".folvarin-")), qPrintable(f));

        // The message is true: what stayed, where, and why.
        const QString text = BaseFolderMove::describe(r, true);
        QVERIFY2(text.contains(QStringLiteral("ficaram na pasta anterior")) || text.contains(QStringLiteral("ficou na pasta anterior")),
                 qPrintable(text));
        for (const QString &p : staying)
            QVERIFY2(text.contains(QDir::toNativeSeparators(p) + QStringLiteral(" — a pasta anterior não deixa retirá-lo")),
                     qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("%1 ficheiro").arg(r.outcome.moved)) || r.outcome.moved == 0, qPrintable(text));
        ordinary.reset();
    }

    void aNewBaseThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed by its permissions") << QStringLiteral("permissions");
        QTest::newRow("the user's folder there is a file") << QStringLiteral("file");
    }
    void aNewBaseThatCannotBeWritten()
    {
        QFETCH(QString, how);
        Fixture fx;
        std::optional<ScopedOrdinaryUser> ordinary(std::in_place);
        if (!ordinary->ok())
            QSKIP(qPrintable(ordinary->why()));
        build(fx, false);
        if (QTest::currentTestFailed())
            return;
        if (how == QLatin1String("permissions"))
            setMode(fx.newBase, 0555);
        else
            QVERIFY(writeAt(fx.newBase + QLatin1Char('/') + kEmail, "não é uma pasta"));
        const QStringList newBefore = filesUnder(fx.newBase);

        const BaseFolderMove::Result r = BaseFolderMove::move(contextIn(fx.home, fx.oldBase), fx.newBase);
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::refused));
        QCOMPARE(r.outcome.refusal, UserFolderMove::Refusal::baseNotWritable);
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), fx.oldBase);
        QVERIFY(!BaseFolderMove::pending());
        for (auto it = fx.files.cbegin(); it != fx.files.cend(); ++it)
            QCOMPARE(readAll(it.key()), it.value());
        QCOMPARE(filesUnder(fx.newBase), newBefore);
        // Nor anywhere else: the documents folder does not stand in for the chosen one.
        QCOMPARE(filesUnder(fx.home), QStringList());
        const QString text = BaseFolderMove::describe(r, true);
        QCOMPARE(text, QStringLiteral("Não é possível criar as pastas dos anexos e das exportações em %1. A pasta base não "
                                      "mudou e nada foi movido.")
                           .arg(QDir::toNativeSeparators(fx.newBase)));
        // The attachments are still listed from where they are.
        const ClientAttachments::Listing l = ClientAttachments::list(fx.year2025);
        QVERIFY(l.ok);
        QCOMPARE(int(l.files.size()), 3);
        ordinary.reset();
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_folder_move_permissions, TestFolderMovePermissions)

} // namespace tst_folder_move_permissions
#include "tst_folder_move_permissions.moc"
