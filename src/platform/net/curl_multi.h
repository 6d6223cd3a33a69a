#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <unordered_map>

class QSocketNotifier;

namespace folvarin {

// A new easy handle, libcurl set up before it; nullptr when libcurl could not make one.
CURL *newEasyHandle();

// Limits `easy` to http and https, its redirects included, whatever its address says; false when
// libcurl refused.
bool speakOnlyHttp(CURL *easy);

// libcurl's multi interface on this thread's event loop: the sockets its transfers wait on are
// watched by socket notifiers and its one time-out by a single-shot timer, so nothing waits and
// nothing runs while no transfer does. Its transfers share their connections, and through its
// share handle the TLS sessions and host names they learnt, so that a later call resumes its TLS
// session even where the server closed the connection. One per thread, created on first use.
class CurlMulti : public QObject
{
    Q_OBJECT
public:
    static CurlMulti *forThisThread();
    ~CurlMulti() override;

    // Starts a transfer whose CURLOPT_PRIVATE is its BoundedReply, told when it ends; false when
    // libcurl refused it.
    bool add(CURL *easy);
    // Ends a transfer, finished or not; one cut short closes its connection.
    void remove(CURL *easy);

private:
    CurlMulti();
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void deliverEnded();

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
};

} // namespace folvarin
