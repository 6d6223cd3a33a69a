/*
 * Drives the wallet page the way a user would, from loading and pricing to adding, editing,
 * deleting and saving positions. PageFixture joins a store, a registry and an HttpQuoteService
 * pointed at a fake local server, then pushes a CarteiraDigitalPage on a PageStack. Stored rows
 * have to be put in before the page is opened, since opening it starts the load, and pricing
 * follows the load. Tests find widgets by object name, act on them, and compare label texts, the
 * client's record in memory and the row in the store. Waits poll a condition because loading,
 * pricing and saving end later.
 */
#include "wallet/carteira_digital_page.h"
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_posicao_dialog.h"
#include "wallet/carteira_refresh.h"
#include "wallet/carteira_symbol_picker.h"
#include "wallet/carteira_symbols.h"
#include "wallet/carteira_sync.h"

#include "fake_quote_services.h"
#include "model/aggregations.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "platform/quotes/http_quote_service.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_theme.h"
#include "wallet_store.h"
#include "test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace tst_carteira_page {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

constexpr int kAno = 2026;
const QString kTable = QStringLiteral("carteira_digital_por_ano");

// The positions cover different cases: BTC has a gain and a planned sale price, SAP.DE a loss,
// AAPL a purchase price of 0, and VOD.UK a close in a currency the page does not value. The stored
// total of 12.5 is far from what the prices give, so a test can tell that it was replaced.
Json storedWallet()
{
    return Json::parse(R"({"cripto":[{"id":"c1","simbolo":"BTC","quantidade":0.5,"precoCompra":30000,
                                      "dataUltimoTrade":"2026-02-01T00:00:00.000","precoVendaEstimado":60000,
                                      "sentimento":"bullish","indicadores":{"rsi":61.25,"tvl":null}}],
                           "acoes":[{"id":"a1","ticker":"SAP.DE","bolsa":"XETRA","quantidade":10,"precoCompra":130,
                                     "dataUltimoTrade":"2026-01-05T00:00:00.000","sentimento":"bearish"},
                                    {"id":"a2","ticker":"AAPL","quantidade":2,"precoCompra":0,"sentimento":"neutral"},
                                    {"id":"a3","ticker":"VOD.UK","quantidade":100,"precoCompra":0.7}],
                           "valorAtualEur":12.5,"valorAtualAt":"2026-12-01T10:00:00.000"})");
}

