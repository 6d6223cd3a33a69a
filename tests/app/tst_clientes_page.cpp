/*
 * Drives the client list page through its real widgets and checks the outcome in three places: the
 * tiles on screen, the repository's list and the row in the store. Each test starts with a fresh
 * signed-in backend, repository, window and page stack from init(), and cleanup() tears them down
 * again. Changes go from a form or menu to the repository, which updates its list at once and
 * writes to the store later, so a test must let pending writes finish before it reads a row.
 * Repository messages are routed to toasts, which is how the failure tests see them.
 */
#include "app/client_repository.h"
#include "app/clientes_page.h"
#include "app/criar_cliente_page.h"
#include "app/editar_cliente_page.h"
#include "platform/backend/embedded_backend.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/tinted_card.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "shell_password_step.h"
#include "shell_store_backend.h"
#include "shell_ui_helpers.h"
#include "test_theme.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_clientes_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("segredo123");

// Reads the row straight from the store, past the repository's list, to prove that a write
// arrived. JSON null means that no row came back, so callers test is_object() for a saved client
// and is_null() for a deleted one.
Json storedRow(ShellStoreBackend &backend, const QString &id)
{
    auto r = backend.selectNow(TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("id"), toStd(id)));
    return r.ok() && r.value.is_array() && !r.value.empty() ? r.value.at(0) : Json(nullptr);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for its
// namesake, and init() and cleanup() run around each row, not just around each test function.
class TestClientesPage : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run; each init() takes its own path inside it.
    QTemporaryDir m_dir;
    // Incremented before use, so the first test stores under "1", the next under "2". This keeps
    // the rows of one test out of the next.
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<QWidget> m_window;
    // Non-owning pointers that init() sets anew for each test. They are stale once cleanup() has
    // destroyed the window.
    ClientRepository *m_repo = nullptr;
    PageStack *m_stack = nullptr;
    ClientesPage *m_page = nullptr;

    // Fills in only the backend and the UI state, as raw pointers, so whatever receives the result
    // must be gone before those two are destroyed.
    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // Finds a tile by its object name, which ends in the client id. The result is null when the
    // client has no tile, which in a long list also covers a client not yet scrolled into view.
    QWidget *tile(const QString &id) const
    {
        return m_page->findChild<QWidget *>(QStringLiteral("clienteTile_") + id);
    }
    // Collects the names of the shown tiles in child order, not by their position on screen.
    // isHidden() reflects a widget's own hidden state, so a tile that is merely scrolled out of
    // view still counts, while one hidden explicitly does not.
    QStringList tileNames() const
    {
        QStringList out;
        for (QLabel *l : m_page->findChildren<QLabel *>(QStringLiteral("clienteNome"))) {
            if (!l->isHidden() && l->parentWidget() && !l->parentWidget()->isHidden())
                out << l->text();
        }
        return out;
    }
    // Finds a menu entry below the tile, so a test can trigger it without opening the menu. It
    // gives null while the tile does not exist, hence the QTRY_VERIFY before the first use after a
    // client is created.
    QAction *menuAction(const QString &id, const char *name) const
    {
        QWidget *t = tile(id);
        return t ? t->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    }
    // Spins the event loop until the repository has no write outstanding. On a timeout the macro
    // returns from this helper only, so the calling test goes on to its next line, already marked
    // as failed.
    void waitWrites() { QTRY_COMPARE_WITH_TIMEOUT(m_repo->pendingWriteCount(), 0, folvarin::test::kWorkWaitMs); }

    // Adds a client the way a user does and returns it without waiting for the write. The last
    // client in the list is taken as the new one, so callers start from an empty list, where a
    // refused form yields null.
    ClientePtr createThroughPage(const QString &nif, const QString &nome)
    {
        QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("criarClienteButton")), Qt::LeftButton);
        auto *form = qobject_cast<CriarClientePage *>(m_stack->top());
        if (!form)
            return {};
        form->findChild<QLineEdit *>(QStringLiteral("nifField"))->setText(nif);
        form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(nome);
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        return m_repo->clientes().empty() ? ClientePtr() : m_repo->clientes().back();
    }

