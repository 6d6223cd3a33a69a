/*
 * Keeps the marks in a vector, in marking order, and a hash from client address and year to the
 * position in that vector. Lookups by year go through entryFor(), which turns down an entry whose
 * client is gone. Erasing shifts positions, so mark() and unmark() rebuild the hash with reindex()
 * afterwards.
 */
#include "planning/pessoal_load_registry.h"

#include <algorithm>

namespace folvarin {

namespace {

QPair<quintptr, int> keyOf(const Cliente *cliente, int ano)
{
    return {quintptr(cliente), ano};
}

} // namespace

PessoalLoadRegistry::PessoalLoadRegistry(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("pessoalLoadRegistry"));
}

PessoalLoadRegistry::~PessoalLoadRegistry() = default;

// The result points into m_entries, so it goes stale with the next mark, unmark or clear.
const PessoalLoadRegistry::Entry *PessoalLoadRegistry::entryFor(const Cliente &cliente, int ano) const
{
    const auto it = m_index.constFind(keyOf(&cliente, ano));
    if (it == m_index.constEnd())
        return nullptr;
    const Entry &e = m_entries[it.value()];
    // An expired entry's address may belong to a newer object by now.
    return e.cliente.expired() ? nullptr : &e;
}

void PessoalLoadRegistry::reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_index.insert(keyOf(m_entries[i].key, m_entries[i].ano), i);
}

void PessoalLoadRegistry::mark(const ClientePtr &cliente, int ano, bool byPage)
{
    if (!cliente)
        return;
    if (const Entry *found = entryFor(*cliente, ano)) {
        Entry &e = m_entries[std::size_t(found - m_entries.data())];
        // The flag can only rise: a year held by a page stays held when markRead comes later.
        e.byPage = e.byPage || byPage;
        return;
    }
    // Entries of gone clients are dropped now and then, and at once when one holds this address.
    if (m_index.contains(keyOf(cliente.get(), ano)) || ++m_marksSincePrune >= 256) {
        m_marksSincePrune = 0;
        // This comes before the push below, so a stale entry with the same address is gone before
        // the new one takes its key. Years marked again return earlier and do not count towards
        // the 256.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const Entry &e) { return e.cliente.expired(); }),
                        m_entries.end());
        reindex();
    }
    m_entries.push_back(Entry{cliente, cliente.get(), ano, byPage});
    m_index.insert(keyOf(cliente.get(), ano), m_entries.size() - 1);
}

void PessoalLoadRegistry::markLoaded(const ClientePtr &cliente, int ano)
{
    mark(cliente, ano, true);
}

void PessoalLoadRegistry::markRead(const ClientePtr &cliente, int ano)
{
    mark(cliente, ano, false);
}

bool PessoalLoadRegistry::isLoaded(const Cliente &cliente, int ano) const
{
    return entryFor(cliente, ano) != nullptr;
}

bool PessoalLoadRegistry::heldByPage(const Cliente &cliente, int ano) const
{
    const Entry *e = entryFor(cliente, ano);
    return e && e->byPage;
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
    const auto before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry &e) { return e.key == &cliente && e.ano == ano; }),
                    m_entries.end());
    if (m_entries.size() != before)
        reindex();
}

void PessoalLoadRegistry::clear()
{
    // Only the marks go; m_writes keeps whatever was submitted to it.
    m_entries.clear();
    m_index.clear();
}

} // namespace folvarin
