/*
 * Checks what wallet records hold when new, how sentiments turn into names and back, and how
 * copies compare. Positions are built by naming a few fields, so the rest show their defaults. The
 * tests share no state.
 */
#include "model/carteira.h"
#include "test_main.h"

#include <QtTest>

namespace tst_carteira_records {

using namespace folvarin;

class TestCarteiraRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyWallet()
    {
        const CarteiraDigitalAno w;
        QVERIFY(w.cripto.empty());
        QVERIFY(w.acoes.empty());
        // A wallet without a valuation has no value rather than 0, which keeps it apart from one
        // that is worth nothing.
        QVERIFY(!w.valorAtualEur.has_value());
        QVERIFY(!w.valorAtualAt.has_value());
    }

    void sharePositionDefaults()
    {
        const Timestamp t = Timestamp::fromParts(2026, 1, 5);
        // Fields named this way must follow the order of their declaration; those left out take
        // their defaults.
        const AcaoPosicao p{.id = QStringLiteral("a1"), .ticker = QStringLiteral("EDP"), .dataUltimoTrade = t};
        QCOMPARE(p.quantidade, 0.0);
        QCOMPARE(p.precoCompra, 0.0);
        QVERIFY(!p.bolsa.has_value());
        QVERIFY(!p.dataVendaFutura.has_value());
        QVERIFY(!p.precoVendaEstimado.has_value());
        QCOMPARE(p.sentimento, SentimentoMercado::neutral);
        QVERIFY(p.indicadores == AcaoIndicadores{});
        // The comparison above would also hold if the defaults carried numbers, so some fields are
        // checked to be empty by themselves.
        QVERIFY(!p.indicadores.pe && !p.indicadores.roe && !p.indicadores.bollLower && !p.indicadores.updatedAt);
        QCOMPARE(p.dataUltimoTrade, t);
    }

    void cryptoPositionDefaults()
    {
        const CryptoPosicao p{.id = QStringLiteral("c1"), .simbolo = QStringLiteral("BTC"),
                              .dataUltimoTrade = Timestamp::fromParts(2026, 2, 1)};
        QCOMPARE(p.quantidade, 0.0);
        QCOMPARE(p.precoCompra, 0.0);
        QVERIFY(!p.dataVendaFutura.has_value());
        QVERIFY(!p.precoVendaEstimado.has_value());
        QCOMPARE(p.sentimento, SentimentoMercado::neutral);
        QVERIFY(p.indicadores == CryptoIndicadores{});
        QVERIFY(!p.indicadores.tvl && !p.indicadores.hashRate && !p.indicadores.updatedAt);
    }

    // Each sentiment must survive the way to its name and back. Names match by exact case, so
    // "Bullish" gives no value.
    void sentimentNames()
    {
        for (SentimentoMercado s : {SentimentoMercado::bearish, SentimentoMercado::neutral, SentimentoMercado::bullish})
            QCOMPARE(sentimentoMercadoFromName(sentimentoMercadoName(s)), std::optional<SentimentoMercado>(s));
        QCOMPARE(sentimentoMercadoName(SentimentoMercado::bullish), QStringLiteral("bullish"));
        QVERIFY(!sentimentoMercadoFromName(QStringLiteral("Bullish")).has_value());
    }

    void editedInPlace()
    {
        CarteiraDigitalAno w;
        w.acoes.push_back(AcaoPosicao{.id = QStringLiteral("a"), .ticker = QStringLiteral("X")});
        w.valorAtualEur = 10.5;
        w.valorAtualAt = Timestamp::fromParts(2026, 5, 5, 12);
        CarteiraDigitalAno copy = w;
        QVERIFY(copy == w);
        // The change goes to a position inside the copy's list: the original must keep its
        // quantity of 0, and the comparison must reach down to that field.
        copy.acoes.front().quantidade = 3;
        QVERIFY(!(copy == w));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_records, TestCarteiraRecords)

} // namespace tst_carteira_records
#include "tst_carteira_records.moc"
