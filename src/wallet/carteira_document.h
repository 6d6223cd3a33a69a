#pragma once

#include "model/carteira.h"
#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace folvarin {

// The wallet of one client-year as its carteira_digital_por_ano row: `data` is one object with the
// crypto positions, the share positions and the last valuation. The readers are lenient: a value of
// the wrong kind falls back to none, 0, 1 January of the year, `neutral` or a new id. A row or a
// `data` of the wrong shape is a failed load, never an empty wallet.
class CarteiraDocument
{
public:
    static QString table() { return QStringLiteral("carteira_digital_por_ano"); }
    static QString onConflict() { return QStringLiteral("owner_id,cliente_id,ano"); }

    // A market figure of an indicator (a capitalisation, a volume) may pass any business amount,
    // but not this.
    static constexpr double kMaxIndicador = 1e18;

    // Lenient readers of one member (null when absent). An amount beyond any real one
    // (isReadableAmount), or an indicator beyond kMaxIndicador, reads as none, as a word does.
    static std::optional<double> _asDouble(const Json *value);
    static std::optional<double> _asIndicador(const Json *value);
    static std::optional<Timestamp> _asDate(const Json *value);
    static SentimentoMercado _sentimentoFrom(const Json *value);
    // Microseconds since the epoch, "_", a random number from 0 to 2147483647.
    static QString _newLocalId();

    static AcaoIndicadores _acaoIndicFromJson(const Json &object);
    static CryptoIndicadores _cryptoIndicFromJson(const Json &object);
    // `ano` gives the trade date of a position without a readable one: 1 January, local midnight.
    static AcaoPosicao _acaoFromJson(const Json &object, int ano);
    static CryptoPosicao _cryptoFromJson(const Json &object, int ano);

    // Every key, in the document's order, nulls included.
    static Json _acaoIndicToJson(const AcaoIndicadores &indicadores);
    static Json _cryptoIndicToJson(const CryptoIndicadores &indicadores);
    static Json _acaoToJson(const AcaoPosicao &posicao);
    static Json _cryptoToJson(const CryptoPosicao &posicao);

    // "cripto", "acoes", "valorAtualEur", "valorAtualAt".
    static Json buildData(const CarteiraDigitalAno &carteira);
    static Json buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                         const Timestamp &updatedAt);

    // A stored document read whole, before anything in memory changes.
    struct Stored {
        std::vector<CryptoPosicao> cripto;
        std::vector<AcaoPosicao> acoes;
        std::optional<double> valorAtualEur;
        std::optional<Timestamp> valorAtualAt;
    };
    // Null when `data` is not an object. Elements of the lists that are not objects are skipped.
    static std::optional<Stored> readData(const Json &data, int ano);
    // Puts the stored lists in place of the record's (the same vectors, new contents) and its
    // valuation in place of the record's.
    static void apply(CarteiraDigitalAno &carteira, Stored stored);

    // What the one-row select gave: a failure (an answer or a `data` of the wrong shape among them),
    // nothing to take (no row, or a `data` of null), or the stored wallet.
    struct LoadResult {
        std::optional<BackendError> error;
        std::optional<Stored> stored;
        bool ok() const { return !error.has_value(); }
    };
    static LoadResult readAnswer(const Json &answer, int ano);

    // Selects the year's `data` for the signed-in user. False (and `done` never runs) when nobody is
    // signed in.
    static bool load(Backend &backend, const QString &clienteId, int ano, QObject *context,
                     std::function<void(LoadResult)> done);

    struct WriteOutcome {
        enum class Status { Written, NoUser, Failed };
        Status status = Status::Written;
        BackendError error;
        bool written() const { return status == Status::Written; }
    };
    // Upserts the snapshot `data` under the user signed in now (NoUser at once without one).
    static void write(Backend &backend, const QString &clienteId, int ano, const Json &data, QObject *context,
                      std::function<void(WriteOutcome)> done);
};

} // namespace folvarin
