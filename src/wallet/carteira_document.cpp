/*
 * Turns a wallet record into the JSON of its stored row and back, and carries that row to and from
 * the backend. Reading runs from the select's answer through readAnswer and readData down to the
 * readers of one position and one indicator, and yields a Stored; load does not touch the record,
 * which changes only when apply is called. Writing runs the other way: buildData takes a snapshot
 * of the record, and write wraps it into a row for the signed-in user and upserts it. Both kinds
 * of position share the templates below, and indicator keys come from one field table used in both
 * directions.
 */
#include "wallet/carteira_document.h"

#include "model/formats.h"
#include "model/json_text.h"
#include "planning/cliente_ano_row.h"
#include "wallet/carteira_indicadores.h"

#include <QRandomGenerator>

#include <cmath>
#include <iterator>

namespace folvarin {

namespace {

// NaN and infinity have no form in JSON, so they are written as null, just like a value that was
// never set.
Json optNumber(const std::optional<double> &v)
{
    return v && std::isfinite(*v) ? Json(*v) : Json(nullptr);
}

Json optDate(const std::optional<Timestamp> &t)
{
    return t ? Json(toStd(t->toIsoString())) : Json(nullptr);
}

Json finite(double v)
{
    // Positions hold finite numbers; a stray one is written as 0 rather than as null.
    return std::isfinite(v) ? Json(v) : Json(0.0);
}

// Walks the field table and fills each member through its pointer to member, so an indicator added
// to the table is read here and written by indicTo without a change to either. The date is handled
// apart because the table covers only the numeric members.
template<typename T>
T indicFrom(const Json &object, const std::vector<CarteiraIndicador<T>> &fields)
{
    T out;
    for (const CarteiraIndicador<T> &f : fields)
        out.*(f.member) = CarteiraDocument::_asIndicador(jsonMember(object, f.key));
    out.updatedAt = CarteiraDocument::_asDate(jsonMember(object, "updatedAt"));
    return out;
}

template<typename T>
Json indicTo(const T &indic, const std::vector<CarteiraIndicador<T>> &fields)
{
    Json o = Json::object();
    for (const CarteiraIndicador<T> &f : fields)
        o[f.key] = optNumber(indic.*(f.member));
    o["updatedAt"] = optDate(indic.updatedAt);
    return o;
}

QString textOr(const Json *v, const QString &fallback)
{
    return jsonAbsentOrNull(v) ? fallback : jsonToText(*v);
}

// The fields a share and a crypto position have in common, read into `p`.
template<typename P>
void readCommon(P &p, const Json &o, int ano)
{
    const Json *id = jsonMember(o, "id");
    // A position stored without an id gets a fresh one on each read, so its id is lasting only
    // once the wallet has been saved again.
    p.id = jsonAbsentOrNull(id) ? CarteiraDocument::_newLocalId() : jsonToText(*id);
    p.quantidade = CarteiraDocument::_asDouble(jsonMember(o, "quantidade")).value_or(0.0);
    p.precoCompra = CarteiraDocument::_asDouble(jsonMember(o, "precoCompra")).value_or(0.0);
    // The trade date is not optional in a position, so an absent or unreadable one must become a
    // real date: for 2024 that is 1 January 2024. The future sale date below may stay empty.
    p.dataUltimoTrade = CarteiraDocument::_asDate(jsonMember(o, "dataUltimoTrade"))
                            .value_or(Timestamp::fromParts(ano, 1, 1));
    p.dataVendaFutura = CarteiraDocument::_asDate(jsonMember(o, "dataVendaFutura"));
    p.precoVendaEstimado = CarteiraDocument::_asDouble(jsonMember(o, "precoVendaEstimado"));
    p.sentimento = CarteiraDocument::_sentimentoFrom(jsonMember(o, "sentimento"));
}

// Writes the shared members that sit between the identifying keys and the indicators; callers add
// "id" and the symbol before it and "indicadores" after it, which keeps the order of the keys.
template<typename P>
void writeTail(Json &o, const P &p)
{
    o["quantidade"] = finite(p.quantidade);
    o["precoCompra"] = finite(p.precoCompra);
    o["dataUltimoTrade"] = toStd(p.dataUltimoTrade.toIsoString());
    o["dataVendaFutura"] = optDate(p.dataVendaFutura);
    o["precoVendaEstimado"] = optNumber(p.precoVendaEstimado);
    o["sentimento"] = toStd(sentimentoMercadoName(p.sentimento));
}

// A list that is absent or not an array reads as empty rather than failing the whole document.
template<typename P, typename Read>
std::vector<P> readList(const Json *list, Read read)
{
    std::vector<P> out;
    if (!list || !list->is_array())
        return out;
    for (const Json &e : *list) {
        if (e.is_object())
            out.push_back(read(e));
    }
    return out;
}

} // namespace

namespace {

// Takes a JSON number directly and parses any other kind through its text, so the string "12.5"
// reads as 12.5. The limit is exclusive and applies to the magnitude: with 1e18, both 1e18 and
// -1e18 read as none, while 9e17 is kept.
std::optional<double> numberWithin(const Json *value, double limit)
{
    if (jsonAbsentOrNull(value))
        return std::nullopt;
    const std::optional<double> d =
        value->is_number() ? std::optional<double>(value->get<double>()) : parseDecimalNumber(jsonToText(*value));
    return d && std::isfinite(*d) && std::fabs(*d) < limit ? d : std::nullopt;
}

} // namespace

std::optional<double> CarteiraDocument::_asDouble(const Json *value)
{
    return numberWithin(value, kMaxReadableAmount);
}

std::optional<double> CarteiraDocument::_asIndicador(const Json *value)
{
    return numberWithin(value, kMaxIndicador);
}

std::optional<Timestamp> CarteiraDocument::_asDate(const Json *value)
{
    if (jsonAbsentOrNull(value))
        return std::nullopt;
    return Timestamp::parseIso(jsonToText(*value));
}

SentimentoMercado CarteiraDocument::_sentimentoFrom(const Json *value)
{
    if (jsonAbsentOrNull(value))
        return SentimentoMercado::neutral;
    // Writing stores the sentiment as a name, but whole numbers are also accepted on reading: 0, 1
    // and 2 map as listed. A 7, or a number that jsonInt cannot give as an int, ends in the
    // default branch.
    if (value->is_number_integer() || value->is_number_unsigned()) {
        const std::optional<int> n = jsonInt(*value);
        switch (n.value_or(-1)) {
        case 0: return SentimentoMercado::bearish;
        case 1: return SentimentoMercado::neutral;
        case 2: return SentimentoMercado::bullish;
        default: return SentimentoMercado::neutral;
        }
    }
    // Trimming and lower-casing come first, so " Bullish " is looked up as "bullish".
    return sentimentoMercadoFromName(jsonToText(*value).trimmed().toLower()).value_or(SentimentoMercado::neutral);
}

QString CarteiraDocument::_newLocalId()
{
    // The mask clears the top bit of the 32-bit number. The random part is there to tell apart ids
    // made within the same microsecond, as can happen when one list holds several positions
    // without an id.
    const quint32 random = QRandomGenerator::global()->generate() & 0x7fffffffu;
    return QString::number(Timestamp::now().toMicrosSinceEpoch()) + QLatin1Char('_') + QString::number(random);
}

AcaoIndicadores CarteiraDocument::_acaoIndicFromJson(const Json &object)
{
    return indicFrom(object, carteiraIndicadoresAcao());
}

CryptoIndicadores CarteiraDocument::_cryptoIndicFromJson(const Json &object)
{
    return indicFrom(object, carteiraIndicadoresCripto());
}

AcaoPosicao CarteiraDocument::_acaoFromJson(const Json &o, int ano)
{
    AcaoPosicao p;
    readCommon(p, o, ano);
    p.ticker = textOr(jsonMember(o, "ticker"), QString());
    const Json *bolsa = jsonMember(o, "bolsa");
    // An absent exchange leaves the member unset instead of giving it an empty text, and
    // _acaoToJson writes that state back as null.
    if (!jsonAbsentOrNull(bolsa))
        p.bolsa = jsonToText(*bolsa);
    const Json *indic = jsonMember(o, "indicadores");
    // Indicators of another kind than an object are passed over, and the position keeps its
    // default ones.
    if (indic && indic->is_object())
        p.indicadores = _acaoIndicFromJson(*indic);
    return p;
}

CryptoPosicao CarteiraDocument::_cryptoFromJson(const Json &o, int ano)
{
    CryptoPosicao p;
    readCommon(p, o, ano);
    p.simbolo = textOr(jsonMember(o, "simbolo"), QString());
    const Json *indic = jsonMember(o, "indicadores");
    if (indic && indic->is_object())
        p.indicadores = _cryptoIndicFromJson(*indic);
    return p;
}

Json CarteiraDocument::_acaoIndicToJson(const AcaoIndicadores &indicadores)
{
    return indicTo(indicadores, carteiraIndicadoresAcao());
}

Json CarteiraDocument::_cryptoIndicToJson(const CryptoIndicadores &indicadores)
{
    return indicTo(indicadores, carteiraIndicadoresCripto());
}

Json CarteiraDocument::_acaoToJson(const AcaoPosicao &p)
{
    Json o = Json::object();
    o["id"] = toStd(p.id);
    o["ticker"] = toStd(p.ticker);
    o["bolsa"] = p.bolsa ? Json(toStd(*p.bolsa)) : Json(nullptr);
    writeTail(o, p);
    o["indicadores"] = _acaoIndicToJson(p.indicadores);
    return o;
}

Json CarteiraDocument::_cryptoToJson(const CryptoPosicao &p)
{
    Json o = Json::object();
    o["id"] = toStd(p.id);
    o["simbolo"] = toStd(p.simbolo);
    writeTail(o, p);
    o["indicadores"] = _cryptoIndicToJson(p.indicadores);
    return o;
}

// The result holds copies and no reference to the record, so the record may change while a write
// of this snapshot is still under way.
Json CarteiraDocument::buildData(const CarteiraDigitalAno &carteira)
{
    Json cripto = Json::array();
    for (const CryptoPosicao &p : carteira.cripto)
        cripto.push_back(_cryptoToJson(p));
    Json acoes = Json::array();
    for (const AcaoPosicao &p : carteira.acoes)
        acoes.push_back(_acaoToJson(p));
    Json data = Json::object();
    data["cripto"] = std::move(cripto);
    data["acoes"] = std::move(acoes);
    data["valorAtualEur"] = optNumber(carteira.valorAtualEur);
    data["valorAtualAt"] = optDate(carteira.valorAtualAt);
    return data;
}

Json CarteiraDocument::buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                                const Timestamp &updatedAt)
{
    return ClienteAnoRow::build(ownerId, clienteId, ano, data, updatedAt);
}

