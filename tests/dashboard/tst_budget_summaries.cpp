// The start reads a year of every client as the summaries kept of its budget rows, and the
// cross-client figures from them equal the figures from the items, on the embedded store.
#include "dashboard/dashboard_figures.h"
#include "dashboard/home_figures.h"
#include "model/budget_year_amounts.h"
#include "planning/cliente_ano_loader.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_document.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_resumo_cache.h"
#include "planning/pressupostos_sync.h"
#include "platform/backend/embedded_backend.h"
#include "model_fixtures.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "backend_rest_emulator.h"
#include "fake_secret_store.h"
#include "platform/backend/rest_backend.h"
#include "test_main.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace tst_budget_summaries {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;
const QString kBudget = QStringLiteral("pressupostos_por_ano");
const QString kStaff = QStringLiteral("pessoal_por_ano");
using T = PressupostoTipo;

// Amounts whose sums depend on the order they are added in, over every month and many types.
ClientePtr storedClient(int n)
{
    ClienteYearBuilder b(kAno, QStringLiteral("c%1").arg(n), QStringLiteral("Cliente %1").arg(n));
    int k = 0;
    for (int mes = 1; mes <= 12; ++mes) {
        for (int i = 0; i < 6; ++i, ++k) {
            const T tipo = kPressupostoTipos[std::size_t((n + k) % int(kPressupostoTipos.size()))];
            const double valor = (k % 3 == 0 ? 0.1 : 1e6 / 3) * (k + 1) + 0.07 * n;
            b.item(mes, tipo, valor, QStringLiteral("linha %1").arg(k), QStringLiteral("i%1-%2").arg(n).arg(k));
        }
    }
    b.funcionario(QStringLiteral("f%1").arg(n), 1000 + 13.37 * n, 9.6);
    return b.build();
}

ClientePtr fresh(const QString &id)
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = QStringLiteral("Cliente ") + id.mid(1), .anos = {kAno}});
}

// One start of the program: fresh client objects, registries and loader on the same store.
struct Start {
    std::vector<ClientePtr> clientes;
    std::unique_ptr<PressupostosLoadRegistry> budget;
    std::unique_ptr<PessoalLoadRegistry> staff;
    std::unique_ptr<ClienteAnoLoader> loader;
};

void compareFigures(const std::vector<ClientePtr> &a, const std::vector<ClientePtr> &b)
{
    for (int mes = 1; mes <= 12; ++mes) {
        const DashboardSnapshot x = DashboardFigures(a, AppLang::pt).compute(kAno, mes);
        const DashboardSnapshot y = DashboardFigures(b, AppLang::pt).compute(kAno, mes);
        // To the last bit: the same amounts added in the same order.
        QVERIFY(x.meses == y.meses);
        QVERIFY(x.ytd == y.ytd);
        QVERIFY(x.top5 == y.top5);
        QCOMPARE(x.pipeline, y.pipeline);
        QCOMPARE(x.serieCaixaAcumulada, y.serieCaixaAcumulada);
        const HomeFigures::Snapshot h = HomeFigures::compute(a, mes, kAno);
        const HomeFigures::Snapshot k = HomeFigures::compute(b, mes, kAno);
        QCOMPARE(h.clientesComPressupostos, k.clientesComPressupostos);
        QCOMPARE(h.pressupostosItens, k.pressupostosItens);
        QVERIFY(h.stages == k.stages);
        QCOMPARE(h.serieResultado, k.serieResultado);
    }
}

} // namespace

