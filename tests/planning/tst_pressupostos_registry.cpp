/*
 * Drives real budget pages against a fake backend to check that pages of the same client-year
 * share one sync, owned by the registry and not by the page. BudgetSession holds the backend,
 * registry and cliente that outlive the pages, and each Opened shows one page on a stack of its
 * own. Tests usually hold the backend's replies, edit or close a page while a request is on its
 * way, then release the replies one by one. The counts of select and upsert calls show whether a
 * year was read again or two saves overlapped.
 */
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"

#include "budget_fake_backend.h"
#include "budget_page_driver.h"
#include "model/aggregations.h"
#include "model_fixtures.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "test_main.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace tst_pressupostos_registry {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;

// Wraps the items under "data", the same key the tests read back from the rows of an upsert.
Json storedRow(const Json &data)
{
    Json row = Json::object();
    row["data"] = data;
    return row;
}

// Keeps the order of the items, so comparing the result checks order as well as content. An item
// without "descricao" gives an empty string instead of throwing.
QStringList descricoesIn(const Json &data)
{
    QStringList out;
    for (const Json &e : data)
        out << QString::fromStdString(e.value("descricao", std::string()));
    return out;
}

// The session as the shell holds it: one registry for every budget page of the client-year.
struct BudgetSession {
    UiState ui;
    BudgetFakeBackend backend;
    std::unique_ptr<PressupostosLoadRegistry> registry;
    // Holds plain pointers to the members above, so a BudgetSession must be declared before the
    // pages that use it and outlive them.
    Services services;
    ClientePtr cliente = ClienteYearBuilder(kAno).build();

    BudgetSession()
    {
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        registry = std::make_unique<PressupostosLoadRegistry>(&backend);
        services.backend = &backend;
        services.ui = &ui;
        services.pressupostos = registry.get();
    }

    // Returns the live list by reference, the one the pages edit, so a test sees an edit here
    // before it is stored.
    std::vector<PressupostoItem> &month(int mes) { return _pressupostosMes(*cliente, kAno, mes); }
};

// One budget page on its own stack.
struct Opened {
    PageStack stack;
    QPointer<PressupostosPage> page;

    // Pass false for waitLoad when the load is held, or when the test checks the state right after
    // opening; waiting would time out or hide what is being checked.
    explicit Opened(BudgetSession &s, bool waitLoad = true)
    {
        // A root page stays below the budget page, so close() has something to pop back to.
        stack.setRoot(new QWidget);
        page = new PressupostosPage(s.services, s.cliente, kAno, AppLang::pt);
        stack.push(page);
        stack.resize(1100, 1000);
        // The stack has to be shown: the load starts after the first frame, and isVisible() is
        // false for any widget whose window is hidden.
        stack.show();
        if (waitLoad)
            QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
    }

    // Goes through the button and dialog as a user would. The item lands in the current month,
    // which is why the tests look it up with QDate::currentDate().
    void add(const QString &descricao, const QString &valor)
    {
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, QString(), descricao, valor);
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        // The dialog must be gone before the next add(), which would otherwise find the old one.
        QTRY_VERIFY(!budgetItemDialog(page));
    }

    void close()
    {
        // The page may be deleted only once the event loop runs, so the QPointer is polled until
        // it turns null. Only then has everything the page does on closing been done.
        stack.pop();
        QTRY_VERIFY(page.isNull());
    }
};

} // namespace

