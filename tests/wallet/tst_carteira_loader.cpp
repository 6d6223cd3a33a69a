/*
 * Checks how stored wallets reach memory when a whole year is read at once, and how that read
 * works with the wallet page's own. A test fills a WalletStore where it needs rows, gives
 * ClienteAnoLoader a CarteiraLoaderDocument over a CarteiraLoadRegistry, asks for a year and waits
 * for the callback. The registry is the state they share: a year read through the loader is not
 * read again by CarteiraSync, and the reverse. The scripted backend counts, holds and fails
 * operations, and its counts show whether a read or a save took place.
 */
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_loader_document.h"
#include "wallet/carteira_sync.h"

#include "planning/cliente_ano_loader.h"
#include "wallet_store.h"
#include "test_main.h"

#include <QtTest>

namespace tst_carteira_loader {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

constexpr int kAno = 2026;
const QString kTable = QStringLiteral("carteira_digital_por_ano");

ClientePtr cliente(const QString &id)
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = id, .anos = {kAno}});
}

// One coin of quantity 1 and no shares. The valuation is set apart from the holding, with no price
// behind it, so a row can be told by its own value and symbol.
Json walletWorth(double valor, const char *simbolo)
{
    Json d = Json::parse(R"({"cripto":[{"id":"x","quantidade":1}],"acoes":[]})");
    d["cripto"][0]["simbolo"] = simbolo;
    d["valorAtualEur"] = valor;
    d["valorAtualAt"] = "2026-12-01T10:00:00.000";
    return d;
}

// ok stays empty until the callback has run, which keeps a load that has not ended apart from one
// that ended in failure.
struct Loaded {
    std::optional<bool> ok;
    QString error;
};

} // namespace

