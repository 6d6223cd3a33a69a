#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkProxy;
class QTimer;

namespace folvarin {

// One answer from outside, an HTTP exchange made by libcurl on the network thread (see CurlMulti)
// and told on the thread that asked for it, through the proxy that the system names for its address. The answer is counted as it comes: its head (every
// status line and header, an interim answer's included) against kMaxHeadBytes, its body as it came
// (a chunked body's framing included) and again once decompressed against the call's ceiling, the
// whole exchange against its deadline. A redirect is never followed and its body never read: the
// call ends with its status and Location. A call ended before its end (cut off here, aborted, or
// this object deleted) closes its connection at once; one that ended well leaves it to libcurl for
// the next call to the same server.
//
//   BoundedReply *r = BoundedReply::get(request, {kMaxBytes, kDeadlineMs}, this);
//   connect(r, &BoundedReply::finished, this, [r] { ... r->failed(), r->status(), r->takeBody() ... });
//
// This object deletes itself later, once finished() has been emitted.
class BoundedReply : public QObject
{
    Q_OBJECT
public:
    // The status lines and every header line together (and the trailers of a chunked body).
    static constexpr qint64 kMaxHeadBytes = 64 * 1024;

    struct Limits {
        qint64 maxBytes = 0; // the ceiling on the body
        int deadlineMs = 0;  // from the start to the last byte; 0: none
    };

    enum class Failure {
        None,
        TimedOut,      // the deadline, or the request's transfer time-out, passed
        TooLarge,      // the body declared or brought more than its ceiling
        HeadTooLarge,  // the status line and headers passed kMaxHeadBytes
        Network,       // no connection, TLS refused, a proxy's refusal, or the answer cut before its end
        Protocol,      // not an http or https address, a malformed request, or no HTTP answer
        Decompression, // a compressed body that does not decompress, or an encoding not asked for
        Aborted,       // abort() was called
    };

    // Sends `request` (a GET, or `verb` with `body`), with the request's raw headers and TLS
    // configuration, to an http or https address; a user name and password in the address go as
    // Basic credentials. `parent` owns the call: deleting it ends the call.
    static BoundedReply *get(const QNetworkRequest &request, Limits limits, QObject *parent);
    static BoundedReply *send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                              Limits limits, QObject *parent);
    ~BoundedReply() override;

    QUrl url() const { return m_url; }
    qint64 maxBytes() const { return m_limits.maxBytes; }
    // The status of the answer's head; 0 until one came.
    int status() const { return m_status; }
    // The first header of that name (names compare without case); empty when none.
    QByteArray rawHeader(const QByteArray &name) const;
    // Where a redirect points, as a message shows it (see addressText); "(no address)" when nowhere.
    QString location() const;
    // A 3xx that points elsewhere; a 304 ("not modified") is an answer of its own.
    bool isRedirect() const { return m_status >= 300 && m_status < 400 && m_status != 304; }

    Failure failure() const { return m_failure; }
    // The call failed, before or after its status came: its body is no answer.
    bool failed() const { return m_failure != Failure::None; }
    bool tooLarge() const { return m_failure == Failure::TooLarge; }
    bool timedOut() const { return m_failure == Failure::TimedOut; }
    // Why it failed, in words for a log or a technical message; empty when it did not.
    QString errorString() const { return m_errorString; }
    // The body, whole and decompressed; empty when the call failed.
    QByteArray takeBody();

    // Ends the call now; finished() is emitted from within.
    void abort();

    // "1 MiB", "256 MiB": a ceiling as a failure text names it.
    static QString sizeText(qint64 bytes);

Q_SIGNALS:
    // The call has ended (answered, failed, or cut off here).
    void finished();

private:
    // The libcurl side, on the network thread: its handle, the request's header list, the
    // callbacks and what they keep, until the end is handed over here.
    struct Transfer;

    BoundedReply(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body, Limits limits,
                 QObject *parent);
    QString requestFault() const;
    void start(const QNetworkProxy &proxy);
    // Called by name from the network thread (see Transfer::ended).
    Q_INVOKABLE void transferEnded();
    void fail(Failure failure, const QString &text);
    void end();
    void release();

    QNetworkRequest m_request;
    QByteArray m_verb;
    QByteArray m_requestBody;
    QUrl m_url;
    Limits m_limits;
    QElapsedTimer m_clock;
    QTimer *m_deadline = nullptr; // until the call is handed to libcurl, which then keeps the deadline
    QTimer *m_silence = nullptr;
    std::shared_ptr<Transfer> m_transfer;

    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    Failure m_failure = Failure::None;
    QString m_errorString;
    bool m_ended = false;
};

} // namespace folvarin
