#include "memory_probe.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace folvarin::test {

namespace {

qint64 statusKb(qint64 pid, const QByteArray &key)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 residentKb(qint64 pid)
{
    return statusKb(pid, "VmRSS");
}

qint64 peakResidentKb(qint64 pid)
{
    return statusKb(pid, "VmHWM");
}

bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

void capResidentMemory(qint64 capKb)
{
    std::thread([capKb] {
        for (;;) {
            const qint64 kb = residentKb();
            if (kb > capKb) {
                std::fprintf(stderr, "resident memory %lld KiB passed the cap of %lld KiB\n", (long long)kb,
                             (long long)capKb);
                std::fflush(stderr);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
}

} // namespace folvarin::test
