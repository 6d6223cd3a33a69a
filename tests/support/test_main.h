// The tests of one layer share a program, which runs the test named by its first argument: one
// file's main is registered under the file's name rather than defined as main().
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace folvarin::test {

using TestMain = int (*)(int argc, char **argv);

bool registerTestMain(const char *name, TestMain main);

// How long a test waits for work it started to end (an answer, a backup enciphered with its key
// derived from a password): only a test that fails waits this long, and a busy machine running
// the sanitised build takes many times what a quiet one does.
inline constexpr int kWorkWaitMs = 120000;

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
