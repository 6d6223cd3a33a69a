#pragma once

#include "model/carteira.h"
#include "model/timestamp.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace folvarin {

// What the share and crypto forms turn their fields into, apart from the dialog.
class CarteiraForm
{
public:
    // Trimmed, every space removed, commas read as points, then a plain decimal number (1,5 and
    // 1 000,5 read; 1.000,5, abc, inf and nan do not). Null for anything else, the empty text included.
    static std::optional<double> _parseNum(const QString &text);

    // The fields as typed. `indicadores` holds the indicator fields' texts by document key.
    struct Input {
        QString simbolo;                 // ticker or coin
        QString bolsa;                   // shares only
        QString quantidade;
        QString precoCompra;
        QString precoVendaEstimado;
        Timestamp dataUltimoTrade;
        std::optional<Timestamp> dataVendaFutura;
        SentimentoMercado sentimento = SentimentoMercado::neutral;
        QHash<QString, QString> indicadores;
    };

    // The fields that stop a save: "simbolo" when blank, and every number field (by its key:
    // "quantidade", "precoCompra", "precoVendaEstimado" or an indicator's key) whose text is not
    // blank and does not read as a number.
    static QStringList invalidFields(const Input &input, bool acao);
    static bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

    // The position the fields describe (blank numbers: 0, or none for the optional ones), keeping
    // `id`; indicators stamped `now`. Call once invalidFields() is empty.
    static AcaoPosicao acao(const QString &id, const Input &input, const Timestamp &now);
    static CryptoPosicao cripto(const QString &id, const Input &input, const Timestamp &now);

    // The fields' starting texts for a position (a number as in the titles, so 0 shows as 0.0).
    static Input inputOf(const AcaoPosicao &p);
    static Input inputOf(const CryptoPosicao &p);

    // The tax preview of the fields as they stand; none while a number it needs is unreadable.
    static std::optional<double> taxPreview(const Input &input, bool acao, const Timestamp &now);
};

} // namespace folvarin
