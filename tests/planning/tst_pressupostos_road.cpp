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
const QString kPassword = QStringLiteral("segredo123");

std::unique_ptr<EmbeddedBackend> makeBackend(const QString &dir, SecretStore *secrets)
{
    EmbeddedBackend::Options o;
    o.dataDir = dir;
    o.passwordIterations = 1000;
    return std::make_unique<EmbeddedBackend>(o, secrets);
}

Result<Session> signIn(Backend &b)
{
    auto r = budgetAwait<Result<Session>>(
        [&](QObject *c, std::function<void(Result<Session>)> cb) { b.signInWithPassword(kEmail, kPassword, c, cb); });
    return r ? *r : Result<Session>::failure({QStringLiteral("no answer"), 0, {}});
}

Result<Json> select(Backend &b, const TableQuery &q)
{
    auto r = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) { b.select(q, c, cb); });
    return r ? *r : Result<Json>::failure({QStringLiteral("no answer"), 0, {}});
}

// The client as the shell loads it: from its clientes row, with empty per-year maps.
ClientePtr loadCliente(Backend &b)
{
    const auto rows = select(b, TableQuery(QStringLiteral("clientes")));
    if (!rows.ok() || !rows.value.is_array() || rows.value.size() != 1)
        return nullptr;
    return Cliente::fromDb(rows.value[0]);
}

} // namespace

