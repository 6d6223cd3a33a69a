#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace folvarin::test {

// Certificates of the tests' own (valid 2000 to 2099), each its own authority, with their private
// keys: an https server in a test presents one.
enum class TestIdentity {
    Own,       // for 127.0.0.1 and localhost: the one trustTestCertificate() trusts
    OtherName, // for other.folvarin.invalid alone, never the address a test calls
    Stranger,  // for 127.0.0.1 and localhost too, an authority nobody trusts
};
QSslCertificate testCertificate(TestIdentity identity = TestIdentity::Own);
QSslKey testPrivateKey(TestIdentity identity = TestIdentity::Own);
// The certificate and key as PEM, for a peer in another process.
QByteArray testCertificatePem(TestIdentity identity = TestIdentity::Own);
QByteArray testPrivateKeyPem(TestIdentity identity = TestIdentity::Own);

// This process trusts that certificate from here on, beside nothing else: every request's TLS
// settings name it as their one authority, as a program told to trust a certificate would.
void trustTestCertificate();

} // namespace folvarin::test
