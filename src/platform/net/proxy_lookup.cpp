#include "platform/net/proxy_lookup.h"

#include "platform/background_work.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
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

// Touched on the window's thread alone; only the asking runs on the pool, and its answer comes
// back through a hand-off of its own (runInPool).
struct Lookups {
    QThreadPool pool;
    QHash<QString, Entry> kept;

    Lookups()
    {
        pool.setMaxThreadCount(4);
        pool.setExpiryTimeout(60000);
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
    // Answered on this thread, where the kept ones are read.
    runInPool(&l->pool, QCoreApplication::instance(), [target] { return ask(target); },
              [key](const QNetworkProxy &proxy) { answered(key, proxy); });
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

