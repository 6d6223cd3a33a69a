#include "memory_probe.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

qint64 processorMs(qint64 pid)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The command name, in parentheses, may hold spaces: the fields are counted after it.
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong(); // utime, stime
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

void capResidentMemory(qint64 capKb)
{
    // Read without allocating, with a file kept open: a watch that ran through the allocator (or,
    // sanitised, its quarantine) would itself cost the processor time and memory it watches.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    std::thread([fd, capKb, pageKb] {
        char text[128];
        for (;;) {
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            if (n > 0) {
                text[n] = '\0';
                char *end = nullptr;
                std::strtoll(text, &end, 10); // size, then resident pages
                const qint64 kb = std::strtoll(end, nullptr, 10) * pageKb;
                if (kb > capKb) {
                    std::fprintf(stderr, "resident memory %lld KiB passed the cap of %lld KiB\n", (long long)kb,
                                 (long long)capKb);
                    std::fflush(stderr);
                    std::_Exit(3);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
}

} // namespace folvarin::test
