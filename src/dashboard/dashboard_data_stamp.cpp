/*
 * Folds the client list into one 64-bit number by feeding counts, years, months, object addresses
 * and wallet values to a running hash in a fixed order. Equal stamps mean that nothing read here
 * has moved, apart from a hash collision. Addresses make the stamp meaningful only within one run
 * of the program.
 */
#include "dashboard/dashboard_data_stamp.h"

#include <cstring>

namespace folvarin {

namespace {

// The overloads take exact types: a bare int would be ambiguous between the integer and double
// versions, hence the casts at the calls.
struct Mixer {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(std::uint64_t v)
    {
        // splitmix-style step: cheap and order-sensitive.
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    void add(const void *p) { add(std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
    void add(double d)
    {
        // Hashes the exact bit pattern, so 0.0 and -0.0 count as different values.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        add(bits);
    }
};

} // namespace

std::uint64_t DashboardDataStamp::of(const std::vector<ClientePtr> &clientes)
{
    Mixer m;
    m.add(std::uint64_t(clientes.size()));
    for (const ClientePtr &c : clientes) {
        m.add(c.get());
        // Each length goes in before its elements, so moving an entry from one list to the next
        // changes the stamp.
        m.add(std::uint64_t(c->anos().size()));
        for (int y : c->anos())
            m.add(std::uint64_t(std::int64_t(y)));
        m.add(std::uint64_t(c->pessoalPorAno().size()));
        for (const auto &year : c->pessoalPorAno()) {
            m.add(std::uint64_t(std::int64_t(year.first)));
            m.add(std::uint64_t(year.second.size()));
            for (const FuncionarioPtr &f : year.second)
                m.add(f.get());
        }
        m.add(std::uint64_t(c->pressupostosPorAnoMes().size()));
        for (const auto &year : c->pressupostosPorAnoMes()) {
            m.add(std::uint64_t(std::int64_t(year.first)));
            for (const auto &month : year.second) {
                m.add(std::uint64_t(std::int64_t(month.first)));
                m.add(std::uint64_t(month.second.size()));
                // The storage address reveals a list replaced by another of equal length, but not
                // an item edited in place.
                m.add(month.second.data());
            }
        }
        m.add(std::uint64_t(c->pressupostosResumoPorAno().size()));
        for (const auto &year : c->pressupostosResumoPorAno()) {
            m.add(std::uint64_t(std::int64_t(year.first)));
            m.add(std::uint64_t(year.second.size()));
            m.add(year.second.mes(1).data());
        }
        m.add(std::uint64_t(c->carteiraPorAno().size()));
        for (const auto &year : c->carteiraPorAno()) {
            m.add(std::uint64_t(std::int64_t(year.first)));
            m.add(std::uint64_t(year.second.cripto.size()));
            m.add(std::uint64_t(year.second.acoes.size()));
            // The flag added next keeps a missing value apart from a stored -0.0, which has the
            // same bits.
            m.add(year.second.valorAtualEur.value_or(-0.0));
            m.add(std::uint64_t(year.second.valorAtualEur.has_value()));
        }
    }
    return m.h;
}

} // namespace folvarin
