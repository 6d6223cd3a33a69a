#include "platform/net/bounded_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace folvarin {

BoundedReply *BoundedReply::get(QNetworkAccessManager *network, QNetworkRequest request, Limits limits)
{
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return new BoundedReply(network->get(request), limits);
}

BoundedReply *BoundedReply::send(QNetworkAccessManager *network, QNetworkRequest request, const QByteArray &verb,
                                 const QByteArray &body, Limits limits)
{
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return new BoundedReply(network->sendCustomRequest(request, verb, body), limits);
}

BoundedReply::BoundedReply(QNetworkReply *reply, Limits limits)
    : QObject(reply), m_reply(reply), m_limits(limits)
{
    reply->setReadBufferSize(kReadBufferBytes);
    // A request with a body starts from the event loop, and Qt's network thread learns of the size
    // only once it has: it is told again then, still before the answer can come.
    QTimer::singleShot(0, this, [this] { m_reply->setReadBufferSize(kReadBufferBytes); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkDeclaredLength);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::take);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::end);
    if (limits.deadlineMs > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] { cutOff(false); });
        m_deadline->start(limits.deadlineMs);
    }
}

QByteArray BoundedReply::takeBody()
{
    return std::exchange(m_body, QByteArray());
}

QString BoundedReply::sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// A length declared above the ceiling ends the answer before its body comes.
void BoundedReply::checkDeclaredLength()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
        cutOff(true);
}

void BoundedReply::take()
{
    if (m_tooLarge || m_timedOut)
        return;
    // Only what has arrived is read, never a buffer of the ceiling's size.
    for (qint64 available = m_reply->bytesAvailable(); available > 0; available = m_reply->bytesAvailable()) {
        const qint64 room = m_limits.maxBytes + 1 - m_body.size();
        const qint64 n = std::min(available, room);
        const qsizetype at = m_body.size();
        m_body.resize(at + n);
        const qint64 got = m_reply->read(m_body.data() + at, n);
        m_body.resize(at + std::max<qint64>(got, 0));
        if (m_body.size() > m_limits.maxBytes)
            return cutOff(true);
        if (got <= 0)
            return;
    }
}

void BoundedReply::cutOff(bool tooLarge)
{
    if (m_ended || m_tooLarge || m_timedOut)
        return;
    (tooLarge ? m_tooLarge : m_timedOut) = true;
    m_body = QByteArray();
    m_reply->abort(); // ends the reply at once: finished() comes from within
}

void BoundedReply::end()
{
    if (m_ended)
        return;
    take();
    m_ended = true;
    if (m_deadline)
        m_deadline->stop();
    Q_EMIT finished();
    m_reply->deleteLater();
}

} // namespace folvarin
