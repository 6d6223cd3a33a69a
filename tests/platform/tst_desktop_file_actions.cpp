/*
 * Checks how files and links are handed to the desktop, to a print program and to the clipboard,
 * without opening a real application. Before each test the file and mailto schemes are routed to a
 * recorder, which keeps the URLs in the order they arrive. Printing runs a substitute program
 * whose exit decides the answer. Answers come through callbacks tied to a context object, so the
 * tests wait on the event loop for them. File names with shell characters or bytes that are not
 * UTF-8 must arrive intact.
 */
#include "platform/files/desktop_file_actions.h"
#include "folder_move_files.h"
#include "test_main.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // Qt calls the handler by its name through the meta-object, so the slot must keep the name
        // given here. The registration is process-wide, which is why cleanup undoes it.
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
        QVERIFY(openedThenRevealed(actions, file, &context));
        QCOMPARE(m_recorder.urls.size(), 2);
        QCOMPARE(m_recorder.urls[0], QUrl::fromLocalFile(file));
        // The fallback opens the folder that contains the file, not the file itself.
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
        // The optional stays empty until the callback runs, which keeps "no answer yet" apart from
        // an answer of false.
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QVERIFY(m_recorder.urls.isEmpty());
    }

    void failedPrintingOpensTheFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("non-zero exit") << QStringLiteral("false");
        // A program that cannot start never emits QProcess::finished, so this row needs a
        // different path to the answer than a non-zero exit does.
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
        // The answer is about printing, so it stays false even though the file was then opened
        // instead.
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
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        // QString::arg replaces only %1; the %s is left for the shell's printf. The script writes
        // its argument count, then its first argument.
        const QString script = fakePrinter(dir, QStringLiteral("printf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(out));
        QVERIFY(!script.isEmpty());
        // Passed through a shell, this name would split at the spaces and the semicolon and run
        // id. As a single argument it gives a count of 1 and comes back unchanged.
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

    // A name that is not UTF-8 in a folder that is not either: the desktop gets a file URL whose
    // encoded bytes are the file's own, and the printer a path it can open, to the same bytes.
    void aNameThatIsNotUtf8ReachesTheDesktopByItsBytes()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/arquivo_\xe9";
        // The literal is split after \xba because a hex escape takes every hex digit that follows
        // and would swallow the 1.
        const QByteArray file = folder + "/fatura\xff\xfe n\xba" "1.pdf";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        // Declared after dir, so it runs first and removes the folder by its bytes before
        // QTemporaryDir cleans up the rest.
        auto tidy = qScopeGuard([&] { test::removeTreeByBytes(folder); });
        {
            QFile f;
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // AutoCloseHandle gives the descriptor to QFile, and the inner block ends its life, so
            // the content is flushed before anything reads the file.
            QVERIFY(fd >= 0 && f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(f.write("%PDF-1.4 fatura"), qint64(15));
        }
        const NativePath path = NativePath::fromBytes(file);
        // No text stands for these bytes, so the path has to travel as bytes from here on.
        QVERIFY(!path.text());
        DesktopFileActions actions;
        actions.fileManagerService.clear();
        QObject context;
        QVERIFY(openedThenRevealed(actions, path, &context));
        QCOMPARE(m_recorder.urls.size(), 2);
        // Compared in encoded form, where each odd byte stays visible: the folder's \xe9 becomes
        // %E9. The slash is excluded from encoding so the path keeps its separators.
        QCOMPARE(m_recorder.urls[0].toEncoded(), "file://" + file.toPercentEncoding("/"));
        QCOMPARE(m_recorder.urls[1].toEncoded(), "file://" + folder.toPercentEncoding("/"));

        const QString out = dir.filePath(QStringLiteral("printed"));
        // The script copies what it can read from its argument. Comparing content rather than the
        // name proves that the path opens the right file, however it is spelled.
        const QString script =
            fakePrinter(dir, QStringLiteral("printf '%s\\n' \"$#\" > '%1.args'\ncat \"$1\" > '%1'\n").arg(out));
        QVERIFY(!script.isEmpty());
        actions.printProgram = script;
        std::optional<bool> printed;
        actions.printFileOnly(path, &context, [&](bool ok) { printed = ok; });
        QTRY_VERIFY(printed.has_value());
        QVERIFY(*printed);
        QFile args(out + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("1\n"));
        QFile copy(out);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 fatura"));
    }

    void noAnswerAfterContextIsGone()
    {
        DesktopFileActions actions;
        actions.printProgram = QStringLiteral("true");
        bool called = false;
        auto *context = new QObject;
        actions.printFile(QStringLiteral("/tmp/x.pdf"), context, [&](bool) { called = true; });
        actions.openFile(QStringLiteral("/tmp/x.pdf"), context, [&](bool) { called = true; });
        // The context goes before the event loop runs again, so both answers are still pending. An
        // answer given inside the calls themselves would fail the test as well.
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
    // A print program in `dir` that runs `body` as a shell script; its path, empty if it could not be written.
    static QString fakePrinter(const QTemporaryDir &dir, const QString &body)
    {
        const QString script = dir.filePath(QStringLiteral("fake-lp"));
        QFile f(script);
        const QByteArray text = QStringLiteral("#!/bin/sh\n").toUtf8() + body.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return {};
        // Closing flushes the script and gives up the write handle; Linux refuses to execute a
        // file that is still open for writing.
        f.close();
        if (!QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return {};
        return script;
    }

    // `file` opened, then its folder shown; true once both have answered yes.
    static bool openedThenRevealed(DesktopFileActions &actions, const NativePath &file, QObject *context)
    {
        bool opened = false;
        actions.openFile(file, context, [&](bool ok) { opened = ok; });
        // The reveal starts only after the open has answered, which fixes the order of the
        // recorded URLs. An answer of false leaves the flag unset and ends in the timeout.
        if (!QTest::qWaitFor([&] { return opened; }, folvarin::test::kWorkWaitMs))
            return false;
        bool revealed = false;
        actions.revealFile(file, context, [&](bool ok) { revealed = ok; });
        return QTest::qWaitFor([&] { return revealed; }, folvarin::test::kWorkWaitMs);
    }

    UrlRecorder m_recorder;
};

FOLVARIN_QTEST_MAIN(tst_desktop_file_actions, TestDesktopFileActions)

} // namespace tst_desktop_file_actions
#include "tst_desktop_file_actions.moc"
