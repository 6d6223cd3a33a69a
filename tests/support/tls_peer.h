#pragma once

#include "peer_process.h"
#include "test_certificate.h"

#include <QTemporaryDir>
#include <QUrl>

namespace folvarin::test {

// The https server of tests/support/peers (folvarin_tls_peer, Debian's python3-h2, beside the
// tests) in a process of its own, presenting one of the tests' certificates over HTTP/2 or
// HTTP/1.1 (each answer then closing its connection), every request getting the same answer (see
// the program). It says "connection" for each connection and "request <path>" for each request.
class TlsPeer : public PeerProcess
{
public:
    enum class Protocol { Http2, Http11 };
    enum class Answer { Ok, LongHeader, ManyHeaders, WideHead, Interim };

    bool start(Protocol protocol, Answer answer, TestIdentity identity = TestIdentity::Own);
    // "https://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // How many times it said `what` ("connection", "request ") so far.
    int count(const QString &what);

private:
    QTemporaryDir m_dir;
};

} // namespace folvarin::test
