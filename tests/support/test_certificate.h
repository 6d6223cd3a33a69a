#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace folvarin::test {

// A certificate of the tests' own for 127.0.0.1 and localhost (valid 2000 to 2099), its own
// authority, with its private key: an https server in a test presents it.
QSslCertificate testCertificate();
QSslKey testPrivateKey();

// This process trusts that certificate from here on, beside nothing else: every request's TLS
// settings name it as their one authority, as a program told to trust a certificate would.
void trustTestCertificate();

} // namespace folvarin::test
