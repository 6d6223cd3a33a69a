#pragma once

#include "test_main.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace folvarin::test {

// The folvarin program built next to the tests, started as a user starts it in a sandbox of its own
// (home, settings and data folders) with the embedded store. Its window is drawn by Qt's VNC
// platform, so a test can look at what the program shows from outside, and a program that draws
// its screen when asked is one whose window's thread is running.
class RealProgram
{
public:
    RealProgram() = default;
    ~RealProgram();
    RealProgram(const RealProgram &) = delete;
    RealProgram &operator=(const RealProgram &) = delete;

    // The program's path; FOLVARIN_EXE names another. Empty when it is not built.
    static QString path();

    // Starts the program with `environment` added to the sandbox's; false (see error()) when it did not.
    bool start(const QString &sandbox, const QProcessEnvironment &environment = {});
    QString error() const { return m_error; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // What it wrote on its standard error so far.
    QString errors();
    void kill();

    // The whole screen as the program draws it now; null when it did not answer within `timeoutMs`.
    QImage screen(int timeoutMs = kWorkWaitMs);

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QByteArray m_errors;
};

} // namespace folvarin::test
