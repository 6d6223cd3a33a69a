#pragma once

#include "platform/backend/auth_crypto.h"
#include "platform/backend/backend.h"
#include "platform/backend/mail_outbox.h"

#include <QString>

#include <optional>

class QSqlDatabase;

namespace folvarin {

struct TableSchema;

// The embedded store itself: one SQLite file with the application's tables, the users and their
// sessions, and an outbox folder for mail. Synchronous, and used on one thread only (the one that
// opens it); EmbeddedBackend puts it on a thread of its own behind the async Backend interface.
// Table calls take the signed-in user's id and enforce row ownership.
class EmbeddedStore
{
public:
    struct Options {
        QString dataDir;                                    // holds folvarin.sqlite and outbox/
        int passwordIterations = AuthCrypto::kDefaultIterations;
        qint64 accessTokenLifetimeSecs = 3600;
        QString contactRecipient;                           // where "contact-email" messages go
    };

    explicit EmbeddedStore(Options options);
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore &) = delete;
    EmbeddedStore &operator=(const EmbeddedStore &) = delete;

    // Opens (and creates) the database; an error when the file cannot be used.
    std::optional<BackendError> open();
    bool isOpen() const { return m_open; }
    QString databasePath() const;
    QString outboxPath() const;
    const Options &options() const { return m_options; }

    // Auth. The password check is split from the lookups so the slow hashing can run elsewhere.
    struct Credential {
        QString userId;     // empty: no such user (storedHash is then a decoy, to keep timing even)
        QString storedHash;
    };
    static std::optional<BackendError> checkSignUpInput(const QString &email, const QString &password);
    static QString normalizeEmail(const QString &email);
    Credential credentialFor(const QString &email);
    Result<Session> openSession(const QString &userId);
    // Creates a confirmed user (no session) and writes the confirmation mail.
    Result<Session> createUser(const QString &email, const QString &passwordHash, const Json &metadata,
                               const QString &redirectTo);
    // Sets the password and ends every session of the user but the one of `keepAccessToken`.
    Result<Unit> setPasswordHash(const QString &userId, const QString &passwordHash,
                                 const QString &keepAccessToken = QString());

    // One-call forms of the above (hashing inline).
    Result<Session> signUp(const QString &email, const QString &password, const Json &metadata,
                           const QString &redirectTo);
    Result<Session> signInWithPassword(const QString &email, const QString &password);
    Result<Unit> updatePassword(const QString &userId, const QString &newPassword,
                                const QString &keepAccessToken = QString());

    Result<Unit> resendConfirmation(const QString &email, const QString &redirectTo);
    Result<Unit> sendRecovery(const QString &email);
    // A right code ends every session of the user and opens a new one.
    Result<Session> verifyRecovery(const QString &email, const QString &code);
    Result<Session> refreshSession(const QString &refreshToken);
    // The session's user for a live access token (tokens left empty), or a JWT error.
    Result<Session> userForAccessToken(const QString &accessToken);
    Result<Unit> signOut(const QString &accessToken);

    // Tables, as `userId` (empty: no session).
    Result<Json> select(const QString &userId, const TableQuery &query);
    Result<Json> insert(const QString &userId, const QString &table, const Json &rows);
    Result<Json> upsert(const QString &userId, const QString &table, const Json &rows, const QString &onConflict);
    Result<Json> update(const QString &userId, const QString &table, const Json &values,
                        const std::vector<Filter> &filters);
    Result<Json> remove(const QString &userId, const QString &table, const std::vector<Filter> &filters);

    // Server-side functions; `user` is the caller's session user (userId empty: none).
    Result<Json> invokeFunction(const Session &user, const QString &name, const Json &body);

private:
    QSqlDatabase db() const;
    std::optional<BackendError> createSchema();
    Result<const TableSchema *> tableFor(const QString &userId, const QString &table) const;
    Result<Json> writeRows(const QString &userId, const QString &table, const Json &rows, bool upsert,
                           const QString &onConflict);
    Result<Session> userById(const QString &userId);
    void writeConfirmationMail(const QString &email, const QString &redirectTo);

    Options m_options;
    QString m_connection;
    bool m_open = false;
    QString m_decoyHash;
    MailOutbox m_outbox;
};

} // namespace folvarin