std::optional<CarteiraDocument::Stored> CarteiraDocument::readData(const Json &data, int ano)
{
    if (!data.is_object())
        return std::nullopt;
    Stored s;
    s.cripto = readList<CryptoPosicao>(jsonMember(data, "cripto"),
                                       [ano](const Json &e) { return _cryptoFromJson(e, ano); });
    s.acoes = readList<AcaoPosicao>(jsonMember(data, "acoes"), [ano](const Json &e) { return _acaoFromJson(e, ano); });
    s.valorAtualEur = _asDouble(jsonMember(data, "valorAtualEur"));
    s.valorAtualAt = _asDate(jsonMember(data, "valorAtualAt"));
    return s;
}

// The elements are moved out of `stored`, which this function owns. Clearing the lists ends the
// life of the old positions, so no reference, pointer or iterator to one may be used after this
// call.
void CarteiraDocument::apply(CarteiraDigitalAno &carteira, Stored stored)
{
    carteira.cripto.clear();
    carteira.cripto.insert(carteira.cripto.end(), std::make_move_iterator(stored.cripto.begin()),
                           std::make_move_iterator(stored.cripto.end()));
    carteira.acoes.clear();
    carteira.acoes.insert(carteira.acoes.end(), std::make_move_iterator(stored.acoes.begin()),
                          std::make_move_iterator(stored.acoes.end()));
    carteira.valorAtualEur = stored.valorAtualEur;
    carteira.valorAtualAt = stored.valorAtualAt;
}

