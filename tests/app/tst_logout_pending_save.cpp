/*
 * Checks what becomes of a budget edit when the user signs out or closes the window while its save
 * is still waiting, under way or failing. The tests run a whole AppShell over ShellStoreBackend,
 * which can hold or fail upserts, and add an item through the budget page's dialog. PendingSaves
 * counts the outstanding saves for that backend, and the store is read back through a new sign-in
 * to see what landed. init() makes the signed-in backend, openBudgetPage() then seeds the client
 * and builds the shell, and cleanup() takes them down in reverse.
 */
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "app/window_close_guard.h"
#include "budget_page_driver.h"
#include "planning/pessoal_logout_flow.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/backend/embedded_backend.h"
#include "platform/pending_saves.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "shell_store_backend.h"
#include "shell_ui_helpers.h"
#include "test_main.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_logout_pending_save {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("rita@example.com");
const QString kPassword = QStringLiteral("palavra-passe-7");
const QString kTable = QStringLiteral("pressupostos_por_ano");
constexpr int kAno = 2026;

// The single client the tests work on. Its id and its only year are the same ones
// storedDescricoes() filters by, so they have to change together.
ClientePtr makeCliente()
{
    ClienteFields f;
    f.id = QStringLiteral("c1");
    f.nome = QStringLiteral("Padaria Alfa Lda");
    f.nif = QStringLiteral("501234567");
    f.anos = {kAno};
    return std::make_shared<Cliente>(std::move(f));
}

// Anything but an array gives an empty list. An item without a descricao still adds an empty
// string, so the length matches the number of stored items.
QStringList descricoesIn(const Json &data)
{
    QStringList out;
    if (data.is_array()) {
        for (const Json &e : data)
            out << QString::fromStdString(e.value("descricao", std::string()));
    }
    return out;
}

} // namespace

