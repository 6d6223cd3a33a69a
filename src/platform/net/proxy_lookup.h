#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkProxyFactory;

namespace folvarin {

// The proxy the system names for an address (the environment's and the desktop's settings, as Qt
// reads them; a direct connection where it names none we can use). The system's answer may run a
// desktop's proxy script, so it is asked on a small pool of its own, which no long work can hold,
// and kept for each scheme, host and port for a few seconds: calls to one server at once ask once.
// Asked from another thread, the system is asked there and nothing is kept.
class ProxyLookup
{
public:
    // `done` hears the proxy for `url`, asked without its user part, on the calling thread and only
    // while `context` (of that thread) lives; never from within this call.
    static void find(const QUrl &url, QObject *context, std::function<void(const QNetworkProxy &)> done);

    // From now on `factory` (kept by the caller) is asked instead of the system; nullptr: the
    // system again. What was kept is forgotten.
    static void setFactory(QNetworkProxyFactory *factory);
};

} // namespace folvarin
