#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class QTcpSocket;
class QTimer;

namespace folvarin {

// One answer from outside, over HTTP/1.1 on a connection of its own that is closed the moment the
// call ends, however it ends (answered, failed, cut off, aborted, or this object deleted): nothing
// goes on reading for it. The answer is read through a buffer of kReadBufferBytes and counted as it
// comes: its head against kMaxHeadBytes, its body (on the wire, and again once decompressed)
// against the call's ceiling, the whole exchange against its deadline. A redirect is never
// followed and its body never read: the call ends with its status and Location.
//
//   BoundedReply *r = BoundedReply::get(request, {kMaxBytes, kDeadlineMs}, this);
//   connect(r, &BoundedReply::finished, this, [r] { ... r->failed(), r->status(), r->takeBody() ... });
//
// This object deletes itself later, once finished() has been emitted.
class BoundedReply : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReadBufferBytes = 64 * 1024;
    // The status line and every header line together (and the trailers of a chunked body).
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
        Network,       // no connection, TLS refused, or the peer closed it before the end
        Protocol,      // not an HTTP/1.1 answer this reader can read
        Decompression, // a compressed body that does not inflate, or an encoding not asked for
        Aborted,       // abort() was called
    };

    // Sends `request` (a GET, or `verb` with `body`), with the request's raw headers, to an http or
    // https address. `parent` owns the call: deleting it closes the connection.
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
    bool isRedirect() const { return m_status >= 300 && m_status < 400; }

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
    // The call has ended (answered, failed, or cut off here) and its connection is closed.
    void finished();

private:
    struct Inflater;
    enum class State { Connecting, StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum class Framing { None, Length, Chunked, UntilClose };

    BoundedReply(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body, Limits limits,
                 QObject *parent);
    void start();
    void writeRequest();
    void readAvailable();
    void parse();
    bool takeLine(QByteArray *line, qint64 maxLine);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    void headEnded();
    void bodyBytes(const char *data, qint64 size);
    void inflateBytes(const char *data, qint64 size);
    bool keep(const char *data, qint64 size);
    void bodyEnded();
    void peerClosed();
    void fail(Failure failure, const QString &text);
    void end();

    QNetworkRequest m_request;
    QByteArray m_verb;
    QByteArray m_requestBody;
    QUrl m_url;
    Limits m_limits;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_deadline = nullptr;
    QTimer *m_silence = nullptr;

    State m_state = State::Connecting;
    Framing m_framing = Framing::None;
    QByteArray m_in;          // read and not yet parsed from m_pos on: at most a buffer and a line
    qsizetype m_pos = 0;
    qint64 m_headBytes = 0;   // of the head (and trailers) so far
    qint64 m_wireBytes = 0;   // of the body as it came
    qint64 m_remaining = 0;   // of the declared length or the present chunk
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    std::unique_ptr<Inflater> m_inflater;
    QByteArray m_body;
    Failure m_failure = Failure::None;
    QString m_errorString;
    bool m_ended = false;
};

} // namespace folvarin
