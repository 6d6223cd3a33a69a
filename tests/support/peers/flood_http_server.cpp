// A misbehaving HTTP server for the tests, in a process of its own so that it writes as fast as the
// socket takes it, whatever the client's event loop does:
//
//   folvarin_flood_server <answer file> <kind> <floods>
//
// It listens on 127.0.0.1, prints "port <n>" and serves every connection on a thread of its own.
// The first <floods> requests get the kind's answer:
//   chunked         a 200 whose chunked body never ends
//   length          a 200 that declares a Content-Length of 1 GB and then streams it
//   header          "HTTP/1.1 200 OK" and then a header line that never ends
//   headers         "HTTP/1.1 200 OK" and then short header lines that never end
//   chunk-line      a chunked 200 whose first chunk size line goes on for 300 MB and never ends
//   redirect302/307 a redirect to /endless on "localhost", another name for this server, where a
//                   request gets an endless chunked body
//   gzip-length, gzip-chunked, deflate-length, deflate-chunked
//                   a 200 of about 1 MB, gzip or zlib deflate, that inflates to 1 GiB of spaces,
//                   with its Content-Length declared or chunked
//   reset           the answer file as an HTTP/1.0 200 framed by the connection's end, cut before
//                   its last "." ("123.45" goes as "123") by a connection reset
// Every later request gets the answer file as a JSON 200. It prints "request <target>" for each
// request, "dropped <bytes>" when a client leaves a flood after that many bytes (of its body, or
// of its header), and "reset <bytes>" when it has reset a connection after that many bytes of the
// answer; it ends when its standard input closes.
#include "peer_io.h"

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string g_answer;
std::string g_kind;
int g_port = 0;
std::string g_bomb; // the compressed body of a bomb
std::atomic<long> g_floods{0};

using peer::say;
using peer::sendAll;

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

// `head`, then `piece` again and again until the client leaves; says how many of the bytes it
// counts (`counted` a piece) went.
void floodAfter(int fd, const std::string &head, const std::string &piece, size_t counted)
{
    long long sent = 0;
    if (sendAll(fd, head))
        while (sendAll(fd, piece))
            sent += (long long)counted;
    say("dropped " + std::to_string(sent));
}

// JSON white space, so a reader that takes the body as it comes never finds its end either.
void floodChunked(int fd)
{
    const std::string piece(64 * 1024, ' ');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    floodAfter(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
               size + piece + "\r\n", piece.size());
}

void floodLength(int fd)
{
    const std::string piece(64 * 1024, ' ');
    long long sent = 0;
    const long long total = 1LL << 30;
    if (sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(total)
                        + "\r\n\r\n"))
        while (sent < total
               && sendAll(fd, piece.data(), size_t(std::min<long long>(total - sent, (long long)piece.size()))))
            sent += (long long)piece.size();
    say("dropped " + std::to_string(sent));
}

void floodHeader(int fd)
{
    const std::string piece(64 * 1024, 'a');
    floodAfter(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-A: ", piece, piece.size());
}

void floodHeaders(int fd)
{
    std::string lines;
    for (int i = 0; i < 8192; ++i)
        lines += "X-A: a\r\n";
    floodAfter(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", lines, lines.size());
}

// A chunk's size and then an extension that never ends: 300 MB of it, and the connection held open
// until the client leaves.
void floodChunkLine(int fd)
{
    const std::string piece(64 * 1024, 'e');
    long long sent = 0;
    bool ok = sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1;");
    while (ok && sent < 300LL * 1000 * 1000 && (ok = sendAll(fd, piece)))
        sent += (long long)piece.size();
    char c;
    while (ok && ::recv(fd, &c, 1, 0) > 0) {
    }
    say("dropped " + std::to_string(sent));
}

void resetMidBody(int fd)
{
    const size_t cut = g_answer.rfind('.');
    const std::string body = g_answer.substr(0, cut == std::string::npos ? g_answer.size() / 2 : cut);
    if (sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n" + body)) {
        // Time for the bytes to be read before the reset, so that it comes after them.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        say("reset " + std::to_string(body.size()));
    }
}

void redirect(int fd, int status)
{
    const std::string reason = status == 302 ? "Found" : "Temporary Redirect";
    sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nLocation: http://localhost:"
                    + std::to_string(g_port) + "/endless\r\nContent-Length: 0\r\n\r\n");
}

void bomb(int fd)
{
    const bool gzip = g_kind.rfind("gzip", 0) == 0;
    const bool chunked = g_kind.find("chunked") != std::string::npos;
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: ";
    head += gzip ? "gzip\r\n" : "deflate\r\n";
    head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(g_bomb.size()) + "\r\n\r\n";
    long long sent = 0;
    bool ok = sendAll(fd, head);
    for (size_t at = 0; ok && at < g_bomb.size(); at += 64 * 1024) {
        const size_t n = std::min<size_t>(64 * 1024, g_bomb.size() - at);
        if (chunked) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            ok = sendAll(fd, size) && sendAll(fd, g_bomb.data() + at, n) && sendAll(fd, "\r\n");
        } else {
            ok = sendAll(fd, g_bomb.data() + at, n);
        }
        if (ok)
            sent += (long long)n;
    }
    if (ok && chunked)
        ok = sendAll(fd, "0\r\n\r\n");
    say("dropped " + std::to_string(sent));
}

