#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/funcionario.h"
#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

namespace folvarin {

// The staff of one client-year as its pessoal_por_ano row: `data` holds one employee object per
// employee, in list order. Reading is all or nothing; writing is an upsert that falls back to
// delete-and-insert on a table without the unique key.
class PessoalDocument
{
public:
    static QString table() { return QStringLiteral("pessoal_por_ano"); }
    static QString onConflict() { return QStringLiteral("owner_id,cliente_id,ano"); }

    // What a load produced: a failure, nothing to store (no row, or a `data` of null), or the year's
    // list to put in place of the one in memory.
    struct LoadResult {
        std::optional<BackendError> error;
        bool hasList = false;
        std::vector<FuncionarioPtr> lista;
        bool ok() const { return !error.has_value(); }
    };

    // How a year without employees is written: the staff page keeps the row with an empty array,
    // the logout flush deletes it.
    enum class EmptyYear { WriteEmptyArray, DeleteRow };

    struct WriteOutcome {
        enum class Status { Written, NoUser, Failed };
        Status status = Status::Written;
        BackendError error;
        bool written() const { return status == Status::Written; }
        bool failed() const { return status == Status::Failed; }
    };

    using LoadCallback = std::function<void(LoadResult)>;
    using WriteCallback = std::function<void(WriteOutcome)>;

    // Every employee's object, in list order.
    static Json buildData(const std::vector<FuncionarioPtr> &lista);
    // owner_id, cliente_id, ano, data, updated_at, in that order.
    static Json buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                         const Timestamp &updatedAt);
    // The answer of the one-row select (a row object or null). An answer or a `data` of the wrong
    // shape fails the load; non-object elements are skipped; an element the employee reader rejects
    // fails the whole load.
    static LoadResult readAnswer(const Json &answer);

    // The backend's answer when the conflict columns carry no unique key.
    static bool needsDeleteInsertFallback(const QString &errorText);

    // The user-facing text of a failed load or write, in `lang`. Anything that looks like a token or
    // a key is masked first, so the text is safe to show and to copy.
    static QString _humanizePessoalSyncError(const QString &errorText, AppLang lang);
    // Masks bearer tokens, JWTs, api keys and the given secrets (e.g. the session's own tokens).
    static QString redactSecrets(const QString &text, const QStringList &secrets = {});
    // The error's text with the session's tokens masked.
    static QString errorText(const BackendError &error, const Backend *backend);

    // Selects the year's `data` for the signed-in user. Returns false (and never calls `done`)
    // when nobody is signed in.
    static bool load(Backend &backend, const QString &clienteId, int ano, QObject *context,
                     LoadCallback done);

    // Writes the snapshot `data` for the signed-in user taken now. Without one, `done` gets NoUser
    // at once and nothing is sent.
    static void write(Backend &backend, const QString &clienteId, int ano, const Json &data,
                      EmptyYear emptyYear, QObject *context, WriteCallback done);

private:
    static void doDeleteInsertFallback(Backend &backend, const QString &ownerId, const QString &clienteId,
                                       int ano, const Json &data, QObject *context, WriteCallback done);
    static std::vector<Filter> rowFilters(const QString &ownerId, const QString &clienteId, int ano);
};

} // namespace folvarin
