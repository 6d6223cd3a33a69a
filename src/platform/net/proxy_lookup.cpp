#include "platform/net/proxy_lookup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace folvarin {

namespace {

constexpr int kKeptMs = 5000;

std::atomic<QNetworkProxyFactory *> g_factory{nullptr};

// The first proxy of the answer that libcurl can speak to, else none.
QNetworkProxy usableProxy(const QList<QNetworkProxy> &proxies)
{
    for (const QNetworkProxy &proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
        case QNetworkProxy::Socks5Proxy:
        case QNetworkProxy::NoProxy:
            return proxy;
        default:
            break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy ask(const QUrl &url)
{
    const QNetworkProxyQuery query(url);
    QNetworkProxyFactory *factory = g_factory.load();
    return usableProxy(factory ? factory->queryProxy(query) : QNetworkProxyFactory::systemProxyForQuery(query));
}

struct Waiter {
    QPointer<QObject> context;
    std::function<void(const QNetworkProxy &)> done;
};

struct Entry {
    QNetworkProxy proxy;
    QDeadlineTimer fresh;
    bool asking = false;
    bool stale = false; // asked of a factory since replaced: heard, not kept
    std::vector<Waiter> waiters;
};

void answered(const QString &key, const QNetworkProxy &proxy);

// Where the pool's answers are told, on the window's thread.
class Answers : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void take();
};

// `kept` is touched on the window's thread alone; only the asking runs on the pool. What goes
// between them (the address to ask about, the answer) waits under `mutex`, which hands it over:
// the pool's job and the call that wakes the window's thread carry nothing of ours.
struct Lookups {
    // Before the pool, which waits for its jobs as it goes: they use these until then.
    Answers answers;
    std::mutex mutex;
    std::deque<std::pair<QString, QUrl>> questions;
    std::vector<std::pair<QString, QNetworkProxy>> heard;
    bool woken = false;

    QThreadPool pool;
    QHash<QString, Entry> kept;

    Lookups()
    {
        // The answers are told where the kept ones are read, whoever made this first.
        if (const QCoreApplication *app = QCoreApplication::instance())
            answers.moveToThread(app->thread());
        pool.setMaxThreadCount(4);
        pool.setExpiryTimeout(60000);
    }
    ~Lookups()
    {
        // The pool's last jobs wrote under the lock: taken once they have ended, it orders their
        // writes before the members go, which the pool's own join does not show ThreadSanitizer.
        pool.waitForDone();
        const std::lock_guard<std::mutex> lock(mutex);
    }
};

Q_GLOBAL_STATIC(Lookups, lookups)

void deliver(Waiter waiter, const QNetworkProxy &proxy)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiter = std::move(waiter), proxy] {
            if (waiter.context)
                waiter.done(proxy);
        },
        Qt::QueuedConnection);
}

// On the pool: the oldest question asked, its answer handed back.
void askOne()
{
    Lookups *l = lookups();
    std::pair<QString, QUrl> question;
    {
        const std::lock_guard<std::mutex> lock(l->mutex);
        question = std::move(l->questions.front());
        l->questions.pop_front();
    }
    const QNetworkProxy proxy = ask(question.second);
    const std::lock_guard<std::mutex> lock(l->mutex);
    l->heard.emplace_back(std::move(question.first), proxy);
    // One wake-up for the answers that wait, taken with them.
    if (!std::exchange(l->woken, true))
        QMetaObject::invokeMethod(&l->answers, "take", Qt::QueuedConnection);
}

void Answers::take()
{
    Lookups *l = lookups();
    std::vector<std::pair<QString, QNetworkProxy>> heard;
    {
        const std::lock_guard<std::mutex> lock(l->mutex);
        l->woken = false;
        heard = std::exchange(l->heard, {});
    }
    for (const auto &[key, proxy] : heard)
        answered(key, proxy);
}

void answered(const QString &key, const QNetworkProxy &proxy)
{
    Entry &entry = lookups()->kept[key];
    entry.proxy = proxy;
    entry.fresh = entry.stale ? QDeadlineTimer() : QDeadlineTimer(kKeptMs);
    entry.asking = false;
    entry.stale = false;
    for (Waiter &waiter : std::exchange(entry.waiters, {})) {
        if (waiter.context)
            waiter.done(proxy);
    }
}

} // namespace

void ProxyLookup::find(const QUrl &url, QObject *context, std::function<void(const QNetworkProxy &)> done)
{
    const QUrl target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Off the window's thread the caller may wait, and what is kept is the window's alone: asked
        // here, heard from the caller's own event loop.
        const QNetworkProxy proxy = ask(target);
        QTimer::singleShot(0, context, [done = std::move(done), proxy] { done(proxy); });
        return;
    }
    Lookups *l = lookups();
    // The port too: no_proxy may name a host's port alone.
    const QString key = target.scheme() + u' ' + target.host().toLower() + u':' + QString::number(target.port());
    Entry &entry = l->kept[key];
    Waiter waiter{context, std::move(done)};
    if (!entry.asking && !entry.fresh.hasExpired())
        return deliver(std::move(waiter), entry.proxy);
    entry.waiters.push_back(std::move(waiter));
    if (entry.asking)
        return;
    entry.asking = true;
    {
        const std::lock_guard<std::mutex> lock(l->mutex);
        l->questions.emplace_back(key, target);
    }
    l->pool.start(&askOne);
}

void ProxyLookup::setFactory(QNetworkProxyFactory *factory)
{
    g_factory.store(factory);
    QHash<QString, Entry> &kept = lookups()->kept;
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->asking) {
            it->stale = true;
            ++it;
        } else {
            it = kept.erase(it);
        }
    }
}

} // namespace folvarin

#include "proxy_lookup.moc"
