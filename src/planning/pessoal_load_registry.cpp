#include "planning/pessoal_load_registry.h"

#include <algorithm>

namespace folvarin {

PessoalLoadRegistry::PessoalLoadRegistry(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("pessoalLoadRegistry"));
}

PessoalLoadRegistry::~PessoalLoadRegistry() = default;

bool PessoalLoadRegistry::matches(const Entry &e, const Cliente &cliente, int ano) const
{
    // An expired entry's address may belong to a newer object by now.
    return e.key == &cliente && e.ano == ano && !e.cliente.expired();
}

void PessoalLoadRegistry::markLoaded(const ClientePtr &cliente, int ano)
{
    if (!cliente || isLoaded(*cliente, ano))
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &e) { return e.cliente.expired(); }),
                    m_entries.end());
    m_entries.push_back(Entry{cliente, cliente.get(), ano});
}

bool PessoalLoadRegistry::isLoaded(const Cliente &cliente, int ano) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry &e) { return matches(e, cliente, ano); });
}

std::vector<int> PessoalLoadRegistry::loadedYears(const Cliente &cliente) const
{
    std::vector<int> out;
    for (const Entry &e : m_entries) {
        if (e.key == &cliente && !e.cliente.expired())
            out.push_back(e.ano);
    }
    return out;
}

void PessoalLoadRegistry::unmark(const Cliente &cliente, int ano)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &e) { return e.key == &cliente && e.ano == ano; }),
                    m_entries.end());
}

void PessoalLoadRegistry::clear()
{
    m_entries.clear();
}

} // namespace folvarin
