#include "platform/background_work.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace folvarin {

namespace {

// Enough threads that long jobs run side by side rather than one after the other; each one mostly
// waits on a disk, and an idle thread ends after a while.
struct LongWorkPool : QThreadPool {
    LongWorkPool()
    {
        setMaxThreadCount(64);
        setExpiryTimeout(30000);
    }
};

} // namespace

Q_GLOBAL_STATIC(LongWorkPool, longPool)

QThreadPool *longWorkPool()
{
    return longPool();
}

void yieldToTheWindow()
{
#ifdef Q_OS_LINUX
    // Per thread on Linux: the niceness of a thread id. A weight of about a tenth of the window's.
    constexpr int kNice = 10;
    const int tid = int(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(tid));
    if (errno == 0 && now < kNice)
        setpriority(PRIO_PROCESS, id_t(tid), kNice);
#endif
}

} // namespace folvarin
