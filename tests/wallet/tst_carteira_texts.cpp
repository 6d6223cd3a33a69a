/*
 * Checks the wallet's text side without a window: numbers written for display, typed text read
 * back, form input checked and turned into a position, and card lines built from ready figures.
 * Typed text goes through _parseNum, invalidFields names the fields that fail, acao builds the
 * position from an input that passed, and inputOf goes the other way. Qt Test pairs each slot
 * ending in _data with the slot of the same name and runs it once per row. Slots share no state,
 * but inside a slot one input or figure object is changed step by step, so the order of those
 * steps matters.
 */
#include "wallet/carteira_form.h"
#include "test_main.h"
#include "wallet/carteira_symbols.h"
#include "wallet/carteira_texts.h"

#include <QtTest>

namespace tst_carteira_texts {

using namespace folvarin;

// The wallet's texts, the forms' number reading and checks, and the picker's search.
class TestCarteiraTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Plain notation holds from one millionth up to just below 1e21, and outside that range the
    // text turns to an exponent. A whole number keeps ".0" in plain notation but not before an
    // exponent, so 1e20 ends in ".0" while 1e21 becomes "1e+21".
    void plainNumberText_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("10") << 10.0 << "10.0";
        QTest::newRow("0") << 0.0 << "0.0";
        QTest::newRow("0.25") << 0.25 << "0.25";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("millionth") << 0.000001 << "0.000001";
        QTest::newRow("below a millionth") << 0.0000001 << "1e-7";
        QTest::newRow("1.5e-7") << 0.00000015 << "1.5e-7";
        // A double holds about 17 significant digits, so the digits stop at 12345678901234568 and
        // zeros fill the places up to the point.
        QTest::newRow("big") << 123456789012345680000.0 << "123456789012345680000.0";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000.0";
        QTest::newRow("fraction") << 123.456 << "123.456";
        QTest::newRow("small") << 0.001234 << "0.001234";
        QTest::newRow("negative small") << -0.00000025 << "-2.5e-7";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("2.5e22") << 2.5e22 << "2.5e+22";
    }
    void plainNumberText()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(CarteiraTexts::_num(x), text);
    }

    // A comma counts as the decimal sign and spaces are dropped. Text that is not one finite
    // number gives an empty result, so a caller can tell it from a typed zero. The 0.0 in the
    // refused rows is filler and is not compared.
    void parseNum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("some");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "1,5" << true << 1.5;
        // The outer spaces and the one between the digits all go, and the comma then acts as the
        // point: 1000,5 reads as 1000.5.
        QTest::newRow("spaces") << " 1 000,5 " << true << 1000.5;
        QTest::newRow("point") << "2.25" << true << 2.25;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("sign") << "-3" << true << -3.0;
        QTest::newRow("point first") << ".5" << true << 0.5;
        // With the comma read as a point this has two decimal points. It is refused rather than
        // guessed to be a thousand and a half.
        QTest::newRow("thousands point") << "1.000,5" << false << 0.0;
        QTest::newRow("two points") << "1.000.5" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        // Number readers commonly accept inf and nan as valid doubles, and either one would spread
        // through every sum made with it.
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("Infinity") << "Infinity" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        // The largest double is about 1.8e308, so this is well formed but has no finite value.
        QTest::newRow("overflow") << "1e400" << false << 0.0;
        QTest::newRow("euro sign") << "12 €" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
    }
    void parseNum()
    {
        QFETCH(QString, text);
        QFETCH(bool, some);
        QFETCH(double, value);
        const std::optional<double> got = CarteiraForm::_parseNum(text);
        QCOMPARE(got.has_value(), some);
        // An empty optional must not be dereferenced. The comparison above has already left the
        // slot if a value was expected and none came.
        if (some)
            QCOMPARE(*got, value);
    }

    // One input is taken through three states: unreadable figures, figures that are readable but
    // too large, and a valid form. Fields not set again carry over from one state to the next.
    void formChecksAndBuildsThePosition()
    {
        CarteiraForm::Input in;
        in.simbolo = QStringLiteral("  sap.de ");
        // A blank bolsa is no error. It is not in the list below, and the finished position has no
        // bolsa at all.
        in.bolsa = QStringLiteral("  ");
        in.quantidade = QStringLiteral("1.000,5");
        in.precoCompra = QStringLiteral("inf");
        in.precoVendaEstimado = QStringLiteral("");
        in.dataUltimoTrade = Timestamp::fromParts(2026, 1, 1);
        in.indicadores.insert(QStringLiteral("rsi"), QStringLiteral("abc"));
        in.indicadores.insert(QStringLiteral("pe"), QStringLiteral("21,5"));
        // The fields come back in a fixed order, amounts before indicators. The empty sale price
        // is not reported because it is optional, and "21,5" for pe passes as 21.5.
        QCOMPARE(CarteiraForm::invalidFields(in, true),
                 (QStringList{QStringLiteral("quantidade"), QStringLiteral("precoCompra"), QStringLiteral("rsi")}));
        // A symbol of spaces only counts as missing, and its name comes first in the list, ahead
        // of the errors still left from above.
        in.simbolo = QStringLiteral("   ");
        QVERIFY(CarteiraForm::invalidFields(in, true).startsWith(QStringLiteral("simbolo")));
        // The crypto form checks its own indicator fields.
        QVERIFY(CarteiraForm::invalidFields(in, false).contains(QStringLiteral("rsi")));

        in.simbolo = QStringLiteral("  sap.de ");
        // Figures the stored document's reader would not take back are refused when typed: an
        // amount from a trillion, an indicator from 1e18 (a market capitalisation passes).
        in.quantidade = QStringLiteral("1e12");
        // A limit that looked only at large positive numbers would let this through.
        in.precoCompra = QStringLiteral("-1e300");
        // One below the trillion, so this is the largest whole amount that passes, while 1e12 in
        // quantidade is the smallest one refused.
        in.precoVendaEstimado = QStringLiteral("999999999999");
        in.indicadores.insert(QStringLiteral("rsi"), QStringLiteral("1e18"));
        // 3.5 trillion is over the limit for amounts but far under the one for indicators, so it
        // shows that the two limits are separate.
        in.indicadores.insert(QStringLiteral("marketCap"), QStringLiteral("3,5e12"));
        QCOMPARE(CarteiraForm::invalidFields(in, true),
                 (QStringList{QStringLiteral("quantidade"), QStringLiteral("precoCompra"), QStringLiteral("rsi")}));
        in.precoVendaEstimado = QString();
        in.indicadores.insert(QStringLiteral("marketCap"), QString());

        // An empty quantity is accepted and becomes 0.0 in the position, whereas an empty sale
        // price stays without a value.
        in.quantidade = QStringLiteral("");
        in.precoCompra = QStringLiteral("118,4");
        in.indicadores.insert(QStringLiteral("rsi"), QString());
        QVERIFY(CarteiraForm::invalidFields(in, true).isEmpty());
        // The time is handed in rather than read from the clock, so the updatedAt stamp can be
        // compared exactly.
        const Timestamp now = Timestamp::fromParts(2026, 5, 9, 12);
        const AcaoPosicao p = CarteiraForm::acao(QStringLiteral("id1"), in, now);
        QCOMPARE(p.id, QStringLiteral("id1"));
        // The symbol is trimmed and put in capitals: "  sap.de " becomes SAP.DE.
        QCOMPARE(p.ticker, QStringLiteral("SAP.DE"));
        QVERIFY(!p.bolsa);
        QCOMPARE(p.quantidade, 0.0);
        QCOMPARE(p.precoCompra, 118.4);
        QVERIFY(!p.precoVendaEstimado);
        // This is the "21,5" entered at the start, never changed since.
        QCOMPARE(p.indicadores.pe, std::optional<double>(21.5));
        QVERIFY(!p.indicadores.rsi);
        QCOMPARE(p.indicadores.updatedAt, std::optional<Timestamp>(now));
    }

    // inputOf and acao must undo each other, or opening a position and saving it unchanged would
    // alter it.
    void formStartsFromThePosition()
    {
        AcaoPosicao p;
        p.id = QStringLiteral("1");
        p.ticker = QStringLiteral("AAPL");
        p.dataUltimoTrade = Timestamp::fromParts(2026, 1, 1);
        const CarteiraForm::Input in = CarteiraForm::inputOf(p);
        // Quantity and purchase price always hold a number, so they show "0.0", while optional
        // fields without a value show as empty text.
        QCOMPARE(in.quantidade, QStringLiteral("0.0"));
        QCOMPARE(in.precoCompra, QStringLiteral("0.0"));
        QCOMPARE(in.precoVendaEstimado, QString());
        QCOMPARE(in.bolsa, QString());
        QCOMPARE(in.sentimento, SentimentoMercado::neutral);
        // value() also gives an empty string for a key that is absent, so this holds whether or
        // not the map has an entry for pe.
        QCOMPARE(in.indicadores.value(QStringLiteral("pe")), QString());
        // Reading the untouched form back gives the same position.
        AcaoPosicao back = CarteiraForm::acao(p.id, in, p.dataUltimoTrade);
        // acao receives a time for this stamp, and the starting position has none, so it is
        // cleared before the two are compared whole.
        back.indicadores.updatedAt.reset();
        QCOMPARE(back, p);
    }

    // The preview needs a sale price and readable figures. Otherwise it is empty, and the text
    // then shows a dash with a hint instead of an amount.
    void taxPreview()
    {
        CarteiraForm::Input in;
        in.simbolo = QStringLiteral("BTC");
        in.quantidade = QStringLiteral("2");
        in.precoCompra = QStringLiteral("100");
        in.dataUltimoTrade = Timestamp::fromParts(2026, 1, 1);
        const Timestamp now = Timestamp::fromParts(2026, 6, 1);
        QVERIFY(!CarteiraForm::taxPreview(in, false, now));
        in.precoVendaEstimado = QStringLiteral("150");
        // The gain is (150 - 100) × 2 = 100. From 1 January to 1 June is 151 days, under the 365
        // that free a coin from tax, so 28% gives 28.00.
        QCOMPARE(*CarteiraForm::taxPreview(in, false, now), 28.0);
        QCOMPARE(CarteiraTexts::impostoForm(CarteiraForm::taxPreview(in, false, now), AppLang::pt),
                 QStringLiteral("Imposto (estimativa): 28.00 €"));
        QCOMPARE(CarteiraTexts::impostoForm(std::nullopt, AppLang::pt),
                 QStringLiteral("Imposto (estimativa): —  (define preço de venda)"));
        QCOMPARE(CarteiraTexts::impostoForm(std::nullopt, AppLang::en), QStringLiteral("Tax (estimate): —  (set sell price)"));
        // A quantity that cannot be read gives no preview at all, rather than a tax worked out
        // from zero.
        in.quantidade = QStringLiteral("1.000,5");
        QVERIFY(!CarteiraForm::taxPreview(in, false, now));
    }

    void cardTexts()
    {
        AcaoPosicao p;
        p.ticker = QStringLiteral("SAP.DE");
        p.quantidade = 10;
        QCOMPARE(CarteiraTexts::tituloAcao(p), QStringLiteral("SAP.DE • 10.0"));
        p.bolsa = QStringLiteral("XETRA");
        QCOMPARE(CarteiraTexts::tituloAcao(p), QStringLiteral("SAP.DE • XETRA • 10.0"));
        CryptoPosicao c;
        c.simbolo = QStringLiteral("ETH");
        c.quantidade = 0.25;
        QCOMPARE(CarteiraTexts::tituloCripto(c), QStringLiteral("ETH • 0.25"));

        // The figures are filled in by hand, so the texts are tested apart from the valuation.
        // Only investido is a plain number; the others may be empty.
        CarteiraValuation::Figures f;
        f.investido = 1000;
        // Without a sale price the sale and Δ parts are left out, but the current value keeps its
        // place with a dash.
        QCOMPARE(CarteiraTexts::resumo(f, AppLang::pt), QStringLiteral("Investido: 1000.00 € • Atual: —"));
        QCOMPARE(CarteiraTexts::resumo(f, AppLang::en), QStringLiteral("Invested: 1000.00 € • Now: —"));
        f.valorVenda = 1500;
        f.ganhoVenda = 500;
        f.preco = 12.5;
        f.valorAtual = 1250;
        f.pl = 250;
        f.plPct = 25;
        QCOMPARE(CarteiraTexts::resumo(f, AppLang::pt),
                 QStringLiteral("Investido: 1000.00 € • Venda: 1500.00 € • Δ: 500.00 € • Atual: 1250.00 € • P/L: 250.00 € (25.0%)"));
        QCOMPARE(CarteiraTexts::resumo(f, AppLang::en),
                 QStringLiteral("Invested: 1000.00 € • Sell: 1500.00 € • Δ: 500.00 € • Now: 1250.00 € • P/L: 250.00 € (25.0%)"));
        // The percentage is missing when nothing was invested. Only the bracket goes then, and the
        // amount stays.
        f.plPct.reset();
        QVERIFY(CarteiraTexts::resumo(f, AppLang::pt).endsWith(QStringLiteral(" • P/L: 250.00 €")));

        QCOMPARE(CarteiraTexts::precoAtualAcao(f, AppLang::pt), QStringLiteral("Preço atual: 12.50 € (aprox.)"));
        QCOMPARE(CarteiraTexts::precoAtualCripto(f, AppLang::en), QStringLiteral("Current price: 12.50 €"));
        CarteiraValuation::Figures none;
        // The note after a share's price depends on the price: approximate when there is one,
        // possibly delayed when there is none. Coins carry no note.
        QCOMPARE(CarteiraTexts::precoAtualAcao(none, AppLang::pt), QStringLiteral("Preço atual: — (pode ter atraso)"));
        QCOMPARE(CarteiraTexts::precoAtualAcao(none, AppLang::en), QStringLiteral("Current price: — (may be delayed)"));
        QCOMPARE(CarteiraTexts::precoAtualCripto(none, AppLang::pt), QStringLiteral("Preço atual: —"));
        QCOMPARE(CarteiraTexts::linhaPl(none, AppLang::pt), QStringLiteral("Lucro/Prejuízo atual: —"));
        QCOMPARE(CarteiraTexts::linhaPl(f, AppLang::en), QStringLiteral("Unrealized P/L: 250.00 €"));
        QCOMPARE(CarteiraTexts::linhaImposto(none, AppLang::pt), QStringLiteral("Imposto (estimativa): —"));
        QCOMPARE(CarteiraTexts::kpiChip(QStringLiteral("RSI"), 5.5), QStringLiteral("RSI: 5.50"));
        QCOMPARE(CarteiraTexts::kpiChip(QStringLiteral("P/E"), std::nullopt), QStringLiteral("P/E: —"));
        QCOMPARE(CarteiraTexts::_eur(-3), QStringLiteral("-3.00 €"));
        QCOMPARE(CarteiraTexts::pageTitle(QStringLiteral("Alfa"), 2026, AppLang::en), QStringLiteral("Alfa • 2026 • Wallet"));
        QCOMPARE(CarteiraTexts::sentimento(SentimentoMercado::neutral, AppLang::pt), QStringLiteral("Neutro"));
        // Portuguese keeps the English word here, unlike Neutro above.
        QCOMPARE(CarteiraTexts::sentimento(SentimentoMercado::bullish, AppLang::pt), QStringLiteral("Bullish"));
    }

    void pickerSearch()
    {
        // Adding or removing a symbol in either list means changing these counts.
        QCOMPARE(CarteiraSymbols::acoes().size(), 31);
        QCOMPARE(CarteiraSymbols::cripto().size(), 62);
        // The search text is trimmed and letter case is ignored.
        QCOMPARE(CarteiraSymbols::filter(CarteiraSymbols::cripto(), QStringLiteral(" eth ")), QStringList{QStringLiteral("ETH")});
        QCOMPARE(CarteiraSymbols::filter(CarteiraSymbols::cripto(), QStringLiteral("zzz")), QStringList());
        // An empty search returns the full list in its own order.
        QCOMPARE(CarteiraSymbols::filter(CarteiraSymbols::acoes(), QString()), CarteiraSymbols::acoes());
        QCOMPARE(CarteiraSymbols::filter(CarteiraSymbols::acoes(), QStringLiteral("ma")), QStringList{QStringLiteral("MA")});
        // The match is found inside the symbol, not only at its start.
        QCOMPARE(CarteiraSymbols::filter(CarteiraSymbols::acoes(), QStringLiteral("oo")), QStringList{QStringLiteral("GOOGL")});
    }
};

// The moc output is included after the class because the Q_OBJECT class is defined in this source
// file, not in a header.
FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_texts, TestCarteiraTexts)

} // namespace tst_carteira_texts
#include "tst_carteira_texts.moc"