// findChild searches the whole tree under root and gives null when the name or the type does not
// match. A null root gives null too, so lookups can be nested.
template<typename T>
T *named(QObject *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

// QAbstractButton::click() does nothing on a disabled button, so that is checked first. Tests look
// for the new sheet or dialog as soon as this returns, so the page must not open one with a
// blocking exec(). A failed check returns from this helper, not from the calling test.
void click(QAbstractButton *b)
{
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    b->click();
}

struct PageFixture {
    WalletStore store{QStringLiteral("embedded")};
    FakeQuoteServices fake;
    std::unique_ptr<HttpQuoteService> quotes;
    CarteiraLoadRegistry registry;
    UiState ui;
    std::unique_ptr<PageStack> stack;
    ClientePtr cliente = std::make_shared<Cliente>(
        ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Oficina Lopes"), .anos = {kAno}});
    // Empties itself when the page is deleted, which is how a test learns that the closed page is
    // gone.
    QPointer<CarteiraDigitalPage> page;
    bool ok = false;

    PageFixture()
    {
        ok = store.ok() && fake.start();
        HttpQuoteService::Options o;
        // Both services are played by one server: pairs such as BTCUSDT come through the first
        // address, closes such as sap.de through the second.
        o.binanceBaseUrl = fake.baseUrl();
        o.stooqBaseUrl = fake.baseUrl();
        o.transferTimeoutMs = folvarin::test::kWorkWaitMs;
        quotes = std::make_unique<HttpQuoteService>(o);
        // Pairs are quoted in USDT, so a euro price is the quote divided by 1.25: BTC 50000
        // becomes 40000, ETH 2500 becomes 2000. The aapl.us close of 250 is converted as well and
        // becomes 200, while sap.de is already in euros and stays 120.
        fake.setTickerPrice(QStringLiteral("EURUSDT"), QStringLiteral("1.25"));
        fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("50000"));
        fake.setTickerPrice(QStringLiteral("ETHUSDT"), QStringLiteral("2500"));
        fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120"));
        fake.setClose(QStringLiteral("aapl.us"), QStringLiteral("250"));
        stack = std::make_unique<PageStack>();
        stack->setRoot(new QWidget);
        stack->resize(960, 820);
    }
    ~PageFixture()
    {
        // Members are destroyed in reverse order, so cliente would go before the stack. Dropping
        // the stack here deletes a page that is still open, with its dialogs, while everything the
        // fixture lent it still exists.
        stack.reset();
    }
    // Plain pointers into the fixture: nothing is handed over, so the fixture has to outlive the
    // page.
    Services services()
    {
        Services s;
        s.backend = &store.backend();
        s.ui = &ui;
        s.carteira = &registry;
        s.quotes = quotes.get();
        return s;
    }
    void open(AppLang lang = AppLang::pt)
    {
        page = new CarteiraDigitalPage(services(), cliente, kAno, lang);
        stack->push(page);
        stack->show();
    }
    // Waits first for the stored wallet, then for the refresh that follows it, and returns false
    // if either takes too long. A refresh that failed has ended too, so true does not mean that
    // prices arrived.
    bool openLoadedAndPriced(AppLang lang = AppLang::pt)
    {
        open(lang);
        if (!QTest::qWaitFor([&] { return page->editsAllowed(); }, folvarin::test::kWorkWaitMs))
            return false;
        return QTest::qWaitFor([&] { return page->refresh()->lastEndedAt().has_value() && !page->refresh()->refreshing(); }, folvarin::test::kWorkWaitMs);
    }
    // Indexing creates an empty record when the year has none, so a test can add a position before
    // the page is opened.
    CarteiraDigitalAno &record() { return cliente->carteiraPorAno()[kAno]; }
    QPushButton *fab() { return named<QPushButton>(page, QStringLiteral("carteiraAddFab")); }
    CarteiraSymbolPicker *picker()
    {
        // A closed sheet lingers until deleted; the open one is the one shown.
        for (auto *p : stack->findChildren<CarteiraSymbolPicker *>()) {
            if (p->isVisible())
                return p;
        }
        return nullptr;
    }
    // A form that was closed can still be a child of the page, so the visible one is taken, and
    // null means that no form is open. Tests wait on that null after a save or a cancel.
    CarteiraPosicaoDialog *form()
    {
        for (auto *d : page->findChildren<CarteiraPosicaoDialog *>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    QDialog *dialog(const QString &name)
    {
        for (auto *d : page->findChildren<QDialog *>(name)) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    QWidget *card(const QString &prefix, int index) { return named<QWidget>(page, prefix + QString::number(index)); }
    // The tests look the card up again after this, both while they wait and afterwards: the list
    // may be rebuilt to show the detail, and the old pointer would then be stale.
    void expand(QWidget *card)
    {
        QWidget *header = named<QWidget>(card, QStringLiteral("cardHeader"));
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 10));
    }
    // Reads the row from the store and not from memory. Without a row the result is a null Json,
    // so a wait can ask is_object() before it looks inside.
    Json storedData()
    {
        const Json row = store.row(kTable, cliente->id(), kAno);
        return row.is_object() ? row.value("data", Json()) : Json();
    }
};

// A missing label gives a marker text, so a comparison fails with something readable where a null
// pointer would crash.
QString labelText(QObject *root, const QString &name)
{
    auto *l = named<QLabel>(root, name);
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// The wallet page and its forms, on a real store with the quote services played by a local server.
class TestCarteiraPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }

    void editsAndPricesWaitForTheLoad()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedWallet()));
        // With the Select held, the page stays in its loading state for as long as the test wants
        // to look at it.
        f.store.backend().hold(Op::Select, true);
        f.open();
        QVERIFY(QTest::qWaitFor([&] { return f.store.backend().heldCount() == 1; }, folvarin::test::kWorkWaitMs));
        auto *status = named<QLabel>(f.page, QStringLiteral("carteiraStatus"));
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("A carregar a carteira guardada…"));
        QVERIFY(!f.fab()->isEnabled());
        // Leaves time for a request sent too early to reach the server; without the pause the
        // count of 0 below would prove little.
        QTest::qWait(300);
        grabToPng(f.stack.get(), QStringLiteral("carteira_loading_pt_dark"));
        // Nothing is priced before the stored wallet is in: an empty record would give the budget 0.
        QCOMPARE(f.fake.requestCount(), 0);
        QVERIFY(!f.cliente->pressupostosPorAnoMes().contains(kAno));

        f.store.backend().hold(Op::Select, false);
        f.store.backend().releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return f.page->editsAllowed(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(f.fab()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return f.page->refresh()->lastEndedAt().has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!status->isVisible());
        // The euro rate is needed to turn the BTC quote into euros. ETH has a price on the server
        // but is not in the wallet, so it is not asked for.
        QCOMPARE(f.fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("BTCUSDT")}));
        // AAPL has no suffix and is asked for as aapl.us; VOD.UK is not asked for at all. The
        // order counts in this comparison: aapl comes before sap, though the wallet holds SAP.DE
        // first.
        QCOMPARE(f.fake.requestedSymbols(), (QStringList{QStringLiteral("aapl.us"), QStringLiteral("sap.de")}));
        // 0.5 BTC at 40000 gives 20000, SAP.DE 1200 and AAPL 400: 21600 in all. VOD.UK adds
        // nothing because it has no euro price. This total replaces the stored 12.5.
        const double total = 0.5 * 40000 + 10 * 120 + 2 * 200;
        QCOMPARE(*f.record().valorAtualEur, total);
        // The total also goes into the budget of each month of the year, as one item; a size of 2
        // would mean that the wallet is counted twice.
        for (int m = 1; m <= 12; ++m) {
            const auto &items = _pressupostosMes(*f.cliente, kAno, m);
            QCOMPARE(int(items.size()), 1);
            QCOMPARE(items[0].valor(), total);
        }
        const QString tip = named<QToolButton>(f.page, QStringLiteral("carteiraRefresh"))->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Atualizado: ")), qPrintable(tip));
    }

    void cardsShowPricesGainsAndTax()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedWallet()));
        QVERIFY(f.openLoadedAndPriced());
        QWidget *btc = f.card(QStringLiteral("cardCripto_"), 0);
        QVERIFY(btc);
        QCOMPARE(labelText(btc, QStringLiteral("cardTitle")), QStringLiteral("BTC • 0.5"));
        // Invested is 0.5 × 30000, the sale 0.5 × 60000, and Δ is the difference between the two.
        // P/L uses the price now instead: 0.5 × 40000 − 15000 = 5000, a third of what was
        // invested.
        QCOMPARE(labelText(btc, QStringLiteral("cardSummary")),
                 QStringLiteral("Investido: 15000.00 € • Venda: 30000.00 € • Δ: 15000.00 € • Atual: 20000.00 € • P/L: 5000.00 € (33.3%)"));
        QCOMPARE(named<QLabel>(btc, QStringLiteral("sentimentChip"))->text(), QStringLiteral("Bullish"));
        f.expand(btc);
        QVERIFY(QTest::qWaitFor([&] { return f.card(QStringLiteral("cardCripto_"), 0)
                                             && named<QWidget>(f.card(QStringLiteral("cardCripto_"), 0), QStringLiteral("cardDetail")); }, folvarin::test::kWorkWaitMs));
        btc = f.card(QStringLiteral("cardCripto_"), 0);
        QCOMPARE(labelText(btc, QStringLiteral("detailPreco")), QStringLiteral("Preço atual: 40000.00 €"));
        QCOMPARE(labelText(btc, QStringLiteral("detailPl")), QStringLiteral("Lucro/Prejuízo atual: 5000.00 €"));
        // The label carries its colour in the plColour property: one value for a gain, another for
        // SAP.DE's loss, and none for VOD.UK, whose P/L is unknown.
        QCOMPARE(named<QLabel>(btc, QStringLiteral("detailPl"))->property("plColour").toString(), QStringLiteral("#66bb6a"));
        // Held since 1 February of this year: short-term, 28 % of the planned gain.
        QCOMPARE(labelText(btc, QStringLiteral("detailImposto")), QStringLiteral("Imposto (estimativa): 4200.00 €"));
        QStringList chips;
        for (auto *c : named<QWidget>(btc, QStringLiteral("detailChips"))->findChildren<QLabel *>(QStringLiteral("kpiChip")))
            chips << c->text();
        // Only rsi has a stored number. An indicator that is null or absent keeps its chip, with a
        // dash as for TVL, so the count and the places do not depend on what is filled in.
        QCOMPARE(chips.size(), 11);
        QCOMPARE(chips.at(5), QStringLiteral("RSI: 61.25"));
        QCOMPARE(chips.at(2), QStringLiteral("TVL: —"));

        f.page->setTab(1);
        QWidget *sap = f.card(QStringLiteral("cardAcao_"), 0);
        QCOMPARE(labelText(sap, QStringLiteral("cardTitle")), QStringLiteral("SAP.DE • XETRA • 10.0"));
        // 1200 − 1300 = −100, and 100 / 1300 is 7.7 %. There is no planned sale price, so the sale
        // and Δ parts are left out.
        QCOMPARE(labelText(sap, QStringLiteral("cardSummary")),
                 QStringLiteral("Investido: 1300.00 € • Atual: 1200.00 € • P/L: -100.00 € (-7.7%)"));
        f.expand(sap);
        QVERIFY(QTest::qWaitFor([&] { return named<QWidget>(f.card(QStringLiteral("cardAcao_"), 0), QStringLiteral("cardDetail")); }, folvarin::test::kWorkWaitMs));
        sap = f.card(QStringLiteral("cardAcao_"), 0);
        QCOMPARE(labelText(sap, QStringLiteral("detailPreco")), QStringLiteral("Preço atual: 120.00 € (aprox.)"));
        QCOMPARE(named<QLabel>(sap, QStringLiteral("detailPl"))->property("plColour").toString(), QStringLiteral("#ef5350"));
        // Tax is worked out on a planned sale, and SAP.DE has no sale price: the dash says
        // unknown, where 0.00 € would say that no tax is due.
        QCOMPARE(labelText(sap, QStringLiteral("detailImposto")), QStringLiteral("Imposto (estimativa): —"));
        QVERIFY(named<QLabel>(sap, QStringLiteral("detailPerguntas")));

        // Bought at 0: invested 0.00 €, the P/L is the value now and has no percentage.
        QCOMPARE(labelText(f.card(QStringLiteral("cardAcao_"), 1), QStringLiteral("cardSummary")),
                 QStringLiteral("Investido: 0.00 € • Atual: 400.00 € • P/L: 400.00 €"));
        // A pound close is not valued as euros.
        QWidget *vod = f.card(QStringLiteral("cardAcao_"), 2);
        QCOMPARE(labelText(vod, QStringLiteral("cardSummary")), QStringLiteral("Investido: 70.00 € • Atual: —"));
        f.expand(vod);
        QVERIFY(QTest::qWaitFor([&] { return named<QWidget>(f.card(QStringLiteral("cardAcao_"), 2), QStringLiteral("cardDetail")); }, folvarin::test::kWorkWaitMs));
        vod = f.card(QStringLiteral("cardAcao_"), 2);
        QCOMPARE(labelText(vod, QStringLiteral("detailPreco")), QStringLiteral("Preço atual: — (moeda da bolsa não suportada)"));
        QCOMPARE(labelText(vod, QStringLiteral("detailPl")), QStringLiteral("Lucro/Prejuízo atual: —"));
        QVERIFY(!named<QLabel>(vod, QStringLiteral("detailPl"))->property("plColour").isValid());
    }

    void anUnpricedShareSaysItMayBeDelayed()
    {
        PageFixture f;
        QVERIFY(f.ok);
        // Status 429 means too many requests: the server answers, but with no price, so the share
        // stays unpriced.
        f.fake.setCloseAnswer(QStringLiteral("aapl.us"), FakeHttpResponse::json(429, "{}"));
        // Put in memory before the page is opened, and with no row in the store, so the load
        // leaves it there. The purchase price is not given, and the card shows 0.00 € invested.
        f.record().acoes.push_back(AcaoPosicao{.id = QStringLiteral("x"), .ticker = QStringLiteral("aapl"), .quantidade = 1,
                                               .dataUltimoTrade = Timestamp::fromParts(kAno, 1, 1)});
        QVERIFY(f.openLoadedAndPriced(AppLang::en));
        f.page->setTab(1);
        QWidget *card = f.card(QStringLiteral("cardAcao_"), 0);
        QCOMPARE(labelText(card, QStringLiteral("cardSummary")), QStringLiteral("Invested: 0.00 € • Now: —"));
        f.expand(card);
        QVERIFY(QTest::qWaitFor([&] { return named<QWidget>(f.card(QStringLiteral("cardAcao_"), 0), QStringLiteral("cardDetail")); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(labelText(f.card(QStringLiteral("cardAcao_"), 0), QStringLiteral("detailPreco")),
                 QStringLiteral("Current price: — (may be delayed)"));
        // Every request of the refresh that could price something failed: the page says so.
        QVERIFY(f.page->refresh()->lastFailed());
        QVERIFY(named<QLabel>(f.page, QStringLiteral("carteiraStatus"))->isVisible());
        QVERIFY(named<QToolButton>(f.page, QStringLiteral("carteiraRefresh"))->toolTip().contains(QStringLiteral("failed")));
        grabToPng(f.stack.get(), QStringLiteral("carteira_refresh_failed_en_dark"));
    }

    void emptyWalletAndTheTabs()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        QCOMPARE(labelText(f.page, QStringLiteral("emptyCripto")), QStringLiteral("Sem cripto registada."));
        QCOMPARE(labelText(f.page, QStringLiteral("emptyAcoes")), QStringLiteral("Sem ações registadas."));
        QCOMPARE(f.fab()->text(), QStringLiteral("Adicionar cripto"));
        f.page->setTab(1);
        QCOMPARE(f.fab()->text(), QStringLiteral("Adicionar ação"));
        // The page was opened in Portuguese. Changing the language in UiState relabels it while it
        // is open, and the second tab stays selected, so the button turns from Adicionar ação to
        // Add stock.
        f.ui.setLang(AppLang::en);
        QCOMPARE(f.fab()->text(), QStringLiteral("Add stock"));
        QCOMPARE(labelText(f.page, QStringLiteral("carteiraTitle")), QStringLiteral("Oficina Lopes • 2026 • Wallet"));
        auto *tabs = named<QTabBar>(f.page, QStringLiteral("carteiraTabs"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Crypto"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Stocks"));
        QCOMPARE(named<QToolButton>(f.page, QStringLiteral("carteiraSaveNow"))->toolTip(), QStringLiteral("Save now"));
    }

    void addingACoinThroughThePickerAndTheForm()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        f.fake.clearRequests();
        click(f.fab());
        CarteiraSymbolPicker *picker = f.picker();
        QVERIFY(picker);
        QCOMPARE(labelText(picker, QStringLiteral("symbolSheetTitle")), QStringLiteral("Selecionar moeda"));
        // With no query the sheet shows the full list; text typed in lower case still finds ETH,
        // and a query without a match leaves nothing.
        QCOMPARE(picker->shownSymbols(), CarteiraSymbols::cripto());
        picker->setQuery(QStringLiteral("eth"));
        QCOMPARE(picker->shownSymbols(), QStringList{QStringLiteral("ETH")});
        picker->setQuery(QStringLiteral("qqq"));
        QVERIFY(picker->shownSymbols().isEmpty());
        picker->setQuery(QStringLiteral("eth"));
        picker->choose(QStringLiteral("ETH"));
        CarteiraPosicaoDialog *form = f.form();
        QVERIFY(form);
        QVERIFY(!form->isAcao());
        QCOMPARE(form->windowTitle(), QStringLiteral("Adicionar cripto"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldSimbolo"))->text(), QStringLiteral("ETH"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldQuantidade"))->text(), QStringLiteral("0.0"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldPrecoCompra"))->text(), QStringLiteral("0.0"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldPrecoVenda"))->text(), QString());
        // The trade date starts at 1 January of the page's year, not at today, and the planned
        // sale date starts empty.
        QVERIFY(named<QPushButton>(form, QStringLiteral("rowDataTrade"))->text().endsWith(QStringLiteral("2026-01-01")));
        QVERIFY(named<QPushButton>(form, QStringLiteral("rowDataVenda"))->text().endsWith(QStringLiteral("—")));
        QCOMPARE(named<QComboBox>(form, QStringLiteral("comboSentimento"))->currentText(), QStringLiteral("Neutro"));
        QCOMPARE(form->taxText(), QStringLiteral("Imposto (estimativa): —  (define preço de venda)"));
        QVERIFY(!named<QWidget>(form, QStringLiteral("indicadoresGrid"))->isVisible());

        // A decimal comma and a blank between thousands are both read: 1.5 and 2000. The planned
        // gain is then 1.5 × (3000 − 2000) = 1500, and 28 % of it is 420.
        named<QLineEdit>(form, QStringLiteral("fieldQuantidade"))->setText(QStringLiteral("1,5"));
        named<QLineEdit>(form, QStringLiteral("fieldPrecoCompra"))->setText(QStringLiteral("2 000"));
        named<QLineEdit>(form, QStringLiteral("fieldPrecoVenda"))->setText(QStringLiteral("3000"));
        QCOMPARE(form->taxText(), QStringLiteral("Imposto (estimativa): 420.00 €"));
        // Held more than a year by the planned sale date: no tax.
        form->setDataVendaFutura(Timestamp::fromParts(2027, 6, 1));
        QCOMPARE(form->taxText(), QStringLiteral("Imposto (estimativa): 0.00 €"));
        click(named<QToolButton>(form, QStringLiteral("clearDataVenda")));
        QCOMPARE(form->taxText(), QStringLiteral("Imposto (estimativa): 420.00 €"));
        named<QComboBox>(form, QStringLiteral("comboSentimento"))->setCurrentIndex(2);
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QVERIFY(QTest::qWaitFor([&] { return !f.form(); }, folvarin::test::kWorkWaitMs));

        QCOMPARE(int(f.record().cripto.size()), 1);
        // A reference into the vector: it holds as long as the test adds or removes no position
        // after this line.
        const CryptoPosicao &p = f.record().cripto[0];
        QCOMPARE(p.simbolo, QStringLiteral("ETH"));
        QCOMPARE(p.quantidade, 1.5);
        QCOMPARE(p.precoCompra, 2000.0);
        QCOMPARE(p.precoVendaEstimado, std::optional<double>(3000));
        QCOMPARE(p.sentimento, SentimentoMercado::bullish);
        QCOMPARE(p.dataUltimoTrade, Timestamp::fromParts(kAno, 1, 1));
        // A new position's id is the time it was added, in whole milliseconds.
        bool digits = false;
        const qint64 ms = p.id.toLongLong(&digits);
        // The text must survive a trip through a number, so blanks or leading zeros would fail,
        // and it must lie within a minute of now.
        QVERIFY2(digits && QString::number(ms) == p.id, qPrintable(p.id));
        QVERIFY(qAbs(QDateTime::currentMSecsSinceEpoch() - ms) < 60000);
        QCOMPARE(labelText(f.card(QStringLiteral("cardCripto_"), 0), QStringLiteral("cardTitle")), QStringLiteral("ETH • 1.5"));
        // The new coin is priced at once, and the wallet is saved 700 ms later.
        QVERIFY(QTest::qWaitFor([&] { return f.fake.requestedPairs().contains(QStringLiteral("ETHUSDT")); }, folvarin::test::kWorkWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return f.storedData().is_object() && f.storedData()["cripto"].size() == 1; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.storedData()["cripto"][0]["id"], Json(toStd(p.id)));
    }

    void anotherSymbolIsTyped()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        f.page->setTab(1);
        click(f.fab());
        QCOMPARE(labelText(f.picker(), QStringLiteral("symbolSheetTitle")), QStringLiteral("Selecionar ticker"));
        f.picker()->choose(CarteiraSymbols::otherMarker());
        QDialog *ask = f.dialog(QStringLiteral("askTextDialog"));
        QVERIFY(ask);
        QCOMPARE(named<QLineEdit>(ask, QStringLiteral("askTextField"))->placeholderText(), QStringLiteral("Ex.: BTC / ETH / AAPL"));
        named<QLineEdit>(ask, QStringLiteral("askTextField"))->setText(QStringLiteral("  brk.b  "));
        click(named<QPushButton>(ask, QStringLiteral("askTextOk")));
        CarteiraPosicaoDialog *form = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (form = f.form()) != nullptr; }, folvarin::test::kWorkWaitMs));
        QVERIFY(form->isAcao());
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldSimbolo"))->text(), QStringLiteral("BRK.B"));
        // The form is changed and then cancelled: neither the record nor the pending save may
        // notice.
        named<QLineEdit>(form, QStringLiteral("fieldBolsa"))->setText(QStringLiteral("  nyse "));
        click(named<QPushButton>(form, QStringLiteral("formCancel")));
        QVERIFY(QTest::qWaitFor([&] { return !f.form(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(f.record().acoes.empty());
        QVERIFY(!f.page->sync()->savePending());

        // Cancelling the prompt, an empty answer, or closing the sheet adds nothing.
        click(f.fab());
        f.picker()->choose(CarteiraSymbols::otherMarker());
        click(named<QPushButton>(f.dialog(QStringLiteral("askTextDialog")), QStringLiteral("askTextCancel")));
        click(f.fab());
        f.picker()->choose(CarteiraSymbols::otherMarker());
        // OK with the field left untouched is the empty answer.
        click(named<QPushButton>(f.dialog(QStringLiteral("askTextDialog")), QStringLiteral("askTextOk")));
        click(f.fab());
        click(named<QToolButton>(f.picker(), QStringLiteral("symbolSheetClose")));
        // Gives a form that opens late the time to appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!f.form());
        QVERIFY(f.record().acoes.empty());
        QVERIFY(!f.page->sync()->savePending());

        // Lower case and blanks are tidied when saved.
        click(f.fab());
        f.picker()->choose(QStringLiteral("AAPL"));
        QVERIFY(QTest::qWaitFor([&] { return (form = f.form()) != nullptr; }, folvarin::test::kWorkWaitMs));
        named<QLineEdit>(form, QStringLiteral("fieldSimbolo"))->setText(QStringLiteral(" msft "));
        named<QLineEdit>(form, QStringLiteral("fieldBolsa"))->setText(QStringLiteral("   "));
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QVERIFY(QTest::qWaitFor([&] { return !f.form(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.record().acoes.at(0).ticker, QStringLiteral("MSFT"));
        // A blank exchange is kept as no value and not as an empty text.
        QVERIFY(!f.record().acoes.at(0).bolsa);
    }

    void unreadableNumbersKeepTheFormOpen_data()
    {
        // field is the object name of the input, key the name that invalid() and the error label
        // use. For the indicator they are ind_rsi and rsi.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // With both a point and a comma the text is refused, not guessed at: 1.000,5 could be
        // taken for 1000.5 or cut short at 1.
        QTest::newRow("thousands point") << "fieldQuantidade" << "quantidade" << "1.000,5";
        // inf and nan are words that many number parsers accept, but JSON has no way to write
        // either value, so they must not get into the record.
        QTest::newRow("inf") << "fieldPrecoCompra" << "precoCompra" << "inf";
        QTest::newRow("nan") << "fieldPrecoVenda" << "precoVendaEstimado" << "nan";
        QTest::newRow("letters") << "fieldQuantidade" << "quantidade" << "abc";
        QTest::newRow("hidden indicator") << "ind_rsi" << "rsi" << "abc";
    }
    void unreadableNumbersKeepTheFormOpen()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, text);
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        f.page->setTab(1);
        click(f.fab());
        f.picker()->choose(QStringLiteral("KO"));
        CarteiraPosicaoDialog *form = f.form();
        QVERIFY(form);
        named<QLineEdit>(form, field)->setText(text);
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QTest::qWait(50);
        QVERIFY(form->isVisible());
        QCOMPARE(form->invalid(), QStringList{key});
        auto *error = named<QLabel>(form, QStringLiteral("error_") + key);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Número inválido (ex.: 1234,56)"));
        QVERIFY(named<QLineEdit>(form, field)->property("invalid").toBool());
        // The rsi input sits in the indicator grid, which is hidden at first. The refused save
        // switches the grid on so that the error can be seen; for the other fields it stays off.
        QVERIFY(named<QCheckBox>(form, QStringLiteral("switchIndicadores"))->isChecked() == key.startsWith(QLatin1String("rsi")));
        QVERIFY(f.record().acoes.empty());

        // Mended, it saves.
        named<QLineEdit>(form, field)->setText(QStringLiteral("12,5"));
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QVERIFY(QTest::qWaitFor([&] { return !f.form(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(int(f.record().acoes.size()), 1);
    }

    void aBlankSymbolIsRequired()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced(AppLang::en));
        click(f.fab());
        f.picker()->choose(QStringLiteral("SOL"));
        CarteiraPosicaoDialog *form = f.form();
        QVERIFY(form);
        named<QLineEdit>(form, QStringLiteral("fieldSimbolo"))->setText(QStringLiteral("   "));
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QVERIFY(form->isVisible());
        QCOMPARE(labelText(form, QStringLiteral("error_simbolo")), QStringLiteral("Required"));
        QVERIFY(f.record().cripto.empty());
    }

    void editingKeepsTheIdAndPlaceAndDeletingAsksFirst()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedWallet()));
        QVERIFY(f.openLoadedAndPriced());
        f.page->setTab(1);
        // Card 1 is a2, the middle one of three, so a position moved to either end by the edit
        // would show.
        click(named<QToolButton>(f.card(QStringLiteral("cardAcao_"), 1), QStringLiteral("cardEdit")));
        CarteiraPosicaoDialog *form = f.form();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Editar ação"));
        QCOMPARE(named<QLineEdit>(form, QStringLiteral("fieldQuantidade"))->text(), QStringLiteral("2.0"));
        named<QLineEdit>(form, QStringLiteral("fieldQuantidade"))->setText(QStringLiteral("5"));
        click(named<QCheckBox>(form, QStringLiteral("switchIndicadores")));
        named<QLineEdit>(form, QStringLiteral("ind_pe"))->setText(QStringLiteral("30,5"));
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        QVERIFY(QTest::qWaitFor([&] { return !f.form(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.record().acoes.size(), size_t(3));
        QCOMPARE(f.record().acoes[1].id, QStringLiteral("a2"));
        QCOMPARE(f.record().acoes[1].quantidade, 5.0);
        QCOMPARE(f.record().acoes[1].indicadores.pe, std::optional<double>(30.5));
        QVERIFY(f.page->sync()->savePending());

        click(named<QToolButton>(f.card(QStringLiteral("cardAcao_"), 0), QStringLiteral("cardDelete")));
        QDialog *confirm = f.dialog(QStringLiteral("carteiraDeleteDialog"));
        QVERIFY(confirm);
        QCOMPARE(labelText(confirm, QStringLiteral("deleteText")), QStringLiteral("Eliminar SAP.DE?"));
        click(named<QPushButton>(confirm, QStringLiteral("deleteCancel")));
        QCOMPARE(f.record().acoes.size(), size_t(3));
        click(named<QToolButton>(f.card(QStringLiteral("cardAcao_"), 0), QStringLiteral("cardDelete")));
        click(named<QPushButton>(f.dialog(QStringLiteral("carteiraDeleteDialog")), QStringLiteral("deleteConfirm")));
        QCOMPARE(f.record().acoes.size(), size_t(2));
        // With a1 gone, a2 moves from place 1 to place 0.
        QCOMPARE(f.record().acoes[0].id, QStringLiteral("a2"));
        // The stored row began with three shares, so a size of 2 shows that the save made after
        // the deletion has arrived. That save carries the earlier edit as well.
        QVERIFY(QTest::qWaitFor([&] { return f.storedData()["acoes"].size() == 2; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.storedData()["acoes"][0]["quantidade"].get<double>(), 5.0);
    }

    void saveNowSaysWhatHappened()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        click(named<QToolButton>(f.page, QStringLiteral("carteiraSaveNow")));
        QVERIFY(QTest::qWaitFor([&] { return currentToastText(f.page) == QStringLiteral("Guardado."); }, folvarin::test::kWorkWaitMs));
        QVERIFY(f.storedData().is_object());

        // A lasting failure and not a single one: a repeated attempt must fail too, or the page
        // could recover before its state is checked.
        f.store.backend().failAlways(Op::Upsert, QStringLiteral("permission denied"));
        click(named<QToolButton>(f.page, QStringLiteral("carteiraSaveNow")));
        QVERIFY(QTest::qWaitFor([&] { return currentToastText(f.page) == QStringLiteral("Não foi possível guardar agora."); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!f.page->sync()->cloudSync());
        QVERIFY(named<QLabel>(f.page, QStringLiteral("carteiraStatus"))->isVisible());
    }

    void closingSoonAfterAChangeStillSaves()
    {
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.openLoadedAndPriced());
        click(f.fab());
        f.picker()->choose(QStringLiteral("BTC"));
        QVERIFY(f.form());
        // The untouched form can be saved: a quantity and a price of 0 are accepted.
        click(named<QPushButton>(f.form(), QStringLiteral("formSave")));
        QVERIFY(f.page->sync()->savePending());
        // The page closes with the save still pending. The row is looked for once the page is
        // deleted: closing must not drop the change, and the save must not need a living page to
        // end.
        f.stack->pop();
        QVERIFY(QTest::qWaitFor([&] { return !f.page; }, folvarin::test::kWorkWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return f.storedData().is_object() && f.storedData()["cripto"].size() == 1; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.storedData()["cripto"][0]["simbolo"], Json("BTC"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("lang");
        QTest::newRow("pt dark") << true << int(AppLang::pt);
        QTest::newRow("pt light") << false << int(AppLang::pt);
        QTest::newRow("en dark") << true << int(AppLang::en);
        QTest::newRow("en light") << false << int(AppLang::en);
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, lang);
        applyTestTheme(dark);
        PageFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedWallet()));
        QVERIFY(f.openLoadedAndPriced(AppLang(lang)));
        const QString tag = (lang == int(AppLang::pt) ? QStringLiteral("pt_") : QStringLiteral("en_"))
                            + (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        f.expand(f.card(QStringLiteral("cardCripto_"), 0));
        QTest::qWait(100);
        QVERIFY(!grabToPng(f.stack.get(), QStringLiteral("carteira_cripto_") + tag).isEmpty());
        f.page->setTab(1);
        f.expand(f.card(QStringLiteral("cardAcao_"), 0));
        QTest::qWait(50);
        // Shares 0 and 2 are opened so that the picture has one priced in euros and one without a
        // price.
        f.expand(f.card(QStringLiteral("cardAcao_"), 2));
        QTest::qWait(100);
        grabToPng(f.stack.get(), QStringLiteral("carteira_acoes_") + tag);

        click(f.fab());
        f.picker()->setQuery(QStringLiteral("a"));
        QTest::qWait(50);
        grabToPng(f.stack.get(), QStringLiteral("carteira_picker_") + tag);
        f.picker()->choose(QStringLiteral("AAPL"));
        CarteiraPosicaoDialog *form = f.form();
        QVERIFY(form);
        // An unreadable quantity and an empty symbol make the form refuse the save below, so the
        // picture shows both errors with the form still open.
        named<QLineEdit>(form, QStringLiteral("fieldQuantidade"))->setText(QStringLiteral("1.000,5"));
        named<QLineEdit>(form, QStringLiteral("fieldPrecoVenda"))->setText(QStringLiteral("260"));
        named<QLineEdit>(form, QStringLiteral("fieldSimbolo"))->setText(QString());
        click(named<QPushButton>(form, QStringLiteral("formSave")));
        named<QCheckBox>(form, QStringLiteral("switchIndicadores"))->setChecked(true);
        QTest::qWait(50);
        grabToPng(form, QStringLiteral("carteira_form_acao_") + tag);
        click(named<QPushButton>(form, QStringLiteral("formCancel")));

        f.page->setTab(0);
        click(named<QToolButton>(f.card(QStringLiteral("cardCripto_"), 0), QStringLiteral("cardEdit")));
        // The higher price feeds the tax line: 0.5 × (65000 − 30000) = 17500, and 28 % of that is
        // 4900.
        named<QLineEdit>(f.form(), QStringLiteral("fieldPrecoVenda"))->setText(QStringLiteral("65000"));
        QTest::qWait(50);
        grabToPng(f.form(), QStringLiteral("carteira_form_cripto_") + tag);
        click(named<QPushButton>(f.form(), QStringLiteral("formCancel")));
        // Back to dark, the theme that initTestCase() set for the other tests.
        applyTestTheme(true);
    }
};

FOLVARIN_QTEST_MAIN(tst_carteira_page, TestCarteiraPage)

} // namespace tst_carteira_page
#include "tst_carteira_page.moc"
