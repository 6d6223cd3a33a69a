#pragma once

#include "model/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace folvarin {

// An error as the hosted service reports it: its message text is what callers match on.
struct BackendError {
    QString message;
    int status = 0;      // HTTP-like status (400, 401, 404, 409, 429; 0 for network / time-out)
    QString code;        // service code when there is one (e.g. "PGRST116", "23505", "invalid_credentials")
    // Raised by the embedded store in the hosted service's words: a page may put it in its own words.
    bool fromEmbeddedStore = false;
};

struct Session {
    QString userId;
    QString email;
    QString accessToken;
    QString refreshToken;
    Json userMetadata = Json::object();
    qint64 expiresAt = 0; // access token expiry, seconds since the epoch; 0 when unknown
};

template<typename T>
struct Result {
    std::optional<BackendError> error;
    T value{};
    // Rows a select that may leave unreadable rows out (TableQuery::skipUnreadable) left out.
    int unreadableRows = 0;
    // A select with a DocumentReader (TableQuery::reader): the rows hold, in the reader's column, the
    // numbers the reader gave their documents; false: they hold the documents as JSON.
    bool documentsRead = false;
    bool ok() const { return !error.has_value(); }
    static Result success(T v) { Result r; r.value = std::move(v); return r; }
    static Result failure(BackendError e) { Result r; r.error = std::move(e); return r; }
};

struct Unit {};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated, PasswordRecovery };

struct Filter {
    enum class Op { Eq, Gte };
    Op op = Op::Eq;
    QString column;
    Json value;
};

// Reads the stored documents of one column of a select into what the caller keeps, there where the
// rows are read: the embedded store reads each document on its own thread straight from its text, so
// a year of a thousand clients is never built whole as JSON and then read a second time. Each row
// then holds, in the column's place, the number the reader gave its document (a null stays null),
// and the answer says so (Result::documentsRead). A backend that reads no documents this way (the
// hosted one) leaves them in the rows as JSON; callers take both.
//
// The reader is called on the backend's side, one document at a time in row order (readText on
// several threads at once where readsConcurrently says it may), and belongs to the caller again once
// the answer has arrived.
class DocumentReader
{
public:
    virtual ~DocumentReader() = default;
    // One stored document from its JSON text; null when the reader does not take this text as it
    // stands (a value of another kind, a text that is no JSON, too deep): the backend then reads it as
    // it would without a reader, and hands what it read to readValue (or fails as it would).
    virtual std::optional<qint64> readText(std::string_view text) = 0;
    virtual qint64 readValue(Json value) = 0;
    // True: readText may run for several documents at once, on threads of the backend's; readValue
    // still comes one at a time, in row order.
    virtual bool readsConcurrently() const { return false; }
};

// A table read: select(columns).eq(..).gte(..).order(..).limit(..), optionally at most one row.
struct TableQuery {
    QString table;
    QString columns = QStringLiteral("*");
    std::vector<Filter> filters;
    QString orderColumn;
    bool ascending = true;
    int limit = -1;
    bool maybeSingle = false; // at most one row: value is the row object or null
    // A row that cannot be read (a document nesting too deep) is left out and counted in
    // Result::unreadableRows instead of failing the select (a select of at most one row still
    // fails). Only for a list that is never written back whole: a document read as missing would
    // be saved over.
    bool skipUnreadable = false;
    // The documents of `readerColumn` go to `reader` (see DocumentReader).
    QString readerColumn;
    std::shared_ptr<DocumentReader> reader;

    explicit TableQuery(QString t) : table(std::move(t)) {}
    TableQuery &select(const QString &cols) { columns = cols; return *this; }
    TableQuery &eq(const QString &col, Json v) { filters.push_back({Filter::Op::Eq, col, std::move(v)}); return *this; }
    TableQuery &gte(const QString &col, Json v) { filters.push_back({Filter::Op::Gte, col, std::move(v)}); return *this; }
    TableQuery &order(const QString &col, bool asc = true) { orderColumn = col; ascending = asc; return *this; }
    TableQuery &limitTo(int n) { limit = n; return *this; }
    TableQuery &atMostOne() { maybeSingle = true; return *this; }
    TableQuery &skippingUnreadable() { skipUnreadable = true; return *this; }
    TableQuery &readingDocuments(const QString &column, std::shared_ptr<DocumentReader> r)
    {
        readerColumn = column;
        reader = std::move(r);
        return *this;
    }
};

