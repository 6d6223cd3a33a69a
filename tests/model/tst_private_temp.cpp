/*
 * Checks where writePrivateTempFile puts a file, who can open its folder, and how systemTempFolder
 * chooses the base folder. TMPDIR belongs to the whole process, so init() points it at a fresh
 * folder before each test and cleanup() unsets it and deletes that folder afterwards. The tests
 * then set up a folder, a link or a missing path there and inspect the path that comes back.
 */
#include "model/export/private_temp.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace tst_private_temp {

using namespace folvarin;

class TestPrivateTemp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test's folder in the system's own, not in the last test's (which goes with it).
        qunsetenv("TMPDIR");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Set only once the folder exists, since QTemporaryDir itself consults TMPDIR when it
        // picks its place.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    }

    void writesIntoAFolderOnlyTheUserCanOpen()
    {
        const FileResult r = writePrivateTempFile(QStringLiteral("relatorio.html"), "<p>olá</p>");
        QVERIFY2(r.ok, qPrintable(r.error));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<p>olá</p>"));
        struct stat st {};
        // lstat describes a link itself instead of following it, so a link standing in for the
        // folder would not pass with its target's mode.
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(r.path).absolutePath()).constData(), &st), 0);
        // st_mode also holds the file type. The mask leaves the permission bits, and 0700 grants
        // access to the owner alone.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(r.path.startsWith(m_dir->path()));
    }

    void aFolderOpenToOthersOrALinkIsNotUsed()
    {
        // A link already occupies the name built from the user id, so the write has to succeed in
        // some other folder.
        const QString predictable = m_dir->path() + QStringLiteral("/folvarin-") + QString::number(::getuid());
        QDir().mkpath(m_dir->path() + QStringLiteral("/elsewhere"));
        QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/elsewhere"), predictable));
        const FileResult r = writePrivateTempFile(QStringLiteral("a.html"), "x");
        QVERIFY2(r.ok, qPrintable(r.error));
        // The slash matters: a sibling folder whose name merely begins with the same text is an
        // acceptable result.
        QVERIFY(!r.path.startsWith(predictable + QLatin1Char('/')));
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/elsewhere/a.html")));
    }

    void onlyTheLastSegmentOfTheNameCounts()
    {
        // The leading "../../" is dropped and "fora.html" remains. A bare ".." leaves no file
        // name, so that write must fail.
        const FileResult r = writePrivateTempFile(QStringLiteral("../../fora.html"), "x");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(QFileInfo(r.path).fileName(), QStringLiteral("fora.html"));
        QVERIFY(!writePrivateTempFile(QStringLiteral(".."), "x").ok);
    }

    // A TMPDIR that names no folder: the system's temporary folder, never the filesystem's root.
    void aMissingTmpdirFallsBackToTheSystemFolder()
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir->path() + QStringLiteral("/nao-existe")));
        QCOMPARE(systemTempFolder(), QStringLiteral("/tmp"));
        // This file lands in the shared /tmp, so the process id keeps simultaneous runs apart.
        const FileResult r = writePrivateTempFile(QStringLiteral("folvarin-test-%1.html").arg(QCoreApplication::applicationPid()), "x");
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY2(r.path.startsWith(QStringLiteral("/tmp/folvarin-")), qPrintable(r.path));
        // An empty base folder would produce a path starting at the root like this one.
        QVERIFY(!r.path.startsWith(QStringLiteral("/folvarin-")));
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/nao-existe")));
        // The file lies outside m_dir, so deleting that folder would leave it behind.
        QVERIFY(QFile::remove(r.path));

        // An existing TMPDIR is used as it is.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        // The result has its links resolved, so the expected path is made canonical too.
        QCOMPARE(systemTempFolder(), QDir(m_dir->path()).canonicalPath());
    }

    void cleanup()
    {
        qunsetenv("TMPDIR");
        m_dir.reset();
    }

private:
    // Owns the test's folder: filled by init() and emptied by cleanup(), which deletes the folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_private_temp, TestPrivateTemp)

} // namespace tst_private_temp
#include "tst_private_temp.moc"
