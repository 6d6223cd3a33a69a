/*
 * Checks how DesktopFileActions::revealFile behaves over D-Bus, using a private dbus-daemon so the
 * desktop's own session bus is left alone. Each test names the service to call; a fake file
 * manager registered on the bus records or withholds its answer, or nobody owns the name and the
 * call fails. Folder opening goes through QDesktopServices, where a recorder takes file URLs in
 * place of a real application. Setup must start the daemon and export its address before the
 * session connection is first used, and the recorder is shared, so each test clears it before its
 * request.
 */
#include "platform/files/desktop_file_actions.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace tst_reveal_in_file_manager {

using namespace folvarin;

// Stands in for the file manager on a private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Accumulates over calls, so comparing it with a one-element list also rules out a second URI.
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// A file manager that holds its answers until told: success, or an error as a broken one sends.
class SlowFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // QDBusConnection is a shared handle: the copy refers to the caller's connection, the one the
    // held calls arrive on and the replies must leave by.
    explicit SlowFileManager(QDBusConnection connection) : m_connection(std::move(connection)) {}
    QList<QDBusMessage> pending;

    void answerAll(bool fail)
    {
        // Each reply is built from its stored call, which ties it to the right sender and serial
        // number.
        for (const QDBusMessage &m : std::as_const(pending))
            m_connection.send(fail ? m.createErrorReply(QDBusError::Failed, QStringLiteral("no window"))
                                   : m.createReply());
        pending.clear();
    }
public Q_SLOTS:
    // Qt fills the trailing QDBusMessage with the call itself; it is not part of the D-Bus
    // signature, so callers still pass only the list and the string.
    void ShowItems(const QStringList &uris, const QString &startupId, const QDBusMessage &message)
    {
        Q_UNUSED(uris);
        Q_UNUSED(startupId);
        // Without this Qt would send an empty success reply as soon as the slot returns, and
        // nothing would be left to hold back.
        message.setDelayedReply(true);
        pending << message;
    }

private:
    QDBusConnection m_connection;
};

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were opened; empty means the folder fallback did not run.
    QList<QUrl> urls;
public Q_SLOTS:
    void handle(const QUrl &url) { urls << url; }
};

class TestRevealInFileManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        // Staying in the foreground keeps the daemon a direct child that cleanup can kill, and
        // descriptor 1 puts the address on the output QProcess reads.
        m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_bus.start();
        // Skipping here skips the whole class, since its tests need the bus.
        if (!m_bus.waitForStarted(folvarin::test::kWorkWaitMs))
            QSKIP("dbus-daemon is not available");
        // A started process may not have printed yet; waiting for a complete line avoids reading
        // an empty or cut address.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), folvarin::test::kWorkWaitMs);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Read by the session bus connection on its first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "handle");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_bus.kill();
        m_bus.waitForFinished(folvarin::test::kWorkWaitMs);
    }

    void selectsTheFileWhereTheFileManagerAnswers()
    {
        QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("fm"));
        QVERIFY(server.isConnected());
        FakeFileManager manager;
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
        // The object is registered before the name, so a caller that finds the service also finds
        // the object.
        QVERIFY2(server.registerService(QStringLiteral("org.folvarin.TestFileManager")),
                 qPrintable(server.lastError().message()));

        QTemporaryDir dir;
        // The space and the accented letter make the URI comparison below sensitive to how the
        // path is converted.
        const QString file = dir.filePath(QStringLiteral("relatório final.pdf"));
        DesktopFileActions actions;
        actions.fileManagerService = QStringLiteral("org.folvarin.TestFileManager");
        QObject context;
        // Empty means not called yet, which differs from called with false; the wait below relies
        // on that.
        std::optional<bool> result;
        m_recorder.urls.clear();
        actions.revealFile(file, &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
        QVERIFY(m_recorder.urls.isEmpty());
        server.unregisterService(QStringLiteral("org.folvarin.TestFileManager"));
    }

    void opensTheFolderWhereNoFileManagerAnswers()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        DesktopFileActions actions;
        // Nobody registers this name on the private bus, so the call ends in an error.
        actions.fileManagerService = QStringLiteral("org.folvarin.NobodyHere");
        QObject context;
        std::optional<bool> result;
        m_recorder.urls.clear();
        actions.revealFile(file, &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        // Opening the containing folder instead still counts as success.
        QVERIFY(*result);
        QCOMPARE(m_recorder.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    // The user leaves the page while the file manager is still busy: its answer, or its error
    // (which would open the folder), reaches nobody; a page still open gets it.
    void lateAnswerReachesOnlyAnOpenPage_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("shown, page closed") << false << true;
        QTest::newRow("error, page closed") << true << true;
        QTest::newRow("shown, page open") << false << false;
        QTest::newRow("error, page open") << true << false;
    }
    void lateAnswerReachesOnlyAnOpenPage()
    {
        QFETCH(bool, fail);
        QFETCH(bool, closeFirst);
        // The name is reused by each data row, so the row disconnects at its end; otherwise
        // connectToBus would hand back the existing connection.
        QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("slowfm"));
        QVERIFY(server.isConnected());
        SlowFileManager manager(server);
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.folvarin.SlowFileManager")));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        DesktopFileActions actions;
        actions.fileManagerService = QStringLiteral("org.folvarin.SlowFileManager");
        // On the heap so that it can be deleted while the request is pending.
        auto *page = new QWidget;
        std::optional<bool> result;
        m_recorder.urls.clear();
        actions.revealFile(file, page, [page, &result](bool ok) {
            page->setWindowTitle(QStringLiteral("answered"));
            result = ok;
        });
        // Makes sure the request has arrived and is being held before the page goes; otherwise the
        // row would not cover a late answer.
        QTRY_COMPARE(manager.pending.size(), 1);
        if (closeFirst)
            delete page;
        manager.answerAll(fail);
        if (closeFirst) {
            // An absence has no condition to wait for, so the event loop runs for a fixed time in
            // which a stray answer could arrive.
            QTest::qWait(300);
            QVERIFY(!result.has_value());
            QVERIFY(m_recorder.urls.isEmpty());
        } else {
            QTRY_VERIFY(result.has_value());
            QVERIFY(*result);
            QCOMPARE(page->windowTitle(), QStringLiteral("answered"));
            // With the page open, an error opens the folder once and a success opens nothing; both
            // report true.
            QCOMPARE(m_recorder.urls.size(), fail ? 1 : 0);
            delete page;
        }
        server.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        server.unregisterService(QStringLiteral("org.folvarin.SlowFileManager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("slowfm"));
    }

    void noFileManagerAndThePageGoneBeforeTheError()
    {
        QTemporaryDir dir;
        DesktopFileActions actions;
        actions.fileManagerService = QStringLiteral("org.folvarin.NobodyHere");
        auto *page = new QWidget;
        bool called = false;
        m_recorder.urls.clear();
        actions.revealFile(dir.filePath(QStringLiteral("a.pdf")), page, [page, &called](bool) {
            page->setWindowTitle(QStringLiteral("answered"));
            called = true;
        });
        // The event loop has not run in this test since the request, so a queued error can only be
        // handled after the page is gone.
        delete page;
        QTest::qWait(300);
        QVERIFY(!called);
        QVERIFY(m_recorder.urls.isEmpty());
    }

private:
    QProcess m_bus;
    QString m_address;
    UrlRecorder m_recorder;
};

FOLVARIN_QTEST_MAIN(tst_reveal_in_file_manager, TestRevealInFileManager)

} // namespace tst_reveal_in_file_manager
#include "tst_reveal_in_file_manager.moc"
