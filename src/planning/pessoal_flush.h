#pragma once

#include "model/cliente.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace folvarin {

class Backend;
class PessoalLoadRegistry;

// The last save of staff before signing out: every client-year of the given clients that a staff
// page has loaded, in list order and in the order the years entered each client's map, one write at
// a time. A year whose load has not succeeded is left alone, edited or not, and so is a year only
// read for the figures; an emptied year deletes its row.
class PessoalFlush
{
public:
    // The summary when any write failed, else null.
    using Done = std::function<void(std::optional<QString>)>;

    // `done` runs once while `context` lives; without a signed-in user nothing is written and
    // `done` gets null. Failures are counted and printed to the debug console; the flush goes on.
    static void _flushPessoalAllToDbCollectErrors(Backend *backend, PessoalLoadRegistry &registry,
                                                  std::vector<ClientePtr> clientes, QObject *context, Done done);

    // "Falhou a gravação do Pessoal (2). Detalhe: ..." (Portuguese in both languages).
    static QString summaryText(int failures, const QString &firstFailure);
};

} // namespace folvarin
