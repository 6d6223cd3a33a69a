#include "test_main.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace folvarin::test {

namespace {

std::map<std::string, TestMain> &registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

QString &runningName()
{
    static QString name;
    return name;
}

} // namespace

bool registerTestMain(const char *name, TestMain main)
{
    // Two files of one program under one name would run the wrong test.
    if (!registry().emplace(name, main).second) {
        std::fprintf(stderr, "Two tests are registered as %s.\n", name);
        std::abort();
    }
    return true;
}

int testLimitSeconds()
{
    return FOLVARIN_TEST_LIMIT_S;
}

int runRegisteredTest(int argc, char **argv)
{
    // Read by QtTest when the test starts (milliseconds); an explicit setting stays.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(testLimitSeconds()) * 1000));
    const auto &tests = registry();
    const auto found = argc >= 2 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "Usage: %s <test> [QtTest options]\nTests:\n", argc > 0 ? argv[0] : "tests");
        for (const auto &[name, main] : tests)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    runningName() = QString::fromStdString(found->first);
    std::vector<char *> rest;
    rest.push_back(argv[0]);
    for (int i = 2; i < argc; ++i)
        rest.push_back(argv[i]);
    rest.push_back(nullptr);
    return found->second(argc - 1, rest.data());
}

QStringList selfArguments()
{
    return {runningName()};
}

ChildRun runSelfAsChild(const QStringList &arguments, int timeoutMs, const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(selfArguments() << arguments);
    p.start();
    ChildRun r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(kWorkWaitMs);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            r.said.insert(line.left(tab), line.mid(tab + 1));
    }
    return r;
}

void sayToParent(const QString &key, const QString &value)
{
    std::printf("%s\t%s\n", qPrintable(key), qPrintable(QString(value).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

} // namespace folvarin::test
