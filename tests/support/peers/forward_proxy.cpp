// A small forward proxy for the tests, in a process of its own, as an office's proxy (squid,
// tinyproxy) serves a network whose direct route out is closed:
//
//   folvarin_forward_proxy [--map <port>=<port>]... [--tunnel <port>]... [--auth <credentials>]
//
// It listens on 127.0.0.1, prints "port <n>" and serves every connection on a thread of its own.
// It reaches only this computer: a request for another host is refused (502). A port named by
// --map is reached at the other port (the test's servers sit there; the named one is closed, as
// the direct route is).
//   CONNECT host:port       tunnels to the port, only for a port named by --tunnel (the TLS
//                           ports); any other is refused with 403, as a stock proxy refuses a
//                           tunnel to a port that speaks plain http.
//   GET http://host:port/p  (the absolute form) is sent on as "GET /p" and its answer sent back.
// With --auth, a request whose Proxy-Authorization is not "Basic <credentials>" gets a 407.
// It prints "connect <host:port>", "get <url>", "refused <request line>" and "denied <request
// line>" (the 407s), one line for each; it ends when its standard input closes.
#include "peer_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

std::map<int, int> g_map;
std::set<int> g_tunnels;
std::string g_auth;

using peer::say;
using peer::sendAll;

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of a header in `head` (lines after the first), empty when absent.
std::string headerOf(const std::string &head, const std::string &name)
{
    const std::string l = lower(head);
    const size_t at = l.find("\r\n" + lower(name) + ":");
    if (at == std::string::npos)
        return {};
    size_t from = at + 3 + name.size();
    const size_t end = head.find("\r\n", from);
    while (from < end && head[from] == ' ')
        ++from;
    return head.substr(from, end - from);
}

int connectTo(int port)
{
    const auto mapped = g_map.find(port);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(mapped == g_map.end() ? port : mapped->second));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Bytes both ways until either side closes.
void relay(int a, int b)
{
    char buf[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !sendAll(fds[1 - i].fd, buf, size_t(n)))
                return;
        }
    }
}

// "host:port" of this computer; false for any other host.
bool localTarget(const std::string &authority, int *port)
{
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = authority.substr(0, colon);
    *port = std::atoi(authority.c_str() + colon + 1);
    return *port > 0 && (host == "127.0.0.1" || host == "localhost");
}

// An answer of its own with no body, and the connection closed.
void refuse(int fd, const std::string &status, const std::string &headers = {})
{
    sendAll(fd, "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    ::close(fd);
}

void serve(int fd)
{
    std::string in;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0 || in.size() > 65536) {
            ::close(fd);
            return;
        }
        in.append(buf, size_t(n));
    }
    const std::string head = in.substr(0, headEnd + 2);
    std::string rest = in.substr(headEnd + 4);
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    const size_t s1 = requestLine.find(' ');
    const size_t s2 = requestLine.find(' ', s1 + 1);
    const std::string method = requestLine.substr(0, s1);
    const std::string target = requestLine.substr(s1 + 1, s2 - s1 - 1);

    if (!g_auth.empty() && headerOf(head, "Proxy-Authorization") != "Basic " + g_auth) {
        say("denied " + requestLine);
        return refuse(fd, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"office\"\r\n");
    }
    int port = 0;
    if (method == "CONNECT") {
        if (!localTarget(target, &port) || !g_tunnels.count(port)) {
            say("refused " + requestLine);
            return refuse(fd, "403 Forbidden");
        }
        const int up = connectTo(port);
        if (up < 0)
            return refuse(fd, "502 Bad Gateway");
        say("connect " + target);
        if (sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n") && sendAll(up, rest))
            relay(fd, up);
        ::close(up);
        ::close(fd);
        return;
    }
    const std::string scheme = "http://";
    const size_t pathAt = target.find('/', scheme.size());
    if (target.compare(0, scheme.size(), scheme) != 0 || pathAt == std::string::npos
        || !localTarget(target.substr(scheme.size(), pathAt - scheme.size()), &port)) {
        say("refused " + requestLine);
        return refuse(fd, "502 Bad Gateway");
    }
    const int up = connectTo(port);
    if (up < 0)
        return refuse(fd, "502 Bad Gateway");
    say("get " + target);
    // The request as the server expects it: its path, its own headers, one exchange.
    std::string out = method + " " + target.substr(pathAt) + requestLine.substr(s2) + "\r\n";
    size_t at = head.find("\r\n") + 2;
    while (at < head.size()) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        const std::string name = lower(line.substr(0, line.find(':')));
        if (name != "proxy-authorization" && name != "proxy-connection" && name != "connection")
            out += line + "\r\n";
        at = end + 2;
    }
    out += "Connection: close\r\n\r\n";
    const long length = std::atol(headerOf(head, "Content-Length").c_str());
    while (long(rest.size()) < length) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        rest.append(buf, size_t(n));
    }
    if (sendAll(up, out + rest)) {
        for (ssize_t n; (n = ::recv(up, buf, sizeof buf, 0)) > 0;) {
            if (!sendAll(fd, buf, size_t(n)))
                break;
        }
    }
    ::close(up);
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--map" && value.find('=') != std::string::npos) {
            g_map[std::atoi(value.c_str())] = std::atoi(value.c_str() + value.find('=') + 1);
        } else if (option == "--tunnel") {
            g_tunnels.insert(std::atoi(value.c_str()));
        } else if (option == "--auth") {
            g_auth = value;
        } else {
            std::fprintf(stderr, "usage: %s [--map <port>=<port>]... [--tunnel <port>]... [--auth <credentials>]\n", argv[0]);
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "%s: an option without its value\n", argv[0]);
        return 2;
    }
    int listener = -1;
    if (peer::listenOnLoopback(64, &listener) == 0)
        return 1;
    peer::serveUntilInputCloses(listener, serve);
}
