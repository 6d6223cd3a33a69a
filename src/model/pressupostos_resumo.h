#pragma once

#include "model/pressuposto_tipo.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace folvarin {

// What the cross-client figures read of one stored budget year: each month's amounts with their
// types, in the order the month's list holds them (the wallet's automatic item left out). A year of
// every client is read this way at the start instead of its items, which a page reads when it opens.
class PressupostosResumo
{
public:
    struct Amount {
        PressupostoTipo tipo;
        double valor;
        friend bool operator==(const Amount &, const Amount &) = default;
    };

    PressupostosResumo() = default;

    // Month 1..12 (empty outside).
    std::span<const Amount> mes(int mes) const;
    bool empty() const { return m_amounts.empty(); }
    std::size_t size() const { return m_amounts.size(); }

    // Appends one amount to month `mes` (1..12, at or after the last month added).
    void add(int mes, PressupostoTipo tipo, double valor);
    // Every item of each month's list in list order but the automatic one; months in calendar order.
    template<typename Year>
    static PressupostosResumo of(const Year *year);

    // A compact form for the local cache: a version, the count of each month, then each amount.
    QByteArray encode() const;
    // Null for anything encode() did not write.
    static std::optional<PressupostosResumo> decode(QByteArrayView bytes);

    friend bool operator==(const PressupostosResumo &, const PressupostosResumo &) = default;

private:
    std::vector<Amount> m_amounts;
    // m_amounts of month m are [m_start[m - 1], m_start[m]).
    std::array<std::uint32_t, 13> m_start{};
};

template<typename Year>
PressupostosResumo PressupostosResumo::of(const Year *year)
{
    PressupostosResumo r;
    if (!year)
        return r;
    std::size_t n = 0;
    for (const auto &month : *year)
        n += month.second.size();
    r.m_amounts.reserve(n);
    for (int m = 1; m <= 12; ++m) {
        if (const auto *list = year->value(m)) {
            for (const auto &item : *list) {
                if (!item.isCarteiraAuto())
                    r.add(m, item.tipo(), item.valor());
            }
        }
    }
    return r;
}

} // namespace folvarin
