#pragma once

// What the tests' peer programs share: their output lines, whole sends, a listener on 127.0.0.1 and
// the way they live (a thread for each connection, until the test that started them lets go of
// their standard input).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace peer {

// One line on the standard output, whole, whichever thread says it.
inline void say(const std::string &line)
{
    static std::mutex out;
    const std::lock_guard<std::mutex> lock(out);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

inline bool sendAll(int fd, const char *data, size_t size)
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

inline bool sendAll(int fd, const std::string &text) { return sendAll(fd, text.data(), text.size()); }

// A listener on 127.0.0.1 at a port the system chooses; says "port <n>" and returns the port, with
// the listener in `*listener`; 0 when it could not listen.
inline int listenOnLoopback(int backlog, int *listener)
{
    std::signal(SIGPIPE, SIG_IGN);
    *listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (*listener < 0 || ::bind(*listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(*listener, backlog) != 0 || ::getsockname(*listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::perror("listen");
        return 0;
    }
    const int port = ntohs(addr.sin_port);
    say("port " + std::to_string(port));
    return port;
}

// Serves every connection on a thread of its own; the program ends once its standard input closes,
// however the test that holds it ended.
[[noreturn]] inline void serveUntilInputCloses(int listener, void (*serve)(int))
{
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

} // namespace peer
