#pragma once

#include "model/carteira_digital_ano.h"
#include "model/timestamp.h"

#include <QHash>
#include <QString>

#include <optional>

namespace folvarin {

// Euro prices by symbol or ticker in upper case.
using CarteiraPrecos = QHash<QString, double>;

// The wallet's euro value and the tax estimates of a planned sale.
class CarteiraValuation
{
public:
    // Quantity times the euro price of every position with a price; 0 for an empty wallet.
    static double _calcCarteiraTotalEur(const CarteiraDigitalAno &carteira, const CarteiraPrecos &cryptoEur,
                                        const CarteiraPrecos &stockEur);
    // At least one position has a euro price.
    static bool anyPriced(const CarteiraDigitalAno &carteira, const CarteiraPrecos &cryptoEur,
                          const CarteiraPrecos &stockEur);

    // Calendar days from a's local date to b's (negative when b is earlier), so a change to or from
    // summer time does not take a day off.
    static int _daysBetween(const Timestamp &a, const Timestamp &b);

    // 28 % of the gain of selling at the estimated price, less 10 %, 20 % or 30 % of it after 731,
    // 1825 or 2920 days held; 0 for a loss; none without an estimated price. Days run to the planned
    // sale date, or to `now` without one.
    static std::optional<double> _taxAcoes(const AcaoPosicao &posicao, const Timestamp &now);
    // 28 % of the gain when held up to 364 days, nothing from 365 on.
    static std::optional<double> _taxCripto(const CryptoPosicao &posicao, const Timestamp &now);
    static std::optional<double> _taxAcoes(const AcaoPosicao &posicao) { return _taxAcoes(posicao, Timestamp::now()); }
    static std::optional<double> _taxCripto(const CryptoPosicao &posicao) { return _taxCripto(posicao, Timestamp::now()); }

    // What a position's card shows, in euros.
    struct Figures {
        double investido = 0;
        std::optional<double> preco;
        std::optional<double> valorAtual;
        std::optional<double> pl;
        std::optional<double> plPct;
        std::optional<double> valorVenda;
        std::optional<double> ganhoVenda;
        std::optional<double> imposto;
    };
    static Figures figures(const AcaoPosicao &posicao, const CarteiraPrecos &stockEur, const Timestamp &now);
    static Figures figures(const CryptoPosicao &posicao, const CarteiraPrecos &cryptoEur, const Timestamp &now);
};

} // namespace folvarin
