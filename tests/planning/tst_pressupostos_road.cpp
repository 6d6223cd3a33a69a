/*
 * Drives the budget page through its widgets, and the year loader directly, against a working
 * store: an embedded backend on a temporary directory, or a REST client facing a local emulator
 * that can be handed one prepared bad answer. The tests set up the client "cli-1" with the year
 * 2026, let the page or the loader read it, and compare the year in memory with the row in
 * pressupostos_por_ano. Page, sync and test share one client object, so an edit shows in memory at
 * once and in the row only after a save. Order matters: the load must end before edits are
 * accepted, and a bad answer is queued only after the setup requests.
 */
#include "planning/cliente_ano_loader.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"

#include "backend_rest_emulator.h"
#include "budget_await.h"
#include "budget_page_driver.h"
#include "fake_secret_store.h"
#include "model/aggregations.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_pressupostos_road {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("ana@alfa.pt");
// The REST client's ceiling on data answers in the tests of bad answers: small, so that one past it
// is cheap to send.
constexpr qint64 kDataCeiling = 64 * 1024;
const QString kPassword = QStringLiteral("segredo123");

// Two backends made over the same directory see the same accounts and rows, which is how a restart
// is played. The secret store is passed in separately, so a test can keep the data and drop the
// remembered session.
std::unique_ptr<EmbeddedBackend> makeBackend(const QString &dir, SecretStore *secrets)
{
    EmbeddedBackend::Options o;
    o.dataDir = dir;
    o.passwordIterations = 1000;
    return std::make_unique<EmbeddedBackend>(o, secrets);
}

// Waits for the callback and folds "no answer came" into a failed Result, so a caller needs to
// check only ok().
Result<Session> signIn(Backend &b)
{
    auto r = budgetAwait<Result<Session>>(
        [&](QObject *c, std::function<void(Result<Session>)> cb) { b.signInWithPassword(kEmail, kPassword, c, cb); });
    return r ? *r : Result<Session>::failure({QStringLiteral("no answer"), 0, {}});
}

// Blocks until the answer is there, so it can stand inside a QTRY macro, where each poll sends a
// fresh select.
Result<Json> select(Backend &b, const TableQuery &q)
{
    auto r = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) { b.select(q, c, cb); });
    return r ? *r : Result<Json>::failure({QStringLiteral("no answer"), 0, {}});
}

// The client as the shell loads it: from its clientes row, with empty per-year maps.
ClientePtr loadCliente(Backend &b)
{
    // Exactly one stored client is expected: a failed select, an answer that is no list, and zero
    // or several rows all give null, which the callers check before they open a page.
    const auto rows = select(b, TableQuery(QStringLiteral("clientes")));
    if (!rows.ok() || !rows.value.is_array() || rows.value.size() != 1)
        return nullptr;
    return Cliente::fromDb(rows.value[0]);
}

// A new account signed in, with the one client "cli-1" of 2026 stored: its user id, or empty.
QString signUpWithClient(Backend &b)
{
    auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
        b.signUp(kEmail, kPassword, Json::object(), QString(), c, cb);
    });
    // Signing up and signing in are two steps, and both must succeed before the user id is used as
    // the owner of the client row.
    const auto session = signIn(b);
    if (!up || !up->ok() || !session.ok()) {
        qWarning("sign-up or sign-in failed: %s", qPrintable(session.error ? session.error->message : QString()));
        return {};
    }
    const QString userId = session.value.userId;
    Cliente seed(ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {2026}});
    auto ins = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
        b.insert(QStringLiteral("clientes"), seed.toDb(userId), c, cb);
    });
    // A failed insert gives the same empty id as a failed sign-up, so the callers' single
    // isEmpty() check covers the whole setup.
    return ins && ins->ok() ? userId : QString();
}

// The budget page of 2026 opened on a stack as the hub opens it, shown.
struct BudgetPageOnScreen {
    // Members are destroyed in reverse order: the stack, with any page still on it, goes before
    // the services and the UiState they point to. The backend and client come from outside, and
    // the backend must outlive this object.
    UiState ui;
    Services services;
    PageStack stack;
    // Guarded, because the stack disposes of the page after a pop: the pointer then turns null,
    // which a test can wait for.
    QPointer<PressupostosPage> page;

