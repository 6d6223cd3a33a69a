#pragma once

#include "platform/backend/backend.h"

#include <QPointer>
#include <QUrl>

#include <vector>

namespace folvarin {

class SecretStore;

// The hosted service's own protocol: the auth API under /auth/v1, the table API under /rest/v1 and
// functions under /functions/v1, each call with the "apikey" and "Authorization: Bearer" headers.
class RestBackend : public Backend
{
    Q_OBJECT
public:
    // The ceilings on an answer's body. An auth answer is a session or a user, a few kilobytes. The
    // largest data answer in use is the year's budget select of every client, 43 MiB for 2 000
    // clients with a consultant's full year each (15 items a month): four times that, rounded up.
    static constexpr qint64 kMaxAuthAnswerBytes = 256 * 1024;
    static constexpr qint64 kMaxDataAnswerBytes = 176LL * 1024 * 1024;

    struct Options {
        QString baseUrl;           // the project address, e.g. https://<project>.example
        QString anonKey;           // the public client key
        int timeoutMs = 30000;     // per request, from sending to the last byte, unless a call names its own
        QString secretKey;         // empty: derived from the project address
        qint64 maxAuthAnswerBytes = kMaxAuthAnswerBytes; // /auth/v1
        qint64 maxDataAnswerBytes = kMaxDataAnswerBytes; // /rest/v1 and /functions/v1
        QString cacheFolder;       // empty: a folder of the user's cache folder for the project address
    };

    RestBackend(Options options, SecretStore *secrets, QObject *parent = nullptr);
    ~RestBackend() override;
    // A folder of the user's cache for this service's address.
    QString localCacheFolder() const override;

    // The error the service's answer describes: message / msg / error_description, code, status; an
    // answer without one gives a short cut of its body. Tokens, keys and `secrets` are masked.
    static BackendError errorFromResponse(int status, const QByteArray &body, const QStringList &secrets = {});
    // What is wrong with a backend address, read as the other clients read theirs: not an address
    // at all, or one that would let passwords and tokens travel in clear (they may travel only over
    // https, or over http to this computer).
    enum class AddressFault { None, Invalid, InClear };
    static AddressFault addressFault(const QString &baseUrl);
    static bool isSafeAddress(const QString &baseUrl) { return addressFault(baseUrl) == AddressFault::None; }
    // Table, column and function names must be plain identifiers before they go into a URL.
    static bool isIdentifier(const QString &name);

    bool isRestoringSession() const override { return m_restoring; }
    std::optional<Session> currentSession() const override { return m_session; }

    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void signUp(const QString &email, const QString &password, const Json &userMetadata,
                const QString &emailRedirectTo, QObject *context, SessionCallback done) override;
    void resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo, QObject *context,
                                  UnitCallback done) override;
    void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) override;
    void verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                            SessionCallback done) override;
    void verifyRecoveryCodeWithHash(const QString &email, const QString &code, const QString &tokenHash,
                                    QObject *context, SessionCallback done) override;
    void setSessionFromRefreshToken(const QString &refreshToken, QObject *context, SessionCallback done) override;
    void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) override;
    void signOut(QObject *context, UnitCallback done) override;
    void dropSession(QObject *context, UnitCallback done) override;

    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void update(const QString &table, const Json &values, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;
    void insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done) override;
    void upsertReturning(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                         JsonCallback done) override;
    void updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                         QObject *context, JsonCallback done) override;
    void removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                         JsonCallback done) override;

    void invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                        int timeoutMs, QObject *context, JsonCallback done) override;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        std::optional<BackendError> transportError;
    };
    using Query = std::vector<std::pair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    void send(const QByteArray &verb, const QString &path, const Query &query, const Headers &headers,
              const QByteArray &body, int timeoutMs, std::function<void(const Answer &)> then);
    QByteArray bearer() const;
    void withFreshToken(std::function<void()> proceed);
    void refresh(const QString &refreshToken, std::function<void(Result<Session>)> then);
    void sessionCall(const QString &path, const Query &query, const Json &body, AuthEvent event,
                     QObject *context, SessionCallback done);
    void unitCall(const QString &path, const Query &query, const Json &body, QObject *context, UnitCallback done);
    // What a table call answers with: rows (a select, or a write asked for them), one row at most,
    // or nothing (a write).
    enum class Shape { Rows, RowsSkippingUnreadable, AtMostOne, Nothing };
    void tableCall(const QByteArray &verb, const QString &table, const Query &query, const Headers &extra,
                   const QByteArray &body, Shape shape, QObject *context, JsonCallback done);
    void write(const QByteArray &verb, const QString &table, Query query, const QByteArray &prefer,
               const QByteArray &body, bool returning, QObject *context, JsonCallback done);
    void insertRows(const QString &table, const Json &rows, bool returning, QObject *context, JsonCallback done);
    void upsertRows(const QString &table, const Json &rows, const QString &onConflict, bool returning,
                    QObject *context, JsonCallback done);
    void updateRows(const QString &table, const Json &values, const std::vector<Filter> &filters, bool returning,
                    QObject *context, JsonCallback done);
    void removeRows(const QString &table, const std::vector<Filter> &filters, bool returning, QObject *context,
                    JsonCallback done);
    // errorFromResponse with this client's key and tokens masked.
    BackendError answerError(int status, const QByteArray &body) const;
    QString masked(const QString &text) const;
    QStringList secretsToMask() const;
    static std::optional<BackendError> filtersToQuery(const std::vector<Filter> &filters, Query *query);

    template<typename R>
    void reply(const QPointer<QObject> &context, const std::function<void(R)> &done, R result);
    void adoptSession(const Session &session, AuthEvent event);
    void clearSession();
    void restore();

    Options m_options;
    QPointer<SecretStore> m_secrets;
    std::optional<Session> m_session;
    bool m_restoring = false;
    bool m_refreshing = false;
    AddressFault m_addressFault = AddressFault::None;
    quint64 m_sessionSerial = 0; // a new session (not a refresh of the same one) bumps it
    std::vector<std::function<void()>> m_waitingForRefresh;
    std::optional<BackendError> m_refreshError; // why the last refresh failed
};

} // namespace folvarin
