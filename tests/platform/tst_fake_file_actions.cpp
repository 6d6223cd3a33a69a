/*
 * Exercises the recording fake for file, print, link and clipboard actions. Each test makes calls,
 * then reads the kinds and targets the fake kept and the answers its callbacks gave. The context
 * argument decides timing: with a null context the answer comes before the call returns, with a
 * live one it waits for the event loop, and it is dropped if that object dies first.
 */
#include "fake_file_actions.h"
#include "test_main.h"

#include <QtTest>

namespace tst_fake_file_actions {

using namespace folvarin;
using folvarin::test::FakeFileActions;

class TestFakeFileActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordsCalls()
    {
        FakeFileActions files;
        QObject context;
        int answers = 0;
        files.openFile(QStringLiteral("/a.pdf"), &context, [&](bool ok) { answers += ok; });
        files.revealFile(QStringLiteral("/a.pdf"), &context, [&](bool ok) { answers += ok; });
        files.printFile(QStringLiteral("/b.pdf"), &context, [&](bool ok) { answers += ok; });
        files.openUrl(QStringLiteral("mailto:x@y.pt"), nullptr, [&](bool ok) { answers += ok; });
        files.setClipboardText(QStringLiteral("texto"));
        QCOMPARE(answers, 1); // the null-context answer comes at once, the others on a later turn
        QTRY_COMPARE(answers, 4);
        // Just one target, so the revealed file and the opened link are kept under kinds other
        // than "open".
        QCOMPARE(files.targets(QStringLiteral("open")), QStringList{QStringLiteral("/a.pdf")});
        QCOMPARE(files.count(QStringLiteral("print")), 1);
        QCOMPARE(files.clipboard, QStringLiteral("texto"));
        // Four calls with an answer plus the clipboard write, which is recorded too although it
        // has no callback.
        QCOMPARE(files.calls.size(), std::size_t(5));
    }

    void failures()
    {
        FakeFileActions files;
        files.failPrinting = true;
        std::optional<bool> printed;
        files.printFile(QStringLiteral("/b.pdf"), nullptr, [&](bool ok) { printed = ok; });
        QCOMPARE(printed, std::optional<bool>(false));
        // Nothing here called openFile: a print that fails leaves an "open" record for the same
        // file.
        QCOMPARE(files.targets(QStringLiteral("open")), QStringList{QStringLiteral("/b.pdf")});
        files.failAll = true;
        std::optional<bool> opened;
        files.openFile(QStringLiteral("/c.pdf"), nullptr, [&](bool ok) { opened = ok; });
        QCOMPARE(opened, std::optional<bool>(false));
    }

    void silentAfterContextIsGone()
    {
        FakeFileActions files;
        bool called = false;
        auto *context = new QObject;
        files.openFile(QStringLiteral("/a.pdf"), context, [&](bool) { called = true; });
        // The event loop has not run since the call, so the answer is still pending when its
        // context dies.
        delete context;
        QTest::qWait(50);
        QVERIFY(!called);
        // Losing the context silences the answer but keeps the record of the call.
        QCOMPARE(files.count(QStringLiteral("open")), 1);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_fake_file_actions, TestFakeFileActions)

} // namespace tst_fake_file_actions
#include "tst_fake_file_actions.moc"
