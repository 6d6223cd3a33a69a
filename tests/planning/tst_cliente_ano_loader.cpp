#include "planning/cliente_ano_loader.h"
#include "planning/pessoal_document.h"
#include "planning/pessoal_flush.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pressupostos_document.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_sync.h"

#include "budget_fake_backend.h"
#include "model/aggregations.h"
#include "model_fixtures.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "test_main.h"

#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace tst_cliente_ano_loader {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;
const QString kBudget = QStringLiteral("pressupostos_por_ano");
const QString kStaff = QStringLiteral("pessoal_por_ano");
const QString kWallet = QStringLiteral("carteira_digital_por_ano");

ClientePtr fresh(const QString &id, const QString &nome)
{
    ClienteFields f;
    f.id = id;
    f.nome = nome;
    f.anos = {kAno};
    return std::make_shared<Cliente>(std::move(f));
}

// What the pages typed and saved before the session ended: two clients with a budget and staff.
ClientePtr savedAlfa()
{
    using T = PressupostoTipo;
    return ClienteYearBuilder(kAno, QStringLiteral("a"), QStringLiteral("Alfa Lda"))
        .item(1, T::receita, 1000, QStringLiteral("Vendas"), QStringLiteral("a1"))
        .item(2, T::recebimentoClientes, 800, QStringLiteral("Recebido"), QStringLiteral("a2"))
        .funcionario(QStringLiteral("fa"), 1200, 150)
        .build();
}

ClientePtr savedBeta()
{
    return ClienteYearBuilder(kAno, QStringLiteral("b"), QStringLiteral("Beta SA"))
        .item(3, PressupostoTipo::fse, 300, QStringLiteral("Serviços"), QStringLiteral("b1"))
        .funcionario(QStringLiteral("fb"), 900, 0, kAno, 10)
        .build();
}

// A wallet-like document: the loader's extension point for another per-year table.
class CountingDocument : public ClienteAnoLoader::Document
{
public:
    QString table() const override { return kWallet; }
    bool isLoaded(const Cliente &cliente, int ano) const override { return read.contains(key(cliente, ano)); }
    std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json data) override
    {
        read.insert(key(*cliente, ano));
        adopted.append(std::move(data));
        return std::nullopt;
    }
    static QString key(const Cliente &c, int ano) { return c.id() + QLatin1Char('/') + QString::number(ano); }

    QSet<QString> read;
    QList<Json> adopted;
};

struct Result2 {
    bool ok = false;
    QString error;
};

} // namespace