// One budget edit from sign-in to the stored row, and back after a new sign-in.
class TestPressupostosRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void oneBudgetEdit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeSecretStore secrets;
        QString userId;
        {
            auto backend = makeBackend(dir.path(), &secrets);
            auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
                backend->signUp(kEmail, kPassword, Json::object(), QString(), c, cb);
            });
            QVERIFY(up && up->ok());
            const auto session = signIn(*backend);
            QVERIFY2(session.ok(), qPrintable(session.error ? session.error->message : QString()));
            userId = session.value.userId;
            Cliente seed(ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {2026}});
            auto ins = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
                backend->insert(QStringLiteral("clientes"), seed.toDb(userId), c, cb);
            });
            QVERIFY(ins && ins->ok());

            ClientePtr cliente = loadCliente(*backend);
            QVERIFY(cliente);
            UiState ui;
            Services services;
            services.backend = backend.get();
            services.ui = &ui;
            PageStack stack;
            stack.setRoot(new QWidget);
            auto *page = new PressupostosPage(services, cliente, 2026, AppLang::pt);
            stack.push(page);
            stack.resize(1000, 900);
            stack.show();
            QTRY_VERIFY(page->sync()->acceptsEdits());
            QCOMPARE(page->sync()->failure(), PressupostosSync::Failure::None);

            budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("monthChip_5")));
            budgetClick(budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados")));
            PressupostosItemDialog *d = budgetItemDialog(page);
            QVERIFY(d);
            budgetFillItem(d, QString(), QStringLiteral("Avença de maio"), QStringLiteral("2 500,40 €"));
            budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
            QTRY_VERIFY(!budgetItemDialog(page));
            QCOMPARE(budgetKpi(page, QStringLiteral("kpiInputsMes")), QStringLiteral("2 500,40 €"));

            // 700 ms later the year's row holds the item.
            TableQuery q(QStringLiteral("pressupostos_por_ano"));
            q.eq(QStringLiteral("owner_id"), toStd(userId)).eq(QStringLiteral("cliente_id"), "cli-1").eq(QStringLiteral("ano"), 2026);
            QCOMPARE(select(*backend, q).value, Json::array());
            QTRY_VERIFY_WITH_TIMEOUT(select(*backend, q).value.size() == 1, 3000);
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
            QCOMPARE(QString::fromStdString(data[0]["id"].get<std::string>()),
                     _pressupostosMes(*cliente, 2026, 5)[0].id());
            stack.pop();
        }

        // A new backend object, a new sign-in, a freshly loaded client: the page shows the item back.
        FakeSecretStore otherSecrets;
        auto backend = makeBackend(dir.path(), &otherSecrets);
        QVERIFY(!backend->currentSession());
        QVERIFY(signIn(*backend).ok());
        ClientePtr cliente = loadCliente(*backend);
        QVERIFY(cliente);
        QVERIFY(cliente->pressupostosPorAnoMes().empty());
        UiState ui;
        Services services;
        services.backend = backend.get();
        services.ui = &ui;
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new PressupostosPage(services, cliente, 2026, AppLang::pt);
        stack.push(page);
        stack.show();
        QTRY_VERIFY(page->sync()->acceptsEdits());
        page->setSelectedMonth(5);
        const auto &may = _pressupostosMes(*cliente, 2026, 5);
        QCOMPARE(may.size(), std::size_t(1));
        QCOMPARE(may[0].descricao(), QStringLiteral("Avença de maio"));
        QCOMPARE(may[0].valor(), 2500.4);
        QCOMPARE(budgetKpi(page, QStringLiteral("kpiInputsMes")), QStringLiteral("2 500,40 €"));
        QCOMPARE(budgetWidget<QLabel>(page, QStringLiteral("sectionSum_resultados"))->text(), QStringLiteral("2 500,40 €"));
    }

    // The hosted backend answers the page's load with a "200" that is no row (a Wi-Fi login page, a
    // body cut short, the wrong shape): the page treats it as a failed load, sends no save, and the
    // stored items survive the edit and the close.
    void badAnswerNeverWipesTheYear_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("login page") << QByteArray("text/html") << QByteArray("<html><body><form>Wi-Fi login</form></body></html>") << 200;
        QTest::newRow("cut mid-body") << QByteArray("application/json") << QByteArray(R"({"data":[{"mes":3,"id":"a1","tipo":"receita")") << 200;
        QTest::newRow("wrong shape") << QByteArray("application/json") << QByteArray(R"(["data"])") << 200;
        QTest::newRow("empty") << QByteArray("application/json") << QByteArray() << 200;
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
        RestBackend::Options o;
        o.baseUrl = emulator.baseUrl().toString();
        o.anonKey = emulator.anonKey();
        o.timeoutMs = 5000;
        RestBackend backend(o, &secrets);
        auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signUp(kEmail, kPassword, Json::object(), QString(), c, cb);
        });
        QVERIFY(up && up->ok());
        const auto session = signIn(backend);
        QVERIFY(session.ok());
        const QString userId = session.value.userId;
        Cliente seed(ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {2026}});
        auto ins = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            backend.insert(QStringLiteral("clientes"), seed.toDb(userId), c, cb);
        });
        QVERIFY(ins && ins->ok());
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
        ClientePtr cliente = loadCliente(backend);
        QVERIFY(cliente);

        // The page's load gets the bad answer.
        emulator.server().enqueue(folvarin::test::FakeHttpResponse::text(status, body, contentType));
        const int before = emulator.server().requestCount();
        UiState ui;
        Services services;
        services.backend = &backend;
        services.ui = &ui;
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new PressupostosPage(services, cliente, 2026, AppLang::pt);
        stack.push(page);
        stack.resize(1000, 900);
        stack.show();
        QTRY_VERIFY(page->sync()->acceptsEdits());
        QCOMPARE(page->sync()->failure(), PressupostosSync::Failure::Load);
        QVERIFY(!page->sync()->syncEnabled());
        QVERIFY(budgetWidget<QLabel>(page, QStringLiteral("syncBanner"))->text().startsWith(
            QStringLiteral("Não foi possível carregar os pressupostos guardados")));
        if (status == 502) {
            const QString banner = budgetWidget<QLabel>(page, QStringLiteral("syncBanner"))->text();
            QVERIFY2(banner.contains(QStringLiteral("(HTTP 502 Bad Gateway)")), qPrintable(banner));
            QVERIFY2(!banner.contains(QLatin1Char('<')), qPrintable(banner));
            grabToPng(&stack, QStringLiteral("pressupostos_banner_gateway_error_page"));
        }

        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("monthChip_5")));
        budgetClick(budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados")));
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, QString(), QStringLiteral("Nova"), QStringLiteral("10"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(page));
        QTest::qWait(PressupostosSync::kDebounceMs + 300);
        stack.pop();
        QTest::qWait(200);

        for (int i = before; i < emulator.server().requestCount(); ++i) {
            const auto &r = emulator.server().requests().at(i);
            QVERIFY2(r.method == "GET", qPrintable(QString::fromLatin1(r.method) + u' ' + r.path));
        }
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        q.eq(QStringLiteral("cliente_id"), "cli-1").eq(QStringLiteral("ano"), 2026);
        const auto rows = select(backend, q);
        QVERIFY(rows.ok());
        QCOMPARE(rows.value.size(), size_t(1));
        QVERIFY(rows.value[0]["data"] == stored);
    }
};

FOLVARIN_QTEST_MAIN(tst_pressupostos_road, TestPressupostosRoad)

} // namespace tst_pressupostos_road
#include "tst_pressupostos_road.moc"
