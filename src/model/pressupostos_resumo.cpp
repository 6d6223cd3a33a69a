/*
 * Keeps a year's amounts in one flat vector, cut into months by thirteen running offsets, and
 * turns that into bytes and back. add() moves the offsets on, encode() writes their differences as
 * month counts, and decode() sums the counts into offsets again while holding them against the
 * bytes it was given. Numbers are copied in the machine's own byte order, so the bytes suit a
 * local cache and not an exchange between unlike machines.
 */
#include "model/pressupostos_resumo.h"

#include <cstring>

namespace folvarin {

namespace {

constexpr std::uint8_t kVersion = 1;
// Version, twelve month counts (uint32), then per amount its type (uint8) and value (8 bytes).
constexpr std::size_t kHead = 1 + 12 * 4;
constexpr std::size_t kAmount = 1 + 8;

} // namespace

std::span<const PressupostosResumo::Amount> PressupostosResumo::mes(int mes) const
{
    if (mes < 1 || mes > 12)
        return {};
    return std::span<const Amount>(m_amounts.data() + m_start[std::size_t(mes - 1)],
                                   m_start[std::size_t(mes)] - m_start[std::size_t(mes - 1)]);
}

void PressupostosResumo::add(int mes, PressupostoTipo tipo, double valor)
{
    if (mes < 1 || mes > 12)
        return;
    m_amounts.push_back({tipo, valor});
    const auto end = std::uint32_t(m_amounts.size());
    // Later months get the same end and so read as empty: after two amounts in March, m_start[3]
    // to m_start[12] are all 2. This is why months must be added in order.
    for (int m = mes; m <= 12; ++m)
        m_start[std::size_t(m)] = end;
}

QByteArray PressupostosResumo::encode() const
{
    QByteArray out(qsizetype(kHead + kAmount * m_amounts.size()), Qt::Uninitialized);
    char *p = out.data();
    *p++ = char(kVersion);
    for (int m = 1; m <= 12; ++m) {
        const std::uint32_t n = m_start[std::size_t(m)] - m_start[std::size_t(m - 1)];
        std::memcpy(p, &n, 4);
        p += 4;
    }
    for (const Amount &a : m_amounts) {
        *p++ = char(pressupostoTipoIndex(a.tipo));
        std::memcpy(p, &a.valor, 8);
        p += 8;
    }
    return out;
}

std::optional<PressupostosResumo> PressupostosResumo::decode(QByteArrayView bytes)
{
    if (std::size_t(bytes.size()) < kHead || std::uint8_t(bytes[0]) != kVersion)
        return std::nullopt;
    const char *p = bytes.data() + 1;
    PressupostosResumo r;
    std::uint64_t total = 0;
    for (int m = 1; m <= 12; ++m) {
        std::uint32_t n = 0;
        std::memcpy(&n, p, 4);
        p += 4;
        total += n;
        // Tested before anything is reserved, so a damaged count cannot ask for huge memory. With
        // 67 bytes, (67 - 49) / 9 lets 2 amounts through.
        if (total > (std::size_t(bytes.size()) - kHead) / kAmount)
            return std::nullopt;
        r.m_start[std::size_t(m)] = std::uint32_t(total);
    }
    if (std::size_t(bytes.size()) != kHead + kAmount * total)
        return std::nullopt;
    r.m_amounts.reserve(std::size_t(total));
    for (std::uint64_t i = 0; i < total; ++i) {
        const auto t = std::uint8_t(*p++);
        if (t >= kPressupostoTipos.size())
            return std::nullopt;
        double v = 0;
        std::memcpy(&v, p, 8);
        p += 8;
        r.m_amounts.push_back({kPressupostoTipos[t], v});
    }
    return r;
}

} // namespace folvarin
