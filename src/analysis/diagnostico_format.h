#pragma once

#include "model/timestamp.h"

#include <QString>

namespace folvarin {

// The diagnosis writes its own numbers: decimal comma, no thousands grouping, whatever the language.
class DiagnosticoFormat
{
public:
    // 1234,50 € (a negative keeps its minus)
    static QString _money(double x);
    // 12,5%
    static QString _pct(double x);
    // 2025-03
    static QString _fmtYM(int year, int month);
    // 2025-03-07 09:05, local time
    static QString _fmtDateTime(const Timestamp &t);
    // x with `decimals` decimals and a decimal comma: liquidity 1,25, runway 4,3, amounts 150,00.
    static QString decimalComma(double x, int decimals);
};

} // namespace folvarin