// The wallet joins the loads of Home, the Dashboard and the analysis pages: the stored wallet, and
// its last valuation, are in memory once they have run.
class TestCarteiraLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theYearOfEveryClientInOneSelect_data()
    {
        QTest::addColumn<QString>("impl");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }
    void theYearOfEveryClientInOneSelect()
    {
        QFETCH(QString, impl);
        WalletStore store(impl);
        QVERIFY(store.ok());
        QVERIFY(store.putRow(kTable, QStringLiteral("a"), kAno, walletWorth(1500.5, "BTC")));
        QVERIFY(store.putRow(kTable, QStringLiteral("b"), kAno, walletWorth(20, "ETH")));
        // A row of the year before, for a client who is asked for: its 99 and SOL must not end up
        // in the 2026 record.
        QVERIFY(store.putRow(kTable, QStringLiteral("a"), kAno - 1, walletWorth(99, "SOL")));
        // The loader's document and the CarteiraSync below get a pointer to this one registry, so
        // it is declared before both and destroyed after them.
        CarteiraLoadRegistry registry;
        ClienteAnoLoader loader(&store.backend(), nullptr, nullptr);
        loader.addDocument(std::make_shared<CarteiraLoaderDocument>(&registry));
        QCOMPARE(loader.tables(), QStringList{kTable});

        // Client c has no row on purpose: a year with nothing stored must still count as read.
        const std::vector<ClientePtr> clientes{cliente(QStringLiteral("a")), cliente(QStringLiteral("b")),
                                               cliente(QStringLiteral("c"))};
        QVERIFY(!loader.isYearLoaded(clientes, kAno));
        Loaded done;
        QObject context;
        loader.ensureYearLoaded(clientes, kAno, &context, [&](bool ok, const QString &e) {
            done.ok = ok;
            done.error = e;
        });
        // The test stops here when the callback does not come, so ok holds a value where it is
        // dereferenced below.
        QVERIFY(QTest::qWaitFor([&] { return done.ok.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY2(*done.ok, qPrintable(done.error));
        QCOMPARE(store.backend().count(Op::Select), 1);
        QVERIFY(loader.isYearLoaded(clientes, kAno));
        QCOMPARE(*clientes[0]->carteiraPorAno().at(kAno).valorAtualEur, 1500.5);
        QCOMPARE(clientes[0]->carteiraPorAno().at(kAno).cripto.at(0).simbolo, QStringLiteral("BTC"));
        QCOMPARE(*clientes[1]->carteiraPorAno().at(kAno).valorAtualEur, 20.0);
        QVERIFY(registry.isLoaded(clientes[2], kAno)); // no row: nothing to read, and nothing read again
        QVERIFY(!clientes[2]->carteiraPorAno().contains(kAno) || clientes[2]->carteiraPorAno().at(kAno).cripto.empty());

        // The wallet page then finds the year loaded and reads nothing.
        CarteiraSync sync(&store.backend(), &registry, clientes[0], kAno);
        sync._loadCarteiraAnoFromDb();
        // No wait is needed before this check: the registry already has the year, so the sync
        // accepts edits as soon as it is asked to load.
        QVERIFY(sync.acceptsEdits());
        QCOMPARE(store.backend().count(Op::Select), 1);
    }

    // A stored `data` that is no wallet document (a list; its text, where the column is `text`): the
    // year stays unread, so the wallet page reads it again rather than saving over it.
    void aDataOfTheWrongKindLeavesTheYearUnread_data()
    {
        QTest::addColumn<QString>("impl");
        QTest::addColumn<QString>("data");
        for (const char *impl : {"embedded", "rest"}) {
            QTest::newRow((std::string(impl) + ": a list").c_str()) << QString::fromLatin1(impl) << QStringLiteral("[1,2]");
            // Dumped twice: the first dump turns the wallet into text, the Json around it makes
            // that text a JSON string, and the second dump quotes it. Parsed once in the test, it
            // is a string and not an object.
            QTest::newRow((std::string(impl) + ": its text").c_str())
                << QString::fromLatin1(impl) << QString::fromStdString(Json(walletWorth(9, "BTC").dump()).dump());
        }
    }
    void aDataOfTheWrongKindLeavesTheYearUnread()
    {
        QFETCH(QString, impl);
        QFETCH(QString, data);
        WalletStore store(impl);
        QVERIFY(store.ok());
        QVERIFY(store.putRow(kTable, QStringLiteral("a"), kAno, Json::parse(data.toStdString())));
        // A good row beside the bad one shows that the refusal is per client: the load as a whole
        // reports failure, yet b is marked as loaded.
        QVERIFY(store.putRow(kTable, QStringLiteral("b"), kAno, walletWorth(20, "ETH")));
        CarteiraLoadRegistry registry;
        ClienteAnoLoader loader(&store.backend(), nullptr, nullptr);
        loader.addDocument(std::make_shared<CarteiraLoaderDocument>(&registry));
        const std::vector<ClientePtr> clientes{cliente(QStringLiteral("a")), cliente(QStringLiteral("b"))};
        Loaded done;
        QObject context;
        loader.ensureYearLoaded(clientes, kAno, &context, [&](bool ok, const QString &e) {
            done.ok = ok;
            done.error = e;
        });
        QVERIFY(QTest::qWaitFor([&] { return done.ok.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!*done.ok);
        QVERIFY2(done.error.contains(kTable), qPrintable(done.error));
        QVERIFY(!registry.isLoaded(clientes[0], kAno));
        QVERIFY(registry.isLoaded(clientes[1], kAno));

        // The wallet page reads the year itself, meets the same row, and saves nothing over it.
        CarteiraSync sync(&store.backend(), &registry, clientes[0], kAno);
        sync._loadCarteiraAnoFromDb();
        QVERIFY(QTest::qWaitFor([&] { return sync.loadState() == CarteiraSync::LoadState::Ended; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(sync.failure(), CarteiraSync::Failure::Load);
        // One Select from the loader and one from the page's sync, which had to read because the
        // registry did not have the year.
        QCOMPARE(store.backend().count(Op::Select), 2);
        QCOMPARE(store.backend().count(Op::Upsert), 0);
    }

    void oneClientYearSharesTheWalletPagesLoad()
    {
        WalletStore store(QStringLiteral("embedded"));
        QVERIFY(store.ok());
        QVERIFY(store.putRow(kTable, QStringLiteral("a"), kAno, walletWorth(700, "ADA")));
        CarteiraLoadRegistry registry;
        ClienteAnoLoader loader(&store.backend(), nullptr, nullptr);
        loader.addDocument(std::make_shared<CarteiraLoaderDocument>(&registry));
        const ClientePtr a = cliente(QStringLiteral("a"));

        // Held, the sync's Select gets no answer, so the loader's request arrives while that read
        // is still under way.
        store.backend().hold(Op::Select, true);
        CarteiraSync sync(&store.backend(), &registry, a, kAno);
        sync._loadCarteiraAnoFromDb();
        Loaded done;
        QObject context;
        loader.ensureLoaded(a, kAno, &context, [&](bool ok, const QString &e) {
            done.ok = ok;
            done.error = e;
        });
        // Still 1 after both have asked: the loader waits on the page's read instead of sending
        // its own.
        QCOMPARE(store.backend().count(Op::Select), 1);
        store.backend().hold(Op::Select, false);
        store.backend().releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return done.ok.has_value() && sync.acceptsEdits(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*done.ok);
        QCOMPARE(*a->carteiraPorAno().at(kAno).valorAtualEur, 700.0);
    }

    void whatMemoryHoldsIsKept()
    {
        WalletStore store(QStringLiteral("embedded"));
        QVERIFY(store.ok());
        QVERIFY(store.putRow(kTable, QStringLiteral("a"), kAno, walletWorth(700, "ADA")));
        CarteiraLoadRegistry registry;
        ClienteAnoLoader loader(&store.backend(), nullptr, nullptr);
        loader.addDocument(std::make_shared<CarteiraLoaderDocument>(&registry));
        const ClientePtr a = cliente(QStringLiteral("a"));
        // A wallet page read the year and the user changed it since; the figures' load reads nothing.
        registry.markLoaded(a, kAno);
        // The stored row says 700 and memory says 5, so the value at the end tells which of them
        // won.
        a->carteiraPorAno()[kAno].valorAtualEur = 5;
        Loaded done;
        QObject context;
        loader.ensureYearLoaded({a}, kAno, &context, [&](bool ok, const QString &) { done.ok = ok; });
        QVERIFY(QTest::qWaitFor([&] { return done.ok.has_value(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(store.backend().count(Op::Select), 0);
        QCOMPARE(*a->carteiraPorAno().at(kAno).valorAtualEur, 5.0);
    }

    void aFailedReadLeavesTheYearUnread()
    {
        WalletStore store(QStringLiteral("embedded"));
        QVERIFY(store.ok());
        CarteiraLoadRegistry registry;
        ClienteAnoLoader loader(&store.backend(), nullptr, nullptr);
        loader.addDocument(std::make_shared<CarteiraLoaderDocument>(&registry));
        const ClientePtr a = cliente(QStringLiteral("a"));
        // The error text has to reach the callback, and the year must stay unmarked: a marked year
        // is not read again, and the wallet would pass for empty.
        store.backend().failNext(Op::Select, QStringLiteral("connection refused"));
        Loaded done;
        QObject context;
        loader.ensureLoaded(a, kAno, &context, [&](bool ok, const QString &e) {
            done.ok = ok;
            done.error = e;
        });
        QVERIFY(QTest::qWaitFor([&] { return done.ok.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!*done.ok);
        QVERIFY(done.error.contains(QStringLiteral("connection refused")));
        QVERIFY(!registry.isLoaded(a, kAno));
    }
};

// No widgets are used here, so a main without a GUI is enough. The .moc below is included outside
// the namespace because moc writes the class with its full qualified name.
FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_loader, TestCarteiraLoader)

} // namespace tst_carteira_loader
#include "tst_carteira_loader.moc"