// One sync per client-year for the session: pages come and go, the items and their saves stay.
class TestPressupostosRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Sends QStandardPaths to test folders, so the run does not touch the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void reopenedWhileTheSaveTravelsKeepsTheEdit()
    {
        BudgetSession s;
        const int mes = QDate::currentDate().month();
        {
            Opened first(s);
            // Set after the load has ended, so the only request held back is the upsert.
            s.backend.setHold(true);
            first.add(QStringLiteral("Luz"), QStringLiteral("40"));
            first.close(); // the save starts at once and is held on its way
        }
        // No wait for the debounce here: closing the page sends the save itself.
        QCOMPARE(s.backend.countOf(QStringLiteral("upsert")), 1);
        QCOMPARE(s.backend.pendingCount(), 1);

        // The stored row does not hold the edit yet; reading it now would drop "Luz".
        s.backend.setSelectResult(Result<Json>::success(storedRow(Json::array())));
        Opened second(s, false);
        QVERIFY(second.page->sync()->acceptsEdits()); // nothing to read: the year is in memory
        // The one select is from the first page; the second page added none.
        QCOMPARE(s.backend.countOf(QStringLiteral("select")), 1);
        QCOMPARE(s.month(mes).size(), std::size_t(1));
        QCOMPARE(s.month(mes)[0].descricao(), QStringLiteral("Luz"));

        // An edit on the new page waits behind the upsert on its way and goes with the newest items.
        second.add(QStringLiteral("Água"), QStringLiteral("15"));
        // Longer than the debounce, so the timer of the new edit has certainly fired. The count
        // staying at 1 then means the save is waiting, not merely late.
        QTest::qWait(PressupostosSync::kDebounceMs + 150);
        QCOMPARE(s.backend.countOf(QStringLiteral("upsert")), 1);
        QCOMPARE(s.backend.pendingCount(), 1);
        s.backend.releaseOne();
        // Checked without polling: the follow-up leaves as soon as the first upsert ends.
        QCOMPARE(s.backend.countOf(QStringLiteral("upsert")), 2);
        // Index 1 is the follow-up. Each upsert carries the whole list, so "Luz" is sent again
        // together with "Água".
        QCOMPARE(descricoesIn(s.backend.callsOf(QStringLiteral("upsert"))[1].rows["data"]),
                 (QStringList{QStringLiteral("Luz"), QStringLiteral("Água")}));
        s.backend.releaseAll();
        QTRY_VERIFY(!second.page->sync()->saveInFlight());
        QVERIFY(!second.page->sync()->hasUnsavedChanges());
    }

    void twoPagesOfOneYearShareOneQueue()
    {
        BudgetSession s;
        Opened a(s);
        Opened b(s);
        // Pointer equality: both pages hold the very same sync, so the second one needs no select
        // of its own.
        QCOMPARE(a.page->sync(), b.page->sync());
        QCOMPARE(s.backend.countOf(QStringLiteral("select")), 1);

        s.backend.setHold(true);
        a.add(QStringLiteral("Renda"), QStringLiteral("500"));
        QTRY_COMPARE_WITH_TIMEOUT(s.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        b.add(QStringLiteral("Seguro"), QStringLiteral("80"));
        // Even an explicit save must queue behind the upsert on its way instead of overtaking it.
        b.page->saveNow();
        QTest::qWait(PressupostosSync::kDebounceMs + 150);
        // Never two upserts of the row on their way together.
        QCOMPARE(s.backend.countOf(QStringLiteral("upsert")), 1);
        QVERIFY(s.registry->writes().hasWaiting(*s.cliente, kAno));
        s.backend.releaseOne();
        QCOMPARE(s.backend.countOf(QStringLiteral("upsert")), 2);
        // The first upsert is done and the follow-up is now held in its place: 2 sent in total, 1
        // on its way.
        QCOMPARE(s.backend.pendingCount(), 1);
        QCOMPARE(descricoesIn(s.backend.callsOf(QStringLiteral("upsert")).last().rows["data"]),
                 (QStringList{QStringLiteral("Renda"), QStringLiteral("Seguro")}));
        s.backend.releaseAll();
        QTRY_COMPARE(s.registry->writes().activeCount(), 0);
        // Page b asked for the save, so its window must report success, although the upsert it
        // waited behind began with an edit on page a.
        QTRY_COMPARE(currentToastText(b.stack.window()), QStringLiteral("Guardado."));
    }

    void failedSaveThenReopenKeepsTheUnsavedItemAndSavesItNext()
    {
        BudgetSession s;
        const int mes = QDate::currentDate().month();
        // Only upserts fail; the load of the first page still succeeds.
        s.backend.setUpsertResult(Result<Json>::failure({QStringLiteral("sem ligação"), 0, QString()}));
        {
            Opened first(s);
            first.add(QStringLiteral("Luz"), QStringLiteral("40"));
            QTRY_COMPARE_WITH_TIMEOUT(first.page->sync()->failure(), PressupostosSync::Failure::Save, folvarin::test::kWorkWaitMs);
            first.close(); // one more try on close, which fails too
        }
        // One upsert from the debounce and one from closing the page.
        QTRY_COMPARE(s.backend.countOf(QStringLiteral("upsert")), 2);
        // No page is open now, yet the registry still finds the sync. Both tries must be over
        // before the backend's results are changed below.
        QTRY_VERIFY(!s.registry->find(*s.cliente, kAno)->saveInFlight());
        QCOMPARE(s.registry->unsaved({s.cliente}).size(), std::size_t(1));

        // An empty row stands in the backend: had the reopened page read it, "Luz" would be lost.
        // The select count staying at 1 shows that it did not.
        s.backend.setSelectResult(Result<Json>::success(storedRow(Json::array())));
        s.backend.setUpsertResult(Result<Json>::success(Json::array()));
        Opened again(s);
        QCOMPARE(s.backend.countOf(QStringLiteral("select")), 1);
        QCOMPARE(s.month(mes).size(), std::size_t(1));
        QCOMPARE(s.month(mes)[0].descricao(), QStringLiteral("Luz"));
        // Still marked unsaved on the reopened page.
        auto *banner = budgetWidget<QLabel>(again.page, QStringLiteral("syncBanner"));
        QVERIFY(banner->isVisible());
        // The text in brackets is the error message of the failed upsert, kept by the sync while
        // no page was open.
        QVERIFY(banner->text().startsWith(QStringLiteral("Não foi possível guardar na cloud (sem ligação).")));

        // The next save carries it along with the new item.
        again.add(QStringLiteral("Água"), QStringLiteral("15"));
        // The third upsert, after the two that failed.
        QTRY_COMPARE_WITH_TIMEOUT(s.backend.countOf(QStringLiteral("upsert")), 3, folvarin::test::kWorkWaitMs);
        QCOMPARE(descricoesIn(s.backend.callsOf(QStringLiteral("upsert")).last().rows["data"]),
                 (QStringList{QStringLiteral("Luz"), QStringLiteral("Água")}));
        QTRY_VERIFY(!again.page->sync()->hasUnsavedChanges());
        QTRY_VERIFY(!banner->isVisible());
        QVERIFY(s.registry->unsaved({s.cliente}).empty());
    }

    void sectionsUnfoldWhenTheRowArrivesAfterTheFirstFrame()
    {
        BudgetSession s;
        const int mes = QDate::currentDate().month();
        Json data = Json::array();
        // A single receita of 900 in the current month: resultados must unfold and show 900,00 €,
        // while passivos has no items and stays folded.
        data.push_back({{"mes", mes}, {"id", "r1"}, {"tipo", "receita"}, {"descricao", "Vendas"}, {"valor", 900},
                        {"criadoEm", "2026-01-02T09:00:00.000"}});
        s.backend.setSelectResult(Result<Json>::success(storedRow(data)));
        // Held before the page opens, so the folded state before the row arrives can be observed.
        s.backend.setHold(true);
        Opened o(s, false);
        QTRY_COMPARE(s.backend.pendingCount(), 1); // the load is on its way after the first frame
        // isHidden() reads the widget's own flag, so the answer does not depend on whether its
        // parents are shown.
        QVERIFY(budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_resultados"))->isHidden());
        QVERIFY(budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_passivos"))->isHidden());
        s.backend.releaseAll();
        QTRY_VERIFY(o.page->sync()->acceptsEdits());
        QTRY_VERIFY(!budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_resultados"))->isHidden());
        QVERIFY(budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_passivos"))->isHidden());
        QCOMPARE(budgetWidget<QLabel>(o.page, QStringLiteral("sectionSum_resultados"))->text(),
                 QStringLiteral("900,00 €"));
    }

    void aSectionTheUserFoldedStaysAsTheUserLeftIt()
    {
        BudgetSession s;
        const int mes = QDate::currentDate().month();
        Json data = Json::array();
        data.push_back({{"mes", mes}, {"id", "r1"}, {"tipo", "receita"}, {"valor", 900}});
        // Gives investimento an item too, so that without the user's clicks there would be a
        // reason to unfold it.
        data.push_back({{"mes", mes}, {"id", "k1"}, {"tipo", "ativo"}, {"valor", 300}});
        s.backend.setSelectResult(Result<Json>::success(storedRow(data)));
        s.backend.setHold(true);
        Opened o(s, false);
        QTRY_COMPARE(s.backend.pendingCount(), 1);
        // Opened by hand before the row came: the user's choice wins over the rule.
        budgetClick(budgetWidget<QToolButton>(o.page, QStringLiteral("sectionToggle_investimento")));
        QVERIFY(!budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_investimento"))->isHidden());
        // The second click folds the section again. It looks as it did at the start, but now by
        // the user's choice, which the arriving row must respect.
        budgetClick(budgetWidget<QToolButton>(o.page, QStringLiteral("sectionToggle_investimento")));
        s.backend.releaseAll();
        // Resultados unfolding proves the row has been applied; only after that does a folded
        // investimento mean anything.
        QTRY_VERIFY(!budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_resultados"))->isHidden());
        QVERIFY(budgetWidget<QWidget>(o.page, QStringLiteral("sectionBody_investimento"))->isHidden());
    }

    void aNewClientListStartsUnread()
    {
        BudgetSession s;
        {
            // The page goes at the end of this scope, while the registry keeps the year as loaded.
            Opened o(s);
        }
        QVERIFY(s.registry->isLoaded(*s.cliente, kAno));
        // The same client id in a reloaded list is another object: its year is read again.
        ClientePtr reloaded = ClienteYearBuilder(kAno).build();
        QVERIFY(!s.registry->isLoaded(*reloaded, kAno));
        s.cliente = reloaded;
        Opened o(s);
        // One select for each cliente object, even though both stand for the same client and year.
        QCOMPARE(s.backend.countOf(QStringLiteral("select")), 2);
    }
};

FOLVARIN_QTEST_MAIN(tst_pressupostos_registry, TestPressupostosRegistry)

} // namespace tst_pressupostos_registry
#include "tst_pressupostos_registry.moc"
