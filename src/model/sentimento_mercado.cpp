/*
 * Converts a market sentiment to its name and back. The reader runs each value through the writer,
 * so the names are spelled in one place, and a text that matches none exactly gives null.
 */
#include "model/sentimento_mercado.h"

namespace folvarin {

QString sentimentoMercadoName(SentimentoMercado s)
{
    switch (s) {
    case SentimentoMercado::bearish:
        return QStringLiteral("bearish");
    case SentimentoMercado::bullish:
        return QStringLiteral("bullish");
    case SentimentoMercado::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

std::optional<SentimentoMercado> sentimentoMercadoFromName(const QString &name)
{
    for (SentimentoMercado s : {SentimentoMercado::bearish, SentimentoMercado::neutral, SentimentoMercado::bullish}) {
        if (name == sentimentoMercadoName(s))
            return s;
    }
    return std::nullopt;
}

} // namespace folvarin
