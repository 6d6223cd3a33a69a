/*
 * Runs a helper program and turns its standard output into a growing list of lines. startProgram()
 * launches it and waits for its "port" line, and waitForLine() polls lines(), which gathers
 * whatever has arrived. Lines are never taken out of the list, so earlier ones can still be found.
 */
#include "peer_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace folvarin::test {

PeerProcess::~PeerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWorkWaitMs);
    }
}

QString PeerProcess::programPath(const QString &name)
{
    const QFileInfo fi(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    return fi.isExecutable() ? fi.canonicalFilePath() : QString();
}

bool PeerProcess::startProgram(const QString &name, const QStringList &arguments)
{
    const QString program = programPath(name);
    if (program.isEmpty()) {
        m_error = name + QStringLiteral(" is not built beside the tests");
        return false;
    }
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // Only standard error passes through to the test's own; standard output stays in the pipe for
    // lines() to read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kWorkWaitMs)) {
        m_error = name + QStringLiteral(" did not start: ") + m_process.errorString();
        return false;
    }
    const std::optional<QString> port = waitForLine(QStringLiteral("port "), kWorkWaitMs);
    // "port 40123" loses its first five characters and gives 40123; text that is not a number
    // gives 0, which counts as no port.
    m_port = port ? quint16(port->mid(5).toUInt()) : 0;
    if (!m_port)
        m_error = name + QStringLiteral(" named no port");
    return m_port != 0;
}

QStringList PeerProcess::lines()
{
    // What the pipe holds now, whether or not an event loop ran since.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
    }
    // An unfinished line waits in m_partial for its newline, so "requ" followed by "est /a\n"
    // becomes one line, and no UTF-8 character is decoded in halves.
    m_partial += m_process.readAllStandardOutput();
    for (qsizetype nl = m_partial.indexOf('\n'); nl >= 0; nl = m_partial.indexOf('\n')) {
        m_lines << QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
    }
    return m_lines;
}

std::optional<QString> PeerProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The search starts from the first line each time, so a repeated call with the same prefix
        // returns the same line. It also comes before the exit checks, so the last words of an
        // ended process are still seen.
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                return line;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

} // namespace folvarin::test
