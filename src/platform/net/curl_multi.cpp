#include "platform/net/curl_multi.h"

#include "platform/net/bounded_reply.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <mutex>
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

CurlMulti *CurlMulti::forThisThread()
{
    static thread_local QPointer<CurlMulti> multi;
    if (!multi) {
        multi = new CurlMulti;
        QThread *thread = QThread::currentThread();
        if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread()) {
            multi->setParent(QCoreApplication::instance());
        } else {
            CurlMulti *own = multi;
            connect(thread, &QThread::finished, own, [own] { delete own; }, Qt::DirectConnection);
        }
    }
    return multi;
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

CurlMulti::~CurlMulti()
{
    // Transfers still here are left to their replies, which clean their handles up; the share
    // is then left to them too (its clean-up refuses while a handle uses it).
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_share);
}

bool CurlMulti::add(CURL *easy)
{
    // libcurl asks for its first turn through the timer.
    return curl_easy_setopt(easy, CURLOPT_SHARE, m_share) == CURLE_OK && curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

void CurlMulti::remove(CURL *easy)
{
    curl_multi_remove_handle(m_multi, easy);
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
    // Every ended transfer is collected before any reply hears of it: a reply's listener may end
    // or delete another reply, whose handle is then gone.
    std::vector<std::pair<QPointer<BoundedReply>, CURLcode>> ended;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        char *reply = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &reply);
        ended.emplace_back(reinterpret_cast<BoundedReply *>(reply), msg->data.result);
    }
    for (auto &[reply, code] : ended) {
        if (reply)
            reply->transferEnded(int(code));
    }
}

} // namespace folvarin
