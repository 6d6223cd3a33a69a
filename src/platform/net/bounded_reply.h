#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace folvarin {

// One answer from outside, read with a ceiling on its size and, when given, a deadline for the
// whole exchange. Qt's network layer holds at most kReadBufferBytes of the answer and stops reading
// the socket while that is full; the bytes are taken here as they come and counted. An answer that
// declares or brings more than its ceiling is aborted at once: a body that never ends, however fast
// it comes, costs no more memory than the ceiling.
//
//   BoundedReply *r = BoundedReply::get(network, request, {kMaxBytes, kDeadlineMs});
//   connect(r, &BoundedReply::finished, this, [r] { ... r->reply()->error(), r->takeBody() ... });
//
// The reply and this object are deleted later, once finished() has been emitted.
class BoundedReply : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    struct Limits {
        qint64 maxBytes = 0; // the ceiling on the body
        int deadlineMs = 0;  // from the start to the last byte; 0: none
    };

    // Sends `request` (a GET, or `verb` with `body`); the answer is read bounded by `limits`. HTTP/2 is
    // not offered: Qt's HTTP/2 layer reads a stream at the sender's pace whatever the read buffer.
    static BoundedReply *get(QNetworkAccessManager *network, QNetworkRequest request, Limits limits);
    static BoundedReply *send(QNetworkAccessManager *network, QNetworkRequest request, const QByteArray &verb,
                              const QByteArray &body, Limits limits);

    QNetworkReply *reply() const { return m_reply; }
    qint64 maxBytes() const { return m_limits.maxBytes; }
    // The answer declared or brought more than the ceiling.
    bool tooLarge() const { return m_tooLarge; }
    // The deadline passed before the last byte.
    bool timedOut() const { return m_timedOut; }
    // The body, whole; empty once the answer was cut off.
    QByteArray takeBody();

    // "1 MiB", "256 MiB": a ceiling as a failure text names it.
    static QString sizeText(qint64 bytes);

Q_SIGNALS:
    // The reply has ended (answered, failed, or cut off here) and its bytes are taken.
    void finished();

private:
    BoundedReply(QNetworkReply *reply, Limits limits);
    void checkDeclaredLength();
    void take();
    void cutOff(bool tooLarge);
    void end();

    QNetworkReply *m_reply;
    Limits m_limits;
    QTimer *m_deadline = nullptr;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    bool m_ended = false;
};

} // namespace folvarin
