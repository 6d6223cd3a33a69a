#include "platform/background_work.h"

#include <QMetaObject>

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

namespace handoff {

Receiver::Receiver(QObject *context, std::shared_ptr<Link> link, std::function<void()> take)
    : QObject(context), m_link(std::move(link)), m_take(std::move(take))
{
    const std::lock_guard lock(m_link->lock);
    m_link->receiver = this;
}

Receiver::~Receiver()
{
    const std::lock_guard lock(m_link->lock);
    m_link->receiver = nullptr;
}

void Receiver::wake(const Link &link)
{
    if (link.receiver)
        QMetaObject::invokeMethod(link.receiver, "arrived", Qt::QueuedConnection);
}

void Receiver::arrived()
{
    // One value per receiver; `take` may end the context, and this with it.
    std::function<void()> take = std::exchange(m_take, nullptr);
    deleteLater();
    if (take)
        take();
}

} // namespace handoff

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
