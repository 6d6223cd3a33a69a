#!/usr/bin/python3
# An https server of the tests' own, in a process of its own, speaking HTTP/2 (Debian's python3-h2)
# or HTTP/1.1 over TLS:
#
#   folvarin_tls_peer <certificate.pem> <key.pem> <h2|http/1.1> <answer>
#
# It listens on 127.0.0.1, prints "port <n>", then "connection" for each connection it accepts
# ("connection resumed" when its TLS session was one the client kept from before) and
# "request <path>" for each request, and serves each connection on a thread of its own until its
# standard input closes. Every request gets the answer:
#   ok            a 200 with the JSON body {"ok":true}
#   long-header   a 200 whose head holds one header of 70 000 bytes, and then nothing: the stream
#                 stays open, so only the client's own bound can end the call
#   many-headers  the same with 3 000 headers of 32 bytes each (about 94 KiB)
#   wide-head     the ok answer with one header of 40 000 bytes more
#   interim       a 103 (Early Hints) head every 50 ms, without end and without a final answer
# Over HTTP/1.1 each answer closes its connection, so that every call comes on a new one.
import os
import socket
import ssl
import sys
import threading

import h2.config
import h2.connection
import h2.events

_out = threading.Lock()

# How often the interim answer sends its next head.
INTERIM_EVERY_S = 0.05


def say(line):
    with _out:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def answer_headers(kind):
    if kind == "long-header":
        return [("x-long", "a" * 70000)], False
    if kind == "many-headers":
        return [("x-h-%05d" % i, "v" * 21) for i in range(3000)], False
    body = b'{"ok":true}'
    headers = [("content-type", "application/json"), ("content-length", str(len(body)))]
    if kind == "wide-head":
        headers.append(("x-wide", "w" * 40000))
    return headers, body


def serve_h2(tls, kind):
    config = h2.config.H2Configuration(client_side=False, header_encoding="utf-8",
                                       validate_outbound_headers=False, normalize_outbound_headers=False)
    conn = h2.connection.H2Connection(config=config)
    # A head past any client's bound goes out whatever the client says it takes.
    conn.max_outbound_frame_size = 16384
    conn.initiate_connection()
    tls.sendall(conn.data_to_send())
    interim = []  # the streams that get an interim head every INTERIM_EVERY_S
    if kind == "interim":
        tls.settimeout(INTERIM_EVERY_S)
    while True:
        try:
            data = tls.recv(65536)
        except TimeoutError:
            for stream_id in interim:
                conn.send_headers(stream_id, [(":status", "103"), ("link", "</a.css>")])
            tls.sendall(conn.data_to_send())
            continue
        if not data:
            return
        for event in conn.receive_data(data):
            if isinstance(event, h2.events.RequestReceived):
                path = dict(event.headers).get(":path", "")
                say("request " + path)
                if kind == "interim":
                    interim.append(event.stream_id)
                    continue
                headers, body = answer_headers(kind)
                conn.send_headers(event.stream_id, [(":status", "200")] + headers, end_stream=body is None)
                if body:
                    conn.send_data(event.stream_id, body, end_stream=True)
            elif isinstance(event, h2.events.ConnectionTerminated):
                tls.sendall(conn.data_to_send())
                return
        out = conn.data_to_send()
        if out:
            tls.sendall(out)


def serve_http1(tls, kind):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = tls.recv(65536)
        if not chunk:
            return
        data += chunk
    path = data.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
    say("request " + path)
    if kind == "interim":
        tls.settimeout(INTERIM_EVERY_S)
        while True:
            tls.sendall(b"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n")
            try:
                if not tls.recv(65536):
                    return
            except TimeoutError:
                pass
    headers, body = answer_headers(kind)
    head = "HTTP/1.1 200 OK\r\n" + "".join("%s: %s\r\n" % h for h in headers)
    if body:
        tls.sendall((head + "Connection: close\r\n\r\n").encode("latin-1") + body)
        tls.close()
        return
    tls.sendall((head + "\r\n").encode("latin-1"))
    # Nothing more: the connection stays open until the client leaves.
    while tls.recv(65536):
        pass


def serve(sock, context, protocol, kind):
    try:
        with context.wrap_socket(sock, server_side=True) as tls:
            say("connection resumed" if tls.session_reused else "connection")
            if protocol == "h2":
                serve_h2(tls, kind)
            else:
                serve_http1(tls, kind)
    except (OSError, ssl.SSLError):
        pass  # a client that left, or refused the certificate


def main():
    if len(sys.argv) != 5 or sys.argv[3] not in ("h2", "http/1.1"):
        sys.stderr.write("usage: %s <certificate.pem> <key.pem> <h2|http/1.1> <answer>\n" % sys.argv[0])
        return 2
    certificate, key, protocol, kind = sys.argv[1:]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    context.set_alpn_protocols([protocol])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(256)
    say("port %d" % listener.getsockname()[1])

    def until_input_closes():
        while sys.stdin.buffer.read(1):
            pass
        os._exit(0)

    threading.Thread(target=until_input_closes, daemon=True).start()
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=serve, args=(sock, context, protocol, kind), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