// The loads that fill a client-year before a page reads it, on the embedded store.
class TestClienteAnoLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_store;
    std::unique_ptr<PressupostosLoadRegistry> m_budget;
    std::unique_ptr<PessoalLoadRegistry> m_staff;
    std::unique_ptr<ClienteAnoLoader> m_loader;

    std::optional<Result2> waitOne(const ClientePtr &c, const QStringList &tables = {})
    {
        std::optional<Result2> out;
        QObject ctx;
        m_loader->ensureLoaded(c, kAno, tables, &ctx, [&](bool ok, const QString &e) { out = Result2{ok, e}; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
        return out;
    }
    std::optional<Result2> waitYear(const std::vector<ClientePtr> &cs, int timeoutMs = folvarin::test::kWorkWaitMs)
    {
        std::optional<Result2> out;
        QObject ctx;
        m_loader->ensureYearLoaded(cs, kAno, &ctx, [&](bool ok, const QString &e) { out = Result2{ok, e}; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
        return out;
    }

    // The store answers in order: once a select sent now is answered, every earlier answer has come.
    bool storeCaughtUp()
    {
        TableQuery probe(kWallet);
        probe.select(QStringLiteral("cliente_id")).eq(QStringLiteral("owner_id"), toStd(m_store->currentSession()->userId));
        return m_store->selectNow(probe).ok();
    }

    // Alfa's staff saved again with another salary, as from another computer or a restore.
    ClientePtr storeAlfaWithNewSalary()
    {
        const ClientePtr now = ClienteYearBuilder(kAno, QStringLiteral("a"), QStringLiteral("Alfa Lda"))
                                   .funcionario(QStringLiteral("fa"), 2150, 150)
                                   .build();
        Json rows = Json::array();
        rows.push_back(PessoalDocument::buildRow(m_store->currentSession()->userId, QStringLiteral("a"), kAno,
                                                 PessoalDocument::buildData(now->pessoalPorAno().at(kAno)),
                                                 Timestamp::now()));
        return m_store->upsertNow(kStaff, rows, QStringLiteral("owner_id,cliente_id,ano")).ok() ? now : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        m_store = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), QStringLiteral("ana@alfa.pt"),
                                              QStringLiteral("palavra-passe-7"), &error);
        QVERIFY2(m_store, qPrintable(error));
        QCOMPARE(storeClienteYear(*m_store, *savedAlfa(), kAno), QString());
        QCOMPARE(storeClienteYear(*m_store, *savedBeta(), kAno), QString());
        m_budget = std::make_unique<PressupostosLoadRegistry>(m_store.get());
        m_staff = std::make_unique<PessoalLoadRegistry>();
        m_loader = std::make_unique<ClienteAnoLoader>(m_store.get(), m_budget.get(), m_staff.get());
        m_store->clearWrites();
        m_store->clearSelects();
    }

    void cleanup()
    {
        m_loader.reset();
        m_budget.reset();
        m_staff.reset();
        m_store.reset();
    }

    void oneClienteYearIsReadOnceAndNothingIsWritten()
    {
        ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        QVERIFY(!m_loader->isLoaded(*alfa, kAno));
        const auto r = waitOne(alfa);
        QVERIFY(r && r->ok);
        QVERIFY(m_loader->isLoaded(*alfa, kAno));
        QCOMPARE(m_store->selectCount(kBudget), 1);
        QCOMPARE(m_store->selectCount(kStaff), 1);
        QCOMPARE(_sumTipo(_pressupostosYTD(*alfa, kAno, 12), PressupostoTipo::receita), 1000.0);
        QCOMPARE(alfa->pessoalPorAno().at(kAno).size(), std::size_t(1));
        QCOMPARE(_pessoalMensal(*alfa, YearMonth(kAno, 1)), _pessoalMensal(*savedAlfa(), YearMonth(kAno, 1)));

        // Again: answered at once from memory.
        bool answered = false;
        m_loader->ensureLoaded(alfa, kAno, this, [&](bool ok, const QString &) { answered = ok; });
        QVERIFY(answered);
        QCOMPARE(m_store->selects().size(), 2);
        QVERIFY(m_store->writes().isEmpty());
        // The budget page of that year reads nothing more either.
        QVERIFY(m_budget->find(*alfa, kAno)->acceptsEdits());
    }

    // The staff of every year read ahead beside the client list: the year's load takes that answer,
    // come before it asked or still on its way, and sends no staff select of its own.
    void theYearsLoadTakesTheStaffReadAhead_data()
    {
        QTest::addColumn<bool>("answeredFirst");
        QTest::newRow("answered before the load asks") << true;
        QTest::newRow("on its way when the load asks") << false;
    }
    void theYearsLoadTakesTheStaffReadAhead()
    {
        QFETCH(bool, answeredFirst);
        if (!answeredFirst)
            m_store->holdSelects(kStaff);
        m_loader->readAhead();
        QCOMPARE(m_store->selectCount(kStaff), 1);
        if (answeredFirst)
            QVERIFY(storeCaughtUp());
        const std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                         fresh(QStringLiteral("b"), QStringLiteral("Beta SA"))};
        std::optional<Result2> out;
        QObject ctx;
        m_loader->ensureYearLoaded(cs, kAno, &ctx, [&](bool ok, const QString &e) { out = Result2{ok, e}; });
        if (!answeredFirst) {
            // The load waits for the select on its way rather than sending another.
            QTRY_VERIFY_WITH_TIMEOUT(m_loader->isYearLoaded(cs, kAno, {kBudget}), kWorkWaitMs);
            QVERIFY(!out);
            QCOMPARE(m_store->heldSelectCount(), 1);
            m_store->releaseSelects();
        }
        QTRY_VERIFY_WITH_TIMEOUT(out.has_value(), kWorkWaitMs);
        QVERIFY2(out->ok, qPrintable(out->error));
        QCOMPARE(m_store->selectCount(kStaff), 1);
        QVERIFY(m_loader->isYearLoaded(cs, kAno));
        QCOMPARE(_pessoalMensal(*cs[0], YearMonth(kAno, 1)), _pessoalMensal(*savedAlfa(), YearMonth(kAno, 1)));
        for (int m : {1, 10, 12})
            QCOMPARE(_pessoalMensal(*cs[1], YearMonth(kAno, m)), _pessoalMensal(*savedBeta(), YearMonth(kAno, m)));
        // Taken once: the next year's load reads for itself.
        const std::vector<ClientePtr> again{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"))};
        const auto r = waitYear(again);
        QVERIFY(r && r->ok);
        QCOMPARE(m_store->selectCount(kStaff), 2);
        QVERIFY(m_store->writes().isEmpty());
    }

    // What was read ahead and nobody took goes when the list is read again (a restore), when the shell
    // drops it, or once it has waited its time: the year's load then reads the rows as they are.
    void aStaffReadAheadNobodyTookIsDropped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read ahead again") << QStringLiteral("again");
        QTest::newRow("dropped") << QStringLiteral("drop");
        QTest::newRow("kept past its time") << QStringLiteral("time");
    }
    void aStaffReadAheadNobodyTookIsDropped()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("time")) {
            ClienteAnoLoader::Options options;
            options.readAheadKeepMs = 0;
            m_loader = std::make_unique<ClienteAnoLoader>(m_store.get(), m_budget.get(), m_staff.get(), options);
        }
        m_loader->readAhead();
        QVERIFY(storeCaughtUp());
        const ClientePtr now = storeAlfaWithNewSalary();
        QVERIFY(now);
        int staffSelects = 2;
        if (how == QLatin1String("again")) {
            m_loader->readAhead();
        } else if (how == QLatin1String("drop")) {
            m_loader->dropReadAhead();
        } else {
            // The keeping time started when the answer came, before this zero timer: it ends first.
            bool ended = false;
            QTimer::singleShot(0, this, [&] { ended = true; });
            QTRY_VERIFY_WITH_TIMEOUT(ended, kWorkWaitMs);
        }
        const ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        const auto r = waitYear({alfa});
        QVERIFY(r && r->ok);
        QCOMPARE(m_store->selectCount(kStaff), staffSelects);
        QCOMPARE(_pessoalMensal(*alfa, YearMonth(kAno, 1)), _pessoalMensal(*now, YearMonth(kAno, 1)));
        QVERIFY(_pessoalMensal(*alfa, YearMonth(kAno, 1)) != _pessoalMensal(*savedAlfa(), YearMonth(kAno, 1)));
    }

    // A year of many clients is put into them a slice at a time, each slice on its own turn of the
    // window's event loop: between slices the window runs (a page may see some clients read and
    // others not yet), the clients go in in the list's order, and a caller asking meanwhile waits for
    // the same answer instead of sending another select. Slices of two clients make that visible
    // however fast the machine reads.
    void aLargeYearIsReadInSlices_data()
    {
        QTest::addColumn<bool>("documentsAsJson");
        // Documents that come as JSON are read into the clients here, on the window's thread.
        QTest::newRow("documents as JSON") << true;
        QTest::newRow("documents read by the store") << false;
    }
    void aLargeYearIsReadInSlices()
    {
        QFETCH(bool, documentsAsJson);
        constexpr int kPerSlice = 2;
        constexpr int kClientes = 7;
        ClienteAnoLoader::Options options;
        options.clientsPerSlice = kPerSlice;
        m_loader = std::make_unique<ClienteAnoLoader>(m_store.get(), m_budget.get(), m_staff.get(), options);
        m_store->setDocumentsAsJson(documentsAsJson);
        std::vector<ClientePtr> cs;
        Json budgetRows = Json::array();
        Json staffRows = Json::array();
        const QString owner = m_store->currentSession()->userId;
        for (int k = 0; k < kClientes; ++k) {
            const QString id = QStringLiteral("big%1").arg(k);
            ClienteYearBuilder b(kAno, id, QStringLiteral("Cliente %1").arg(k));
            for (int m = 1; m <= 12; ++m) {
                for (int i = 0; i < 10; ++i)
                    b.item(m, PressupostoTipo::receita, 10.0 * i + m, QStringLiteral("Linha"),
                           QStringLiteral("%1-%2-%3").arg(id).arg(m).arg(i));
            }
            b.funcionario(QStringLiteral("f") + id, 1000 + k);
            const ClientePtr saved = b.build();
            budgetRows.push_back(PressupostosDocument::buildRow(
                owner, id, kAno, PressupostosDocument::buildData(saved->pressupostosPorAnoMes().value(kAno)),
                Timestamp::now()));
            staffRows.push_back(PessoalDocument::buildRow(
                owner, id, kAno, PessoalDocument::buildData(saved->pessoalPorAno().at(kAno)), Timestamp::now()));
            cs.push_back(fresh(id, QStringLiteral("Cliente %1").arg(k)));
        }
        QVERIFY(m_store->upsertNow(kBudget, budgetRows, QStringLiteral("owner_id,cliente_id,ano")).ok());
        QVERIFY(m_store->upsertNow(kStaff, staffRows, QStringLiteral("owner_id,cliente_id,ano")).ok());
        // The list's order is not the rows' order.
        std::reverse(cs.begin(), cs.end());
        m_store->clearSelects();
        auto loaded = [&](const QString &table) {
            return int(std::count_if(cs.begin(), cs.end(),
                                     [&](const ClientePtr &c) { return m_loader->isLoaded(*c, kAno, {table}); }));
        };
        // Each table's clients read so far, at every turn the window's thread gets.
        QHash<QString, QList<int>> seen;
        bool inListOrder = true;
        std::optional<Result2> joined;
        int loadedWhenJoined = -1;
        QObject ctx;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&] {
            for (const QString &table : {kBudget, kStaff}) {
                const int n = loaded(table);
                // Those read are the first of the list.
                for (int i = 0; i < kClientes; ++i)
                    inListOrder = inListOrder && m_loader->isLoaded(*cs[size_t(i)], kAno, {table}) == (i < n);
                if (seen[table].isEmpty() || seen[table].back() != n)
                    seen[table].append(n);
            }
            const int budget = loaded(kBudget);
            if (!joined && loadedWhenJoined < 0 && budget > 0 && budget < kClientes) {
                loadedWhenJoined = 0;
                m_loader->ensureYearLoaded(cs, kAno, &ctx, [&](bool ok, const QString &e) {
                    joined = Result2{ok, e};
                    loadedWhenJoined = loaded(kBudget);
                });
            }
        });
        turn.start(0);
        const auto r = waitYear(cs);
        turn.stop();
        QVERIFY(r && r->ok);
        QVERIFY(inListOrder);
        for (const QString &table : {kBudget, kStaff}) {
            const QList<int> &counts = seen.value(table);
            QVERIFY2(counts.size() >= 2 && counts.back() == kClientes, qPrintable(table));
            // The window had its turn after every slice: never more than a slice's clients apart.
            for (qsizetype i = 1; i < counts.size(); ++i)
                QVERIFY2(counts[i] > counts[i - 1] && counts[i] - counts[i - 1] <= kPerSlice, qPrintable(table));
            QVERIFY2(std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0 && n < kClientes; }),
                     qPrintable(table));
        }
        // The caller who asked during the load was answered with it, once the whole year was in.
        QVERIFY(loadedWhenJoined >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(joined.has_value(), folvarin::test::kWorkWaitMs);
        QVERIFY(joined->ok);
        QCOMPARE(loadedWhenJoined, kClientes);
        QCOMPARE(loaded(kBudget), kClientes);
        QCOMPARE(loaded(kStaff), kClientes);
        QCOMPARE(m_store->selectCount(kBudget), 1);
        QCOMPARE(m_store->selectCount(kStaff), 1);
        QCOMPARE(_sumTipo(_pressupostosYTD(*cs.front(), kAno, 12), PressupostoTipo::receita), 12 * 450.0 + 10 * 78.0);
        QCOMPARE(cs.front()->pessoalPorAno().at(kAno).front()->precoBase, 1000.0 + kClientes - 1);
        QCOMPARE(cs.back()->pessoalPorAno().at(kAno).front()->precoBase, 1000.0);
    }

    // The year read where the rows are read, straight into items and employees, is the year its
    // documents give read as JSON: the same items in the same order, the same staff.
    void aYearReadByTheStoreIsTheYearItsJsonGives()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 6, 2, 8, 0, 0));
        const Json odd = Json::parse(R"([
            {"mes":2,"id":"o1","tipo":"receita","valor":1e300,"criadoEm":"2026-02-03T04:05:06.000"},
            {"mes":2,"id":"o2","tipo":"fse","valor":"12,5","criadoEm":"2026-02-01 10:00"},
            {"mes":2,"tipo":"fse","valor":3}, "x", {"mes":14,"id":"o3"},
            {"mes":1,"id":"_AUTO_CARTEIRA_VALOR","tipo":"ativoFinanceiro","valor":1500},
            {"mes":"5","id":"o4","descricao":{"a":1},"valor":-2.5,"criadoEm":"+999999-01-01T00:00:00"}])");
        QCOMPARE(storeRow(*m_store, kBudget, QStringLiteral("o"), kAno, odd), QString());
        QCOMPARE(storeRow(*m_store, kStaff, QStringLiteral("o"), kAno, Json::parse(R"([
            {"id":"f1","nome":"Um","precoBase":1000,"comissoesPorMes":{"2026-01":5},"fixosPorMes":{"2026-03":{"precoBase":1100}}},
            7, {"id":"f2","entradaAno":"2025","projetosPorMes":{"2026-02":"3"}}])")),
                 QString());
        QCOMPARE(storeRow(*m_store, kBudget, QStringLiteral("e"), kAno, Json::array()), QString());
        // Enough clients that the store reads their documents on several threads at once.
        constexpr int kMany = 60;
        for (int i = 0; i < kMany; ++i) {
            const QString id = QStringLiteral("m%1").arg(i);
            const Json items = {{{"mes", 1 + i % 12}, {"id", "i" + std::to_string(i)}, {"tipo", "receita"}, {"valor", 100.25 + i}},
                                {{"mes", 3}, {"tipo", "fse"}, {"valor", i}},
                                {{"mes", 3}, {"id", "j" + std::to_string(i)}, {"tipo", "fse"}, {"valor", "7,5"}}};
            QCOMPARE(storeRow(*m_store, kBudget, id, kAno, items), QString());
            QCOMPARE(storeRow(*m_store, kStaff, id, kAno,
                              Json::array({Json{{"id", "f" + std::to_string(i)}, {"nome", "Pessoa"}, {"precoBase", 900 + i}}})),
                     QString());
        }
        const auto clientes = [] {
            std::vector<ClientePtr> all{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                        fresh(QStringLiteral("b"), QStringLiteral("Beta SA")),
                                        fresh(QStringLiteral("o"), QStringLiteral("Outra")),
                                        fresh(QStringLiteral("e"), QStringLiteral("Vazia")),
                                        fresh(QStringLiteral("n"), QStringLiteral("Nenhuma"))};
            for (int i = 0; i < kMany; ++i)
                all.push_back(fresh(QStringLiteral("m%1").arg(i), QStringLiteral("Muitas %1").arg(i)));
            return all;
        };
        const std::vector<ClientePtr> byStore = clientes();
        const auto r = waitYear(byStore);
        QVERIFY(r && r->ok);
        QCOMPARE(m_store->selects().size(), 2);
        for (const TableQuery &q : m_store->selects())
            QVERIFY(q.reader);

        m_store->setDocumentsAsJson(true);
        m_store->clearSelects();
        PressupostosLoadRegistry budget(m_store.get());
        PessoalLoadRegistry staff;
        ClienteAnoLoader loader(m_store.get(), &budget, &staff);
        const std::vector<ClientePtr> byJson = clientes();
        std::optional<Result2> asJson;
        QObject ctx;
        loader.ensureYearLoaded(byJson, kAno, &ctx, [&](bool ok, const QString &e) { asJson = Result2{ok, e}; });
        QTRY_VERIFY_WITH_TIMEOUT(asJson.has_value(), folvarin::test::kWorkWaitMs);
        QVERIFY(asJson->ok);
        QCOMPARE(m_store->selects().size(), 2);
        for (const TableQuery &q : m_store->selects())
            QVERIFY(!q.reader);

        for (std::size_t i = 0; i < byJson.size(); ++i) {
            const Cliente &s = *byStore[i];
            const Cliente &j = *byJson[i];
            QVERIFY(m_loader->isLoaded(s, kAno));
            QVERIFY(loader.isLoaded(j, kAno));
            QCOMPARE(s.pressupostosPorAnoMes().keys(), j.pressupostosPorAnoMes().keys());
            QVERIFY2(s.pressupostosPorAnoMes() == j.pressupostosPorAnoMes(), qPrintable(s.id()));
            QCOMPARE(s.pessoalPorAno().keys(), j.pessoalPorAno().keys());
            if (const auto *list = s.pessoalPorAno().value(kAno)) {
                QCOMPARE(PessoalDocument::buildData(*list).dump(), PessoalDocument::buildData(j.pessoalPorAno().at(kAno)).dump());
            }
        }
        // What the odd row held, as the JSON reading keeps it.
        const auto &february = byStore[2]->pressupostosPorAnoMes().at(kAno).at(2);
        QCOMPARE(int(february.size()), 3);
        QCOMPARE(february[0].id(), QStringLiteral("o2"));
        QCOMPARE(february[1].valor(), 0.0);
        QCOMPARE(byStore[2]->pessoalPorAno().at(kAno).size(), std::size_t(2));
        QVERIFY(byStore[3]->pressupostosPorAnoMes().value(kAno));
        QVERIFY(!byStore[4]->pressupostosPorAnoMes().value(kAno));
        QVERIFY(m_store->writes().isEmpty());
    }

    void aYearOfEveryClientIsOneSelectPerTable()
    {
        // A deleted client's row and another year's row stay out of memory.
        QCOMPARE(storeRow(*m_store, kBudget, QStringLiteral("gone"), kAno, Json::array()), QString());
        QCOMPARE(storeClienteYear(*m_store, *ClienteYearBuilder(2025, QStringLiteral("a"))
                                                .item(1, PressupostoTipo::receita, 7, {}, QStringLiteral("old"))
                                                .build(), 2025),
                 QString());
        // Beta's staff of the year before, which counts in this year's payroll.
        QCOMPARE(storeClienteYear(*m_store, *ClienteYearBuilder(2025, QStringLiteral("b"))
                                                .funcionario(QStringLiteral("fb0"), 800, 0, 2025, 3)
                                                .build(), 2025),
                 QString());
        m_store->clearSelects();
        m_store->clearWrites();
        std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                   fresh(QStringLiteral("b"), QStringLiteral("Beta SA")),
                                   fresh(QStringLiteral("c"), QStringLiteral("Gama Unip"))};
        cs[1]->anos() = {2025, kAno};
        QVERIFY(!m_loader->isYearLoaded(cs, kAno));
        const auto r = waitYear(cs);
        QVERIFY(r && r->ok);
        QCOMPARE(m_store->selects().size(), 2);
        for (const TableQuery &q : m_store->selects()) {
            QVERIFY(!q.maybeSingle);
            QCOMPARE(q.filters[0].column, QStringLiteral("owner_id"));
            if (q.table == kBudget) {
                QCOMPARE(int(q.filters.size()), 2);
                QCOMPARE(q.filters[1].column, QStringLiteral("ano"));
                QCOMPARE(q.filters[1].value, Json(kAno));
            } else {
                // The staff of every year in the one select: a year's payroll counts every year's.
                QCOMPARE(q.table, kStaff);
                QCOMPARE(int(q.filters.size()), 1);
            }
        }
        QVERIFY(m_loader->isYearLoaded(cs, kAno));
        QCOMPARE(cs[0]->pressupostosPorAnoMes().keys(), std::vector<int>{kAno});
        QCOMPARE(cs[1]->pessoalPorAno().at(kAno).front()->id, QStringLiteral("fb"));
        // Each year of the client's list is put in; a stored year the client does not have is not.
        QCOMPARE(cs[1]->pessoalPorAno().at(2025).front()->id, QStringLiteral("fb0"));
        QVERIFY(m_staff->isLoaded(*cs[1], 2025));
        QVERIFY(m_loader->isPessoalLoaded(*cs[1], kAno));
        QVERIFY(!cs[1]->pressupostosPorAnoMes().contains(2025));
        QVERIFY(!cs[0]->pessoalPorAno().contains(2025));
        QVERIFY(!m_staff->isLoaded(*cs[0], 2025));
        QCOMPARE(_pessoalMensal(*cs[1], YearMonth(kAno, 1)),
                 _pessoalMensal(*ClienteYearBuilder(kAno)
                                     .funcionario(QStringLiteral("fb0"), 800, 0, 2025, 3)
                                     .funcionario(QStringLiteral("fb"), 900, 0, kAno, 10)
                                     .build(),
                                YearMonth(kAno, 1)));
        // No row: nothing put in memory, but the year counts as read.
        QVERIFY(cs[2]->pressupostosPorAnoMes().empty());
        QVERIFY(cs[2]->pessoalPorAno().empty());
        QVERIFY(m_store->writes().isEmpty());

        // Read: a second call asks for nothing.
        const auto again = waitYear(cs);
        QVERIFY(again && again->ok);
        QCOMPARE(m_store->selects().size(), 2);
    }

    // A client-year's payroll counts the staff of every year of the client: each year not in memory
    // is read once (a year a page holds is not), and a failed year is reported and read on the retry.
    void theStaffOfEveryYearOfTheClientIsRead()
    {
        QCOMPARE(storeClienteYear(*m_store, *ClienteYearBuilder(2024, QStringLiteral("a"))
                                                .funcionario(QStringLiteral("f24"), 700, 0, 2024, 5)
                                                .build(), 2024),
                 QString());
        QCOMPARE(storeClienteYear(*m_store, *ClienteYearBuilder(2025, QStringLiteral("a"))
                                                .funcionario(QStringLiteral("f25"), 800, 0, 2025, 3)
                                                .build(), 2025),
                 QString());
        m_store->clearSelects();
        m_store->clearWrites();
        ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        alfa->anos() = {kAno, 2024, 2025};
        // The staff page holds 2024 with an edit not yet saved.
        alfa->pessoalPorAno()[2024].push_back(std::make_shared<Funcionario>(
            Funcionario{.id = QStringLiteral("typed"), .nome = QStringLiteral("Nova"), .funcao = QStringLiteral("X")}));
        m_staff->markLoaded(alfa, 2024);
        QVERIFY(!m_loader->isPessoalLoaded(*alfa, kAno));

        m_store->setYearSelectFailure(kStaff, 2025, QStringLiteral("connection refused"));
        std::optional<Result2> failed;
        m_loader->ensurePessoalLoaded(alfa, kAno, this, [&](bool ok, const QString &e) { failed = Result2{ok, e}; });
        QTRY_VERIFY(failed.has_value());
        QVERIFY(!failed->ok);
        QVERIFY2(failed->error.contains(QStringLiteral("connection refused")), qPrintable(failed->error));
        QCOMPARE(m_store->selectCount(kStaff), 2); // 2025 and 2026; 2024 is the page's
        QCOMPARE(m_store->selectCount(kBudget), 0);
        QVERIFY(!m_loader->isPessoalLoaded(*alfa, kAno));
        QVERIFY(!alfa->pessoalPorAno().contains(2025));
        QCOMPARE(alfa->pessoalPorAno().at(kAno).front()->id, QStringLiteral("fa"));

        m_store->clearYearSelectFailures();
        m_store->clearSelects();
        std::optional<Result2> retried;
        m_loader->ensurePessoalLoaded(alfa, kAno, this, [&](bool ok, const QString &e) { retried = Result2{ok, e}; });
        QTRY_VERIFY(retried.has_value());
        QVERIFY(retried->ok);
        QCOMPARE(m_store->selectCount(kStaff), 1); // only what was missing
        QVERIFY(m_loader->isPessoalLoaded(*alfa, kAno));
        QCOMPARE(alfa->pessoalPorAno().at(2025).front()->id, QStringLiteral("f25"));
        QCOMPARE(alfa->pessoalPorAno().at(2024).size(), std::size_t(1));
        QCOMPARE(alfa->pessoalPorAno().at(2024).front()->id, QStringLiteral("typed"));
        QVERIFY(!m_staff->heldByPage(*alfa, 2025)); // read for the figures: the logout flush leaves it
        QVERIFY(m_store->writes().isEmpty());

        // In memory: answered at once, nothing asked.
        bool answered = false;
        m_loader->ensurePessoalLoaded(alfa, kAno, this, [&](bool ok, const QString &) { answered = ok; });
        QVERIFY(answered);
        QCOMPARE(m_store->selectCount(kStaff), 1);
    }

    void loadsOnTheirWayAreShared()
    {
        std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                   fresh(QStringLiteral("b"), QStringLiteral("Beta SA"))};
        int done = 0;
        m_loader->ensureYearLoaded(cs, kAno, this, [&](bool ok, const QString &) { done += ok ? 1 : 100; });
        m_loader->ensureYearLoaded(cs, kAno, this, [&](bool ok, const QString &) { done += ok ? 1 : 100; });
        m_loader->ensureLoaded(cs[0], kAno, this, [&](bool ok, const QString &) { done += ok ? 1 : 100; });
        QTRY_COMPARE(done, 3);
        QCOMPARE(m_store->selectCount(kBudget) + m_store->selectCount(kStaff), 4); // two of the year, two of "a"
        QCOMPARE(cs[0]->pessoalPorAno().at(kAno).size(), std::size_t(1));
        QCOMPARE(_sumTipo(_pressupostosYTD(*cs[0], kAno, 12), PressupostoTipo::receita), 1000.0);
    }

    void whatAPageHoldsIsNeverReplaced()
    {
        ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        // The staff page holds an edited list of the year.
        alfa->pessoalPorAno()[kAno].push_back(std::make_shared<Funcionario>(
            Funcionario{.id = QStringLiteral("new"), .nome = QStringLiteral("Nova"), .funcao = QStringLiteral("X")}));
        m_staff->markLoaded(alfa, kAno);
        // The budget page's load failed: the year takes no edits until it is read.
        m_store->setFailure(QStringLiteral("select"), kBudget, QStringLiteral("offline"));
        PressupostosSync *sync = m_budget->syncFor(alfa, kAno);
        sync->attach();
        sync->_loadPressupostosAnoFromDb();
        QTRY_COMPARE(sync->loadState(), PressupostosSync::LoadState::Ended);
        QCOMPARE(sync->failure(), PressupostosSync::Failure::Load);
        QVERIFY(!sync->acceptsEdits());
        m_store->clearFailures();
        m_store->clearSelects();

        const auto r = waitYear({alfa});
        QVERIFY(r && r->ok);
        QCOMPARE(m_store->selectCount(kStaff), 0); // held by the page: not read at all
        QCOMPARE(alfa->pessoalPorAno().at(kAno).size(), std::size_t(1));
        QCOMPARE(alfa->pessoalPorAno().at(kAno).front()->id, QStringLiteral("new"));
        // The year's read brings the stored items, and with them the page's edits back.
        QStringList ids;
        for (const auto &[mes, items] : alfa->pressupostosPorAnoMes().at(kAno))
            for (const PressupostoItem &it : items)
                ids << it.id();
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        QVERIFY(!sync->hasUnsavedChanges());
        QCOMPARE(sync->failure(), PressupostosSync::Failure::None);
        QVERIFY(sync->acceptsEdits());
        QVERIFY(m_store->writes().isEmpty());
        sync->release();
    }

    // A row whose `data` is not a list (its text, where a project's column is `text`; an object): the
    // year's loads fail, the year stays unread for the page that opens next, and nothing is written.
    void aStoredRowOfTheWrongKindLeavesTheYearUnread_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("data"); // as stored
        const std::string text = Json(R"([{"mes":1,"id":"a1","tipo":"receita","valor":1000}])").dump();
        for (const QString &t : {kBudget, kStaff}) {
            QTest::newRow(qPrintable(t + QStringLiteral(": data as text"))) << t << QString::fromStdString(text);
            QTest::newRow(qPrintable(t + QStringLiteral(": data an object"))) << t << QStringLiteral(R"({"mes":1})");
            QTest::newRow(qPrintable(t + QStringLiteral(": data a number"))) << t << QStringLiteral("5");
        }
    }
    void aStoredRowOfTheWrongKindLeavesTheYearUnread()
    {
        QFETCH(QString, table);
        QFETCH(QString, data);
        QCOMPARE(storeRow(*m_store, table, QStringLiteral("a"), kAno, Json::parse(data.toStdString())), QString());
        m_store->clearWrites();
        std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                   fresh(QStringLiteral("b"), QStringLiteral("Beta SA"))};
        const auto year = waitYear(cs);
        QVERIFY(year);
        QVERIFY(!year->ok);
        QVERIFY2(year->error.contains(table), qPrintable(year->error));
        QVERIFY(!m_loader->isLoaded(*cs[0], kAno, {table}));
        QVERIFY(m_loader->isLoaded(*cs[1], kAno)); // the other client's rows were read all the same
        QVERIFY(cs[0]->pressupostosPorAnoMes().empty() || table != kBudget);
        QVERIFY(cs[0]->pessoalPorAno().empty() || table != kStaff);

        // The one-year load meets the same row: unread again, and the next read asks once more.
        m_store->clearSelects();
        const auto one = waitOne(cs[0], {table});
        QVERIFY(one);
        QVERIFY(!one->ok);
        QVERIFY(!m_loader->isLoaded(*cs[0], kAno, {table}));
        QCOMPARE(m_store->selectCount(table), 1);
        QVERIFY(m_store->writes().isEmpty());
    }

    void aFailedLoadIsReportedAndTheRetryWorks()
    {
        std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                   fresh(QStringLiteral("b"), QStringLiteral("Beta SA"))};
        m_store->setFailure(QStringLiteral("select"), kStaff, QStringLiteral("connection refused"));
        const auto r = waitYear(cs);
        QVERIFY(r);
        QVERIFY(!r->ok);
        QVERIFY2(r->error.contains(QStringLiteral("connection refused")), qPrintable(r->error));
        QVERIFY(!m_loader->isYearLoaded(cs, kAno));
        QVERIFY(m_loader->isYearLoaded(cs, kAno, {kBudget})); // the budget was read all the same
        QVERIFY(cs[0]->pessoalPorAno().empty());
        QVERIFY(m_store->writes().isEmpty());

        m_store->clearFailures();
        m_store->clearSelects();
        const auto retry = waitYear(cs);
        QVERIFY(retry && retry->ok);
        QCOMPARE(m_store->selects().size(), 1); // only what was missing
        QCOMPARE(cs[1]->pessoalPorAno().at(kAno).size(), std::size_t(1));
    }

    void anUnreadableStaffRowLeavesThatYearUnread()
    {
        Json bad = Json::array();
        bad.push_back({{"id", "x"}, {"nome", "X"}, {"precoBase", "muito"}});
        QCOMPARE(storeRow(*m_store, kStaff, QStringLiteral("b"), kAno, bad), QString());
        std::vector<ClientePtr> cs{fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda")),
                                   fresh(QStringLiteral("b"), QStringLiteral("Beta SA"))};
        const auto r = waitYear(cs);
        QVERIFY(r);
        QVERIFY(!r->ok);
        QVERIFY(m_staff->isLoaded(*cs[0], kAno));
        QVERIFY(!m_staff->isLoaded(*cs[1], kAno));
        QVERIFY(cs[1]->pessoalPorAno().empty());
    }

    void staffReadForTheFiguresIsNotWrittenAtSignOut()
    {
        ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        QVERIFY(waitYear({alfa})->ok);
        QVERIFY(m_staff->isLoaded(*alfa, kAno));
        QVERIFY(!m_staff->heldByPage(*alfa, kAno));
        std::optional<std::optional<QString>> flushed;
        PessoalFlush::_flushPessoalAllToDbCollectErrors(m_store.get(), *m_staff, {alfa}, this,
                                                        [&](std::optional<QString> s) { flushed = s; });
        QTRY_VERIFY(flushed.has_value());
        QVERIFY(m_store->writes().isEmpty());
        // Once a staff page holds it, the flush writes it as before.
        m_staff->markLoaded(alfa, kAno);
        flushed.reset();
        PessoalFlush::_flushPessoalAllToDbCollectErrors(m_store.get(), *m_staff, {alfa}, this,
                                                        [&](std::optional<QString> s) { flushed = s; });
        QTRY_VERIFY(flushed.has_value());
        QCOMPARE(m_store->writes().size(), 1);
    }

    void anotherDocumentJoinsTheLoads()
    {
        Json wallet = Json::object();
        wallet["acoes"] = Json::array();
        QCOMPARE(storeRow(*m_store, kWallet, QStringLiteral("a"), kAno, wallet), QString());
        auto doc = std::make_shared<CountingDocument>();
        m_loader->addDocument(doc);
        QCOMPARE(m_loader->tables(), (QStringList{kBudget, kStaff, kWallet}));
        m_store->clearSelects();

        ClientePtr alfa = fresh(QStringLiteral("a"), QStringLiteral("Alfa Lda"));
        QVERIFY(waitOne(alfa, {kWallet})->ok);
        QCOMPARE(m_store->selects().size(), 1);
        QCOMPARE(doc->adopted.size(), 1);
        QCOMPARE(doc->adopted[0], wallet);
        QVERIFY(!m_loader->isLoaded(*alfa, kAno)); // budget and staff were not asked for

        ClientePtr beta = fresh(QStringLiteral("b"), QStringLiteral("Beta SA"));
        QVERIFY(waitYear({alfa, beta})->ok);
        QCOMPARE(m_store->selectCount(kWallet), 2);
        QCOMPARE(doc->adopted.size(), 2);
        QVERIFY(doc->adopted[1].is_null()); // beta has no wallet row
        QVERIFY(m_loader->isYearLoaded({alfa, beta}, kAno));
    }

    void nobodySignedInReadsNothing()
    {
        BudgetFakeBackend backend;
        PressupostosLoadRegistry budget(&backend);
        ClienteAnoLoader loader(&backend, &budget, nullptr);
        bool answered = false;
        loader.ensureLoaded(fresh(QStringLiteral("a"), QStringLiteral("A")), kAno, this,
                            [&](bool ok, const QString &) { answered = ok; });
        QVERIFY(answered);
        answered = false;
        loader.ensureYearLoaded({fresh(QStringLiteral("a"), QStringLiteral("A"))}, kAno, this,
                                [&](bool ok, const QString &) { answered = ok; });
        QVERIFY(answered);
        QCOMPARE(backend.countOf(QStringLiteral("select")), 0);
    }

    void aReadForTheFiguresJoinsThePagesLoad()
    {
        BudgetFakeBackend backend;
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        Json row = Json::object();
        row["data"] = Json::parse(R"([{"mes":1,"id":"s","tipo":"receita","valor":10}])");
        backend.setSelectResult(Result<Json>::success(row));
        backend.setHold(true);
        PressupostosLoadRegistry budget(&backend);
        ClienteAnoLoader loader(&backend, &budget, nullptr);
        ClientePtr c = fresh(QStringLiteral("a"), QStringLiteral("A"));
        PressupostosSync *sync = budget.syncFor(c, kAno);
        sync->attach();
        sync->_loadPressupostosAnoFromDb();
        std::optional<bool> ok;
        loader.ensureLoaded(c, kAno, this, [&](bool r, const QString &) { ok = r; });
        QCOMPARE(backend.countOf(QStringLiteral("select")), 1);
        backend.releaseAll();
        QTRY_VERIFY(ok.has_value());
        QVERIFY(*ok);
        QCOMPARE(_pressupostosMes(*c, kAno, 1).size(), std::size_t(1));
        QVERIFY(sync->acceptsEdits());
        sync->release();
    }
};

FOLVARIN_QTEST_MAIN(tst_cliente_ano_loader, TestClienteAnoLoader)

} // namespace tst_cliente_ano_loader
#include "tst_cliente_ano_loader.moc"
