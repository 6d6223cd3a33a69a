/*
 * Looks up a month's name in one of two fixed tables, Portuguese for AppLang::pt and English for
 * any other language.
 */
#include "planning/demonstracoes_meses.h"

#include <array>

namespace folvarin {

QString demonstracoesNomeMes(int mes, AppLang lang)
{
    static const std::array<const char *, 12> pt = {"Janeiro", "Fevereiro", "Março",    "Abril",
                                                     "Maio",    "Junho",     "Julho",    "Agosto",
                                                     "Setembro", "Outubro",  "Novembro", "Dezembro"};
    static const std::array<const char *, 12> en = {"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};
    // Checked before indexing, as the array does no bounds check of its own. Month 3 reads index
    // 2, "Março".
    if (mes < 1 || mes > 12)
        return {};
    return QString::fromUtf8(lang == AppLang::pt ? pt[mes - 1] : en[mes - 1]);
}

} // namespace folvarin
