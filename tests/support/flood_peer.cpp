/*
 * Runs both sides of a flood test: the parent starts the server program, a child makes the calls
 * and measures itself, and the parent judges the figures. reportFloodedCall prints named values
 * through sayToParent and checkHostileRun looks up the same names in `said`, so a name must change
 * in both places at once. The peer handed to the check must have served that one child alone,
 * since its requests are counted.
 */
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

namespace folvarin::test {

// With no default case, a compiler that warns of unhandled enumerators points at a Kind added
// without a name here. A value outside the enum gives an empty string.
QString FloodPeer::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Chunked: return QStringLiteral("chunked");
    case Kind::Length: return QStringLiteral("length");
    case Kind::Header: return QStringLiteral("header");
    case Kind::Headers: return QStringLiteral("headers");
    case Kind::ChunkLine: return QStringLiteral("chunk-line");
    case Kind::Redirect302: return QStringLiteral("redirect302");
    case Kind::Redirect307: return QStringLiteral("redirect307");
    case Kind::GzipLength: return QStringLiteral("gzip-length");
    case Kind::GzipChunked: return QStringLiteral("gzip-chunked");
    case Kind::DeflateLength: return QStringLiteral("deflate-length");
    case Kind::DeflateChunked: return QStringLiteral("deflate-chunked");
    case Kind::Reset: return QStringLiteral("reset");
    }
    return {};
}

bool FloodPeer::start(Kind kind, const QByteArray &answer, int floods)
{
    QFile file(m_dir.filePath(QStringLiteral("answer.json")));
    // write() may only fill QFile's buffer, so the flush is what brings out a full disk here,
    // before the server is started on a file cut short.
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.flush()) {
        setError(QStringLiteral("cannot write the answer file"));
        return false;
    }
    file.close();
    return startProgram(QStringLiteral("folvarin_flood_server"), {file.fileName(), kindName(kind), QString::number(floods)});
}

QUrl FloodPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

namespace {

std::optional<CallEnd> waitForCall(const StartCall &start, int limitMs)
{
    QEventLoop loop;
    std::optional<CallEnd> out;
    // `start` may call back before it returns. A quit() on a loop that is not yet running would be
    // lost, so the loop is entered only while `out` is still empty.
    start([&](CallEnd end) {
        out = std::move(end);
        loop.quit();
    });
    if (!out) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Empty when `limitMs` passed without an end, which the callers tell apart from a call that
    // ended in an error.
    return out;
}

} // namespace

int reportFloodedCall(const StartCall &start, int limitMs, const std::function<QString()> &state, int idleMs)
{
    // The figures are in KiB, so 1024 * 1024 of them put the cap 1 GiB above the present size. It
    // is set before the call, so that a client that keeps all it reads ends this process and does
    // not exhaust the machine.
    capResidentMemory(residentKb() + 1024 * 1024);
    // The peak from here on is the call's own; where it cannot be started again, the growth of the
    // peak so far is what is measured.
    const qint64 before = resetPeakResident() ? residentKb() : peakResidentKb();
    QElapsedTimer clock;
    clock.start();
    const std::optional<CallEnd> flooded = waitForCall(start, limitMs);
    // Read before anything is printed or idled through, so that the time is the call's alone.
    const qint64 ms = clock.elapsed();
    sayToParent(QStringLiteral("ended"), flooded ? QStringLiteral("1") : QStringLiteral("0"));
    sayToParent(QStringLiteral("error"), flooded && !flooded->ok ? flooded->text : QString());
    sayToParent(QStringLiteral("ms"), QString::number(ms));
    if (idleMs > 0) {
        // Whatever went on reading for the call after its end would show here.
        const qint64 cpuBefore = processorMs();
        QEventLoop idle;
        QTimer::singleShot(idleMs, &idle, &QEventLoop::quit);
        idle.exec();
        sayToParent(QStringLiteral("idleCpuMs"), QString::number(processorMs() - cpuBefore));
    }
    // Taken after the idle window and before the next call: late growth from the flooded call
    // counts, the second call's memory does not.
    sayToParent(QStringLiteral("grownKb"), QString::number(peakResidentKb() - before));
    if (state)
        sayToParent(QStringLiteral("state"), state());
    const std::optional<CallEnd> next = waitForCall(start, limitMs);
    sayToParent(QStringLiteral("next"), !next ? QStringLiteral("no answer") : next->ok ? QStringLiteral("ok") : next->text);
    sayToParent(QStringLiteral("detail"), next && next->ok ? next->text : QString());
    return 0;
}

QString checkHostileRun(const ChildRun &run, FloodPeer &peer, FloodPeer::Kind kind, const QString &who,
                        QStringList *failures)
{
    // Hands `ok` back, so that a check can also decide an early return; where the result is
    // ignored, the run goes on and several failures can be collected.
    const auto check = [&](bool ok, const QString &what) {
        if (!ok)
            *failures << who + QStringLiteral(": ") + what;
        return ok;
    };
    // Without a child that ran to its end and a call that ended, the figures below mean nothing,
    // so these two alone stop the check. The second is not tried when the first fails, which
    // leaves one message for one cause.
    if (!check(run.finished && run.exitCode == 0, QStringLiteral("the child failed: ") + run.errors.right(500))
        || !check(run.said.value(QStringLiteral("ended")) == QLatin1String("1"), QStringLiteral("the call never ended")))
        return {};
    const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
    const qint64 grown = run.said.value(QStringLiteral("grownKb")).toLongLong();
    check(grown < kGrowthLimitKb, QStringLiteral("peak memory +%1 KiB").arg(grown));
    // A child run without an idle window never says idleCpuMs. The default of -1 then fails the
    // check, where a 0 would have passed as a perfect result.
    const qint64 idleCpu = run.said.value(QStringLiteral("idleCpuMs"), QStringLiteral("-1")).toLongLong();
    check(idleCpu >= 0 && idleCpu < kIdleCpuLimitMs, QStringLiteral("%1 ms of processor time in the 10 s after").arg(idleCpu));
    // Nothing went to the redirect's address, and the next call was a request of its own.
    const QStringList requests = peer.lines().filter(QStringLiteral("request "));
    // Two requests are the flooded call and the one after it; a silent retry would make a third.
    check(requests.filter(QStringLiteral("/endless")).isEmpty() && requests.size() == 2,
          QStringLiteral("the peer had ") + requests.join(u'|'));
    // The endless head or chunk line was left: the peer's writing failed once the connection was closed.
    std::optional<QString> dropped;
    // For the other kinds nothing is waited for: `dropped` stays empty and the summary ends
    // without that part.
    if (kind == FloodPeer::Kind::Header || kind == FloodPeer::Kind::Headers || kind == FloodPeer::Kind::ChunkLine)
        check(bool(dropped = peer.waitForLine(QStringLiteral("dropped "), kWorkWaitMs)), QStringLiteral("the peer went on writing"));
    return QStringLiteral("failed after %1 ms (%2), peak memory +%3 KiB, %4 ms of processor time in the 10 s after%5")
        .arg(ms)
        .arg(run.said.value(QStringLiteral("error")).left(120))
        .arg(grown)
        .arg(idleCpu)
        .arg(dropped ? QStringLiteral(", ") + *dropped : QString());
}

} // namespace folvarin::test