void append32(std::string &out, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out += char(bigEndian ? (v >> (24 - 8 * i)) & 0xff : (v >> (8 * i)) & 0xff);
}

// 1 GiB of spaces, deflated in pieces of 1 MiB each cut off by a full flush: every piece after the
// first compresses to the same bytes, so the stream is that piece 1024 times, in no time.
std::string makeBomb(bool gzip)
{
    const std::string piece(1 << 20, ' ');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const auto run = [&z](const std::string &in, int flush) {
        std::string out(in.size() / 100 + 1024, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const std::string first = run(piece, Z_FULL_FLUSH);
    const std::string again = run(piece, Z_FULL_FLUSH);
    const std::string last = run(std::string(), Z_FINISH);
    deflateEnd(&z);
    std::string out = gzip ? std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) : std::string("\x78\xda");
    out += first;
    for (int i = 1; i < 1024; ++i)
        out += again;
    out += last;
    const auto *bytes = reinterpret_cast<const Bytef *>(piece.data());
    const uLong crcPiece = crc32(0, bytes, uInt(piece.size()));
    const uLong adlerPiece = adler32(1, bytes, uInt(piece.size()));
    uLong crc = crcPiece;
    uLong adler = adlerPiece;
    for (int i = 1; i < 1024; ++i) {
        crc = crc32_combine(crc, crcPiece, z_off_t(piece.size()));
        adler = adler32_combine(adler, adlerPiece, z_off_t(piece.size()));
    }
    if (gzip) {
        append32(out, uint32_t(crc), false);
        append32(out, uint32_t(1u << 30), false); // its size
    } else {
        append32(out, uint32_t(adler), true);
    }
    return out;
}

void serve(int fd)
{
    for (;;) {
        const std::string target = readRequest(fd);
        if (target.empty())
            break;
        say("request " + target);
        if (target.rfind("/endless", 0) == 0) {
            floodChunked(fd);
            break;
        }
        if (g_floods.fetch_sub(1) > 0) {
            if (g_kind == "chunked")
                floodChunked(fd);
            else if (g_kind == "length")
                floodLength(fd);
            else if (g_kind == "header")
                floodHeader(fd);
            else if (g_kind == "headers")
                floodHeaders(fd);
            else if (g_kind == "chunk-line")
                floodChunkLine(fd);
            else if (g_kind == "reset")
                resetMidBody(fd);
            else if (g_kind == "redirect302")
                redirect(fd, 302);
            else if (g_kind == "redirect307")
                redirect(fd, 307);
            else
                bomb(fd);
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
    const std::string kinds[] = {"chunked", "length", "header", "headers", "chunk-line", "redirect302", "redirect307",
                                 "gzip-length", "gzip-chunked", "deflate-length", "deflate-chunked", "reset"};
    if (argc != 4 || std::find(std::begin(kinds), std::end(kinds), std::string(argv[2])) == std::end(kinds)) {
        std::fprintf(stderr, "usage: %s <answer file> <kind> <floods>\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    g_answer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    g_kind = argv[2];
    if (g_kind.rfind("gzip", 0) == 0 || g_kind.rfind("deflate", 0) == 0)
        g_bomb = makeBomb(g_kind.rfind("gzip", 0) == 0);
    g_floods = std::atol(argv[3]);

    int listener = -1;
    // A burst of calls at once waits in the queue rather than having its SYNs dropped (and retried
    // by the kernel 1, 3, 7 ... 63 s later, past the calls' deadlines).
    g_port = peer::listenOnLoopback(SOMAXCONN, &listener);
    if (g_port == 0)
        return 1;
    peer::serveUntilInputCloses(listener, serve);
}
