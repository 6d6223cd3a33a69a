#include "platform/net/curl_multi.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace folvarin {

namespace {

// Before any handle, once: libcurl's own set-up is not safe to run on two threads at once.
void setUpLibcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// The process's one network thread and its CurlMulti. Work for it waits in a queue under this
// object's lock, which the network thread takes to run it: what a job carries (a transfer made on
// the caller's thread) is handed over by that lock, not by the order of Qt's queued calls, which
// ThreadSanitizer cannot see. The call that wakes the thread carries nothing. Nothing is queued
// once it has stopped.
class NetworkThread
{
public:
    using Job = std::function<void(CurlMulti *)>;

    static NetworkThread &instance()
    {
        static NetworkThread owner;
        return owner;
    }
    ~NetworkThread() { stop(); }

    // Runs `job` on the network thread with its multi, starting the thread on first use; false
    // when it has stopped.
    bool post(Job job)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return false;
        if (!m_thread) {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("folvarin network"));
            m_multi = new CurlMulti;
            m_multi->moveToThread(m_thread);
            CurlMulti *multi = m_multi;
            // Deleted on its own thread, after its last turn: its notifiers and timer are that thread's.
            // Every post to it was made under the lock before stop(): taking the lock here orders
            // what they read of it before it goes.
            QObject::connect(m_thread, &QThread::finished, multi, [this, multi] {
                { const std::lock_guard<std::mutex> posted(m_mutex); }
                delete multi;
            }, Qt::DirectConnection);
            m_thread->start();
            // Stopped before the application's objects go (replies deleted later then post nothing).
            qAddPostRoutine([] { NetworkThread::instance().stop(); });
        }
        m_jobs.push_back(std::move(job));
        // One wake-up for the jobs that wait, taken with them.
        if (!std::exchange(m_woken, true))
            QMetaObject::invokeMethod(m_multi, "runJobs", Qt::QueuedConnection);
        return true;
    }

    // On the network thread: the jobs posted so far.
    std::vector<Job> takeJobs()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = false;
        return std::exchange(m_jobs, {});
    }

    void stop()
    {
        QThread *thread = nullptr;
        std::vector<Job> dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return;
            m_stopped = true;
            thread = std::exchange(m_thread, nullptr);
            m_multi = nullptr;
            // Never run: what they hold goes here.
            dropped = std::exchange(m_jobs, {});
        }
        if (!thread)
            return;
        thread->quit();
        thread->wait();
        delete thread;
    }

private:
    NetworkThread() = default;
    std::mutex m_mutex;
    QThread *m_thread = nullptr;
    CurlMulti *m_multi = nullptr;
    std::vector<Job> m_jobs;
    bool m_woken = false;
    bool m_stopped = false;
};

CURL *newEasyHandle()
{
    setUpLibcurl();
    return curl_easy_init();
}

bool speakOnlyHttp(CURL *easy)
{
    return curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
}

CurlTransfer::CurlTransfer() : m_easy(newEasyHandle()) {}

CurlTransfer::~CurlTransfer()
{
    // Still here only when it never reached the network thread, or that thread has ended.
    if (m_easy)
        curl_easy_cleanup(m_easy);
}

void CurlMulti::add(std::shared_ptr<CurlTransfer> transfer)
{
    CurlTransfer *t = transfer.get();
    if (!NetworkThread::instance().post([transfer = std::move(transfer)](CurlMulti *multi) { multi->start(transfer); }))
        t->ended(false, CURLE_FAILED_INIT);
}

void CurlMulti::remove(std::shared_ptr<CurlTransfer> transfer)
{
    // Marked at once, so that a start still on its way never begins.
    if (transfer->m_removed.exchange(true))
        return;
    NetworkThread::instance().post([transfer = std::move(transfer)](CurlMulti *multi) { multi->stop(transfer.get()); });
}

CurlMulti::CurlMulti()
{
    setUpLibcurl();
    m_multi = curl_multi_init();
    // Connections are the multi handle's own, shared by its transfers already.
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // Calls to one HTTP/2 server go as streams of one connection.
    curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

void CurlMulti::runJobs()
{
    for (const NetworkThread::Job &job : NetworkThread::instance().takeJobs())
        job(this);
}

CurlMulti::~CurlMulti()
{
    // Transfers still running as the program ends are cut, their handles cleaned up here: the
    // share's clean-up refuses while a handle uses it.
    for (auto &[raw, transfer] : m_running) {
        curl_multi_remove_handle(m_multi, raw->m_easy);
        curl_easy_cleanup(std::exchange(raw->m_easy, nullptr));
    }
    m_running.clear();
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_share);
}

void CurlMulti::start(const std::shared_ptr<CurlTransfer> &transfer)
{
    CurlTransfer *t = transfer.get();
    if (t->m_removed.load())
        return;
    CURL *easy = t->m_easy;
    // libcurl asks for its first turn through the timer.
    if (!easy || curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void *>(t)) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_SHARE, m_share) != CURLE_OK || curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        t->ended(false, CURLE_FAILED_INIT);
        return;
    }
    m_running.emplace(t, transfer);
}

void CurlMulti::stop(CurlTransfer *transfer)
{
    auto it = m_running.find(transfer);
    if (it == m_running.end())
        return; // ended already, or never started
    const std::shared_ptr<CurlTransfer> keep = std::move(it->second);
    m_running.erase(it);
    curl_multi_remove_handle(m_multi, transfer->m_easy);
    curl_easy_cleanup(std::exchange(transfer->m_easy, nullptr));
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMulti *>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    // Never a call into libcurl from here: the timer's turn comes from the event loop.
    QTimer &timer = static_cast<CurlMulti *>(self)->m_timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    const auto drop = [](QSocketNotifier *&notifier) {
        if (!notifier)
            return;
        // Off at once, before libcurl closes the socket and its number is used again; deleted
        // later, since this may run from within the notifier's own signal.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(socket);
        if (it != m_watches.end()) {
            drop(it->second.read);
            drop(it->second.write);
            m_watches.erase(it);
        }
        return;
    }
    Watch &w = m_watches[socket];
    const auto want = [&](QSocketNotifier *&notifier, QSocketNotifier::Type type, bool on, int event) {
        if (!on)
            return drop(notifier);
        if (!notifier) {
            notifier = new QSocketNotifier(qintptr(socket), type, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
        }
        notifier->setEnabled(true);
    };
    want(w.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
    want(w.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT, CURL_CSELECT_OUT);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    deliverEnded();
}

void CurlMulti::deliverEnded()
{
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        char *raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        auto it = m_running.find(reinterpret_cast<CurlTransfer *>(raw));
        if (it == m_running.end())
            continue;
        const CURLcode code = msg->data.result;
        const std::shared_ptr<CurlTransfer> transfer = std::move(it->second);
        m_running.erase(it);
        // What ended is read before the handle goes; its caller hears of it on its own thread.
        if (!transfer->m_removed.load())
            transfer->ended(true, int(code));
        curl_multi_remove_handle(m_multi, transfer->m_easy);
        curl_easy_cleanup(std::exchange(transfer->m_easy, nullptr));
    }
}

} // namespace folvarin
