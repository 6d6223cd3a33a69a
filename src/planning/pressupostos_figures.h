#pragma once

#include "model/cliente.h"

namespace folvarin {

// The budget page's summary and cash preview of one month, recomputed on every redraw.
struct PressupostosFigures {
    double inputsMes = 0;    // every item of the month, the wallet's automatic one included
    double pessoalMes = 0;
    double caixaFimMes = 0;
    double entradasMes = 0;
    double saidasMes = 0;
    double pessoalYtd = 0;
    double entradasYtd = 0;
    double saidasYtd = 0;

    // Reads (and so creates) the months 1..mes of the year.
    static PressupostosFigures compute(Cliente &cliente, int ano, int mes);
};

} // namespace folvarin
