#pragma once

#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// The comparison's own row of eni_lda_por_ano, one per owner, client and year.
class EniLdaSavedRow
{
public:
    EniLdaSavedRow() = delete;

    static QString table() { return QStringLiteral("eni_lda_por_ano"); }
    // The row's unique key in both backends: the upsert merges on it instead of failing.
    static QString onConflict() { return QStringLiteral("owner_id,cliente_id,ano"); }

    struct Loaded {
        Json data;                          // the stored document when it is an object, else null
        std::optional<Timestamp> updatedAt; // null when missing, empty or unreadable
    };
    // Selects "data, updated_at" of the row; no row gives an empty Loaded.
    static void load(Backend *backend, const QString &ownerId, const QString &clienteId, int ano, QObject *context,
                     std::function<void(Result<Loaded>)> done);

    static Json buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                         const Timestamp &updatedAt);

    // Upserts the row; when that fails, reads the stored row, deletes it and inserts the new one,
    // putting the stored row back when the insert fails. Saves run one after another, each to its end
    // even after the page that asked has closed (sign-out waits for them); `done` runs only while
    // `context` lives.
    static void save(Backend *backend, const Json &row, QObject *context, std::function<void(Result<Unit>)> done);
    // Saves asked for on this backend and not ended yet.
    static int savesInFlight(Backend *backend);
};

} // namespace folvarin
