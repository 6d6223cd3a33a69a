#include "platform/files/desktop_file_actions.h"
#include "test_main.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_desktop_file_actions {

using namespace folvarin;

// Stands in for the desktop: records what would have been opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void handle(const QUrl &url) { urls << url; }
};

class TestDesktopFileActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_recorder.urls.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "handle");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_recorder, "handle");
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void openAndReveal()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
        DesktopFileActions actions;
        // No file manager on the bus: the folder is shown.
        actions.fileManagerService.clear();
        QObject context;
        bool opened = false;
        actions.openFile(file, &context, [&](bool ok) { opened = ok; });
        QTRY_VERIFY(opened);
        bool revealed = false;
        actions.revealFile(file, &context, [&](bool ok) { revealed = ok; });
        QTRY_VERIFY(revealed);
        QCOMPARE(m_recorder.urls.size(), 2);
        QCOMPARE(m_recorder.urls[0], QUrl::fromLocalFile(file));
        QCOMPARE(m_recorder.urls[1], QUrl::fromLocalFile(dir.path()));
    }

    void openUrl()
    {
        DesktopFileActions actions;
        actions.openUrl(QStringLiteral("mailto:ana@x.pt?subject=Relat%C3%B3rio"), nullptr, {});
        QCOMPARE(m_recorder.urls.size(), 1);
        QCOMPARE(m_recorder.urls[0].scheme(), QStringLiteral("mailto"));
    }

    void printSucceeds()
    {
        DesktopFileActions actions;
        actions.printProgram = QStringLiteral("true");
        QObject context;
        std::optional<bool> result;
        actions.printFile(QStringLiteral("/tmp/x.pdf"), &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QVERIFY(m_recorder.urls.isEmpty());
    }

    void failedPrintingOpensTheFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("non-zero exit") << QStringLiteral("false");
        QTest::newRow("cannot start") << QStringLiteral("/nonexistent/folvarin-lp");
    }
    void failedPrintingOpensTheFile()
    {
        QFETCH(QString, program);
        DesktopFileActions actions;
        actions.printProgram = program;
        QObject context;
        std::optional<bool> result;
        actions.printFile(QStringLiteral("/tmp/x.pdf"), &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        QCOMPARE(m_recorder.urls.size(), 1);
        QCOMPARE(m_recorder.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf")));
    }

    void printingAloneNeverOpensTheFile()
    {
        DesktopFileActions actions;
        actions.printProgram = QStringLiteral("false");
        QObject context;
        std::optional<bool> result;
        actions.printFileOnly(QStringLiteral("/tmp/x.pdf"), &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        QVERIFY(m_recorder.urls.isEmpty());
    }

    void fileNameReachesPrinterAsOneArgument()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("fake-lp"));
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(out).toUtf8());
        }
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString nasty = dir.filePath(QStringLiteral("a b; touch pwned $(id).pdf"));
        DesktopFileActions actions;
        actions.printProgram = script;
        QObject context;
        std::optional<bool> result;
        actions.printFile(nasty, &context, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("1\n") + nasty + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void noAnswerAfterContextIsGone()
    {
        DesktopFileActions actions;
        actions.printProgram = QStringLiteral("true");
        bool called = false;
        auto *context = new QObject;
        actions.printFile(QStringLiteral("/tmp/x.pdf"), context, [&](bool) { called = true; });
        actions.openFile(QStringLiteral("/tmp/x.pdf"), context, [&](bool) { called = true; });
        delete context;
        QTest::qWait(500);
        QVERIFY(!called);
    }

    void clipboard()
    {
        DesktopFileActions actions;
        actions.setClipboardText(QStringLiteral("Relatório copiado"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Relatório copiado"));
    }

private:
    UrlRecorder m_recorder;
};

FOLVARIN_QTEST_MAIN(tst_desktop_file_actions, TestDesktopFileActions)

} // namespace tst_desktop_file_actions
#include "tst_desktop_file_actions.moc"