private Q_SLOTS:
    // Sends standard paths to Qt's test locations before any backend is made, so a run does not
    // touch the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        // A null result means the sign-in failed; the reason is then in error and becomes the
        // failure text of the next check.
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 640);
        auto *layout = new QVBoxLayout(m_window.get());
        m_repo = new ClientRepository(m_backend.get(), m_window.get());
        QWidget *window = m_window.get();
        // Without this connection, failures reported by the repository would not reach the screen,
        // and the toast checks below would time out. The window is the context object, so the
        // connection ends with it.
        connect(m_repo, &ClientRepository::message, window, [window](const QString &text) { queueToast(window, text); });
        m_stack = new PageStack(m_window.get());
        // Starts in Portuguese, which is why the expected texts are Portuguese until a test calls
        // setLang().
        m_page = new ClientesPage(services(), m_repo, AppLang::pt);
        m_stack->push(m_page);
        layout->addWidget(m_stack);
        m_window->show();
        // The window must really be on screen before a test relies on isVisible(), geometry or
        // mouse clicks.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    // A very long name is cut with an ellipsis, whole in the tooltip, and never pushes the tile's menu
    // off the window.
    void longNameIsElided_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1024") << 1024;
    }
    void longNameIsElided()
    {
        QFETCH(int, width);
        QString nome;
        // The phrase has 39 characters, so five copies give 195 and a sixth gives 234. Cutting at
        // 200 ends on "Socie", a letter, so trimmed() removes nothing. Another phrase could end on
        // a space at the cut and would fail the size check below.
        while (nome.size() < 200)
            nome += QStringLiteral("Sociedade Agrícola e Comercial do Vale ");
        nome = nome.left(200).trimmed();
        QCOMPARE(nome.size(), 200);
        ClienteFields f;
        f.id = QStringLiteral("longo");
        f.nif = QStringLiteral("123456789");
        f.nome = nome;
        f.responsavel = QStringLiteral("Maria da Conceição Albuquerque de Vasconcelos e Sá Pereira");
        f.anos = {2025, 2026};
        m_repo->addCliente(std::make_shared<Cliente>(std::move(f)));
        waitWrites();
        m_window->resize(width, 640);
        QTRY_COMPARE(m_window->width(), width);
        // Lets the layout settle at the new width before anything is measured.
        QCoreApplication::processEvents();
        QWidget *t = tile(QStringLiteral("longo"));
        QVERIFY(t);
        auto *label = t->findChild<ElidedLabel *>(QStringLiteral("clienteNome"));
        QVERIFY(label);
        // text() keeps the full name even when the label is cut; shownText() is what is painted.
        QCOMPARE(label->text(), nome);
        QVERIFY(label->isElided());
        QVERIFY(label->shownText().endsWith(QString::fromUtf8("…")));
        QTRY_COMPARE(label->toolTip(), nome);
        auto *menu = t->findChild<QToolButton *>(QStringLiteral("clienteMenuButton"));
        QVERIFY(menu->isVisible());
        // Mapped to window coordinates, because the button's own position is relative to its
        // parent. contains() needs the whole button inside, so one that is partly cut off fails
        // too.
        const QRect r(menu->mapTo(m_window.get(), QPoint(0, 0)), menu->size());
        QVERIFY2(m_window->rect().contains(r), qPrintable(QStringLiteral("menu at %1,%2 in %3")
                                                                 .arg(r.x()).arg(r.y()).arg(m_window->width())));
        // Content widened by the name could also scroll sideways instead of being cut, and a
        // horizontal scroll bar would give that away.
        for (QScrollArea *area : m_page->findChildren<QScrollArea *>())
            QVERIFY(!area->horizontalScrollBar()->isVisible());
        if (width == 1024)
            folvarin::test::grabToPng(m_window.get(), QStringLiteral("clientes_long_name_1024"));
    }

    // The window goes first because the page and repository inside it hold raw pointers to the UI
    // state and the backend. In the reverse order they would be left with dangling pointers while
    // they are being destroyed.
    void cleanup()
    {
        m_window.reset();
        m_ui.reset();
        m_backend.reset();
    }

    void emptyListShowsHint()
    {
        auto *empty = m_page->findChild<QLabel *>(QStringLiteral("clientesEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Ainda não tens clientes."));
        // The texts are compared right after the call, with no waiting, so the page must react to
        // a language change synchronously.
        m_ui->setLang(AppLang::en);
        QCOMPARE(empty->text(), QStringLiteral("No clients yet."));
        QCOMPARE(m_page->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->text(),
                 QStringLiteral("New client"));
    }

    // The language travels as an int and is cast back in the test, which spares the enum a
    // metatype declaration. The rows fix three rules: years keep the given order (2027 before
    // 2025), no years shows "-", and an empty contact still leaves the bullet and its space.
    void tileSubtitle_data()
    {
        QTest::addColumn<QString>("responsavel");
        QTest::addColumn<QList<int>>("anos");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt") << "Rita" << QList<int>{2027, 2025} << int(AppLang::pt)
                            << QStringLiteral("NIF: 123456789 • Rita\nAnos: 2027, 2025");
        QTest::newRow("en no years") << "Rita" << QList<int>{} << int(AppLang::en)
                                     << QStringLiteral("NIF: 123456789 • Rita\nYears: -");
        QTest::newRow("no contact") << "" << QList<int>{2026} << int(AppLang::pt)
                                    << QStringLiteral("NIF: 123456789 • \nAnos: 2026");
    }
    void tileSubtitle()
    {
        QFETCH(QString, responsavel);
        QFETCH(QList<int>, anos);
        QFETCH(int, lang);
        ClienteFields f;
        f.id = QStringLiteral("1");
        f.nif = QStringLiteral("123456789");
        f.responsavel = responsavel;
        f.anos = std::vector<int>(anos.begin(), anos.end());
        Cliente c(std::move(f));
        // A static function of the client and the language, so it needs neither a tile nor a
        // repository.
        QTEST(ClientesPage::tileSubtitle(c, AppLang(lang)), "expected");
    }

    void createShowsTileAndSurvivesReload()
    {
        QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("criarClienteButton")), Qt::LeftButton);
        auto *form = qobject_cast<CriarClientePage *>(m_stack->top());
        QVERIFY(form);
        // An invalid form stays open and adds nothing.
        form->findChild<QLineEdit *>(QStringLiteral("nifField"))->setText(QStringLiteral("12345"));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(m_stack->top(), form);
        QVERIFY(m_repo->clientes().empty());
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("nifError"))->text(), QStringLiteral("O NIF deve ter 9 dígitos"));
        // One save reports both problems: the NIF has 5 digits and the name is still empty.
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("nomeError"))->text(), QStringLiteral("Campo obrigatório"));

        form->findChild<QLineEdit *>(QStringLiteral("nifField"))->setText(QStringLiteral("501234567"));
        form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(QStringLiteral("Padaria Sá"));
        form->findChild<QLineEdit *>(QStringLiteral("responsavelField"))->setText(QStringLiteral("Rita"));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        // Back to one page: a successful save closes the form by itself.
        QCOMPARE(m_stack->depth(), 1);
        QCOMPARE(m_repo->clientes().size(), size_t(1));
        // Holding this pointer keeps the old object alive through the reload below. A new object
        // therefore cannot land on the same address, and the identity check stays meaningful.
        const ClientePtr c = m_repo->clientes().front();
        QTRY_VERIFY(tile(c->id()));
        QCOMPARE(tileNames(), QStringList{QStringLiteral("Padaria Sá")});
        waitWrites();

        const Json row = storedRow(*m_backend, c->id());
        QVERIFY(row.is_object());
        QCOMPARE(fromStd(row.at("nome").get<std::string>()), QStringLiteral("Padaria Sá"));
        // An email left blank on the form is stored as null, not as an empty string.
        QVERIFY(row.at("email").is_null());

        // A reload (as at the next sign-in) shows it again.
        bool loaded = false;
        // The list already holds one client before the reload, so its size cannot tell when
        // loading is done; the callback's flag can.
        m_repo->_loadClientesFromDb([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(m_repo->clientes().size(), size_t(1));
        QVERIFY(m_repo->clientes().front() != c);
        QCOMPARE(m_repo->clientes().front()->nome(), QStringLiteral("Padaria Sá"));
        QTRY_COMPARE(tileNames(), QStringList{QStringLiteral("Padaria Sá")});
        // No year was entered on the form, so a new client carries the current one.
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("clienteSubtitle"))->text(),
                 QStringLiteral("NIF: 501234567 • Rita\nAnos: %1").arg(QDate::currentDate().year()));
    }

    void editKeepsIdentityAndData()
    {
        const ClientePtr c = createThroughPage(QStringLiteral("501234567"), QStringLiteral("Loja Velha"));
        QVERIFY(c);
        waitWrites();
        // Indexing creates an empty entry for 2026. It marks data that the edit form does not
        // show, so the test can see whether saving the form drops it.
        c->pessoalPorAno()[2026];
        QTRY_VERIFY(menuAction(c->id(), "editAction"));
        menuAction(c->id(), "editAction")->trigger();
        auto *form = qobject_cast<EditarClientePage *>(m_stack->top());
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->text(), QStringLiteral("Loja Velha"));
        form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(QStringLiteral("Loja Nova"));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        // The edit page asks for every contact field.
        QCOMPARE(m_stack->top(), form);
        form->findChild<QLineEdit *>(QStringLiteral("responsavelField"))->setText(QStringLiteral("Rui"));
        form->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("rui@loja.pt"));
        form->findChild<QLineEdit *>(QStringLiteral("telemovelField"))->setText(QStringLiteral("912345678"));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(m_stack->depth(), 1);

        QCOMPARE(m_repo->clientes().size(), size_t(1));
        // The same object, not a replacement: an edit changes the client in place, so pointers
        // held elsewhere remain valid and see the new name.
        QCOMPARE(m_repo->clientes().front(), c);
        QCOMPARE(c->nome(), QStringLiteral("Loja Nova"));
        QVERIFY(c->pessoalPorAno().contains(2026));
        QCOMPARE(c->anos(), std::vector<int>{QDate::currentDate().year()});
        QTRY_COMPARE(tileNames(), QStringList{QStringLiteral("Loja Nova")});
        waitWrites();
        const Json row = storedRow(*m_backend, c->id());
        QCOMPARE(fromStd(row.at("nome").get<std::string>()), QStringLiteral("Loja Nova"));
        QCOMPARE(fromStd(row.at("email").get<std::string>()), QStringLiteral("rui@loja.pt"));
    }

    void deleteAsksConfirmationThenPassword()
    {
        const ClientePtr c = createThroughPage(QStringLiteral("501234567"), QStringLiteral("Apagável"));
        QVERIFY(c);
        waitWrites();
        const QString id = c->id();

        // Cancelled: nothing happens, no password asked.
        QTRY_VERIFY(menuAction(id, "deleteAction"));
        menuAction(id, "deleteAction")->trigger();
        // trigger() has returned while the dialog is still open. The test depends on this, since a
        // dialog that blocked here could not be answered from the next lines.
        QDialog *confirm = visibleDialog(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Queres mesmo apagar \"Apagável\"?\n(Isto remove o cliente e os anos associados.)"));
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmNo")));
        QVERIFY(!passwordDialogShown(200));
        QCOMPARE(m_repo->clientes().size(), size_t(1));

        // Wrong password: the client stays, "Password inválida." is shown.
        const int signInsBefore = m_backend->signInCount();
        menuAction(id, "deleteAction")->trigger();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(passwordDialogShown());
        QCOMPARE(passwordDialogMessage(),
                 QStringLiteral("Para apagar este cliente, confirma a password da conta: ") + kEmail);
        QVERIFY(answerPassword(QStringLiteral("errada")));
        // Exactly one more sign-in for the wrong password; the cancelled round before it made
        // none, as no password was asked for.
        QTRY_COMPARE(m_backend->signInCount(), signInsBefore + 1);
        QTRY_COMPARE(currentToastText(m_window.get()), QStringLiteral("Password inválida."));
        QCOMPARE(m_repo->clientes().size(), size_t(1));
        QVERIFY(storedRow(*m_backend, id).is_object());

        // The right password: gone from the list and from the store.
        menuAction(id, "deleteAction")->trigger();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(passwordDialogShown());
        QVERIFY(answerPassword(kPassword));
        QTRY_VERIFY(m_repo->clientes().empty());
        waitWrites();
        QVERIFY(storedRow(*m_backend, id).is_null());
        QTRY_VERIFY(m_page->findChild<QLabel *>(QStringLiteral("clientesEmpty"))->isVisible());
        QVERIFY(m_backend->currentSession()); // still signed in
    }

    void tileMenuOffersEditAndDelete()
    {
        const ClientePtr c = createThroughPage(QStringLiteral("501234567"), QStringLiteral("Menu Lda"));
        QVERIFY(c);
        QTRY_VERIFY(tile(c->id()));
        // Gives the new tile its layout before its button is clicked, because the menu opens from
        // there.
        QCoreApplication::processEvents();
        tile(c->id())->findChild<QToolButton *>(QStringLiteral("clienteMenuButton"))->click();
        QMenu *menu = nullptr;
        // The assignment sits inside the condition so that each retry looks for the popup again
        // and the one found is kept in menu.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Editar"));
        // The data strings identify the entries whatever the language, while the texts are
        // translated.
        QCOMPARE(menu->actions().at(0)->data().toString(), QStringLiteral("edit"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Apagar"));
        QCOMPARE(menu->actions().at(1)->data().toString(), QStringLiteral("delete"));
        // The list redraws while the menu is open: nothing changed, so the tile and its entries stay.
        QPointer<QMenu> guard(menu);
        Q_EMIT m_repo->clientesChanged();
        // deleteLater() normally takes effect only once control is back in the event loop. Forcing
        // the pending deletions here makes a wrongly discarded menu or tile disappear before the
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        QCOMPARE(menu->actions().size(), 2);
        // The client goes from the list while the menu is open: the menu survives without its entries.
        m_repo->deleteClienteById(c->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        QCOMPARE(menu->actions().size(), 0);
        menu->close();
    }

    // The tiles are built once: a redraw, a return from another page, a language or theme change,
    // an edit, an addition, a deletion and a reload each touch only the tiles they change.
    void tilesAreBuiltOnceThenFollowChanges()
    {
        // Appending the id completes the NIF: id "2" gives 501234562. Ids must be a single digit
        // to keep it at 9.
        auto make = [](const QString &id, const QString &nome) {
            ClienteFields f;
            f.id = id;
            f.nif = QStringLiteral("50123456") + id;
            f.nome = nome;
            f.responsavel = QStringLiteral("Rita");
            f.anos = {2026};
            return std::make_shared<Cliente>(std::move(f));
        };
        for (const auto &[id, nome] : {std::pair{"1", "Alfa"}, std::pair{"2", "Beta"}, std::pair{"3", "Gama"}})
            m_repo->addCliente(make(QString::fromLatin1(id), QString::fromLatin1(nome)));
        waitWrites();
        QCOMPARE(tileNames(), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")}));
        // A QPointer turns null when its widget is deleted. That is how the test later sees that
        // the third tile is really gone and not just hidden.
        const QPointer<QWidget> t1 = tile(QStringLiteral("1"));
        const QPointer<QWidget> t2 = tile(QStringLiteral("2"));
        const QPointer<QWidget> t3 = tile(QStringLiteral("3"));
        QVERIFY(t1 && t2 && t3);
        // Runs deletions that are still queued, so that a tile about to be replaced does not pass
        // for one that was kept.
        auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        // Leaves out the third tile, which is deleted later on; while it exists it is compared
        // separately.
        auto same = [&] { return tile(QStringLiteral("1")) == t1 && tile(QStringLiteral("2")) == t2; };

        // A redraw and a return from a page above change nothing.
        Q_EMIT m_repo->clientesChanged();
        m_stack->push(new QWidget);
        m_stack->pop();
        settle();
        QVERIFY(same() && tile(QStringLiteral("3")) == t3);

        // A language change sets the texts again on the same tiles.
        m_ui->setLang(AppLang::en);
        settle();
        QVERIFY(same() && tile(QStringLiteral("3")) == t3);
        QCOMPARE(t2->findChild<QLabel *>(QStringLiteral("clienteSubtitle"))->text(),
                 QStringLiteral("NIF: 501234562 • Rita\nYears: 2026"));
        QCOMPARE(menuAction(QStringLiteral("2"), "editAction")->text(), QStringLiteral("Edit"));
        m_ui->setLang(AppLang::pt);

        // A theme change recolours the menu buttons of the same tiles.
        const qint64 iconBefore = t1->findChild<QToolButton *>(QStringLiteral("clienteMenuButton"))->icon().cacheKey();
        folvarin::test::applyTestTheme(false);
        QTRY_VERIFY(t1->findChild<QToolButton *>(QStringLiteral("clienteMenuButton"))->icon().cacheKey() != iconBefore);
        folvarin::test::applyTestTheme(true);
        QVERIFY(same());

        // A year added on the client's pages shows once back, on the same tile.
        m_repo->findById(QStringLiteral("2"))->anos().push_back(2027);
        m_stack->push(new QWidget);
        m_stack->pop();
        QCOMPARE(tile(QStringLiteral("2")), t2.data());
        QCOMPARE(t2->findChild<QLabel *>(QStringLiteral("clienteSubtitle"))->text(),
                 QStringLiteral("NIF: 501234562 • Rita\nAnos: 2026, 2027"));

        // An edit changes its tile's name only; a deletion removes one tile; an addition makes one.
        ClienteFields renamed = m_repo->findById(QStringLiteral("1"))->fields();
        renamed.nome = QStringLiteral("Alfa Nova");
        ClientRepository::applyEdit(*m_repo->findById(QStringLiteral("1")), renamed);
        m_repo->updateCliente(m_repo->findById(QStringLiteral("1")));
        m_repo->deleteClienteById(QStringLiteral("3"));
        m_repo->addCliente(make(QStringLiteral("4"), QStringLiteral("Delta")));
        waitWrites();
        settle();
        QVERIFY(same());
        QVERIFY(!t3);
        QCOMPARE(tileNames(), (QStringList{QStringLiteral("Alfa Nova"), QStringLiteral("Beta"), QStringLiteral("Delta")}));

        // A reload brings new objects for the same clients: the tiles stay and open the new objects.
        const ClientePtr before = m_repo->findById(QStringLiteral("2"));
        bool loaded = false;
        m_repo->_loadClientesFromDb([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        settle();
        QVERIFY(m_repo->findById(QStringLiteral("2")) != before);
        QVERIFY(same());
        ClientePtr opened;
        connect(m_page, &ClientesPage::openRequested, this, [&opened](const ClientePtr &c) { opened = c; });
        // The click is sent to the tile itself and must yield the reloaded object. A tile still
        // tied to the client it was built with would hand out the old one.
        QTest::mouseClick(t2.data(), Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(opened, m_repo->findById(QStringLiteral("2")));
    }

    // A long list opens with the tiles of a screenful; scrolling builds the others as they come
    // into view, each once, in list order and at its place.
    void aLongListBuildsTheTilesInView()
    {
        const QString owner = m_backend->currentSession()->userId;
        Json rows = Json::array();
        for (int k = 0; k < 400; ++k) {
            ClienteFields f;
            f.id = QStringLiteral("k%1").arg(k, 3, 10, QLatin1Char('0'));
            f.nif = QStringLiteral("5%1").arg(k, 8, 10, QLatin1Char('0'));
            f.nome = QStringLiteral("Cliente %1").arg(k);
            f.anos = {2026};
            Json row = Cliente(std::move(f)).toDb(owner);
            // The milliseconds carry k, so each stamp is unique, but the seconds wrap at 60: k =
            // 75 gives 00:00:15.075, and k = 60 gives 00:00:00.060, earlier than k = 1 at
            // 00:00:01.001. Stamp order is thus not k order, so the checks below take first and
            // last from the repository.
            row["created_at"] = toStd(QStringLiteral("2026-01-01T00:00:%1").arg(k % 60, 2, 10, QLatin1Char('0'))
                                      + QStringLiteral(".%1Z").arg(k, 3, 10, QLatin1Char('0')));
            rows.push_back(std::move(row));
        }
        // Goes straight to the store in a single call, so the list is filled by the load alone and
        // not by 400 separate additions.
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), rows, QStringLiteral("id")).ok());
        bool loaded = false;
        m_repo->_loadClientesFromDb([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(m_repo->clientes().size(), size_t(400));
        QCoreApplication::processEvents();

        auto built = [this] { return int(m_page->findChildren<TintedCard *>().size()); };
        // A loose ceiling, well under the 400 clients, so the check does not depend on the exact
        // tile height.
        QVERIFY2(built() > 0 && built() < 60, qPrintable(QString::number(built())));
        QVERIFY(tile(m_repo->clientes().front()->id()));
        QVERIFY(!tile(m_repo->clientes().back()->id()));
        QScrollArea *area = m_page->findChild<QScrollArea *>();
        // Remembered to prove, after scrolling away and back, that the tile was neither destroyed
        // nor built a second time.
        const QPointer<QWidget> first = tile(m_repo->clientes().front()->id());

        // To the end: the last client's tile is built, below the others, and shows in view.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QWidget *last = tile(m_repo->clientes().back()->id());
        QVERIFY(last);
        QVERIFY(last->isVisible());
        QCOMPARE(last->findChild<QLabel *>(QStringLiteral("clienteNome"))->text(), m_repo->clientes().back()->nome());
        // Index 398 is the neighbour of the last client, 399. Comparing the two geometries shows
        // that the tiles are placed in list order.
        QWidget *beforeLast = tile(m_repo->clientes()[398]->id());
        QVERIFY(beforeLast && beforeLast->geometry().bottom() < last->geometry().top());
        // In viewport coordinates, so containment means the whole tile is in view at the end of
        // the scroll range.
        const QRect inView(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(area->viewport()->rect().contains(inView));
        // Jumping to the end adds about one more screenful to the one at the top; the tiles passed
        // over in between must stay unbuilt.
        QVERIFY(built() < 120);
        folvarin::test::grabToPng(m_window.get(), QStringLiteral("clientes_long_list_end"));

        // Back to the top: the first tile is the one built at the start.
        area->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QCOMPARE(tile(m_repo->clientes().front()->id()), first.data());
        if (QWidget *t = tile(m_repo->clientes().front()->id()))
            QVERIFY(t->isVisible());
    }

    void refusedAddVanishesWithMessage()
    {
        // Set before the form is saved, as the write starts with the save.
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"), QStringLiteral("sem ligação"));
        const ClientePtr c = createThroughPage(QStringLiteral("501234567"), QStringLiteral("Efémero"));
        QVERIFY(c); // shown at once
        // The client is shown before the store answers, and the refusal takes it out of the list
        // again.
        QTRY_VERIFY(m_repo->clientes().empty());
        QTRY_COMPARE(currentToastText(m_window.get()),
                     QStringLiteral("Erro a guardar cliente (Supabase): sem ligação"));
        QTRY_VERIFY(m_page->findChild<QLabel *>(QStringLiteral("clientesEmpty"))->isVisible());
    }

    void refusedDeleteIsReported()
    {
        const ClientePtr c = createThroughPage(QStringLiteral("501234567"), QStringLiteral("Teimoso"));
        QVERIFY(c);
        waitWrites();
        // Set only after the first write has finished, and only for removal, so the client is
        // properly stored before its deletion is refused.
        m_backend->setFailure(QStringLiteral("remove"), QStringLiteral("clientes"), QStringLiteral("recusado"));
        QTRY_VERIFY(menuAction(c->id(), "deleteAction"));
        menuAction(c->id(), "deleteAction")->trigger();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(passwordDialogShown());
        QVERIFY(answerPassword(kPassword));
        // The client leaves the list even though the store refuses; the refusal reaches the user
        // through the toast.
        QTRY_VERIFY(m_repo->clientes().empty());
        QTRY_COMPARE(currentToastText(m_window.get()), QStringLiteral("Erro a apagar cliente (Supabase): recusado"));
    }
};

FOLVARIN_QTEST_MAIN(tst_clientes_page, TestClientesPage)

} // namespace tst_clientes_page
#include "tst_clientes_page.moc"
