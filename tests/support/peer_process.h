#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace folvarin::test {

// A peer of the tests' own (a program of tests/support/peers, built beside the test programs) in a
// process of its own: it says "port <n>" once it listens on 127.0.0.1, then a line for each thing
// it does, and ends when the test does.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    QString error() const { return m_error; }
    quint16 port() const { return m_port; }

    // What it said so far, its "port" line first.
    QStringList lines();
    // Waits for a line starting with `prefix` (said earlier or later) and returns it.
    std::optional<QString> waitForLine(const QString &prefix, int timeoutMs);

    // The program called `name` beside the tests; empty when it is not built.
    static QString programPath(const QString &name);

protected:
    // False, with error() telling why, when it did not start or named no port.
    bool startProgram(const QString &name, const QStringList &arguments);
    void setError(const QString &error) { m_error = error; }

private:
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace folvarin::test
