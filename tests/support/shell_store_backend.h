#pragma once

#include "embedded_store_decorator.h"

#include "model/timestamp.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace folvarin::test {

// The embedded store behind a decorator that the shell tests steer: it can make one kind of
// table call refuse with a given error, hold the upserts back until released (to watch the order
// in which writes go out) and records every write it forwards.
class ShellStoreBackend : public EmbeddedStoreDecorator
{
    Q_OBJECT
public:
    // An embedded store in `dataDir` with a confirmed user `email` / `password`, signed in.
    // Returns null (with a test failure message in `error`) when that did not work.
    static std::unique_ptr<ShellStoreBackend> signedIn(const QString &dataDir, const QString &email,
                                                       const QString &password, QString *error = nullptr);

    explicit ShellStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent = nullptr);
    ~ShellStoreBackend() override;

    // Of setFailure()'s kinds, "select", "upsert" and "remove" are honoured.

    // Selects of `table` that read one year (filtered on `ano` equal to it, or on no year at all)
    // answer with `message` until cleared; selects of other years read as usual.
    void setYearSelectFailure(const QString &table, int ano, const QString &message);
    void clearYearSelectFailures() { m_yearFailures.clear(); }

    // Signs in as `email` (signing it up first when `create`), leaving the current user.
    bool signInAs(const QString &email, const QString &password, bool create, QString *error = nullptr);

    // While held, selects of `table` wait (in order) until released: a slow hosted backend.
    void holdSelects(const QString &table) { m_holdSelects = table; }
    int heldSelectCount() const { return int(m_heldSelects.size()); }
    void releaseSelects();

    // While held, upserts wait (in order) until released.
    void setHoldUpserts(bool hold) { m_hold = hold; }
    int heldCount() const { return int(m_held.size()); }
    void releaseNext();
    void releaseAll();

    struct Write {
        QString kind; // "upsert" or "remove"
        QString table;
        Json rows;
    };
    // Selects handed on to the store (or refused), in the order they arrived here.
    const QList<TableQuery> &selects() const { return m_selects; }
    int selectCount(const QString &table) const;
    void clearSelects() { m_selects.clear(); }

    // Writes handed on to the store (or refused), in the order they arrived here.
    const QList<Write> &writes() const { return m_writes; }
    struct Read {
        TableQuery query;
        Timestamp at; // Timestamp::now() when the select arrived
    };
    // Selects handed on to the store (or refused), in order.
    const QList<Read> &reads() const { return m_reads; }
    void clearWrites() { m_writes.clear(); }
    int signInCount() const { return m_signIns; }

    void signInWithPassword(const QString &email, const QString &password, QObject *context,
                            SessionCallback done) override;
    void select(const TableQuery &query, QObject *context, JsonCallback done) override;
    void upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                JsonCallback done) override;
    void remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                JsonCallback done) override;

private:
    bool m_hold = false;
    struct YearFailure {
        QString table;
        int ano = 0;
        QString message;
    };
    QList<YearFailure> m_yearFailures;
    QString m_holdSelects;
    struct HeldSelect {
        TableQuery query;
        QPointer<QObject> context;
        JsonCallback done;
    };
    QList<HeldSelect> m_heldSelects;
    struct Held {
        QString table;
        Json rows;
        QString onConflict;
        QPointer<QObject> context;
        JsonCallback done;
    };
    QList<Held> m_held;
    QList<Write> m_writes;
    QList<TableQuery> m_selects;
    QList<Read> m_reads;
    int m_signIns = 0;
};

} // namespace folvarin::test
