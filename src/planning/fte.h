#pragma once

namespace folvarin {

class Cliente;

// Head count of a client-year: the employee records in the year's staff list, as they are
// (no hire-date filter, no other year); 0 when the year holds no list.
int _fteAno(const Cliente &cliente, int ano);

} // namespace folvarin