    BudgetPageOnScreen(Backend *backend, const ClientePtr &cliente)
    {
        services.backend = backend;
        services.ui = &ui;
        // A root under the page gives pop() something to return to, so leaving the page is the
        // same step as in the running program.
        stack.setRoot(new QWidget);
        page = new PressupostosPage(services, cliente, 2026, AppLang::pt);
        stack.push(page);
        // The size and show() give the widgets a real layout; clicks and the childAt() lookup
        // depend on where things are drawn.
        stack.resize(1000, 900);
        stack.show();
    }
};

} // namespace

// One budget edit from sign-in to the stored row, and back after a new sign-in.
class TestPressupostosRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Points Qt's standard paths at test locations, so a run leaves the user's own settings and
    // data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void oneBudgetEdit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeSecretStore secrets;
        QString userId;
        {
            // The inner block ends this backend before a second one opens the same directory.
            // Within it the screen is declared after the backend, so page and stack are gone
            // before the backend they use.
            auto backend = makeBackend(dir.path(), &secrets);
            userId = signUpWithClient(*backend);
            QVERIFY(!userId.isEmpty());

            ClientePtr cliente = loadCliente(*backend);
            QVERIFY(cliente);
            BudgetPageOnScreen screen(backend.get(), cliente);
            PressupostosPage *page = screen.page;
            PageStack &stack = screen.stack;
            // The page starts its load when it opens and takes edits only once that has ended; a
            // click on the add button before then would open no dialog.
            QTRY_VERIFY(page->sync()->acceptsEdits());
            QCOMPARE(page->sync()->failure(), PressupostosSync::Failure::None);

            // The chip picks the month the new item goes to: chip 5 here becomes "mes": 5 in the
            // stored entry and the fifth month in memory.
            budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("monthChip_5")));
            budgetClick(budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados")));
            PressupostosItemDialog *d = budgetItemDialog(page);
            QVERIFY(d);
            // The amount is typed as a Portuguese user writes it: "2 500,40 €" must be read as
            // 2500.4, be stored as that number, and be formatted back to the same text in the
            // totals.
            budgetFillItem(d, QString(), QStringLiteral("Avença de maio"), QStringLiteral("2 500,40 €"));
            budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
            QTRY_VERIFY(!budgetItemDialog(page));
            // The total is right before anything is stored: it comes from the client in memory,
            // not from a round trip.
            QCOMPARE(budgetKpi(page, QStringLiteral("kpiInputsMes")), QStringLiteral("2 500,40 €"));

            // 700 ms later the year's row holds the item.
            TableQuery q(QStringLiteral("pressupostos_por_ano"));
            q.eq(QStringLiteral("owner_id"), toStd(userId)).eq(QStringLiteral("cliente_id"), "cli-1").eq(QStringLiteral("ano"), 2026);
            // Still no row at this point, since the save waits for a quiet spell after the edit.
            // This must run promptly after the dialog closes, or the save would already be there.
            QCOMPARE(select(*backend, q).value, Json::array());
            // Polls the store itself rather than the sync's state, so the test passes only when
            // the row can really be read back.
            QTRY_VERIFY_WITH_TIMEOUT(select(*backend, q).value.size() == 1, folvarin::test::kWorkWaitMs);
            const Json row = select(*backend, q).value[0];
            QCOMPARE(row["owner_id"], Json(toStd(userId)));
            QCOMPARE(row["cliente_id"], Json("cli-1"));
            QCOMPARE(row["ano"], Json(2026));
            QVERIFY(row["updated_at"].is_string());
            const Json data = row["data"];
            QCOMPARE(int(data.size()), 1);
            QCOMPARE(data[0]["mes"], Json(5));
            QCOMPARE(data[0]["tipo"], Json("receita"));
            QCOMPARE(data[0]["descricao"], Json("Avença de maio"));
            QCOMPARE(data[0]["valor"].get<double>(), 2500.4);
            // The stored id must be the one in memory: a save that gave items new ids would break
            // the link between the page's rows and the stored entries.
            QCOMPARE(QString::fromStdString(data[0]["id"].get<std::string>()),
                     _pressupostosMes(*cliente, 2026, 5)[0].id());
            stack.pop();
        }

        // A new backend object, a new sign-in, a freshly loaded client: the page shows the item back.
        FakeSecretStore otherSecrets;
        // With an empty secret store no session is restored, so the data directory alone must
        // bring the item back after the explicit sign-in.
        auto backend = makeBackend(dir.path(), &otherSecrets);
        QVERIFY(!backend->currentSession());
        QVERIFY(signIn(*backend).ok());
        ClientePtr cliente = loadCliente(*backend);
        QVERIFY(cliente);
        // The year's map is empty here, so whatever May shows below can only have come from the
        // stored row.
        QVERIFY(cliente->pressupostosPorAnoMes().empty());
        BudgetPageOnScreen screen(backend.get(), cliente);
        PressupostosPage *page = screen.page;
        QTRY_VERIFY(page->sync()->acceptsEdits());
        // The new page has its own selected month, so May is chosen again before the month's
        // totals are compared.
        page->setSelectedMonth(5);
        const auto &may = _pressupostosMes(*cliente, 2026, 5);
        QCOMPARE(may.size(), std::size_t(1));
        QCOMPARE(may[0].descricao(), QStringLiteral("Avença de maio"));
        QCOMPARE(may[0].valor(), 2500.4);
        QCOMPARE(budgetKpi(page, QStringLiteral("kpiInputsMes")), QStringLiteral("2 500,40 €"));
        QCOMPARE(budgetWidget<QLabel>(page, QStringLiteral("sectionSum_resultados"))->text(), QStringLiteral("2 500,40 €"));
    }

    // Delete, undo and leave the page on the embedded store: each save crosses to the store's thread
    // while the page changes the year and then goes, and the stored row ends holding every item.
    void deleteUndoAndLeave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeSecretStore secrets;
        auto backend = makeBackend(dir.path(), &secrets);
        const QString userId = signUpWithClient(*backend);
        QVERIFY(!userId.isEmpty());
        // A year of a busy client: a few hundred items, tens of kilobytes of document; March has four.
        Json stored = Json::array();
        // Eleven months of 25 items and March with 4 make 11 * 25 + 4 = 279 entries. The ids carry
        // month and position, so "m3i0" is the first item of March.
        for (int mes = 1; mes <= 12; ++mes) {
            for (int i = 0; i < (mes == 3 ? 4 : 25); ++i) {
                stored.push_back(Json{{"mes", mes}, {"id", QStringLiteral("m%1i%2").arg(mes).arg(i).toStdString()},
                                      {"tipo", "fse"}, {"descricao", QStringLiteral("Fornecimento %1").arg(i).toStdString()},
                                      {"valor", 100 + i}, {"criadoEm", "2026-01-01T09:00:00.000"}});
            }
        }
        // The row is written directly, before the client is loaded and the page opened, so the
        // page's own load finds it. The three conflict columns are the key of a year's row.
        auto seeded = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            backend->upsert(QStringLiteral("pressupostos_por_ano"),
                            Json{{"owner_id", toStd(userId)}, {"cliente_id", "cli-1"}, {"ano", 2026}, {"data", stored},
                                 {"updated_at", "2026-01-01T09:00:00.000"}},
                            QStringLiteral("owner_id,cliente_id,ano"), c, cb);
        });
        QVERIFY(seeded && seeded->ok());
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        q.eq(QStringLiteral("cliente_id"), "cli-1").eq(QStringLiteral("ano"), 2026);

        ClientePtr cliente = loadCliente(*backend);
        QVERIFY(cliente);
        BudgetPageOnScreen screen(backend.get(), cliente);
        // The guarded pointer is used by reference instead of a raw one, since the test still asks
        // about the page after it has been destroyed.
        QPointer<PressupostosPage> &page = screen.page;
        PageStack &stack = screen.stack;
        QTRY_VERIFY(page->sync()->acceptsEdits());
        page->setSelectedMonth(3);
        // The delete buttons sit inside the folded block of their type; until it is unfolded they
        // are not on screen and cannot be hit.
        budgetUnfold(page, QStringLiteral("tipoToggle_fse"), QStringLiteral("tipoBody_fse"));
        // Clicked where the row is drawn, once the unfolded block has been laid out.
        const auto deleteItem = [&](const QString &id) {
            auto *button = budgetWidget<QToolButton>(page, QStringLiteral("itemDelete_") + id);
            // Asks the stack which widget lies at the button's centre. Only when that is the
            // button itself has the layout settled and nothing covers it. The lambda uses the
            // button unchecked, so the null test below must come before the wait.
            const auto drawn = [&] { return stack.childAt(button->mapTo(&stack, button->rect().center())) == button; };
            if (!button || !QTest::qWaitFor(drawn, folvarin::test::kWorkWaitMs))
                return false;
            budgetClick(button);
            return true;
        };
        // Each round takes March from 4 items to 3 and back to 4, on a different item each time:
        // m3i0, m3i1, then m3i2. The undo follows without waiting for the save, so store thread
        // and page work on the year at the same time.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(deleteItem(QStringLiteral("m3i%1").arg(round)));
            QCOMPARE(_pressupostosMes(*cliente, 2026, 3).size(), std::size_t(3));
            // The deletion's save is on its way when the undo puts the item back.
            page->sync()->saveNow(page, nullptr);
            // The undo action belongs to the toast, which is looked up from the window and not
            // from the page.
            QAbstractButton *undo = currentToastAction(stack.window());
            QVERIFY(undo);
            budgetClick(undo);
            QCOMPARE(_pressupostosMes(*cliente, 2026, 3).size(), std::size_t(4));
        }
        // A last deletion, still due when the page is left: leaving sends it.
        page->sync()->setSaveDelayMs(60000);
        // With the delay set to a minute the timer cannot fire during the test, so only leaving
        // the page can send this deletion.
        QVERIFY(deleteItem(QStringLiteral("m3i3")));
        // Proves that the save has not gone out yet; without this check the test could pass on an
        // ordinary timed save.
        QVERIFY(page->sync()->savePending());
        stack.pop();
        // The page must really be destroyed first, so that what follows shows the save living on
        // without it.
        QTRY_VERIFY(!page);
        PressupostosLoadRegistry *registry = PressupostosLoadRegistry::of(backend.get());
        QVERIFY(registry);
        // The sync is kept by the backend's registry under client and year, not by the page, and
        // so it can still be found and finish its work.
        QPointer<PressupostosSync> sync = registry->find(*cliente, 2026);
        QVERIFY(sync);
        // The row is read only when no save is due or travelling; an earlier select could see the
        // state before the last deletion.
        QTRY_VERIFY_WITH_TIMEOUT(sync->idle(), folvarin::test::kWorkWaitMs);

        const auto after = select(*backend, q);
        QVERIFY(after.ok());
        QCOMPARE(after.value.size(), size_t(1));
        const Json data = after.value[0]["data"];
        // 279 seeded entries less the one deletion that was not undone: 11 * 25 + 3 = 278.
        QCOMPARE(int(data.size()), 11 * 25 + 3);
        // The undone deletions are back in March, the last one is gone.
        QStringList march;
        for (const Json &e : data) {
            if (e["mes"] == Json(3))
                march << QString::fromStdString(e["id"].get<std::string>());
        }
        // Sorted, because the check is about which items survived and not about where an undo puts
        // them back.
        march.sort();
        QCOMPARE(march, (QStringList{QStringLiteral("m3i0"), QStringLiteral("m3i1"), QStringLiteral("m3i2")}));
    }

    // The hosted backend answers the page's load with a "200" that is no row of ours (a Wi-Fi login
    // page, a body cut short, the wrong shape, a project whose `data` column is `text`): the page
    // shows a failed load, takes no edit and sends no save, and the stored row survives the attempted
    // edit and the close byte for byte. "Tentar novamente" then reads the row and the year works.
    void badAnswerNeverWipesTheYear_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray json("application/json");
        // Status 200 alone must not count as success: the body is no JSON at all.
        QTest::newRow("login page") << QByteArray("text/html") << QByteArray("<html><body><form>Wi-Fi login</form></body></html>") << 200;
        // The content type is right but the list and object are never closed, so parsing must fail
        // instead of yielding the part that came.
        QTest::newRow("cut mid-body") << json << QByteArray(R"({"data":[{"mes":3,"id":"a1","tipo":"receita")") << 200;
        QTest::newRow("wrong shape") << json << QByteArray(R"(["data"])") << 200;
        QTest::newRow("empty") << json << QByteArray() << 200;
        QTest::newRow("a message") << json << QByteArray(R"({"message":"ok"})") << 200;
        // A null value handed over by a backend means "no row" to the sync, but a bare null as the
        // server's body must still end as a failed load.
        QTest::newRow("null") << json << QByteArray("null") << 200;
        // A well-formed list with one object, but without "data": taken for an empty year, it
        // would let the next save replace the stored one.
        QTest::newRow("a foreign row") << json << QByteArray(R"([{"foo":1}])") << 200;
        QTest::newRow("numbers") << json << QByteArray("[1,2]") << 200;
        // A row of ours, but more than the client reads.
        QTest::newRow("past the ceiling")
            << json
            << QByteArray::fromStdString(Json::array({Json{{"data", Json::array({Json{{"mes", 3}, {"id", "a1"}, {"tipo", "receita"},
                   {"descricao", std::string(kDataCeiling, 'x')}, {"valor", 1200.5}}})}}}).dump())
            << 200;
        // The items are valid but wrapped in a string, so "data" is text and not a list. It has to
        // be refused, not read as empty.
        QTest::newRow("data as text (text column)")
            << json << QByteArray::fromStdString(Json{{"data", R"([{"mes":3,"id":"a1","tipo":"receita","valor":1200.5}])"}}.dump()) << 200;
        QTest::newRow("data an object") << json << QByteArray(R"({"data":{"mes":3,"id":"a1"}})") << 200;
        // A proxy's error page: the banner names its status and title, never its markup.
        QTest::newRow("gateway error page")
            << QByteArray("text/html")
            << QByteArray("<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
                          "Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n")
            << 502;
    }
    void badAnswerNeverWipesTheYear()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QTemporaryDir dir;
        BackendRestEmulator emulator(dir.filePath(QStringLiteral("server")));
        QVERIFY(emulator.start());
        FakeSecretStore secrets;
        RestBackend::Options o = emulator.clientOptions();
        // The ceiling must leave room for the ordinary answers of this test, which are a few
        // hundred bytes, and stay below the oversized one, whose description alone is 65536
        // characters.
        o.maxDataAnswerBytes = kDataCeiling;
        RestBackend backend(o, &secrets);
        const QString userId = signUpWithClient(backend);
        QVERIFY(!userId.isEmpty());
        // Two items in different months, so that a save carrying only the newly typed item would
        // be noticed at the end.
        const Json stored = Json::parse(R"([
            {"mes":3,"id":"a1","tipo":"receita","descricao":"Avença","valor":1200.5,"criadoEm":"2026-03-01T09:00:00.000"},
            {"mes":4,"id":"a2","tipo":"fse","descricao":"Renda","valor":800,"criadoEm":"2026-04-01T09:00:00.000"}])");
        auto seeded = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            backend.upsert(QStringLiteral("pressupostos_por_ano"),
                           Json{{"owner_id", toStd(userId)}, {"cliente_id", "cli-1"}, {"ano", 2026}, {"data", stored},
                                {"updated_at", "2026-04-01T09:00:00.000"}},
                           QStringLiteral("owner_id,cliente_id,ano"), c, cb);
        });
        QVERIFY(seeded && seeded->ok());
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        q.eq(QStringLiteral("cliente_id"), "cli-1").eq(QStringLiteral("ano"), 2026);
        const auto before = select(backend, q);
        QVERIFY(before.ok());
        QCOMPARE(before.value.size(), size_t(1));
        // The answer's full text is the yardstick: the later comparison catches any change to the
        // row, not just a lost item.
        const std::string storedBytes = before.value.dump();
        ClientePtr cliente = loadCliente(backend);
        QVERIFY(cliente);

        // The page's load gets the bad answer.
        emulator.server().enqueue(folvarin::test::FakeHttpResponse::text(status, body, contentType));
        // The queued answer goes to the next request, so it is queued after sign-up, seeding and
        // loading the client, and just before the page opens. The count marks where the page's own
        // requests begin.
        const int firstRequest = emulator.server().requestCount();
        BudgetPageOnScreen screen(&backend, cliente);
        PressupostosPage *page = screen.page;
        PageStack &stack = screen.stack;
        QTRY_COMPARE(page->sync()->failure(), PressupostosSync::Failure::Load);
        // A failed load also turns saving off, so neither the timer nor the close can write over a
        // row that was not read.
        QVERIFY(!page->sync()->syncEnabled());
        QVERIFY(!page->sync()->acceptsEdits());
        auto *banner = budgetWidget<QLabel>(page, QStringLiteral("syncBanner"));
        QVERIFY(banner->isVisible());
        QVERIFY2(banner->text().startsWith(QStringLiteral("Não foi possível carregar os pressupostos guardados")),
                 qPrintable(banner->text()));
        auto *retry = budgetWidget<QPushButton>(page, QStringLiteral("syncRetry"));
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Tentar novamente"));
        // 64 * 1024 bytes are named as 64 KiB in the message, so the text follows from the ceiling
        // set above.
        if (QByteArray(QTest::currentDataTag()) == "past the ceiling") {
            QVERIFY2(banner->text().contains(QStringLiteral("(The server's answer is larger than 64 KiB and was not read)")),
                     qPrintable(banner->text()));
            grabToPng(&stack, QStringLiteral("pressupostos_banner_answer_past_the_ceiling"));
        }
        if (status == 502) {
            QVERIFY2(banner->text().contains(QStringLiteral("(HTTP 502 Bad Gateway)")), qPrintable(banner->text()));
            QVERIFY2(!banner->text().contains(QLatin1Char('<')), qPrintable(banner->text()));
            grabToPng(&stack, QStringLiteral("pressupostos_banner_gateway_error_page"));
        }

        // The attempted edit: the year takes none.
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("monthChip_5")));
        auto *add = budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados"));
        QVERIFY(!add->isEnabled());
        // The buttons are clicked although they are disabled: a click must have no effect, and the
        // short wait gives a dialog time to appear if one were opened.
        budgetClick(add);
        QVERIFY(!budgetWidget<QPushButton>(page, QStringLiteral("addFab"))->isEnabled());
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("addFab")));
        QTest::qWait(100);
        QVERIFY(!budgetItemDialog(page));
        QVERIFY(_pressupostosMes(*cliente, 2026, 5).empty());
        // Longer than the save delay, so a save set off by the clicks would be among the requests
        // checked next.
        QTest::qWait(PressupostosSync::kDebounceMs + 300);
        // Walks through what was sent since the page opened. Reads are allowed; any other method
        // would mean that a write got out.
        for (int i = firstRequest; i < emulator.server().requestCount(); ++i) {
            const auto &r = emulator.server().requests().at(i);
            QVERIFY2(r.method == "GET", qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
        }
        QCOMPARE(select(backend, q).value.dump(), storedBytes);

        // "Tentar novamente" reads the row; from then on the year is edited and saved as usual.
        budgetClick(retry);
        // The bad answer was used up by the first load, so this one gets the emulator's own row.
        QTRY_VERIFY(page->sync()->acceptsEdits());
        QCOMPARE(page->sync()->failure(), PressupostosSync::Failure::None);
        QVERIFY(!banner->isVisible());
        QCOMPARE(_pressupostosMes(*cliente, 2026, 3).size(), std::size_t(1));
        // May is still the selected month from the chip clicked earlier, so the new item joins a
        // month that has none.
        budgetClick(budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados")));
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, QString(), QStringLiteral("Nova"), QStringLiteral("10"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(page));
        // Leaves at once instead of waiting out the delay, so the save that is due goes out with
        // the close.
        stack.pop();
        QTRY_VERIFY_WITH_TIMEOUT(select(backend, q).value.dump() != storedBytes, folvarin::test::kWorkWaitMs);
        const Json after = select(backend, q).value.at(0).at("data");
        QStringList ids;
        for (const Json &e : after)
            ids << QString::fromStdString(e.at("id").get<std::string>());
        // The two stored items and the new one: the save after the retry carries the whole year
        // that was read.
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids.contains(QStringLiteral("a1")) && ids.contains(QStringLiteral("a2")));
    }

    // The loads of Home and the Dashboard meet the same answers in their select of the whole year: the
    // year stays unread (the budget page then reads it itself), and nothing is written.
    void badYearAnswerLeavesTheYearUnread_data()
    {
        // Only the body varies here; each case is sent with status 200 as JSON.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("numbers") << QByteArray("[1,2]");
        QTest::newRow("a foreign row") << QByteArray(R"([{"foo":1}])");
        // The right client but no "data": this must not pass for a client whose year is empty.
        QTest::newRow("a row without data") << QByteArray(R"([{"cliente_id":"cli-1"}])");
        // Client ids are strings, so a row with the number 1 fails the load instead of being
        // skipped.
        QTest::newRow("a numeric client id") << QByteArray(R"([{"cliente_id":1,"data":[]}])");
        QTest::newRow("data as text (text column)")
            << QByteArray::fromStdString(Json::array({Json{{"cliente_id", "cli-1"}, {"data", R"([{"mes":3,"id":"a1"}])"}}}).dump());
        QTest::newRow("data an object") << QByteArray(R"([{"cliente_id":"cli-1","data":{"mes":3}}])");
        QTest::newRow("an object") << QByteArray(R"({"message":"ok"})");
        QTest::newRow("past the ceiling")
            << QByteArray::fromStdString(Json::array({Json{{"cliente_id", "cli-1"},
                   {"data", Json::array({Json{{"mes", 3}, {"id", "a1"}, {"descricao", std::string(kDataCeiling, 'x')}}})}}}).dump());
    }
    void badYearAnswerLeavesTheYearUnread()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        BackendRestEmulator emulator(dir.filePath(QStringLiteral("server")));
        QVERIFY(emulator.start());
        FakeSecretStore secrets;
        RestBackend::Options o = emulator.clientOptions();
        o.maxDataAnswerBytes = kDataCeiling;
        RestBackend backend(o, &secrets);
        auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signUp(kEmail, kPassword, Json::object(), QString(), c, cb);
        });
        QVERIFY(up && up->ok());
        QVERIFY(signIn(backend).ok());
        // Built in memory and not stored: the loader needs only the object, and the server holds
        // no budget row for the year.
        ClientePtr cliente = std::make_shared<Cliente>(
            ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {2026}});
        // Loader and sync share this registry, so a year the loader wrongly marked as read would
        // keep the page from reading it.
        PressupostosLoadRegistry budgets(&backend);
        ClienteAnoLoader loader(&backend, &budgets, nullptr);
        emulator.server().enqueue(folvarin::test::FakeHttpResponse::json(200, body));
        const int firstRequest = emulator.server().requestCount();
        // The callback has two arguments and the wait hands back one value, so they travel as a
        // pair: success first, then the error text.
        auto r = budgetAwait<std::pair<bool, QString>>([&](QObject *c, std::function<void(std::pair<bool, QString>)> cb) {
            loader.ensureYearLoaded({cliente}, 2026, c, [cb](bool ok, const QString &error) { cb({ok, error}); });
        });
        QVERIFY(r);
        QVERIFY(!r->first);
        QVERIFY(!r->second.isEmpty());
        if (QByteArray(QTest::currentDataTag()) == "past the ceiling")
            QCOMPARE(r->second, QStringLiteral("The server's answer is larger than 64 KiB and was not read"));
        QVERIFY(!loader.isYearLoaded({cliente}, 2026));
        QVERIFY(!budgets.isLoaded(*cliente, 2026));
        // One request in all: the failed answer was neither asked for again nor followed by a
        // write.
        QCOMPARE(emulator.server().requestCount(), firstRequest + 1);
        // A page opened afterwards reads the year again.
        PressupostosSync *sync = budgets.syncFor(cliente, 2026);
        // Attached first and then loaded, the same order a page uses.
        sync->attach();
        sync->_loadPressupostosAnoFromDb();
        // The server answers for itself now and has no row for the year. That counts as read,
        // unlike the bad answer, so edits are accepted.
        QTRY_VERIFY(sync->acceptsEdits());
        QVERIFY(sync->isLoaded());
        // The second request is this load, which shows that the failed one left no trace in the
        // registry.
        QCOMPARE(emulator.server().requestCount(), firstRequest + 2);
        sync->release();
    }
};

FOLVARIN_QTEST_MAIN(tst_pressupostos_road, TestPressupostosRoad)

} // namespace tst_pressupostos_road
#include "tst_pressupostos_road.moc"
