#pragma once

#include "model/export/user_file_context.h"
#include "model/json.h"
#include "model/timestamp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace folvarin {

class Backend;

// A copy of every row the signed-in account owns, as one compact JSON file in the user's export
// folder. The rows are copied as the backend returns them, in its order.
class AccountExport
{
public:
    AccountExport() = delete;

    // The tables copied, in the order they are read and written into the file.
    static QStringList tables();

    // exported_at (UTC, trailing Z), email, owner_id and one array per table; a table missing
    // from `rowsByTable` (or not an array there) gives an empty array.
    static Json document(const Timestamp &exportedAt, const QString &email, const QString &ownerId,
                         const Json &rowsByTable);

    // The e-mail in lower case ("user" without one), every character other than ASCII letters,
    // digits, '_' and '-' made '_'.
    static QString userTag(const QString &email);
    // folvarin_export_<tag>_<local time, ':' as '-'>.json
    static QString fileName(const QString &email, const Timestamp &localTime);

    // The compact UTF-8 text of the document; empty with `error` set when it cannot be written.
    static QByteArray encode(const Json &document, QString *error = nullptr);

    enum class Status { NoSession, Written, Failed };
    struct Outcome {
        Status status = Status::Failed;
        QString path{};  // the written file
        QString error{}; // why it failed (for logs; not shown to the user)
    };

    // Reads the tables one after another (each filtered on the signed-in user's id), builds the
    // document, resolves the export folder from `fileContext` and writes the file whole or not at
    // all. The reads carry on when `context` goes; `done` then does not run.
    static void run(Backend &backend, std::function<UserFileContext()> fileContext, QObject *context,
                    std::function<void(Outcome)> done);
};

} // namespace folvarin
