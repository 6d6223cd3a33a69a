#include "test_certificate.h"

#include <QSslConfiguration>

namespace folvarin::test {

namespace {

const QByteArray kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBdDCCARqgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
    "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM\n"
    "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABJJMz4BoGZycWir3\n"
    "EPctIkYzO/mBHEMdwcBNbgyRWKP6VFDOuyFn0fWKyKMV+G+Cv1lGzfCPyH9sbSzF\n"
    "F2o5gtyjWzBZMA8GA1UdEwEB/wQFMAMBAf8wGgYDVR0RBBMwEYcEfwAAAYIJbG9j\n"
    "YWxob3N0MAsGA1UdDwQEAwIChDAdBgNVHQ4EFgQUR2r5QP/7focqHF6oYVpd6d/f\n"
    "5hIwCgYIKoZIzj0EAwIDSAAwRQIhANxAWDNrQVOZBPXa7vXqJrDWCfTSpT21XibG\n"
    "QPaFTWt3AiBgO3adEmKbr6TMD2jXkSkdxVZgbcHZRDPSh4skr3wGTg==\n"
    "-----END CERTIFICATE-----\n";
const QByteArray kPrivateKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgBvoCC6XRfz70TJih\n"
    "kiAHxiKpGtqloQaZwWII6wpm6X+hRANCAASSTM+AaBmcnFoq9xD3LSJGMzv5gRxD\n"
    "HcHATW4MkVij+lRQzrshZ9H1isijFfhvgr9ZRs3wj8h/bG0sxRdqOYLc\n"
    "-----END PRIVATE KEY-----\n";

} // namespace

QSslCertificate testCertificate()
{
    return QSslCertificate(kCertificate, QSsl::Pem);
}

QSslKey testPrivateKey()
{
    return QSslKey(kPrivateKey, QSsl::Ec, QSsl::Pem);
}

void trustTestCertificate()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(testCertificate());
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace folvarin::test
