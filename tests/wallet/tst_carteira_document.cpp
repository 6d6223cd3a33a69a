#include "wallet/carteira_document.h"
#include "wallet/carteira_texts.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QtTest>

namespace tst_carteira_document {

using namespace folvarin;

namespace {

constexpr int kAno = 2026;

Json parse(const char *text)
{
    return Json::parse(text);
}

std::vector<std::string> keysOf(const Json &o)
{
    std::vector<std::string> out;
    for (auto it = o.begin(); it != o.end(); ++it)
        out.push_back(it.key());
    return out;
}

AcaoPosicao sampleAcao()
{
    AcaoPosicao p;
    p.id = QStringLiteral("1718000000000");
    p.ticker = QStringLiteral("SAP.DE");
    p.bolsa = QStringLiteral("XETRA");
    p.quantidade = 12.5;
    p.precoCompra = 118.4;
    p.dataUltimoTrade = Timestamp::fromParts(2025, 3, 5, 10, 11, 12, 123, 456);
    p.dataVendaFutura = Timestamp::fromParts(2027, 1, 2);
    p.precoVendaEstimado = 190;
    p.sentimento = SentimentoMercado::bullish;
    p.indicadores.pe = 21.5;
    p.indicadores.rsi = 55;
    p.indicadores.updatedAt = Timestamp::fromParts(2026, 2, 1, 9);
    return p;
}

CryptoPosicao sampleCripto()
{
    CryptoPosicao p;
    p.id = QStringLiteral("1718000000001");
    p.simbolo = QStringLiteral("BTC");
    p.quantidade = 0.25;
    p.precoCompra = 40000;
    p.dataUltimoTrade = Timestamp::fromParts(2026, 1, 1);
    p.sentimento = SentimentoMercado::bearish;
    p.indicadores.tvl = 1e9;
    return p;
}

} // namespace

// The wallet document: what the save writes and what the lenient readers make of a stored one.
class TestCarteiraDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lenientNumber_data()
    {
        QTest::addColumn<QString>("json"); // the member's value; empty: absent
        QTest::addColumn<bool>("some");
        QTest::addColumn<double>("value");
        QTest::newRow("absent") << QString() << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
        QTest::newRow("integer") << "3" << true << 3.0;
        QTest::newRow("real") << "2.75" << true << 2.75;
        QTest::newRow("text point") << "\"2.5\"" << true << 2.5;
        QTest::newRow("text spaces") << "\"  -7  \"" << true << -7.0;
        QTest::newRow("text exponent") << "\"1.5e3\"" << true << 1500.0;
        QTest::newRow("text comma") << "\"2,5\"" << false << 0.0;
        QTest::newRow("text words") << "\"abc\"" << false << 0.0;
        QTest::newRow("text inf") << "\"inf\"" << false << 0.0;
        QTest::newRow("text Infinity") << "\"Infinity\"" << false << 0.0;
        QTest::newRow("text nan") << "\"NaN\"" << false << 0.0;
        QTest::newRow("text too big") << "\"1e999\"" << false << 0.0;
        QTest::newRow("boolean") << "true" << false << 0.0;
        QTest::newRow("object") << "{\"v\":1}" << false << 0.0;
        // Beyond any real amount: none, as a word is.
        QTest::newRow("1e300") << "1e300" << false << 0.0;
        QTest::newRow("-1e300") << "-1e300" << false << 0.0;
        QTest::newRow("max double") << "1.7976931348623157e308" << false << 0.0;
        QTest::newRow("1e12") << "1000000000000" << false << 0.0;
        QTest::newRow("just under 1e12") << "999999999999.5" << true << 999999999999.5;
        QTest::newRow("text 1e300") << "\"1e300\"" << false << 0.0;
    }
    void lenientNumber()
    {
        QFETCH(QString, json);
        QFETCH(bool, some);
        QFETCH(double, value);
        Json o = Json::object();
        if (!json.isEmpty())
            o["v"] = Json::parse(json.toStdString());
        const std::optional<double> got = CarteiraDocument::_asDouble(o.contains("v") ? &o["v"] : nullptr);
        QCOMPARE(got.has_value(), some);
        if (some)
            QCOMPARE(*got, value);
    }

