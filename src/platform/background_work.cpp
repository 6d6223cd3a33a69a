#include "platform/background_work.h"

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

} // namespace folvarin
