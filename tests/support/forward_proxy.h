#pragma once

#include "peer_process.h"

#include <QList>
#include <QMap>
#include <QString>

namespace folvarin::test {

// The forward proxy of tests/support/peers (the folvarin_forward_proxy program beside the tests) in
// a process of its own: it answers CONNECT for the `tunnels` ports alone (a stock proxy's TLS
// ports) and refuses it for any other, sends an absolute-form GET on as an origin-form one, reaches
// each port of `map` at its other port, and with `credentials` ("user:password") asks for them as
// Basic. It says "connect <host:port>", "get <url>", "refused <request line>" and "denied <request
// line>".
class ForwardProxy : public PeerProcess
{
public:
    struct Options {
        QMap<quint16, quint16> map;
        QList<quint16> tunnels;
        QString credentials;
    };
    bool start(const Options &options);
    // "http://127.0.0.1:<port>", and with a user part for proxy settings that carry credentials.
    QString address(const QString &userInfo = {}) const;
    // What it said after its port: every line but the first.
    QStringList said();
};

} // namespace folvarin::test
