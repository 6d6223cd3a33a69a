#include "test_main.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace tst_test_watchdog {

using namespace folvarin::test;

// A test function that works on long after a short watchdog is up.
class Outlasting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void worksOn() { QTest::qWait(kWorkWaitMs); }
};

// QtTest stops a test function that runs longer than its watchdog (5 minutes unless told): on a
// loaded machine a long test function must run on while its test is inside ctest's limit.
class TestTestWatchdog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A test started without a setting of its own gets ctest's limit, longer than any wait for work.
    void watchdogIsTheTestLimit()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QTEST_FUNCTION_TIMEOUT"));
        const ChildRun run = runSelfAsChild({QStringLiteral("--watchdog")}, kWorkWaitMs, env);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.said.value(QStringLiteral("watchdog")), QString::number(qint64(testLimitSeconds()) * 1000));
        QVERIFY(qint64(testLimitSeconds()) * 1000 > kWorkWaitMs);
    }

    // A QTRY_ wait without a time of its own lasts the ceiling for work, not QtTest's 5 s: work that
    // a loaded machine makes take longer than that still ends the wait.
    void tryWaitsOutlastQtTestsDefault()
    {
        bool done = false;
        QTimer::singleShot(5500, [&done] { done = true; });
        QTRY_VERIFY(done);
    }

    // QtTest reads that setting in milliseconds and stops a function that outlasts it.
    void aFunctionOutlastingItsWatchdogIsStopped()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("1000"));
        const ChildRun run = runSelfAsChild({QStringLiteral("--outlast")}, kWorkWaitMs, env);
        // Left alone it would pass after its wait; stopped, it ends abnormally naming the function.
        QVERIFY(run.finished);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.errors.contains(QStringLiteral("worksOn function time: ")), qPrintable(run.errors));
    }
};

} // namespace tst_test_watchdog

FOLVARIN_TEST_MAIN(tst_test_watchdog)
{
    using namespace tst_test_watchdog;
    if (argc == 2 && qstrcmp(argv[1], "--watchdog") == 0) {
        std::printf("watchdog\t%s\n", qgetenv("QTEST_FUNCTION_TIMEOUT").constData());
        std::fflush(stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--outlast") == 0) {
        Outlasting o;
        char *args[] = {argv[0], nullptr};
        return QTest::qExec(&o, 1, args);
    }
    TestTestWatchdog t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_test_watchdog.moc"
