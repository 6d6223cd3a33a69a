/*
 * Copies the signed-in account's rows out of the backend and writes them as one JSON file. run
 * creates a shared job with the user's identity, the rows collected so far and the callback.
 * readTable fetches one table, stores its rows and calls itself with the next index, so the reads
 * follow one another. Past the last table it builds the document, encodes it, resolves the folder
 * and writes the file. A failure at any step ends the job through finish, so no file is written
 * from a partial set of rows.
 */
#include "app/account_export.h"

#include "model/export/atomic_file.h"
#include "model/export/export_paths.h"
#include "platform/backend/backend.h"

#include <QDir>
#include <QPointer>

#include <memory>

namespace folvarin {

namespace {

// State of one export. The callback of the read in progress holds it by shared_ptr, which keeps it
// alive after run has returned.
struct ExportJob {
    Backend *backend = nullptr;
    std::function<UserFileContext()> fileContext;
    QPointer<QObject> context;
    std::function<void(AccountExport::Outcome)> done;
    // The backend calls answer to this object, so they carry on when the caller's context goes
    // and stop with the backend.
    QObject *anchor = nullptr;
    QString email;
    QString ownerId;
    Json rows = Json::object();

    // The last step of every path: it reports the outcome if the context still exists, then
    // releases the anchor. Deletion is deferred to the event loop because this can run inside a
    // callback bound to that anchor.
    void finish(AccountExport::Outcome outcome)
    {
        if (context && done)
            done(std::move(outcome));
        anchor->deleteLater();
    }
};

void readTable(const std::shared_ptr<ExportJob> &job, int index)
{
    const QStringList tables = AccountExport::tables();
    // Six tables use the indexes 0 to 5, so index 6 means that all of them have been read.
    if (index >= tables.size()) {
        const Json doc = AccountExport::document(Timestamp::now().toUtc(), job->email, job->ownerId, job->rows);
        QString why;
        const QByteArray bytes = AccountExport::encode(doc, &why);
        // An encoded object has at least its braces, so empty bytes can only mean that encoding
        // failed.
        if (bytes.isEmpty())
            return job->finish({AccountExport::Status::Failed, {}, why});
        const FileResult dir = _resolveExportDir(job->fileContext ? job->fileContext() : UserFileContext{});
        if (!dir.ok)
            return job->finish({AccountExport::Status::Failed, {}, dir.error});
        const QString path = QDir(dir.path).filePath(AccountExport::fileName(job->email, Timestamp::now().toLocal()));
        const FileResult written = writeFileAtomically(path, bytes);
        if (!written.ok)
            return job->finish({AccountExport::Status::Failed, {}, written.error});
        return job->finish({AccountExport::Status::Written, written.path, {}});
    }
    const QString table = tables.at(index);
    TableQuery query(table);
    query.select(QStringLiteral("*")).eq(QStringLiteral("owner_id"), Json(toStd(job->ownerId)));
    job->backend->select(query, job->anchor, [job, index, table](Result<Json> r) {
        if (!r.ok())
            return job->finish({AccountExport::Status::Failed, {}, r.error->message});
        // Written as an empty table, such an answer would pass for an account without those rows.
        if (!r.value.is_array())
            return job->finish({AccountExport::Status::Failed, {},
                                QStringLiteral("the rows of %1 did not come as a list").arg(table)});
        job->rows[toStd(table)] = r.value;
        readTable(job, index + 1);
    });
}

} // namespace

QStringList AccountExport::tables()
{
    // Every table whose rows carry the account in owner_id: the client-year documents, the saved
    // comparisons and the attachment rows the comparison adds.
    return {QStringLiteral("clientes"),         QStringLiteral("pessoal_por_ano"),
            QStringLiteral("pressupostos_por_ano"), QStringLiteral("carteira_digital_por_ano"),
            QStringLiteral("eni_lda_por_ano"),  QStringLiteral("cliente_anexos")};
}

Json AccountExport::document(const Timestamp &exportedAt, const QString &email, const QString &ownerId,
                             const Json &rowsByTable)
{
    Json doc = Json::object();
    doc["exported_at"] = toStd(exportedAt.toUtc().toIsoString());
    doc["email"] = toStd(email);
    doc["owner_id"] = toStd(ownerId);
    for (const QString &table : tables()) {
        const std::string key = toStd(table);
        // The order of the tests matters: contains must confirm the key first, because operator[]
        // on a const object has no defined result for a missing one.
        const bool has = rowsByTable.is_object() && rowsByTable.contains(key) && rowsByTable[key].is_array();
        doc[key] = has ? rowsByTable[key] : Json::array();
    }
    return doc;
}

QString AccountExport::userTag(const QString &email)
{
    const QString lower = email.toLower();
    return _safeBaseName(lower.isEmpty() ? QStringLiteral("user") : lower);
}

QString AccountExport::fileName(const QString &email, const Timestamp &localTime)
{
    QString stamp = localTime.toLocal().toIsoString();
    // Windows does not allow ':' in file names, so a time such as 10:45:00 becomes 10-45-00.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("folvarin_export_") + userTag(email) + QLatin1Char('_') + stamp + QStringLiteral(".json");
}

QByteArray AccountExport::encode(const Json &document, QString *error)
{
    try {
        // dump throws when a string is not valid UTF-8; the exception stops here and becomes an
        // empty result with its text in `error`.
        return QByteArray::fromStdString(document.dump());
    } catch (const Json::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
}

void AccountExport::run(Backend &backend, std::function<UserFileContext()> fileContext, QObject *context,
                        std::function<void(Outcome)> done)
{
    auto job = std::make_shared<ExportJob>();
    job->backend = &backend;
    job->fileContext = std::move(fileContext);
    job->context = context;
    job->done = std::move(done);
    // As a child of the backend, the anchor is destroyed with it at the latest, whatever happens
    // to the caller's context.
    job->anchor = new QObject(&backend);
    const std::optional<Session> session = backend.currentSession();
    // This outcome is delivered before run returns, so a caller must be ready for `done` at once.
    if (!session || session->userId.isEmpty())
        return job->finish({Status::NoSession, {}, QStringLiteral("no signed-in user")});
    // The identity is taken once, so every read filters on the same user even if the session
    // changes in between.
    job->email = session->email;
    job->ownerId = session->userId;
    readTable(job, 0);
}

} // namespace folvarin
