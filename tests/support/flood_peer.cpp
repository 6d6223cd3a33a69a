#include "flood_peer.h"

#include "memory_probe.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace folvarin::test {

FloodPeer::~FloodPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWorkWaitMs);
    }
}

QString FloodPeer::programPath()
{
    const QFileInfo fi(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("folvarin_flood_server")));
    return fi.isExecutable() ? fi.canonicalFilePath() : QString();
}

QString FloodPeer::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Chunked: return QStringLiteral("chunked");
    case Kind::Length: return QStringLiteral("length");
    case Kind::Header: return QStringLiteral("header");
    case Kind::Redirect302: return QStringLiteral("redirect302");
    case Kind::Redirect307: return QStringLiteral("redirect307");
    case Kind::GzipLength: return QStringLiteral("gzip-length");
    case Kind::GzipChunked: return QStringLiteral("gzip-chunked");
    case Kind::DeflateLength: return QStringLiteral("deflate-length");
    case Kind::DeflateChunked: return QStringLiteral("deflate-chunked");
    }
    return {};
}

bool FloodPeer::start(Kind kind, const QByteArray &answer, int floods)
{
    const QString program = programPath();
    if (program.isEmpty()) {
        m_error = QStringLiteral("folvarin_flood_server is not built beside the tests");
        return false;
    }
    QFile file(m_dir.filePath(QStringLiteral("answer.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.flush()) {
        m_error = QStringLiteral("cannot write the answer file");
        return false;
    }
    file.close();
    m_process.setProgram(program);
    m_process.setArguments({file.fileName(), kindName(kind), QString::number(floods)});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kWorkWaitMs)) {
        m_error = QStringLiteral("the server did not start: ") + m_process.errorString();
        return false;
    }
    const std::optional<QString> port = waitForLine(QStringLiteral("port "), kWorkWaitMs);
    m_port = port ? quint16(port->mid(5).toUInt()) : 0;
    if (!m_port)
        m_error = QStringLiteral("the server named no port");
    return m_port != 0;
}

QUrl FloodPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QStringList FloodPeer::lines()
{
    // What the pipe holds now, whether or not an event loop ran since.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
    }
    m_partial += m_process.readAllStandardOutput();
    for (qsizetype nl = m_partial.indexOf('\n'); nl >= 0; nl = m_partial.indexOf('\n')) {
        m_lines << QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
    }
    return m_lines;
}

std::optional<QString> FloodPeer::waitForLine(const QString &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                return line;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

namespace {

std::optional<CallEnd> waitForCall(const StartCall &start, int limitMs)
{
    QEventLoop loop;
    std::optional<CallEnd> out;
    start([&](CallEnd end) {
        out = std::move(end);
        loop.quit();
    });
    if (!out) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

void say(const char *key, const QString &value)
{
    std::printf("%s\t%s\n", key, qPrintable(QString(value).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

} // namespace

int reportFloodedCall(const StartCall &start, int limitMs, const std::function<QString()> &state, int idleMs)
{
    capResidentMemory(residentKb() + 1024 * 1024);
    // The peak from here on is the call's own; where it cannot be started again, the growth of the
    // peak so far is what is measured.
    const qint64 before = resetPeakResident() ? residentKb() : peakResidentKb();
    QElapsedTimer clock;
    clock.start();
    const std::optional<CallEnd> flooded = waitForCall(start, limitMs);
    const qint64 ms = clock.elapsed();
    say("ended", flooded ? QStringLiteral("1") : QStringLiteral("0"));
    say("error", flooded && !flooded->ok ? flooded->text : QString());
    say("ms", QString::number(ms));
    if (idleMs > 0) {
        // Whatever went on reading for the call after its end would show here.
        const qint64 cpuBefore = processorMs();
        QEventLoop idle;
        QTimer::singleShot(idleMs, &idle, &QEventLoop::quit);
        idle.exec();
        say("idleCpuMs", QString::number(processorMs() - cpuBefore));
    }
    say("grownKb", QString::number(peakResidentKb() - before));
    if (state)
        say("state", state());
    const std::optional<CallEnd> next = waitForCall(start, limitMs);
    say("next", !next ? QStringLiteral("no answer") : next->ok ? QStringLiteral("ok") : next->text);
    say("detail", next && next->ok ? next->text : QString());
    return 0;
}

QString checkHostileRun(const ChildRun &run, FloodPeer &peer, FloodPeer::Kind kind, const QString &who,
                        QStringList *failures)
{
    const auto check = [&](bool ok, const QString &what) {
        if (!ok)
            *failures << who + QStringLiteral(": ") + what;
        return ok;
    };
    if (!check(run.finished && run.exitCode == 0, QStringLiteral("the child failed: ") + run.errors.right(500))
        || !check(run.said.value(QStringLiteral("ended")) == QLatin1String("1"), QStringLiteral("the call never ended")))
        return {};
    const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
    check(ms < kFastFailureMs, QStringLiteral("failed after %1 ms").arg(ms));
    const qint64 grown = run.said.value(QStringLiteral("grownKb")).toLongLong();
    check(grown < kGrowthLimitKb, QStringLiteral("peak memory +%1 KiB").arg(grown));
    const qint64 idleCpu = run.said.value(QStringLiteral("idleCpuMs"), QStringLiteral("-1")).toLongLong();
    check(idleCpu >= 0 && idleCpu < kIdleCpuLimitMs, QStringLiteral("%1 ms of processor time in the 10 s after").arg(idleCpu));
    // Nothing went to the redirect's address, and the next call was a request of its own.
    const QStringList requests = peer.lines().filter(QStringLiteral("request "));
    check(requests.filter(QStringLiteral("/endless")).isEmpty() && requests.size() == 2,
          QStringLiteral("the peer had ") + requests.join(u'|'));
    // The endless header was left: the peer's writing failed once the connection was closed.
    std::optional<QString> dropped;
    if (kind == FloodPeer::Kind::Header)
        check(bool(dropped = peer.waitForLine(QStringLiteral("dropped "), 30000)), QStringLiteral("the peer went on writing"));
    return QStringLiteral("failed after %1 ms (%2), peak memory +%3 KiB, %4 ms of processor time in the 10 s after%5")
        .arg(ms)
        .arg(run.said.value(QStringLiteral("error")).left(120))
        .arg(grown)
        .arg(idleCpu)
        .arg(dropped ? QStringLiteral(", ") + *dropped : QString());
}

} // namespace folvarin::test
