#pragma once

#include "model/app_lang.h"
#include "model/carteira.h"
#include "model/timestamp.h"
#include "wallet/carteira_valuation.h"

#include <QString>

#include <optional>

namespace folvarin {

// The wallet's texts, apart from its widgets so tests read them directly.
class CarteiraTexts
{
public:
    static QString t(AppLang lang, const char *pt, const char *en)
    {
        return QString::fromUtf8(lang == AppLang::pt ? pt : en);
    }

    // The shortest text that reads back as the same double, with a digit after the point
    // (10 -> 10.0, 0.25, 0 -> 0.0); below a millionth (but 0) and from 1e21 up in exponent form (1e-7, 1e+21).
    static QString _num(double x);
    // 12.50 € (point, no grouping).
    static QString _eur(double x);
    // Two decimals with a point.
    static QString dec2(double x);

    // "<nome> • <ano> • Carteira Digital".
    static QString pageTitle(const QString &nome, int ano, AppLang lang);
    // Ticker, exchange when there is one, quantity, joined by " • ".
    static QString tituloAcao(const AcaoPosicao &p);
    static QString tituloCripto(const CryptoPosicao &p);
    // Invested (and the sale when planned), the value now and the P/L.
    static QString resumo(const CarteiraValuation::Figures &f, AppLang lang);

    // `moedaNaoSuportada`: the share's close is in a currency the wallet does not convert.
    static QString precoAtualAcao(const CarteiraValuation::Figures &f, AppLang lang, bool moedaNaoSuportada = false);
    static QString precoAtualCripto(const CarteiraValuation::Figures &f, AppLang lang);
    static QString linhaPl(const CarteiraValuation::Figures &f, AppLang lang);
    static QString linhaImposto(const CarteiraValuation::Figures &f, AppLang lang);
    // The tax box of the position forms.
    static QString impostoForm(std::optional<double> imposto, AppLang lang);

    // "RSI: 5.50", or "RSI: —".
    static QString kpiChip(const QString &label, std::optional<double> value);
    static QString sentimento(SentimentoMercado s, AppLang lang);

    // The refresh button's tooltip: the time of the last refresh that priced a position, and
    // whether the last refresh failed.
    static QString tooltipAtualizar(const std::optional<Timestamp> &quotesAt, bool lastFailed, AppLang lang);
    // The line under the title bar while the page has something to say about prices or saving.
    static QString linhaEstado(bool loading, bool refreshFailed, bool cloudOff, AppLang lang);

    // yyyy-MM-dd of the local date.
    static QString data(const Timestamp &t);
};

} // namespace folvarin
