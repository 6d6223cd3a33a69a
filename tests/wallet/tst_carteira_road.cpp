#include "wallet/carteira_digital_page.h"
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_refresh.h"
#include "wallet/carteira_sync.h"

#include "budget_page_driver.h"
#include "fake_quote_services.h"
#include "model/aggregations.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/quotes/http_quote_service.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "wallet_store.h"
#include "test_main.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace tst_carteira_road {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The client's list of years, the stored rows and the pages must all name the same year, or a page
// would look for a row that was never put in the store.
constexpr int kAno = 2026;

// Counts the automatic wallet entries in a budget row's data, whatever their month. An entry
// without an id falls back to an empty string and is not counted.
int autoItemsIn(const Json &budgetData)
{
    int n = 0;
    for (const Json &e : budgetData) {
        if (e.value("id", std::string()) == "_AUTO_CARTEIRA_VALOR")
            ++n;
    }
    return n;
}

} // namespace

// The wallet's value from the quote to the budget: into every month in memory, read by the budget
// page and the figures, and never into the budget's stored row.
class TestCarteiraRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt's test mode redirects the standard paths to separate test locations, so a run leaves the
    // user's own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theAutomaticItemNeverReachesTheBudgetRow_data()
    {
        QTest::addColumn<QString>("impl");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }
    // Prices a wallet holding one share, then loads and saves the budget of the same client. The
    // value has to show in memory at each stage, while the saved budget row ends up with the two
    // ordinary entries alone.
    void theAutomaticItemNeverReachesTheBudgetRow()
    {
        QFETCH(QString, impl);
        WalletStore store(impl);
        QVERIFY(store.ok());
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        // The wallet here has no coins and its share ends in .DE, so this rate must not touch the
        // result: 10 × 120 stays 1200, where dividing by 1.25 would give 960.
        fake.setTickerPrice(QStringLiteral("EURUSDT"), QStringLiteral("1.25"));
        fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120"));
        // Both services are pointed at the fake server, so the result depends on the prices set
        // above and not on the network.
        HttpQuoteService::Options o;
        o.binanceBaseUrl = fake.baseUrl();
        o.stooqBaseUrl = fake.baseUrl();
        HttpQuoteService quotes(o);
        // The stored value starts as null, so the 1200 checked later can come from nowhere but the
        // pricing.
        const Json walletDoc = Json::parse(R"({"cripto":[],"acoes":[{"id":"a1","ticker":"SAP.DE","quantidade":10}],
                                               "valorAtualEur":null,"valorAtualAt":null})");
        QVERIFY(store.putRow(QStringLiteral("carteira_digital_por_ano"), QStringLiteral("cli-1"), kAno, walletDoc));
        // A budget row stored by an older program with the automatic item in it.
        const Json budgetDoc = Json::parse(R"json([{"mes":4,"id":"r1","tipo":"receita","descricao":"Avença","valor":500,
                                                "criadoEm":"2026-04-01T09:00:00.000"},
                                               {"mes":4,"id":"_AUTO_CARTEIRA_VALOR","tipo":"ativoFinanceiro",
                                                "descricao":"Carteira digital (valor atual)","valor":99}])json");
        QVERIFY(store.putRow(QStringLiteral("pressupostos_por_ano"), QStringLiteral("cli-1"), kAno, budgetDoc));

        ClientePtr cliente = std::make_shared<Cliente>(
            ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {kAno}});
        CarteiraLoadRegistry registry;
        UiState ui;
        Services services;
        services.backend = &store.backend();
        services.ui = &ui;
        services.carteira = &registry;
        services.quotes = &quotes;
        // Declared after the registry, the UI state and the quote service, so it is destroyed
        // before the objects that the services structure points at.
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.resize(1000, 900);
        stack.show();

        // The wallet page prices the stored wallet and mirrors it into the twelve months.
        auto *wallet = new CarteiraDigitalPage(services, cliente, kAno, AppLang::en);
        stack.push(wallet);
        // Nothing in the test asks for a load or a refresh: opening the page has to start both,
        // and the end time appears once the quotes are in.
        QVERIFY(QTest::qWaitFor([&] { return wallet->refresh()->lastEndedAt().has_value(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(*cliente->carteiraPorAno().at(kAno).valorAtualEur, 1200.0);
        for (int m = 1; m <= 12; ++m) {
            // The budget row has not been read yet, so the wallet's entry alone makes up the sum.
            // A second copy in a month would give 2400.
            QCOMPARE(_sumTipo(_pressupostosMes(*cliente, kAno, m), PressupostoTipo::ativoFinanceiro), 1200.0);
            // In Portuguese whatever the page's language.
            QCOMPARE(_pressupostosMes(*cliente, kAno, m).back().descricao(), QStringLiteral("Carteira digital (valor atual)"));
        }
        // The valuation reaches the wallet row with the next save.
        QObject context;
        // Empty means no answer yet, false means the save failed. The wait ends on either, and the
        // value is checked afterwards.
        std::optional<bool> saved;
        wallet->sync()->saveNow(&context, [&](bool ok) { saved = ok; });
        QVERIFY(QTest::qWaitFor([&] { return saved.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*saved);
        QCOMPARE(store.row(QStringLiteral("carteira_digital_por_ano"), QStringLiteral("cli-1"), kAno)["data"]["valorAtualEur"]
                     .get<double>(), 1200.0);
        stack.pop();

        // The budget page loads its year (dropping the stored automatic item), shows the wallet's
        // value in its month, and saves the year without it.
        auto *budget = new PressupostosPage(services, cliente, kAno, AppLang::pt);
        stack.push(budget);
        // The null test comes first, so a page without a sync counts as not ready. Editing before
        // the load has ended would mix the test's entry with a year still being read.
        QVERIFY(QTest::qWaitFor([&] { return budget->sync() && budget->sync()->acceptsEdits(); }, folvarin::test::kWorkWaitMs));
        // The stored entries belong to month 4, so that is the month to show.
        budget->setSelectedMonth(4);
        const auto &april = _pressupostosMes(*cliente, kAno, 4);
        QCOMPARE(april.front().id(), QStringLiteral("r1"));
        // The stored automatic entry says 99 and the wallet 1200. A sum of 1299 would mean the old
        // entry survived beside the new one, and 99 that it was never replaced.
        QCOMPARE(_sumTipo(april, PressupostoTipo::ativoFinanceiro), 1200.0);
        // Added at the end, so the automatic entry lies between r1 and r2 in memory. Its type also
        // keeps its 40 out of the sum checked at the end.
        _pressupostosMes(*cliente, kAno, 4).push_back(
            PressupostoItem(QStringLiteral("r2"), PressupostoTipo::fse, QStringLiteral("Luz"), 40, Timestamp::now()));
        // The entry went straight into the client's list, past the page, so the save has to be
        // asked for by hand.
        budget->sync()->_scheduleSave();
        // Polls the store until the new save has landed. The row put there at the start ends with
        // the automatic entry, so a last id of r2 can come from the new save alone. The shape
        // checks must precede back(), which needs a non-empty list.
        QVERIFY(QTest::qWaitFor([&] {
            const Json row = store.row(QStringLiteral("pressupostos_por_ano"), QStringLiteral("cli-1"), kAno);
            return row.is_object() && row["data"].is_array() && !row["data"].empty() && row["data"].back().value("id", std::string()) == "r2";
        }, folvarin::test::kWorkWaitMs));
        const Json data = store.row(QStringLiteral("pressupostos_por_ano"), QStringLiteral("cli-1"), kAno)["data"];
        QCOMPARE(autoItemsIn(data), 0);
        // With the automatic entry filtered out, r1 and r2 become neighbours and keep their order.
        QCOMPARE(data[0]["id"], Json("r1"));
        QCOMPARE(data[1]["id"], Json("r2"));
        // Memory still carries it in the month shown, for the statements and dashboards.
        QCOMPARE(_sumTipo(_pressupostosMes(*cliente, kAno, 4), PressupostoTipo::ativoFinanceiro), 1200.0);
        stack.pop();
    }

    // A deleted position's value leaves the wallet, the budget's twelve months and the stored row,
    // also when what is left gets no price.
    void aDeletedPositionTakesItsValueAlong_data()
    {
        // Two stores times two ways of getting no price: a normal answer with N/D in place of the
        // number, and an HTTP 503.
        QTest::addColumn<QString>("impl");
        QTest::addColumn<bool>("serviceFails");
        QTest::newRow("embedded, share answered N/D") << QStringLiteral("embedded") << false;
        QTest::newRow("embedded, quote service failing") << QStringLiteral("embedded") << true;
        QTest::newRow("rest, share answered N/D") << QStringLiteral("rest") << false;
        QTest::newRow("rest, quote service failing") << QStringLiteral("rest") << true;
    }
    // Starts with a priced coin and a share without a price, deletes the coin through the page's
    // own buttons and refreshes. The old 40000 must not linger when the refresh finds no price for
    // what is left.
    void aDeletedPositionTakesItsValueAlong()
    {
        QFETCH(QString, impl);
        QFETCH(bool, serviceFails);
        WalletStore store(impl);
        QVERIFY(store.ok());
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        fake.setTickerPrice(QStringLiteral("EURUSDT"), QStringLiteral("1.25"));
        fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("50000"));
        if (serviceFails)
            fake.setCloseAnswer(QStringLiteral("xpto.us"), FakeHttpResponse::json(503, "{}"));
        else
            fake.setClose(QStringLiteral("xpto.us"), QStringLiteral("N/D"));
        HttpQuoteService::Options o;
        o.binanceBaseUrl = fake.baseUrl();
        o.stooqBaseUrl = fake.baseUrl();
        // As long as the test's own wait, so a slow machine does not turn a good quote into a
        // timeout.
        o.transferTimeoutMs = folvarin::test::kWorkWaitMs;
        HttpQuoteService quotes(o);
        const QString kTable = QStringLiteral("carteira_digital_por_ano");
        QVERIFY(store.putRow(kTable, QStringLiteral("cli-1"), kAno,
                             Json::parse(R"({"cripto":[{"id":"c1","simbolo":"BTC","quantidade":1,"precoCompra":30000}],
                                            "acoes":[{"id":"a1","ticker":"XPTO","quantidade":3,"precoCompra":10}],
                                            "valorAtualEur":null,"valorAtualAt":null})")));

        ClientePtr cliente = std::make_shared<Cliente>(
            ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {kAno}});
        CarteiraLoadRegistry registry;
        UiState ui;
        Services services;
        services.backend = &store.backend();
        services.ui = &ui;
        services.carteira = &registry;
        services.quotes = &quotes;
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.resize(1000, 900);
        stack.show();
        auto *wallet = new CarteiraDigitalPage(services, cliente, kAno, AppLang::pt);
        stack.push(wallet);
        // The end time may still be there from the first refresh, so the second wait also depends
        // on refreshing() being true from the click until the work ends.
        auto refreshed = [&] { return wallet->refresh()->lastEndedAt().has_value() && !wallet->refresh()->refreshing(); };
        QVERIFY(QTest::qWaitFor(refreshed, folvarin::test::kWorkWaitMs));
        // A reference and not a copy, so the checks after the delete see the live record.
        const CarteiraDigitalAno &record = cliente->carteiraPorAno().at(kAno);
        // One coin at 50000 divided by 1.25 is 40000. The share without a price adds nothing, not
        // even its purchase cost of 3 × 10, which would make 40030.
        QCOMPARE(record.valorAtualEur, std::optional<double>(40000.0));
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(_sumTipo(_pressupostosMes(*cliente, kAno, m), PressupostoTipo::ativoFinanceiro), 40000.0);

        // Delete BTC as the user does, then refresh.
        wallet->setTab(0);
        QWidget *btc = wallet->findChild<QWidget *>(QStringLiteral("cardCripto_0"));
        QVERIFY(btc);
        btc->findChild<QToolButton *>(QStringLiteral("cardDelete"))->click();
        // The click must return with the dialog still open, so it cannot block in exec(). Dialogs
        // of that name that are not on screen are passed over.
        QDialog *confirm = nullptr;
        for (auto *d : wallet->findChildren<QDialog *>(QStringLiteral("carteiraDeleteDialog"))) {
            if (d->isVisible())
                confirm = d;
        }
        QVERIFY(confirm);
        confirm->findChild<QPushButton *>(QStringLiteral("deleteConfirm"))->click();
        // Confirming changes the record at once, before any save or refresh, and leaves the share
        // in place.
        QVERIFY(record.cripto.empty());
        QCOMPARE(record.acoes.size(), std::size_t(1));
        wallet->findChild<QToolButton *>(QStringLiteral("carteiraRefresh"))->click();
        QVERIFY(QTest::qWaitFor(refreshed, folvarin::test::kWorkWaitMs));
        // A share that got no price has no entry at all, rather than an entry of zero.
        QVERIFY(!wallet->refresh()->stockEur().contains(QStringLiteral("XPTO")));

        // What remains has no price: the wallet is worth nothing, in memory and in every month.
        QCOMPARE(record.valorAtualEur, std::optional<double>(0.0));
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(_sumTipo(_pressupostosMes(*cliente, kAno, m), PressupostoTipo::ativoFinanceiro), 0.0);
        // The save the delete scheduled stores it, so the next sign-in's dashboard reads 0 too.
        QVERIFY(QTest::qWaitFor([&] {
            // The row put in at the start holds one coin, so an empty list shows that the save
            // after the delete has arrived. The test never calls saveNow here.
            const Json row = store.row(kTable, QStringLiteral("cli-1"), kAno);
            return row.is_object() && row["data"]["cripto"].empty();
        }, folvarin::test::kWorkWaitMs));
        const Json stored = store.row(kTable, QStringLiteral("cli-1"), kAno)["data"];
        QCOMPARE(stored["valorAtualEur"].get<double>(), 0.0);
        QCOMPARE(stored["acoes"].size(), std::size_t(1));
        stack.pop();
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// after it.
FOLVARIN_QTEST_MAIN(tst_carteira_road, TestCarteiraRoad)

} // namespace tst_carteira_road
#include "tst_carteira_road.moc"