class TestBudgetSummaries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_store;
    static constexpr int kClientes = 24;

    std::vector<ClientePtr> freshClientes() const
    {
        std::vector<ClientePtr> cs;
        for (int n = 0; n < kClientes; ++n)
            cs.push_back(fresh(QStringLiteral("c%1").arg(n)));
        // One without a row, one whose row holds an empty year.
        cs.push_back(fresh(QStringLiteral("c-sem-linha")));
        cs.push_back(fresh(QStringLiteral("c-vazio")));
        return cs;
    }

    // `before` runs once the start's objects are made, before its year's load.
    std::unique_ptr<Start> start(bool keep = true, const std::function<void(Start &)> &before = {})
    {
        m_store->keepSummaries(keep);
        auto s = std::make_unique<Start>();
        s->clientes = freshClientes();
        s->budget = std::make_unique<PressupostosLoadRegistry>(m_store.get());
        s->staff = std::make_unique<PessoalLoadRegistry>();
        s->loader = std::make_unique<ClienteAnoLoader>(m_store.get(), s->budget.get(), s->staff.get());
        if (before)
            before(*s);
        m_store->clearSelects();
        std::optional<bool> ok;
        QObject ctx;
        s->loader->ensureYearLoaded(s->clientes, kAno, &ctx, [&](bool r, const QString &) { ok = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), kWorkWaitMs); }();
        if (!ok || !*ok)
            return nullptr;
        // What the load keeps is written before the next start reads it.
        s->budget->resumos().waitForJobs();
        return s;
    }

    // The year's selects of the documents of every client (not one client-year's).
    int selectsOfData(bool oneRow = false) const
    {
        int n = 0;
        for (const TableQuery &q : m_store->selects()) {
            if (q.table == kBudget && q.columns.contains(QStringLiteral("data")) && q.maybeSingle == oneRow)
                ++n;
        }
        return n;
    }

    // The year is in memory as the kept summary of its row, its items unread; without a row it is read,
    // and the client holds no entry for it at all.
    static bool summarized(const Start &s, const Cliente &c)
    {
        if (c.id() == QLatin1String("c-sem-linha"))
            return nothingStored(s, c);
        return c.pressupostosResumoPorAno().contains(kAno) && !s.budget->isLoaded(c, kAno)
            && !c.pressupostosPorAnoMes().contains(kAno);
    }
    static bool nothingStored(const Start &s, const Cliente &c)
    {
        return s.budget->isLoaded(c, kAno) && !c.pressupostosPorAnoMes().contains(kAno)
            && !c.pressupostosResumoPorAno().contains(kAno);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        m_store = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), QStringLiteral("ana@alfa.pt"),
                                              QStringLiteral("palavra-passe-7"), &error);
        QVERIFY2(m_store, qPrintable(error));
        for (int n = 0; n < kClientes; ++n)
            QCOMPARE(storeClienteYear(*m_store, *storedClient(n), kAno), QString());
        QCOMPARE(storeRow(*m_store, kBudget, QStringLiteral("c-vazio"), kAno, Json::array()), QString());
    }

    void cleanup() { m_store.reset(); }

    // The first start reads the year whole and keeps its summaries; the next one reads only the rows'
    // stamps and the kept summaries, the items waiting for a page, and its figures are the items'.
    void theNextStartReadsTheSummariesAndItsFiguresAreTheItems()
    {
        const auto first = start();
        QVERIFY(first);
        QCOMPARE(selectsOfData(), 1);
        for (const ClientePtr &c : first->clientes) {
            // Read whole; a client without a row has nothing to read, and gets no entry for the year.
            QVERIFY2(!c->pressupostosResumoPorAno().contains(kAno), qPrintable(c->id()));
            if (c->id() == QStringLiteral("c-sem-linha"))
                QVERIFY(nothingStored(*first, *c));
            else
                QVERIFY2(first->budget->isLoaded(*c, kAno) && c->pressupostosPorAnoMes().contains(kAno),
                         qPrintable(c->id()));
        }

        const auto next = start();
        QVERIFY(next);
        QCOMPARE(selectsOfData(), 0);
        for (const ClientePtr &c : next->clientes)
            QVERIFY2(summarized(*next, *c), qPrintable(c->id()));
        QVERIFY(next->loader->isYearLoaded(next->clientes, kAno));
        // Each month's amounts are the items', in their order.
        for (std::size_t i = 0; i < next->clientes.size(); ++i) {
            const BudgetYearAmounts a(*first->clientes[i], kAno), b(*next->clientes[i], kAno);
            for (int mes = 1; mes <= 12; ++mes) {
                std::vector<std::pair<T, double>> x, y;
                a.forEach(mes, [&x](T t, double v, bool) { x.emplace_back(t, v); });
                b.forEach(mes, [&y](T t, double v, bool) { y.emplace_back(t, v); });
                QVERIFY(x == y);
            }
        }
        compareFigures(first->clientes, next->clientes);

        // A page opens a client-year: its items come, and the figures count them once.
        std::optional<bool> ok;
        QObject ctx;
        next->loader->ensureLoaded(next->clientes[3], kAno, &ctx, [&](bool r, const QString &) { ok = r; });
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), kWorkWaitMs);
        QVERIFY(*ok);
        QVERIFY(next->budget->isLoaded(*next->clientes[3], kAno));
        QVERIFY(!next->clientes[3]->pressupostosResumoPorAno().contains(kAno));
        compareFigures(first->clientes, next->clientes);
    }

    // Two pages asking for the same year while its summaries are on their way (Home's, as the Dashboard
    // opens) share them when the second asks for no client the first does not: one select of the stamps,
    // one read of what is kept. Either way each gets every client it asked for.
    void twoLoadsOfTheSameYearShareItsSummaries_data()
    {
        QTest::addColumn<int>("firstEnd"); // the first load's clients: [0, firstEnd)
        QTest::addColumn<int>("secondBegin"); // the second's: [secondBegin, all)
        QTest::addColumn<int>("stampSelects");
        const int all = kClientes + 2;
        QTest::newRow("the same clients") << all << 0 << 1;
        QTest::newRow("the second within the first") << all << 10 << 1;
        QTest::newRow("overlapping clients") << 16 << 8 << 2;
    }
    void twoLoadsOfTheSameYearShareItsSummaries()
    {
        QFETCH(int, firstEnd);
        QFETCH(int, secondBegin);
        QFETCH(int, stampSelects);
        const auto first = start();
        QVERIFY(first);
        Start next;
        next.clientes = freshClientes();
        next.budget = std::make_unique<PressupostosLoadRegistry>(m_store.get());
        next.staff = std::make_unique<PessoalLoadRegistry>();
        next.loader = std::make_unique<ClienteAnoLoader>(m_store.get(), next.budget.get(), next.staff.get());
        const std::vector<ClientePtr> homeClientes(next.clientes.begin(), next.clientes.begin() + firstEnd);
        const std::vector<ClientePtr> dashboardClientes(next.clientes.begin() + secondBegin, next.clientes.end());
        m_store->clearSelects();
        std::optional<bool> home, dashboard;
        // Each page reads its figures as its load ends: the clients it asked for not in memory then.
        QStringList homeMissing, dashboardMissing;
        const auto missing = [&next](const std::vector<ClientePtr> &cs) {
            QStringList out;
            for (const ClientePtr &c : cs) {
                if (!summarized(next, *c))
                    out << c->id();
            }
            return out;
        };
        QObject ctx;
        next.loader->ensureYearLoaded(homeClientes, kAno, &ctx, [&](bool ok, const QString &) {
            home = ok;
            homeMissing = missing(homeClientes);
        });
        next.loader->ensureYearLoaded(dashboardClientes, kAno, &ctx, [&](bool ok, const QString &) {
            dashboard = ok;
            dashboardMissing = missing(dashboardClientes);
        });
        QTRY_VERIFY_WITH_TIMEOUT(home.has_value() && dashboard.has_value(), kWorkWaitMs);
        QVERIFY(*home && *dashboard);
        QCOMPARE(homeMissing, QStringList());
        QCOMPARE(dashboardMissing, QStringList());
        int stamps = 0;
        for (const TableQuery &q : m_store->selects())
            stamps += q.table == kBudget && q.columns == QLatin1String("cliente_id,updated_at");
        QCOMPARE(stamps, stampSelects);
        QCOMPARE(selectsOfData(), 0);
        for (const ClientePtr &c : next.clientes)
            QVERIFY2(summarized(next, *c), qPrintable(c->id()));
        compareFigures(first->clientes, next.clientes);
    }

    // Another computer saved a client's year (its row's stamp moved, either way: that computer's clock
    // may be behind this one's): that year is read whole, the others come from their summaries, and the
    // figures are those of the rows as they now stand. The summary kept of it is the stored row's: not
    // what memory puts into the year as it is read (the wallet's item, typing not saved yet).
    void aRowSavedElsewhereIsReadAgain_data()
    {
        QTest::addColumn<qint64>("stampMicros"); // the row's new stamp, from now
        QTest::addColumn<QString>("asRead");
        QTest::newRow("a later stamp") << qint64(5'000'000) << QString();
        QTest::newRow("an older stamp, from a computer whose clock is behind") << qint64(-3'600'000'000) << QString();
        QTest::newRow("the wallet valued as the row is read") << qint64(5'000'000) << QStringLiteral("wallet");
        QTest::newRow("typing as the row is read, not saved yet") << qint64(5'000'000) << QStringLiteral("typing");
    }
    void aRowSavedElsewhereIsReadAgain()
    {
        QFETCH(qint64, stampMicros);
        QFETCH(QString, asRead);
        const bool wallet = asRead == QLatin1String("wallet");
        const bool typing = asRead == QLatin1String("typing");
        QVERIFY(start());
        ClientePtr changed = ClienteYearBuilder(kAno, QStringLiteral("c5"), QStringLiteral("Cliente 5"))
                                 .item(2, T::receita, 4321.09, QStringLiteral("Outra"), QStringLiteral("z1"))
                                 .build();
        const Json data = PressupostosDocument::buildData(changed->pressupostosPorAnoMes().value(kAno));
        const auto saved = m_store->upsertNow(
            kBudget,
            PressupostosDocument::buildRow(m_store->currentSession()->userId, QStringLiteral("c5"), kAno, data,
                                           Timestamp::now().addMicros(stampMicros)),
            PressupostosDocument::onConflict());
        QVERIFY(saved.ok());

        constexpr double kWallet = 12345.67;
        const auto valueTheWallet = [](Start &s) {
            PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*s.clientes[5], kAno, kWallet);
        };
        // Right as the moved row is in memory, before the load ends: the wallet's valuation puts its item
        // into the year, or a budget page takes a line (its save due later).
        const auto asTheRowIsRead = [&](Start &s) {
            PressupostosSync *sync = s.budget->syncFor(s.clientes[5], kAno);
            Start *at = &s;
            QObject::connect(sync, &PressupostosSync::loaded, sync, [at, sync, wallet, typing, valueTheWallet] {
                if (wallet)
                    valueTheWallet(*at);
                if (typing) {
                    at->clientes[5]->pressupostosPorAnoMes()[kAno][4].push_back(PressupostoItem(
                        QStringLiteral("por-gravar"), T::fse, QStringLiteral("Por gravar"), 55.55, Timestamp::now()));
                    sync->_scheduleSave();
                }
            });
        };

        auto next = start(true, asTheRowIsRead);
        QVERIFY(next);
        QCOMPARE(selectsOfData(), 0);
        QCOMPARE(selectsOfData(true), 1);
        for (const ClientePtr &c : next->clientes) {
            if (c->id() == QStringLiteral("c5"))
                QVERIFY(next->budget->isLoaded(*c, kAno) && !c->pressupostosResumoPorAno().contains(kAno));
            else
                QVERIFY2(summarized(*next, *c), qPrintable(c->id()));
        }
        if (typing) {
            // The typed line is due to be saved; this start ends before it is.
            QVERIFY(next->budget->find(*next->clientes[5], kAno)->hasUnsavedChanges());
            next.reset();
        }
        const auto whole = start(false);
        QVERIFY(whole);
        if (wallet)
            valueTheWallet(*whole);
        if (next)
            compareFigures(whole->clientes, next->clientes);

        // And the stored row's summary is kept again: the start after reads nothing whole (what was never
        // saved is read again) and shows the stored figures, the wallet's item once.
        const auto after = start();
        QVERIFY(after);
        if (wallet)
            valueTheWallet(*after);
        QCOMPARE(selectsOfData(), 0);
        QCOMPARE(selectsOfData(true), typing ? 1 : 0);
        if (wallet) {
            const BudgetYearAmounts year(*after->clientes[5], kAno);
            for (int mes = 1; mes <= 12; ++mes) {
                int n = 0;
                year.forEach(mes, [&n](T tipo, double valor, bool) {
                    n += tipo == T::ativoFinanceiro && valor == kWallet;
                });
                QCOMPARE(n, 1);
            }
        }
        compareFigures(whole->clientes, after->clientes);
    }

    // A save keeps the summary of the row it stored, with the row's time: the next start takes it.
    void aSaveKeepsTheSummaryOfWhatItStored()
    {
        const auto first = start();
        QVERIFY(first);
        const ClientePtr &c = first->clientes[7];
        PressupostosSync *sync = first->budget->syncFor(c, kAno);
        QVERIFY(sync->isLoaded());
        c->pressupostosPorAnoMes()[kAno][4].push_back(
            PressupostoItem(QStringLiteral("novo"), T::fse, QStringLiteral("Nova"), 77.77, Timestamp::now()));
        std::optional<bool> saved;
        QObject ctx;
        sync->saveNow(&ctx, [&](bool ok) { saved = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), kWorkWaitMs);
        QVERIFY(*saved);
        first->budget->resumos().waitForJobs();

        const auto next = start();
        QVERIFY(next);
        QCOMPARE(selectsOfData(), 0);
        QVERIFY(summarized(*next, *next->clientes[7]));
        const auto whole = start(false);
        QVERIFY(whole);
        compareFigures(whole->clientes, next->clientes);
    }

    // A kept summary this program cannot read is no figure: its year is read whole.
    void anUnreadableSummaryIsReadAgain()
    {
        QVERIFY(start());
        const QString file = PressupostosResumoCache::fileIn(m_store->inner()->localCacheFolder());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE resumos SET resumo = x'01ff' WHERE cliente_id = 'c2'")));
            QCOMPARE(q.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
        const auto next = start();
        QVERIFY(next);
        // The one moved year is read on its own.
        QCOMPARE(selectsOfData(), 0);
        QCOMPARE(selectsOfData(true), 1);
        QVERIFY(next->budget->isLoaded(*next->clientes[2], kAno));
        QVERIFY(summarized(*next, *next->clientes[1]));
        const auto whole = start(false);
        QVERIFY(whole);
        compareFigures(whole->clientes, next->clientes);
    }

    // The wallet's automatic item put into a summarized year counts as it does among the items.
    void theWalletItemOnASummarizedYearCountsOnce()
    {
        QVERIFY(start());
        const auto next = start();
        QVERIFY(next);
        const auto whole = start(false);
        QVERIFY(whole);
        for (const auto *s : {next.get(), whole.get()})
            PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*s->clientes[4], kAno, 12345.67);
        QVERIFY(summarized(*next, *next->clientes[4]) || next->clientes[4]->pressupostosResumoPorAno().contains(kAno));
        compareFigures(whole->clientes, next->clientes);
    }

    // The hosted service: the same rows and protocol, the summaries kept in the user's cache folder.
    void theHostedServiceReadsTheSameSummaries()
    {
        QTemporaryDir dir;
        BackendRestEmulator emulator(dir.filePath(QStringLiteral("server")));
        QVERIFY(emulator.start());
        FakeSecretStore secrets;
        RestBackend backend(emulator.clientOptions(), &secrets);
        const QString folder = backend.localCacheFolder();
        QVERIFY(!folder.isEmpty());
        const auto call = [&](auto f) {
            std::optional<bool> ok;
            QObject ctx;
            f(&ctx, [&ok](bool r) { ok = r; });
            [&] { QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), kWorkWaitMs); }();
            return ok.value_or(false);
        };
        QVERIFY(call([&](QObject *c, std::function<void(bool)> done) {
            backend.signUp(QStringLiteral("ana@alfa.pt"), QStringLiteral("palavra-passe-7"), Json::object(), QString(), c,
                           [done](Result<Session> r) { done(r.ok()); });
        }));
        QVERIFY(call([&](QObject *c, std::function<void(bool)> done) {
            backend.signInWithPassword(QStringLiteral("ana@alfa.pt"), QStringLiteral("palavra-passe-7"), c,
                                       [done](Result<Session> r) { done(r.ok()); });
        }));
        const QString owner = backend.currentSession()->userId;
        Json rows = Json::array();
        for (int n = 0; n < 4; ++n) {
            const ClientePtr c = storedClient(n);
            rows.push_back(PressupostosDocument::buildRow(
                owner, c->id(), kAno, PressupostosDocument::buildData(c->pressupostosPorAnoMes().value(kAno)),
                Timestamp::now()));
        }
        QVERIFY(call([&](QObject *c, std::function<void(bool)> done) {
            backend.upsert(kBudget, rows, PressupostosDocument::onConflict(), c, [done](Result<Json> r) { done(r.ok()); });
        }));
        const auto hostedStart = [&](std::vector<ClientePtr> &cs, std::unique_ptr<PressupostosLoadRegistry> &budget) {
            for (int n = 0; n < 4; ++n)
                cs.push_back(fresh(QStringLiteral("c%1").arg(n)));
            budget = std::make_unique<PressupostosLoadRegistry>(&backend);
            ClienteAnoLoader loader(&backend, budget.get(), nullptr);
            const bool ok = call([&](QObject *c, std::function<void(bool)> done) {
                loader.ensureYearLoaded(cs, kAno, c, [done](bool r, const QString &) { done(r); });
            });
            budget->resumos().waitForJobs();
            return ok;
        };
        const auto documentSelects = [&](int from) {
            int n = 0;
            const auto &requests = emulator.server().requests();
            for (int i = from; i < requests.size(); ++i) {
                const QString query = QUrl::fromPercentEncoding(requests[i].rawQuery.toLatin1());
                if (requests[i].path.endsWith(kBudget) && requests[i].method == "GET" && query.contains(QStringLiteral("data")))
                    ++n;
            }
            return n;
        };
        std::vector<ClientePtr> first, next;
        std::unique_ptr<PressupostosLoadRegistry> firstBudget, nextBudget;
        int mark = emulator.server().requestCount();
        QVERIFY(hostedStart(first, firstBudget));
        // Nothing kept yet: so few years are read one by one.
        QCOMPARE(documentSelects(mark), 4);
        mark = emulator.server().requestCount();
        QVERIFY(hostedStart(next, nextBudget));
        QCOMPARE(documentSelects(mark), 0);
        for (const ClientePtr &c : next)
            QVERIFY(c->pressupostosResumoPorAno().contains(kAno) && !nextBudget->isLoaded(*c, kAno));
        compareFigures(first, next);
        QFileInfo kept(PressupostosResumoCache::fileIn(folder));
        QVERIFY(kept.exists());
        QCOMPARE(kept.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
    }

    // The kept form of a summary reads back as written, and anything else reads as nothing.
    void theKeptFormReadsBackOrNotAtAll_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        PressupostosResumo r;
        r.add(1, T::receita, 0.1);
        r.add(1, T::fse, -3.5);
        r.add(12, T::financiamentoSaida, 1e300);
        const QByteArray good = r.encode();
        QTest::newRow("as written") << good << true;
        QTest::newRow("empty year") << PressupostosResumo().encode() << true;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("another version") << (QByteArray(1, '\x02') + good.mid(1)) << false;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
        QTest::newRow("one byte more") << (good + 'x') << false;
        QByteArray badType = good;
        badType[49] = char(15);
        QTest::newRow("a type past the fifteen") << badType << false;
        QByteArray huge = good;
        huge[1] = '\xff';
        huge[2] = '\xff';
        huge[3] = '\xff';
        huge[4] = '\x7f';
        QTest::newRow("a count past the bytes") << huge << false;
    }
    void theKeptFormReadsBackOrNotAtAll()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const std::optional<PressupostosResumo> r = PressupostosResumo::decode(bytes);
        QCOMPARE(r.has_value(), readable);
        if (r)
            QCOMPARE(r->encode(), bytes);
    }
};

FOLVARIN_QTEST_MAIN(tst_budget_summaries, TestBudgetSummaries)

} // namespace tst_budget_summaries
#include "tst_budget_summaries.moc"
