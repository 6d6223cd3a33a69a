/*
 * Runs one pass through the whole application against a local fake quote server. Settings naming
 * that server are written and loaded, an account with one client and one wallet row is stored, and
 * the window is then driven from the Dashboard to the wallet page. The stored valuation must show
 * first without any request, and opening the wallet must replace it with one computed from the
 * fake's prices. The quote service and the store are declared before the application, which uses
 * them through pointers and so must be destroyed first.
 */
#include "app/app_shell.h"
#include "app/auth_gate.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "app/folvarin_app.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_texts.h"
#include "fake_quote_services.h"
#include "platform/app_config.h"
#include "platform/quotes/http_quote_service.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "test_main.h"
#include "wallet/carteira_digital_page.h"
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_refresh.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_wallet_from_hub {

using namespace folvarin;
using namespace folvarin::test;

// The wallet reached as a user reaches it: the shell, a client, a year, the hub's wallet card, with
// the quote services' addresses taken from the installation settings.
class TestWalletFromHub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Redirects the standard paths to test locations, so the run leaves the user's own files
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theHubOpensTheWalletPricedByTheConfiguredServices()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        // EURUSDT is the number of USDT per euro, so ETH at 2500 USDT is worth 2500 / 1.25 = 2000
        // EUR.
        fake.setTickerPrice(QStringLiteral("EURUSDT"), QStringLiteral("1.25"));
        fake.setTickerPrice(QStringLiteral("ETHUSDT"), QStringLiteral("2500"));
        fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120"));
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("folvarin.ini"));
        {
            // The inner scope matters: the QSettings destructor writes the file, which must be
            // complete before AppConfig::load reads it.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("quotes/binance_base_url"), fake.baseUrl());
            // This address ends in a slash and the other does not, so both forms are exercised.
            s.setValue(QStringLiteral("quotes/stooq_base_url"), fake.baseUrl() + QStringLiteral("/"));
        }
        const AppConfig config = AppConfig::load(ini);
        QCOMPARE(config.binanceBaseUrl, fake.baseUrl());
        HttpQuoteService quotes(HttpQuoteService::optionsFrom(config));

        StartupAuthFixture store;
        QVERIFY(store.ok());
        QVERIFY(store.createAccount(QStringLiteral("ana@alfa.pt"), QStringLiteral("segredo-ana")));
        QVERIFY(store.signIn(QStringLiteral("ana@alfa.pt"), QStringLiteral("segredo-ana")));
        // Rows are stored per owner, so the user id is available only after the sign-in above.
        const QString uid = store.backend()->currentSession()->userId;
        Cliente seed(ClienteFields{.id = QStringLiteral("cli-9"), .nome = QStringLiteral("Padaria Conceição Lda"),
                                   .anos = {2026}});
        std::optional<Result<Json>> inserted;
        // Receiver for the store's callbacks, which write into locals of this test.
        QObject context;
        store.backend()->insert(QStringLiteral("clientes"), seed.toDb(uid), &context, [&](Result<Json> r) { inserted = r; });
        // The result arrives through the callback, so the optional doubles as the "answered" flag.
        QVERIFY(QTest::qWaitFor([&] { return inserted.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(inserted->ok());
        Json row = Json::object();
        row["owner_id"] = toStd(uid);
        row["cliente_id"] = "cli-9";
        row["ano"] = 2026;
        // The stored 4321.5 differs on purpose from the 5200 that the fake's prices give, so the
        // two valuations cannot be mistaken for each other.
        row["data"] = Json::parse(R"({"cripto":[{"id":"c1","simbolo":"ETH","quantidade":2,"precoCompra":1500,
                                                 "precoVendaEstimado":3000,"sentimento":"bullish"}],
                                      "acoes":[{"id":"a1","ticker":"SAP.DE","quantidade":10,"precoCompra":130}],
                                      "valorAtualEur":4321.5,"valorAtualAt":"2026-05-01T10:00:00.000"})");
        std::optional<Result<Json>> walletRow;
        // The three named columns identify the row: one wallet per owner, client and year.
        store.backend()->upsert(QStringLiteral("carteira_digital_por_ano"), row, QStringLiteral("owner_id,cliente_id,ano"),
                                &context, [&](Result<Json> r) { walletRow = r; });
        QVERIFY(QTest::qWaitFor([&] { return walletRow.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(walletRow->ok());

        Services services = store.services(nullptr);
        // Replaces the quote service of the fixture with the one built from the settings file.
        services.quotes = &quotes;
        services.config = config;
        FolvarinApp app(services);
        app.resize(1280, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, folvarin::test::kWorkWaitMs));
        AppShell *shell = nullptr;
        // The shell appears only some time after the window, so the cast is repeated and its
        // result kept once it succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (shell = qobject_cast<AppShell *>(app.authGate()->shell())) != nullptr; }, folvarin::test::kWorkWaitMs));
        // Clients load asynchronously, and front() further down needs the list to be filled.
        QVERIFY(QTest::qWaitFor([&] { return shell->clientes().size() == 1; }, folvarin::test::kWorkWaitMs));
        // Right after the sign-in the Dashboard shows the stored valuation, with no quote asked for.
        shell->selectSection(AppShell::Dashboard);
        QVERIFY(qobject_cast<DashboardPage *>(shell->sectionPage()));
        // Looks the card up again on each poll and gives an empty string while it is absent, so
        // the wait also covers a page that is still being filled.
        auto walletCardValue = [&]() -> QString {
            auto *card = shell->sectionPage()->findChild<_KpiGradient *>(QStringLiteral("kpiCarteira"));
            return card ? card->value() : QString();
        };
        QVERIFY(QTest::qWaitFor([&] { return walletCardValue() == DashboardTexts::_eur(4321.5); }, folvarin::test::kWorkWaitMs));
        // Must be checked before the wallet opens, because that is what sends the first requests.
        QCOMPARE(fake.requestCount(), 0);

        shell->selectSection(AppShell::Clients);
        shell->openCliente(shell->clientes().front());
        auto *years = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        QVERIFY(years);
        years->openHub(2026);
        auto *hub = qobject_cast<ClienteHubPage *>(shell->sectionStack()->top());
        QVERIFY(hub);
        // A real mouse click, so the card's own handling has to open the wallet page.
        QTest::mouseClick(hub->findChild<QWidget *>(QStringLiteral("hubCard_5")), Qt::LeftButton, {}, QPoint(60, 60));
        auto *wallet = qobject_cast<CarteiraDigitalPage *>(shell->sectionStack()->top());
        QVERIFY(wallet);
        // Opening the page starts the refresh by itself. The requests and the new value are
        // complete only once it has an end time.
        QVERIFY(QTest::qWaitFor([&] { return wallet->refresh()->lastEndedAt().has_value(); }, folvarin::test::kWorkWaitMs));
        // The euro rate is requested along with the coin because the coin's price is in USDT.
        QCOMPARE(fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("ETHUSDT")}));
        // The stored ticker SAP.DE is sent in lower case.
        QCOMPARE(fake.requestedSymbols(), QStringList{QStringLiteral("sap.de")});
        QCOMPARE(fake.server().lastRequest().header("User-Agent"), QByteArray("Folvarin/1.0"));
        // 2 ETH at 2000 EUR plus 10 shares at 120 EUR make 5200 EUR. Purchase prices play no part.
        QCOMPARE(*wallet->cliente()->carteiraPorAno().at(2026).valorAtualEur, 2 * 2000.0 + 10 * 120.0);
        // The session's registry holds the year, so the write of a change outlives the page.
        QVERIFY(shell->carteiraRegistry()->isLoaded(wallet->cliente(), 2026));

        for (bool dark : {true, false}) {
            // toggleTheme only flips the theme, so it is called just when the current one differs
            // from the one wanted.
            if (app.uiState()->isDark() != dark)
                app.toggleTheme();
            for (AppLang lang : {AppLang::pt, AppLang::en}) {
                app.setLang(lang);
                // Lets the events queued by the theme and language change run before the picture
                // is taken.
                QTest::qWait(50);
                grabToPng(&app, QStringLiteral("app_carteira_%1_%2")
                                    .arg(lang == AppLang::pt ? QStringLiteral("pt") : QStringLiteral("en"),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
        // The loop ends on English, which is why the title says "Wallet".
        QCOMPARE(wallet->findChild<QLabel *>(QStringLiteral("carteiraTitle"))->text(),
                 QStringLiteral("Padaria Conceição Lda • 2026 • Wallet"));
        // Closes the pages while the application, the quote service and the store are all still
        // alive.
        shell->sectionStack()->popToRoot();
    }
};

FOLVARIN_QTEST_MAIN(tst_wallet_from_hub, TestWalletFromHub)

} // namespace tst_wallet_from_hub
#include "tst_wallet_from_hub.moc"
