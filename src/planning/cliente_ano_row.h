#pragma once

#include "model/json.h"
#include "model/timestamp.h"

#include <QString>

namespace folvarin {

// The stored row of one client-year document (staff, budget): whose it is, which client and
// year, the document and when it was written.
class ClienteAnoRow
{
public:
    static Json build(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                      const Timestamp &updatedAt);
};

} // namespace folvarin
