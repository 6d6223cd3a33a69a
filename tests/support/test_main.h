// The tests of one layer share a program, which runs the test named by its first argument: one
// file's main is registered under the file's name rather than defined as main().
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest/qtestcase.h>

namespace folvarin::test {

using TestMain = int (*)(int argc, char **argv);

bool registerTestMain(const char *name, TestMain main);

// How long a test waits for work it started to end (an answer, a backup enciphered with its key
// derived from a password): only a test that fails waits this long, and a busy machine running
// the sanitised build takes many times what a quiet one does.
inline constexpr int kWorkWaitMs = 120000;

// ctest's limit for one whole test, in seconds: tests/CMakeLists.txt sets that limit and this from
// one value. Each test function's QtTest watchdog is set to it too (unless QTEST_FUNCTION_TIMEOUT
// says otherwise), so a function that works long on a loaded machine runs on while its test is
// inside its limit.
int testLimitSeconds();

// The first argument removed, then the test registered under it run; 2 when there is none.
int runRegisteredTest(int argc, char **argv);

// The arguments that start this same test again in a child process of the same program.
QStringList selfArguments();

// This same test run again in a child process with `arguments` after its name: its exit code, its
// standard error, and its standard output's "key<TAB>value" lines.
struct ChildRun {
    bool finished = false; // false: killed at the time limit
    int exitCode = -1;
    QMap<QString, QString> said;
    QString errors;
};
ChildRun runSelfAsChild(const QStringList &arguments, int timeoutMs,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// The child's side: one "key<TAB>value" line on its standard output, the value's line breaks made
// spaces, written out at once.
void sayToParent(const QString &key, const QString &value);

} // namespace folvarin::test

#define FOLVARIN_TEST_MAIN(name)                                                                     \
    static int folvarinTestMain_##name(int argc, char **argv);                                       \
    [[maybe_unused]] static const bool folvarinTestRegistered_##name =                               \
        ::folvarin::test::registerTestMain(#name, &folvarinTestMain_##name);                         \
    static int folvarinTestMain_##name(int argc, char **argv)

// Qt's QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN, registered.
#define FOLVARIN_TEST_RUN_WITH(name, TestObject, ...)                                                \
    FOLVARIN_TEST_MAIN(name)                                                                         \
    {                                                                                                \
        QTest::Internal::callInitMain<TestObject>();                                                 \
        __VA_ARGS__                                                                                  \
        TestObject tc;                                                                               \
        return QTest::qExec(&tc, argc, argv);                                                        \
    }
#define FOLVARIN_QTEST_MAIN(name, TestObject) FOLVARIN_TEST_RUN_WITH(name, TestObject, QTEST_MAIN_SETUP())
#define FOLVARIN_QTEST_GUILESS_MAIN(name, TestObject)                                                \
    FOLVARIN_TEST_RUN_WITH(name, TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define FOLVARIN_QTEST_APPLESS_MAIN(name, TestObject) FOLVARIN_TEST_RUN_WITH(name, TestObject)

// QtTest's QTRY_ macros wait 5 s unless told otherwise: too short for work on a loaded machine
// running the sanitised build, so their default is the ceiling for work as well.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::folvarin::test::kWorkWaitMs)
#define QTRY_VERIFY2(expr, messageExpression)                                                        \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, ::folvarin::test::kWorkWaitMs)
