#include "tls_peer.h"

#include <QFile>

namespace folvarin::test {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

bool TlsPeer::start(Protocol protocol, Answer answer, TestIdentity identity)
{
    const QString certificate = m_dir.filePath(QStringLiteral("certificate.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    if (!m_dir.isValid() || !writeFile(certificate, testCertificatePem(identity)) || !writeFile(key, testPrivateKeyPem(identity))) {
        setError(QStringLiteral("the peer's certificate could not be written"));
        return false;
    }
    const QString kind = answer == Answer::LongHeader ? QStringLiteral("long-header")
        : answer == Answer::ManyHeaders               ? QStringLiteral("many-headers")
        : answer == Answer::WideHead                  ? QStringLiteral("wide-head")
        : answer == Answer::Interim                   ? QStringLiteral("interim")
                                                      : QStringLiteral("ok");
    return startProgram(QStringLiteral("folvarin_tls_peer"),
                        {certificate, key, protocol == Protocol::Http2 ? QStringLiteral("h2") : QStringLiteral("http/1.1"), kind});
}

QUrl TlsPeer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port()));
}

int TlsPeer::count(const QString &what)
{
    const QStringList said = lines();
    return int(std::count_if(said.begin(), said.end(), [&](const QString &line) { return line.startsWith(what); }));
}

} // namespace folvarin::test