using SessionCallback = std::function<void(Result<Session>)>;
using UnitCallback = std::function<void(Result<Unit>)>;
using JsonCallback = std::function<void(Result<Json>)>;

// The one interface to the backend: authentication, tables and server-side functions.
// Every call is asynchronous on the UI thread; the callback runs only while `context` lives.
class Backend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Backend() override = default;

    virtual std::optional<Session> currentSession() const = 0;
    // True while a stored session is being restored at start-up; InitialSession is emitted at its end.
    virtual bool isRestoringSession() const { return false; }
    // True when a new account is confirmed as it is created (no mail to follow before signing in).
    virtual bool confirmsSignUpAtOnce() const { return false; }
    // A folder of this computer for what may be derived again from the stored rows (summaries kept
    // to start faster); empty: nothing is kept.
    virtual QString localCacheFolder() const { return {}; }

    virtual void signInWithPassword(const QString &email, const QString &password,
                                    QObject *context, SessionCallback done) = 0;
    // A sign-up opens no session; the result carries the new user's id and e-mail.
    virtual void signUp(const QString &email, const QString &password, const Json &userMetadata,
                        const QString &emailRedirectTo, QObject *context, SessionCallback done) = 0;
    virtual void resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                          QObject *context, UnitCallback done) = 0;
    virtual void resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done) = 0;
    virtual void verifyRecoveryCode(const QString &email, const QString &code,
                                    QObject *context, SessionCallback done) = 0;
    // The same check when the recovery link also carried the code's hash; a store that does not use
    // hashes verifies the code alone.
    virtual void verifyRecoveryCodeWithHash(const QString &email, const QString &code,
                                            const QString &tokenHash, QObject *context,
                                            SessionCallback done)
    {
        Q_UNUSED(tokenHash);
        verifyRecoveryCode(email, code, context, std::move(done));
    }
    virtual void setSessionFromRefreshToken(const QString &refreshToken,
                                            QObject *context, SessionCallback done) = 0;
    // The embedded store also ends every other session of the user; the current one stays.
    virtual void updatePassword(const QString &newPassword, QObject *context, UnitCallback done) = 0;
    // Ends the session on the server, then here. When the server could not be told (no connection, a
    // server error) the call fails and the session stays; a session the server no longer knows ends.
    virtual void signOut(QObject *context, UnitCallback done) = 0;
    // Ends the session here whatever the server answers (it is still told): for a session that must
    // not stay, such as one a pasted link opened for another account.
    virtual void dropSession(QObject *context, UnitCallback done) { signOut(context, std::move(done)); }

    // Rows as a JSON array (or, with atMostOne, an object or null). An answer of any other shape is a
    // failure, never an empty table.
    virtual void select(const TableQuery &query, QObject *context, JsonCallback done) = 0;

    // Writes. The rows are not sent back: a table that lets the user write but not read (the deletion
    // requests) accepts the write, and nothing travels twice. The result is then an empty array; a
    // caller that uses the written rows calls the ...Returning form instead.
    // `rows` is an object or an array of objects.
    virtual void insert(const QString &table, const Json &rows, QObject *context, JsonCallback done) = 0;
    // Empty onConflict means the table's primary key.
    virtual void upsert(const QString &table, const Json &rows, const QString &onConflict,
                        QObject *context, JsonCallback done) = 0;
    virtual void update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                        QObject *context, JsonCallback done) = 0;
    virtual void remove(const QString &table, const std::vector<Filter> &filters,
                        QObject *context, JsonCallback done) = 0;

    // The same writes answering with the stored (or removed) rows as an array. The rows must then
    // also pass the table's read rules.
    virtual void insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done)
    {
        insert(table, rows, context, std::move(done));
    }
    virtual void upsertReturning(const QString &table, const Json &rows, const QString &onConflict,
                                 QObject *context, JsonCallback done)
    {
        upsert(table, rows, onConflict, context, std::move(done));
    }
    virtual void updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                 QObject *context, JsonCallback done)
    {
        update(table, values, filters, context, std::move(done));
    }
    virtual void removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                 JsonCallback done)
    {
        remove(table, filters, context, std::move(done));
    }

    // The client sets "Authorization" itself (with the token it holds after any refresh); a caller's
    // header of that name is ignored. Only a 200 answer is a success: its JSON, or its text.
    virtual void invokeFunction(const QString &name, const Json &body,
                                const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                QObject *context, JsonCallback done) = 0;

Q_SIGNALS:
    void authStateChanged(folvarin::AuthEvent event);
};

} // namespace folvarin
