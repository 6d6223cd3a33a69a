#pragma once

#include "peer_process.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

namespace folvarin::test {

// The misbehaving HTTP server of tests/support/peers (the folvarin_flood_server program beside the
// tests) in a process of its own, so that it writes as fast as the socket takes whatever this
// process's event loop does: its first `floods` requests get the kind's answer (see the program),
// a 200 whose body never ends, chunked or with a Content-Length of 1 GB, a header that never ends,
// header lines that never end, a chunk size line that never ends, a redirect to an endless body
// on another host name, a compressed bomb, or `answer` cut short by a connection reset; every
// later one gets `answer` as a JSON 200. It says "request <target>" for each request and
// "dropped <bytes sent>" when a client leaves a flood.
class FloodPeer : public PeerProcess
{
public:
    enum class Kind {
        Chunked,
        Length,
        Header,
        Headers,
        ChunkLine,
        Redirect302,
        Redirect307,
        GzipLength,
        GzipChunked,
        DeflateLength,
        DeflateChunked,
        Reset,
    };
    // Its name on the program's command line: "chunked", "redirect302", "gzip-length"...
    static QString kindName(Kind kind);

    bool start(Kind kind, const QByteArray &answer, int floods = 1);
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;

private:
    QTemporaryDir m_dir;
};

// What a child that met a hostile answer may cost: peak memory, and processor time in the idle
// window after its failure (an idle process spends next to nothing). How soon it fails is no
// verdict (a busy machine decides that): what ended it is, its bound's own message rather than
// its deadline's; the benchmark shows the time.
inline constexpr qint64 kGrowthLimitKb = 64 * 1024;
inline constexpr int kIdleWindowMs = 10000;
inline constexpr qint64 kIdleCpuLimitMs = 1000;

struct ChildRun;

// The checks every hostile road shares, on a child (reportFloodedCall) that met it from `peer` and
// then made one good call: it ran to its end (its error is the caller's to judge), grew by little, idled after, sent
// nothing to a redirect's address and, facing an endless head or chunk line, dropped the
// connection. Each failure goes to `failures` behind `who`; the line returned sums up what was
// measured.
QString checkHostileRun(const ChildRun &run, FloodPeer &peer, FloodPeer::Kind kind, const QString &who,
                        QStringList *failures);

// How one call of a client ended: `text` is the error, or what the answer gave.
struct CallEnd {
    bool ok = false;
    QString text;
};
using StartCall = std::function<void(std::function<void(CallEnd)>)>;

// A child's side of a flood test, run in a process of its own so that the test's memory does not
// count: makes the flooded call with `start`, then the next one, each waited for up to `limitMs`,
// and prints for the parent (test::runSelfAsChild) "ended" (1 when the flooded call ended),
// "error", "ms" (its time), "grownKb" (how far its peak resident memory rose above the size before
// it), "state" (what `state` says after it), "next" ("ok" or the error) and "detail" (the next
// answer's text). With an `idleMs` window, the event loop runs on for that long after the flooded
// call has ended, before the next call: "idleCpuMs" is the processor time the process used in it,
// and "grownKb" the peak to its end. The process ends (exit code 3) if its memory passes 1 GiB more
// than at the start.
int reportFloodedCall(const StartCall &start, int limitMs, const std::function<QString()> &state = {},
                      int idleMs = 0);

} // namespace folvarin::test
