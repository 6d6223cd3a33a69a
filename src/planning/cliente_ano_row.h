#pragma once

#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QString>

#include <optional>

namespace folvarin {

// The stored row of one client-year document (staff, budget, wallet): whose it is, which client and
// year, the document and when it was written.
class ClienteAnoRow
{
public:
    static Json build(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                      const Timestamp &updatedAt);

    // What the one-row select of `data` gave, its shape checked. Only an empty answer (null, or an
    // empty list) is no row; a row must be an object holding `data`. Anything else is a failure:
    // taken for "nothing stored", the next save would overwrite the stored year.
    struct Stored {
        std::optional<BackendError> error;
        // Into the answer; null when there is no row or its `data` is null (nothing stored).
        const Json *data = nullptr;
        bool ok() const { return !error.has_value(); }
    };
    static Stored readOne(const Json &answer, const QString &table);

    // A stored `data` that is neither null nor of the document's kind (a text where a project's
    // column is `text` instead of `jsonb`, an object for a list): the failure to report.
    static std::optional<BackendError> checkData(const Json &data, const QString &table, Json::value_t kind);

    // The text of such failures, ready for a page's failure line.
    static BackendError unreadable(const QString &table, const QString &why);
};

} // namespace folvarin
