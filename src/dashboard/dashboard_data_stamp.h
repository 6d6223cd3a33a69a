#pragma once

#include "model/cliente.h"

#include <cstdint>
#include <vector>

namespace folvarin {

// A cheap fingerprint of the client list's shape: the client objects, their years, which years
// and months are present, list lengths and storage, employees and wallet values. The pages compare
// it on every clock tick and recompute only when it moved; the shell's refresh forces a recompute
// for any other change (an edited amount keeps the shape).
class DashboardDataStamp
{
public:
    static std::uint64_t of(const std::vector<ClientePtr> &clientes);
};

} // namespace folvarin
