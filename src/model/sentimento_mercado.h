#pragma once

#include <QString>

#include <optional>

namespace folvarin {

enum class SentimentoMercado { bearish, neutral, bullish };

// The wallet document keeps the sentiment by name.
QString sentimentoMercadoName(SentimentoMercado s);
std::optional<SentimentoMercado> sentimentoMercadoFromName(const QString &name);

} // namespace folvarin
