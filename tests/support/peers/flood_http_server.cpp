// A misbehaving HTTP server for the tests, in a process of its own so that it writes as fast as the
// socket takes it, whatever the client's event loop does:
//
//   folvarin_flood_server <answer file> chunked|length <floods>
//
// It listens on 127.0.0.1, prints "port <n>" and serves every connection on a thread of its own.
// The first <floods> requests get a 200 whose body never ends: "chunked" sends chunks for ever,
// "length" declares a Content-Length of 1 GB and then streams it. Every later request gets the
// answer file as a JSON 200. It prints "request <target>" for each request and "dropped <bytes>"
// when a client leaves a flood after that many body bytes; it ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string g_answer;
bool g_chunked = true;
std::atomic<long> g_floods{0};
std::mutex g_out;

void say(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(g_out);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool sendAll(int fd, const std::string &text) { return sendAll(fd, text.data(), text.size()); }

// The request's head and its body (by Content-Length), so the client has sent everything before
// the answer comes; the request target is returned, empty when the client went away.
std::string readRequest(int fd)
{
    std::string in;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        in.append(buf, size_t(n));
    }
    std::string head = in.substr(0, headEnd);
    for (char &c : head)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t length = 0;
    if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    while (in.size() < headEnd + 4 + length) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        in.append(buf, size_t(n));
    }
    const size_t space = in.find(' ');
    const size_t end = space == std::string::npos ? space : in.find(' ', space + 1);
    return end == std::string::npos ? std::string("/") : in.substr(space + 1, end - space - 1);
}

// JSON white space, so a reader that takes the body as it comes never finds its end either.
void flood(int fd)
{
    const std::string piece(64 * 1024, ' ');
    long long sent = 0;
    if (g_chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        const std::string chunk = size + piece + "\r\n";
        if (sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
            while (sendAll(fd, chunk))
                sent += (long long)piece.size();
    } else {
        const long long total = 1LL << 30;
        if (sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                            + std::to_string(total) + "\r\n\r\n"))
            while (sent < total
                   && sendAll(fd, piece.data(), size_t(std::min<long long>(total - sent, (long long)piece.size()))))
                sent += (long long)piece.size();
    }
    say("dropped " + std::to_string(sent));
}

void serve(int fd)
{
    for (;;) {
        const std::string target = readRequest(fd);
        if (target.empty())
            break;
        say("request " + target);
        if (g_floods.fetch_sub(1) > 0) {
            flood(fd);
            break;
        }
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                             + std::to_string(g_answer.size()) + "\r\n\r\n" + g_answer))
            break;
    }
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "chunked") != 0 && std::strcmp(argv[2], "length") != 0)) {
        std::fprintf(stderr, "usage: %s <answer file> chunked|length <floods>\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    g_answer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    g_chunked = std::strcmp(argv[2], "chunked") == 0;
    g_floods = std::atol(argv[3]);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::perror("listen");
        return 1;
    }
    say("port " + std::to_string(ntohs(addr.sin_port)));

    // The test that started it holds its standard input: once that closes, however the test ended,
    // so does the server.
    std::thread([] {
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
        std::_Exit(0);
    }).detach();

    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(serve, fd).detach();
    }
}