// Signing out from the top bar right after a budget edit: the edit reaches the store first.
class TestLogoutPendingSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the store directories under m_dir: the first run uses "1", the next "2". Each test,
    // and each data row, thus starts with a store no earlier one has written to.
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<AppShell> m_shell;
    // Turns null by itself when the page is deleted, which lets the tests tell a deleted page from
    // an open one.
    QPointer<PressupostosPage> m_page;
    QString m_userId;

    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // Turns a callback-style call into a blocking one by running a local event loop until the
    // answer arrives or kWorkWaitMs has passed; a timeout comes back as a failure with status 0.
    template<typename R, typename Call>
    R wait(Call call)
    {
        QObject ctx;
        QEventLoop loop;
        std::optional<R> out;
        call(&ctx, [&](R r) {
            out = std::move(r);
            loop.quit();
        });
        // The call may answer before it returns. quit() on a loop that is not running has no
        // effect, so entering exec() then would sit out the whole timeout. The timer is tied to
        // the loop and is dropped with it.
        if (!out) {
            QTimer::singleShot(kWorkWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return out ? *out : R::failure(BackendError{QStringLiteral("timed out"), 0, {}});
    }

    // The stored items of the year, read as the same user in a new session.
    QStringList storedDescricoes()
    {
        // The sign-out under test may have ended the session, so this signs in again on the inner
        // backend. Tests therefore check currentSession() before they call this, not after.
        auto in = wait<Result<Session>>([&](QObject *ctx, SessionCallback done) {
            m_backend->inner()->signInWithPassword(kEmail, kPassword, ctx, std::move(done));
        });
        // Errors come back as a marker entry, so a failed comparison prints the cause instead of
        // an empty list that looks like nothing was stored.
        if (!in.ok())
            return {QStringLiteral("<sign-in failed: %1>").arg(in.error->message)};
        auto rows = m_backend->selectNow(TableQuery(kTable).eq(QStringLiteral("owner_id"), toStd(m_userId))
                                             .eq(QStringLiteral("cliente_id"), "c1")
                                             .eq(QStringLiteral("ano"), kAno));
        if (!rows.ok())
            return {QStringLiteral("<select failed: %1>").arg(rows.error->message)};
        if (!rows.value.is_array() || rows.value.empty())
            return {};
        // The items of a year sit together in the data column of one row, so the first row is
        // enough.
        return descricoesIn(rows.value.at(0).at("data"));
    }

    // The shell with the client loaded and its budget page open above the Clients section.
    void openBudgetPage()
    {
        const ClientePtr seed = makeCliente();
        bool stored = false;
        QObject ctx;
        // The client is written straight to the inner backend and must be there before the shell
        // is built, because the shell loads its clients on its own.
        m_backend->inner()->upsert(QStringLiteral("clientes"), seed->toDb(m_userId), QStringLiteral("id"), &ctx,
                                   [&](Result<Json> r) { stored = r.ok(); });
        QTRY_VERIFY(stored);
        m_shell = std::make_unique<AppShell>(services());
        m_shell->resize(1280, 900);
        m_shell->show();
        QTRY_COMPARE(m_shell->clientes().size(), size_t(1));
        // Through the client's years and hub, as the user opens it (the page gets the shell's services).
        m_shell->openCliente(m_shell->clientes().at(0));
        auto *anos = qobject_cast<ClienteAnosPage *>(m_shell->sectionStack()->top());
        QVERIFY(anos);
        anos->openHub(kAno);
        auto *hub = qobject_cast<ClienteHubPage *>(m_shell->sectionStack()->top());
        QVERIFY(hub);
        hub->_open(QStringLiteral("Pressupostos"));
        m_page = qobject_cast<PressupostosPage *>(m_shell->sectionStack()->top());
        QVERIFY(m_page);
        // Right after opening, the page may have no sync yet or one that does not take edits, so
        // both are waited for before a test types anything.
        QTRY_VERIFY(m_page->sync() && m_page->sync()->acceptsEdits());
    }

    // Adds an item as a user does: add button, dialog, confirm. On return the dialog is gone and
    // the edit is made, but its save may still be waiting out the delay or already be on its way.
    void addItem(const QString &descricao, const QString &valor)
    {
        budgetClick(budgetWidget<QPushButton>(m_page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(m_page);
        QVERIFY(d);
        budgetFillItem(d, QString(), descricao, valor);
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(m_page));
    }

    PessoalLogoutFlow *flow() const { return m_shell->findChild<PessoalLogoutFlow *>(QStringLiteral("pessoalLogoutFlow")); }

    // The top bar's logout, answered yes.
    void logOutConfirmed()
    {
        // click() returns with the question still open, which is why the next line can answer it.
        m_shell->logoutButton()->click();
        QVERIFY(answerDialog(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogYes")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // Prepares a fresh store with a signed-in user. The shell is left to openBudgetPage(), since
    // the client has to be stored first.
    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_userId = m_backend->currentSession()->userId;
        m_ui = std::make_unique<UiState>();
    }

    void cleanup()
    {
        // The shell goes first because the services it was given hold plain pointers to the
        // UiState and the backend.
        m_shell.reset();
        m_ui.reset();
        m_backend.reset();
    }

    // Signing out must send a save that is still waiting for its delay. The delay is 60 seconds,
    // far longer than the polling below, so the item can only be stored because the sign-out
    // pushed it out.
    void editJustBeforeLogoutIsStored()
    {
        openBudgetPage();
        m_page->sync()->setSaveDelayMs(60000); // still due at the logout, however slow the machine
        addItem(QStringLiteral("Renda"), QStringLiteral("850"));
        QVERIFY(m_page->sync()->savePending()); // the wait has not passed
        // A save counts as pending from the edit on, not just once its upsert has left; that is
        // how the sign-out knows to wait.
        QVERIFY(PendingSaves::of(m_backend.get())->pendingCount() > 0);

        logOutConfirmed();
        QTRY_VERIFY(!m_backend->currentSession());
        QVERIFY(m_page.isNull() || !m_page->isVisible()); // the page was closed to start its save
        QVERIFY(!visibleDialog(QStringLiteral("pessoalLogoutWarning")));
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Renda")});
    }

    void closingTheWindowWaitsForTheSave()
    {
        openBudgetPage();
        auto *guard = new WindowCloseGuard(m_shell.get(), m_backend.get());
        m_page->sync()->setSaveDelayMs(60000);
        addItem(QStringLiteral("Agua"), QStringLiteral("45"));
        QVERIFY(m_page->sync()->savePending());
        // close() returns false at first. The guard closes the window itself once the save is
        // through, with no second close from the user.
        QVERIFY(!m_shell->close()); // held back: the page closes first and its save goes out
        QVERIFY(guard->isWaiting());
        QTRY_VERIFY(!m_shell->isVisible());
        QVERIFY(m_backend->currentSession()); // closing signs nobody out
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Agua")});
    }

    void closingWithNothingPendingClosesAtOnce()
    {
        openBudgetPage();
        m_shell->sectionStack()->popToRoot();
        // Leaving the page may start a save of its own, so the count has to reach 0 before the
        // guard can be expected to let the window close at the first call.
        QTRY_COMPARE(PendingSaves::of(m_backend.get())->pendingCount(), 0);
        new WindowCloseGuard(m_shell.get(), m_backend.get());
        QVERIFY(m_shell->close());
    }

    void upsertOnItsWayIsAwaited()
    {
        openBudgetPage();
        m_page->sync()->setSaveDelayMs(0); // the save leaves at once: what follows is the point
        // Holding starts before the edit, because with a delay of 0 the upsert could otherwise get
        // through before it is caught.
        m_backend->setHoldUpserts(true);
        addItem(QStringLiteral("Luz"), QStringLiteral("120"));
        // The debounce fires: the upsert leaves and is held on its way.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->heldCount(), 1, kWorkWaitMs);
        logOutConfirmed();
        // Nothing should happen here, so there is nothing to poll for: the wait gives a sign-out
        // that ignores the held upsert time to end the session and fail the next check.
        QTest::qWait(300);
        QVERIFY(m_backend->currentSession()); // still waiting for the budget
        // Holding is switched off before the release, so a follow-up upsert is not caught in turn.
        m_backend->setHoldUpserts(false);
        m_backend->releaseAll();
        QTRY_VERIFY(!m_backend->currentSession());
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Luz")});
    }

    void failedSaveOffersSignOutAnyway_data()
    {
        QTest::addColumn<bool>("anyway");
        QTest::newRow("cancel keeps the session") << false;
        QTest::newRow("sign out anyway") << true;
    }
    void failedSaveOffersSignOutAnyway()
    {
        QFETCH(bool, anyway);
        openBudgetPage();
        // Makes upserts to the budget table fail with this text, which must turn up as the detail
        // in the warning.
        m_backend->setFailure(QStringLiteral("upsert"), kTable, QStringLiteral("sem rede"));
        addItem(QStringLiteral("Seguro"), QStringLiteral("300"));
        logOutConfirmed();
        QDialog *warn = nullptr;
        // The assignment inside the condition keeps the dialog found by the last poll for the
        // checks that follow.
        QTRY_VERIFY((warn = visibleDialog(QStringLiteral("pessoalLogoutWarning"))) != nullptr);
        auto *box = qobject_cast<QMessageBox *>(warn);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Aviso"));
        // The message has two parts: a general sentence, then the failed area with its count (1)
        // and the backend's own text.
        QCOMPARE(box->text(), QStringLiteral("Não foi possível guardar os Pressupostos no Supabase. Se saíres agora, "
                                             "podes perder alterações.\n\nFalhou a gravação dos Pressupostos (1). "
                                             "Detalhe: sem rede"));
        QCOMPARE(box->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), QStringLiteral("Sair na mesma"));
        QCOMPARE(box->findChild<QAbstractButton *>(QStringLiteral("dialogNo"))->text(), QStringLiteral("Cancelar"));
        QVERIFY(m_backend->currentSession());
        QVERIFY(answerDialog(QStringLiteral("pessoalLogoutWarning"),
                             anyway ? QStringLiteral("dialogYes") : QStringLiteral("dialogNo")));
        if (anyway) {
            QTRY_VERIFY(!m_backend->currentSession());
        } else {
            // The session must survive a cancel, so a fixed wait gives a wrong sign-out time to
            // show itself.
            QTest::qWait(100);
            QVERIFY(m_backend->currentSession());
            // The flow has to finish after a cancel too, so that it does not stay marked as in
            // progress.
            QTRY_VERIFY(!flow()->logoutInProgress());
            // What was typed is still in memory.
            const auto &jan = m_shell->clientes().at(0)->pressupostosPorAnoMes().at(kAno);
            bool found = false;
            // The year is kept by month and the test does not fix which month the item lands in,
            // so all of them are searched.
            for (const auto &[mes, items] : jan) {
                for (const PressupostoItem &it : items)
                    found = found || it.descricao() == QStringLiteral("Seguro");
            }
            QVERIFY(found);
        }
        m_backend->clearFailures();
        // Holds for both rows: signing out anyway gives the item up, and cancelling keeps it in
        // memory without storing it.
        QVERIFY(!storedDescricoes().contains(QStringLiteral("Seguro")));
    }

    void englishWarning()
    {
        openBudgetPage();
        m_backend->setFailure(QStringLiteral("upsert"), kTable, QStringLiteral("sem rede"));
        addItem(QStringLiteral("Água"), QStringLiteral("40"));
        // The language changes after the edit and before the sign-out, so the dialog has to use
        // the language current when it opens. The general sentence and buttons are translated; the
        // line with the failed area stays in Portuguese.
        m_ui->setLang(AppLang::en);
        logOutConfirmed();
        QDialog *warn = nullptr;
        QTRY_VERIFY((warn = visibleDialog(QStringLiteral("pessoalLogoutWarning"))) != nullptr);
        auto *box = qobject_cast<QMessageBox *>(warn);
        QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(box->text(), QStringLiteral("Could not save the Assumptions to Supabase. If you sign out now, you may "
                                             "lose changes.\n\nFalhou a gravação dos Pressupostos (1). Detalhe: sem rede"));
        QCOMPARE(box->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), QStringLiteral("Sign out anyway"));
        QVERIFY(answerDialog(QStringLiteral("pessoalLogoutWarning"), QStringLiteral("dialogNo")));
        QTRY_VERIFY(!flow()->logoutInProgress());
        QVERIFY(m_backend->currentSession());
    }

    void aSaveThatNeverEndsIsBounded()
    {
        openBudgetPage();
        // Shortens the flow's limit to 400 ms. A save still held by then is reported in the same
        // warning as a failed one, with "timeout" as its detail.
        flow()->setPendingSavesWaitMs(400);
        addItem(QStringLiteral("Gás"), QStringLiteral("60"));
        m_backend->setHoldUpserts(true);
        logOutConfirmed();
        QDialog *warn = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((warn = visibleDialog(QStringLiteral("pessoalLogoutWarning"))) != nullptr,
                                 kWorkWaitMs);
        QVERIFY(qobject_cast<QMessageBox *>(warn)->text().endsWith(
            QStringLiteral("Falhou a gravação dos Pressupostos (1). Detalhe: timeout")));
        QVERIFY(m_backend->currentSession());
        QVERIFY(answerDialog(QStringLiteral("pessoalLogoutWarning"), QStringLiteral("dialogNo")));
        QTRY_VERIFY(!flow()->logoutInProgress());
        // The held save still lands once it is let through.
        m_backend->setHoldUpserts(false);
        // Running out of time ends only the waiting, not the save: it stays pending, and the count
        // drops to 0 once the released upsert has landed.
        m_backend->releaseAll();
        QTRY_COMPARE(PendingSaves::of(m_backend.get())->pendingCount(), 0);
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Gás")});
    }

    void aYearAFailedSaveLeftUnsavedIsTriedAgainAtSignOut()
    {
        openBudgetPage();
        m_page->sync()->setSaveDelayMs(0);
        m_backend->setFailure(QStringLiteral("upsert"), kTable, QStringLiteral("sem rede"));
        addItem(QStringLiteral("Renda"), QStringLiteral("850"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->sync()->failure(), PressupostosSync::Failure::Save, kWorkWaitMs);
        // The page closes (its one more try fails too); the item stays in memory, unsaved.
        m_shell->sectionStack()->popToRoot();
        QTRY_VERIFY(m_page.isNull());
        // Nothing is pending any more although the item was never stored. The sign-out below
        // therefore cannot go by this count alone; it has to find the unsaved year in memory and
        // try it again.
        QTRY_COMPARE(PendingSaves::of(m_backend.get())->pendingCount(), 0);
        QVERIFY(!storedDescricoes().contains(QStringLiteral("Renda")));

        // Back online: signing out saves it before the session ends, with no warning.
        m_backend->clearFailures();
        logOutConfirmed();
        QTRY_VERIFY(!m_backend->currentSession());
        QVERIFY(!visibleDialog(QStringLiteral("pessoalLogoutWarning")));
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Renda")});
    }

    // Saying no to the first question must leave everything as it was. The page is closed to start
    // its save only after a yes, so here it is still on top of the stack.
    void refusalLeavesThePageOpen()
    {
        openBudgetPage();
        addItem(QStringLiteral("Renda"), QStringLiteral("850"));
        m_shell->logoutButton()->click();
        QVERIFY(answerDialog(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogNo")));
        QTRY_VERIFY(!flow()->logoutInProgress());
        QVERIFY(!m_page.isNull());
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(m_shell->sectionStack()->top(), static_cast<QWidget *>(m_page.data()));
        QVERIFY(m_backend->currentSession());
    }
};

FOLVARIN_QTEST_MAIN(tst_logout_pending_save, TestLogoutPendingSave)

} // namespace tst_logout_pending_save
#include "tst_logout_pending_save.moc"