CarteiraDocument::LoadResult CarteiraDocument::readAnswer(const Json &answer, int ano)
{
    LoadResult r;
    const ClienteAnoRow::Stored stored = ClienteAnoRow::readOne(answer, table());
    if (!stored.ok()) {
        r.error = stored.error;
        return r;
    }
    // With no row or a null `data`, both members of the result stay empty. ok() is then true, so a
    // caller must also look at `stored` before applying it.
    if (!stored.data)
        return r;
    // The kind is checked before reading because readData answers a non-object with an empty
    // optional, which on its own would look like "nothing to take" instead of a failure.
    r.error = ClienteAnoRow::checkData(*stored.data, table(), Json::value_t::object);
    if (!r.error)
        r.stored = readData(*stored.data, ano);
    return r;
}

bool CarteiraDocument::load(Backend &backend, const QString &clienteId, int ano, QObject *context,
                            std::function<void(LoadResult)> done)
{
    const std::optional<Session> session = backend.currentSession();
    if (!session || session->userId.isEmpty())
        return false;
    // The filters use the same three columns as onConflict(), so this finds the row that write()
    // upserted for the same user, client and year.
    TableQuery q(table());
    q.select(QStringLiteral("data"))
        .eq(QStringLiteral("owner_id"), toStd(session->userId))
        .eq(QStringLiteral("cliente_id"), toStd(clienteId))
        .eq(QStringLiteral("ano"), ano)
        .atMostOne();
    // The callback captures `ano` and `done` by value because it may run after load has returned.
    // A backend failure goes to `done` as an error, and an answer that arrived can still become
    // one in readAnswer.
    backend.select(q, context, [ano, done = std::move(done)](Result<Json> result) {
        if (!result.ok()) {
            LoadResult r;
            r.error = *result.error;
            done(std::move(r));
            return;
        }
        done(readAnswer(result.value, ano));
    });
    return true;
}

// Without a user, `done` runs before this function returns, so the caller must be ready for that;
// load differs, as it returns false and does not call `done`.
void CarteiraDocument::write(Backend &backend, const QString &clienteId, int ano, const Json &data, QObject *context,
                             std::function<void(WriteOutcome)> done)
{
    const std::optional<Session> session = backend.currentSession();
    if (!session || session->userId.isEmpty()) {
        WriteOutcome o;
        o.status = WriteOutcome::Status::NoUser;
        o.error.message = QStringLiteral("no signed-in session");
        done(o);
        return;
    }
    // The owner and the time are those of this call, not of the moment when the snapshot was
    // built.
    const Json row = buildRow(session->userId, clienteId, ano, data, Timestamp::now());
    backend.upsert(table(), row, onConflict(), context, [done = std::move(done)](Result<Json> r) {
        // The status starts as Written, so only a failure has to change it.
        WriteOutcome o;
        if (!r.ok()) {
            o.status = WriteOutcome::Status::Failed;
            o.error = *r.error;
        }
        done(o);
    });
}

} // namespace folvarin