    // The positions, the last valuation and the indicators of a document written outside the app:
    // no absurd figure reaches a title or a total.
    void absurdFiguresReadAsNone()
    {
        const auto stored = CarteiraDocument::readData(
            parse(R"({"cripto":[{"id":"b","simbolo":"BTC","quantidade":1.7976931348623157e308,"precoCompra":"Infinity",
                       "precoVendaEstimado":1e300,"indicadores":{"marketCap":1.3e12,"rsi":1e300,"volume24h":"NaN"}}],
                     "acoes":[{"id":"a","ticker":"AAPL","quantidade":-1e300,"precoCompra":"1e999"}],
                     "valorAtualEur":1e300})"),
            kAno);
        QVERIFY(stored);
        QCOMPARE(stored->cripto.size(), std::size_t(1));
        const CryptoPosicao &btc = stored->cripto.at(0);
        QCOMPARE(btc.quantidade, 0.0);
        QCOMPARE(btc.precoCompra, 0.0);
        QVERIFY(!btc.precoVendaEstimado);
        // A market capitalisation may pass any business amount; an absurd one may not.
        QCOMPARE(btc.indicadores.marketCap, std::optional<double>(1.3e12));
        QVERIFY(!btc.indicadores.rsi);
        QVERIFY(!btc.indicadores.volume24h);
        QCOMPARE(CarteiraTexts::tituloCripto(btc), QStringLiteral("BTC • 0.0"));
        QCOMPARE(stored->acoes.at(0).quantidade, 0.0);
        QCOMPARE(stored->acoes.at(0).precoCompra, 0.0);
        QVERIFY(!stored->valorAtualEur);
        const Json atLimit = 1e18;
        QVERIFY(!CarteiraDocument::_asIndicador(&atLimit));
        const Json below = 9.9e17;
        QCOMPARE(CarteiraDocument::_asIndicador(&below), std::optional<double>(9.9e17));
    }

    void positionNumbers()
    {
        const AcaoPosicao p = CarteiraDocument::_acaoFromJson(
            parse(R"({"id":"a","ticker":"AAPL","quantidade":"2.5"})"), kAno);
        QCOMPARE(p.quantidade, 2.5);
        QCOMPARE(p.precoCompra, 0.0); // missing
        QVERIFY(!p.precoVendaEstimado);
        const AcaoPosicao comma = CarteiraDocument::_acaoFromJson(parse(R"({"quantidade":"2,5","precoVendaEstimado":"x"})"), kAno);
        QCOMPARE(comma.quantidade, 0.0);
        QVERIFY(!comma.precoVendaEstimado);
    }

    void lenientSentiment_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QString() << int(SentimentoMercado::neutral);
        QTest::newRow("null") << "null" << int(SentimentoMercado::neutral);
        QTest::newRow("0") << "0" << int(SentimentoMercado::bearish);
        QTest::newRow("1") << "1" << int(SentimentoMercado::neutral);
        QTest::newRow("2") << "2" << int(SentimentoMercado::bullish);
        QTest::newRow("7") << "7" << int(SentimentoMercado::neutral);
        QTest::newRow("-1") << "-1" << int(SentimentoMercado::neutral);
        QTest::newRow("2.0 is no integer") << "2.0" << int(SentimentoMercado::neutral);
        QTest::newRow("Bearish spaced") << "\" Bearish \"" << int(SentimentoMercado::bearish);
        QTest::newRow("BULLISH") << "\"BULLISH\"" << int(SentimentoMercado::bullish);
        QTest::newRow("neutral") << "\"neutral\"" << int(SentimentoMercado::neutral);
        QTest::newRow("up") << "\"up\"" << int(SentimentoMercado::neutral);
        QTest::newRow("true") << "true" << int(SentimentoMercado::neutral);
    }
    void lenientSentiment()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        Json o = Json::object();
        if (!json.isEmpty())
            o["s"] = Json::parse(json.toStdString());
        QCOMPARE(int(CarteiraDocument::_sentimentoFrom(o.contains("s") ? &o["s"] : nullptr)), expected);
    }

    void lenientDates_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // the trade date as written back
        QTest::newRow("absent") << QString() << "2026-01-01T00:00:00.000";
        QTest::newRow("null") << "null" << "2026-01-01T00:00:00.000";
        QTest::newRow("day/month/year") << "\"05/03/2024\"" << "2026-01-01T00:00:00.000";
        QTest::newRow("basic form") << "\"20240305\"" << "2024-03-05T00:00:00.000";
        QTest::newRow("number") << "5" << "2026-01-01T00:00:00.000";
        QTest::newRow("date only") << "\"2024-03-05\"" << "2024-03-05T00:00:00.000";
        QTest::newRow("date-time") << "\"2024-03-05T10:11:12\"" << "2024-03-05T10:11:12.000";
        QTest::newRow("microseconds") << "\"2024-03-05T10:11:12.123456\"" << "2024-03-05T10:11:12.123456";
    }
    void lenientDates()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        Json o = parse(R"({"id":"x","simbolo":"ETH"})");
        if (!json.isEmpty())
            o["dataUltimoTrade"] = Json::parse(json.toStdString());
        const CryptoPosicao p = CarteiraDocument::_cryptoFromJson(o, kAno);
        QCOMPARE(p.dataUltimoTrade.toIsoString(), expected);
        QCOMPARE(CarteiraDocument::_cryptoToJson(p)["dataUltimoTrade"], Json(toStd(expected)));
    }

    void textFieldsAndIds()
    {
        const AcaoPosicao p = CarteiraDocument::_acaoFromJson(parse(R"({"id":5,"ticker":null,"bolsa":7})"), kAno);
        QCOMPARE(p.id, QStringLiteral("5"));
        QCOMPARE(p.ticker, QString());
        QCOMPARE(p.bolsa, std::optional<QString>(QStringLiteral("7")));
        const AcaoPosicao noBolsa = CarteiraDocument::_acaoFromJson(parse(R"({"id":"a","bolsa":null})"), kAno);
        QVERIFY(!noBolsa.bolsa);

        // A stored share without an id gets one of digits, "_", digits, which the next save writes.
        const AcaoPosicao fresh = CarteiraDocument::_acaoFromJson(parse(R"({"ticker":"AAPL"})"), kAno);
        static const QRegularExpression form(QStringLiteral("^\\d{16,}_\\d{1,10}$"));
        QVERIFY2(form.match(fresh.id).hasMatch(), qPrintable(fresh.id));
        QCOMPARE(CarteiraDocument::_acaoToJson(fresh)["id"], Json(toStd(fresh.id)));
        const qlonglong random = fresh.id.section(QLatin1Char('_'), 1).toLongLong();
        QVERIFY(random >= 0 && random <= 2147483647LL);
    }

    void indicatorsNullGiveEmptyRecordWrittenWithNulls()
    {
        const AcaoPosicao p = CarteiraDocument::_acaoFromJson(parse(R"({"id":"a","ticker":"KO","indicadores":null})"), kAno);
        QCOMPARE(p.indicadores, AcaoIndicadores{});
        const Json written = CarteiraDocument::_acaoToJson(p)["indicadores"];
        QCOMPARE(keysOf(written), (std::vector<std::string>{"pe", "roe", "margemLiquida", "dividendYield", "eps", "marketCap",
                                                            "volume24h", "rsi", "ma20", "ma50", "ma200", "bollUpper",
                                                            "bollLower", "updatedAt"}));
        for (const Json &v : written)
            QVERIFY(v.is_null());

        const CryptoPosicao c = CarteiraDocument::_cryptoFromJson(
            parse(R"({"id":"c","simbolo":"SOL","indicadores":{"tvl":"12.5","rsi":"high","hashRate":3}})"), kAno);
        QCOMPARE(c.indicadores.tvl, std::optional<double>(12.5));
        QVERIFY(!c.indicadores.rsi);
        QCOMPARE(c.indicadores.hashRate, std::optional<double>(3));
        QCOMPARE(keysOf(CarteiraDocument::_cryptoToJson(c)["indicadores"]),
                 (std::vector<std::string>{"marketCap", "volume24h", "tvl", "activeAddresses", "hashRate", "rsi", "ma20",
                                           "ma50", "ma200", "bollUpper", "bollLower", "updatedAt"}));
        // Anything but an object is an empty record.
        QCOMPARE(CarteiraDocument::_cryptoFromJson(parse(R"({"indicadores":[1,2]})"), kAno).indicadores, CryptoIndicadores{});
    }

    void writtenKeysInOrderNullsIncluded()
    {
        CarteiraDigitalAno c;
        c.acoes.push_back(sampleAcao());
        c.cripto.push_back(sampleCripto());
        const Json data = CarteiraDocument::buildData(c);
        QCOMPARE(keysOf(data), (std::vector<std::string>{"cripto", "acoes", "valorAtualEur", "valorAtualAt"}));
        QVERIFY(data["valorAtualEur"].is_null());
        QVERIFY(data["valorAtualAt"].is_null());
        QCOMPARE(keysOf(data["acoes"][0]), (std::vector<std::string>{"id", "ticker", "bolsa", "quantidade", "precoCompra",
                                                                    "dataUltimoTrade", "dataVendaFutura", "precoVendaEstimado",
                                                                    "sentimento", "indicadores"}));
        QCOMPARE(keysOf(data["cripto"][0]), (std::vector<std::string>{"id", "simbolo", "quantidade", "precoCompra",
                                                                     "dataUltimoTrade", "dataVendaFutura",
                                                                     "precoVendaEstimado", "sentimento", "indicadores"}));
        const Json &a = data["acoes"][0];
        QCOMPARE(a["dataUltimoTrade"], Json("2025-03-05T10:11:12.123456"));
        QCOMPARE(a["dataVendaFutura"], Json("2027-01-02T00:00:00.000"));
        QCOMPARE(a["sentimento"], Json("bullish"));
        QCOMPARE(a["quantidade"].get<double>(), 12.5);
        QVERIFY(a["quantidade"].is_number_float());
        QVERIFY(data["cripto"][0]["dataVendaFutura"].is_null());
        QVERIFY(data["cripto"][0]["precoVendaEstimado"].is_null());
        QCOMPARE(data["cripto"][0]["sentimento"], Json("bearish"));

        c.valorAtualEur = 1234.5;
        c.valorAtualAt = Timestamp::fromParts(2026, 5, 9, 14, 30);
        const Json valued = CarteiraDocument::buildData(c);
        QCOMPARE(valued["valorAtualEur"].get<double>(), 1234.5);
        QCOMPARE(valued["valorAtualAt"], Json("2026-05-09T14:30:00.000"));

        const Json row = CarteiraDocument::buildRow(QStringLiteral("u1"), QStringLiteral("c1"), kAno, valued,
                                                    Timestamp::fromParts(2026, 5, 9, 15));
        QCOMPARE(keysOf(row), (std::vector<std::string>{"owner_id", "cliente_id", "ano", "data", "updated_at"}));
        QCOMPARE(row["updated_at"], Json("2026-05-09T15:00:00.000"));
    }

    void roundTripKeepsEveryField()
    {
        CarteiraDigitalAno c;
        c.acoes.push_back(sampleAcao());
        c.cripto.push_back(sampleCripto());
        c.valorAtualEur = 99.5;
        c.valorAtualAt = Timestamp::fromParts(2026, 5, 9, 14, 30, 1, 2);
        const std::optional<CarteiraDocument::Stored> back =
            CarteiraDocument::readData(Json::parse(CarteiraDocument::buildData(c).dump()), kAno);
        QVERIFY(back);
        CarteiraDigitalAno read;
        CarteiraDocument::apply(read, *back);
        QCOMPARE(read, c);
    }

    void listsSkipWhatIsNotAnObject()
    {
        const auto s = CarteiraDocument::readData(
            parse(R"({"cripto":[{"id":"1","simbolo":"BTC"},3,"ETH",null,{"id":"2","simbolo":"ETH"}],
                     "acoes":{"id":"x"},"valorAtualEur":"12.5"})"), kAno);
        QVERIFY(s);
        QCOMPARE(int(s->cripto.size()), 2);
        QCOMPARE(s->cripto[0].simbolo, QStringLiteral("BTC"));
        QCOMPARE(s->cripto[1].simbolo, QStringLiteral("ETH"));
        QVERIFY(s->acoes.empty()); // not an array
        QCOMPARE(s->valorAtualEur, std::optional<double>(12.5));
        QVERIFY(!s->valorAtualAt);
    }

    void extraKeysAreDroppedOnTheNextSave()
    {
        const auto s = CarteiraDocument::readData(
            parse(R"({"cripto":[{"id":"1","simbolo":"BTC","nota":"x"}],"acoes":[],"versao":3})"), kAno);
        QVERIFY(s);
        CarteiraDigitalAno c;
        CarteiraDocument::apply(c, *s);
        const Json data = CarteiraDocument::buildData(c);
        QVERIFY(!data.contains("versao"));
        QVERIFY(!data["cripto"][0].contains("nota"));
    }

    void noRowReadsNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no row") << "null";
        QTest::newRow("data null") << R"({"data":null})";
        QTest::newRow("empty array answer") << "[]";
    }
    void noRowReadsNothing()
    {
        QFETCH(QString, answer);
        const CarteiraDocument::LoadResult r = CarteiraDocument::readAnswer(Json::parse(answer.toStdString()), kAno);
        QVERIFY(r.ok());
        QVERIFY(!r.stored);
    }

    // Read as "nothing stored", any of these would let the next save replace the stored wallet.
    void wrongShapeFails_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("data array") << R"({"data":[1,2]})";
        QTest::newRow("data text") << R"({"data":"carteira"})";
        QTest::newRow("data as its text (text column)") << QString::fromStdString(Json{{"data", R"({"cripto":[],"acoes":[]})"}}.dump());
        QTest::newRow("data a number") << R"({"data":7})";
        QTest::newRow("no data") << R"({"other":1})";
        QTest::newRow("a message") << R"({"message":"ok"})";
        QTest::newRow("a foreign row") << R"([{"foo":1}])";
        QTest::newRow("numbers") << "[1,2]";
        QTest::newRow("one number") << "[1]";
        QTest::newRow("a text") << R"("ok")";
    }
    void wrongShapeFails()
    {
        QFETCH(QString, answer);
        const CarteiraDocument::LoadResult r = CarteiraDocument::readAnswer(Json::parse(answer.toStdString()), kAno);
        QVERIFY(!r.ok());
        QVERIFY(!r.stored);
        QVERIFY(!r.error->message.isEmpty());
    }

    void documentWithoutValuationClearsIt()
    {
        CarteiraDigitalAno c;
        c.valorAtualEur = 500;
        c.valorAtualAt = Timestamp::fromParts(2026, 1, 1);
        c.cripto.push_back(sampleCripto());
        const auto s = CarteiraDocument::readData(parse(R"({"cripto":[],"acoes":[{"id":"z","ticker":"KO"}]})"), kAno);
        QVERIFY(s);
        CarteiraDocument::apply(c, *s);
        QVERIFY(!c.valorAtualEur);
        QVERIFY(!c.valorAtualAt);
        QVERIFY(c.cripto.empty());
        QCOMPARE(c.acoes.at(0).ticker, QStringLiteral("KO"));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_document, TestCarteiraDocument)

} // namespace tst_carteira_document
#include "tst_carteira_document.moc"
