#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

namespace folvarin {

// A new easy handle, libcurl set up before it; nullptr when libcurl could not make one.
CURL *newEasyHandle();

// Limits `easy` to http and https, its redirects included, whatever its address says; false when
// libcurl refused.
bool speakOnlyHttp(CURL *easy);

// One transfer handed to the network thread: its handle is prepared with its options where the
// call was made, then touched only there, from its start to its clean-up. Whatever libcurl's
// callbacks keep must live in the object that derives from this, which outlives its caller.
class CurlTransfer
{
public:
    CurlTransfer();
    virtual ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *easy() const { return m_easy; }

protected:
    // On the network thread, once libcurl ended the transfer with `code` (`started` false: it
    // could not be started); the handle may still be read here, and is cleaned up after.
    virtual void ended(bool started, int code) = 0;

private:
    friend class CurlMulti;
    CURL *m_easy = nullptr;
    std::atomic<bool> m_removed{false};
};

// libcurl's multi interface on the network thread's event loop, one for the process, started on
// first use and stopped as the application ends: the sockets its transfers wait on are watched by
// socket notifiers and its one time-out by a single-shot timer, so nothing waits and nothing runs
// while no transfer does. TLS handshakes and every callback of a transfer run there, never on the
// window's thread. Its transfers share their connections, and through its share handle the TLS
// sessions and host names they learnt, so that a later call resumes its TLS session even where the
// server closed the connection.
class CurlMulti : public QObject
{
    Q_OBJECT
public:
    // Both may be called from any thread, and return at once.
    // Starts `transfer` there; its end is told through CurlTransfer::ended.
    static void add(std::shared_ptr<CurlTransfer> transfer);
    // Ends it, finished or not (one cut short closes its connection); ended() is not called after.
    static void remove(std::shared_ptr<CurlTransfer> transfer);

    ~CurlMulti() override;

private:
    friend class NetworkThread;
    CurlMulti();
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    // The work posted here, woken by a queued call that carries none of it (see NetworkThread).
    Q_INVOKABLE void runJobs();
    void start(const std::shared_ptr<CurlTransfer> &transfer);
    void stop(CurlTransfer *transfer);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void deliverEnded();

    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    QTimer m_timer{this};
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::unordered_map<CurlTransfer *, std::shared_ptr<CurlTransfer>> m_running;
};

} // namespace folvarin
