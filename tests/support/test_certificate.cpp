#include "test_certificate.h"

#include <QSslConfiguration>

#include <utility>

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

const QByteArray kOtherNameCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBlTCCATygAwIBAgICEAAwCgYIKoZIzj0EAwIwITEfMB0GA1UEAwwWb3RoZXIu\n"
    "Zm9sdmFyaW4uaW52YWxpZDAgFw0wMDAxMDEwMDAwMDBaGA8yMDk5MTIzMTAwMDAw\n"
    "MFowITEfMB0GA1UEAwwWb3RoZXIuZm9sdmFyaW4uaW52YWxpZDBZMBMGByqGSM49\n"
    "AgEGCCqGSM49AwEHA0IABEtlk8duu/0fVg8XvLLPn2Ox4JFfMAb1rQZ8Gmkrx3Zb\n"
    "irSoOSkZ6p9e+fqq2Ws1sn9/54H2LzNV2EL7RP4UoACjYjBgMCEGA1UdEQQaMBiC\n"
    "Fm90aGVyLmZvbHZhcmluLmludmFsaWQwDwYDVR0TAQH/BAUwAwEB/zALBgNVHQ8E\n"
    "BAMCAoQwHQYDVR0OBBYEFOtUU8Rq20Y+1cNUJBAqidwz7dwtMAoGCCqGSM49BAMC\n"
    "A0cAMEQCIHeDck3fd9sAQcguiYVUiS4CnVlaytdwdKeiTxz+9jNyAiAjNNqum1is\n"
    "th0+kzwyD2wWGOKMlz9O6vE783yHvPvViA==\n"
    "-----END CERTIFICATE-----\n";
const QByteArray kOtherNameKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgOPK+VJRAhH98xeTu\n"
    "DB8fdWjhkHgF2G6ozmlWKoSJNH+hRANCAARLZZPHbrv9H1YPF7yyz59jseCRXzAG\n"
    "9a0GfBppK8d2W4q0qDkpGeqfXvn6qtlrNbJ/f+eB9i8zVdhC+0T+FKAA\n"
    "-----END PRIVATE KEY-----\n";
const QByteArray kStrangerCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBdDCCARugAwIBAgICEAEwCgYIKoZIzj0EAwIwFDESMBAGA1UEAwwJMTI3LjAu\n"
    "MC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIwOTkxMjMxMDAwMDAwWjAUMRIwEAYDVQQD\n"
    "DAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAASMUAB7ab87AYXh\n"
    "mjytdvgg9f9yKIjCbv7kUvmu2FRpJvCIdmqx++hxtvTMVl+6YyFd3/ABmxdk9ylr\n"
    "WcuXazvRo1swWTAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwDwYDVR0TAQH/\n"
    "BAUwAwEB/zALBgNVHQ8EBAMCAoQwHQYDVR0OBBYEFIEFDpvJRTeFqAoQCcvb4LOY\n"
    "kEr+MAoGCCqGSM49BAMCA0cAMEQCIAUgrXhayn7fsRooZHqeDit6HBolOmuYdpK0\n"
    "3O/F0vdlAiA4fVrvi4eW3jNs+Q6AYbJ0naY7ngB5NNd6ugWzM3Y+8Q==\n"
    "-----END CERTIFICATE-----\n";
const QByteArray kStrangerKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg7Uj66p6YnS2B6SQp\n"
    "Mi6yvwSnbb88cwORpOBMEngPBfOhRANCAASMUAB7ab87AYXhmjytdvgg9f9yKIjC\n"
    "bv7kUvmu2FRpJvCIdmqx++hxtvTMVl+6YyFd3/ABmxdk9ylrWcuXazvR\n"
    "-----END PRIVATE KEY-----\n";

// The certificate and key of `identity`, as PEM.
std::pair<QByteArray, QByteArray> pemOf(TestIdentity identity)
{
    switch (identity) {
    case TestIdentity::OtherName:
        return {kOtherNameCertificate, kOtherNameKey};
    case TestIdentity::Stranger:
        return {kStrangerCertificate, kStrangerKey};
    case TestIdentity::Own:
        break;
    }
    return {kCertificate, kPrivateKey};
}

} // namespace

QByteArray testCertificatePem(TestIdentity identity)
{
    return pemOf(identity).first;
}

QByteArray testPrivateKeyPem(TestIdentity identity)
{
    return pemOf(identity).second;
}

QSslCertificate testCertificate(TestIdentity identity)
{
    return QSslCertificate(testCertificatePem(identity), QSsl::Pem);
}

QSslKey testPrivateKey(TestIdentity identity)
{
    return QSslKey(testPrivateKeyPem(identity), QSsl::Ec, QSsl::Pem);
}

void trustTestCertificate()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(testCertificate());
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace folvarin::test
