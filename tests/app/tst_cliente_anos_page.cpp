/*
 * Drives the years page and the hub page as a user would, with clicks, keys and dialog answers,
 * inside a real window that holds a PageStack. A test pushes a page on the stack, opens further
 * pages from it and then looks at the top page, the depth, the texts and the shared client object.
 * The pages are handed pointers to one backend and one UiState, so cleanup has to destroy the
 * window before those two. Where a page may react later than the input, the tests wait with the
 * QTRY macros instead of checking at once.
 */
#include "analysis/future_planner_page.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "backup/client_attachments_page.h"
#include "platform/backend/embedded_backend.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "shell_password_step.h"
#include "shell_store_backend.h"
#include "shell_ui_helpers.h"
#include "simulators/eni_lda_page.h"
#include "simulators/simuladores_veiculos_page.h"
#include "test_main.h"
#include "wallet/carteira_digital_page.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QEnterEvent>
#include <QApplication>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QtTest>

namespace tst_cliente_anos_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The account that init signs in with. The same address has to appear at the end of the password
// prompt when a year is deleted.
const QString kEmail = QStringLiteral("rui@example.com");
const QString kPassword = QStringLiteral("chave-forte-1");

// Only the years vary. The fixed id, names and email are what the title checks and
// hubOpensTheComparison expect to find again on the opened pages.
ClientePtr makeCliente(std::vector<int> anos)
{
    ClienteFields f;
    f.id = QStringLiteral("c1");
    f.nome = QStringLiteral("Oficina Lopes");
    f.responsavel = QStringLiteral("Rui Lopes");
    f.email = QStringLiteral("rui@oficina.pt");
    f.anos = std::move(anos);
    return std::make_shared<Cliente>(std::move(f));
}

// Lists the year tiles a user would still see, in the order findChildren visits them, so a test
// can compare order as well as content.
QStringList yearLabels(QWidget *page)
{
    QStringList out;
    for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("anoLabel"))) {
        // A tile can remain a child of the page for a while after its year is gone. Hidden tiles
        // and those with the "dead" property are skipped so that they do not count as years.
        if (l->parentWidget() && !l->parentWidget()->isHidden() && !l->parentWidget()->property("dead").toBool())
            out << l->text();
    }
    return out;
}

} // namespace

// The fixture puts the stack in a shown window, because visibility, mouse positions and keyboard
// focus mean nothing for a page that is not on screen.
class TestClienteAnosPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child and so deleted with it. The pointer is valid from init until
    // cleanup resets the window.
    PageStack *m_stack = nullptr;

    // Passes plain pointers, so a page made with these services must not outlive m_backend and
    // m_ui. The other services keep their defaults.
    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // Puts the years page on top of the empty root page, at depth 2, and runs the event loop once
    // so the page is laid out before a test touches it.
    ClienteAnosPage *openYears(const ClientePtr &c)
    {
        auto *page = new ClienteAnosPage(services(), c, m_ui->lang());
        m_stack->push(page);
        QCoreApplication::processEvents();
        return page;
    }

    QStringList years(ClienteAnosPage *page)
    {
        QCoreApplication::processEvents();
        // processEvents alone does not reliably carry out deleteLater calls made outside a running
        // event loop, so the deferred deletions are delivered by hand before the tiles are
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return yearLabels(page);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 720);
        auto *layout = new QVBoxLayout(m_window.get());
        // Without margins the pages get the full width of the window, which the checks on buttons
        // staying inside it depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new PageStack(m_window.get());
        // An empty page as the bottom of the stack. It makes the years page a pushed page with
        // something to go back to, and it is what remains at depth 1.
        m_stack->push(new QWidget);
        layout->addWidget(m_stack);
        m_window->show();
        // Waits until the window is really on screen; isVisible checks and simulated clicks depend
        // on that.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    void cleanup()
    {
        // The window goes first, since its pages hold pointers to the UiState and the backend
        // destroyed after it.
        m_window.reset();
        m_ui.reset();
        m_backend.reset();
    }

    void candidatesSkipExistingYears()
    {
        const ClientePtr c = makeCliente({2026, 2030});
        // The current year is passed in as 2026, so the result does not depend on the day the test
        // runs.
        const std::vector<int> cands = ClienteAnosPage::candidateYears(*c, 2026);
        QCOMPARE(cands.front(), 2025);
        QCOMPARE(cands.back(), 2046);
        // The candidates run from 2025 to 20 years past the given one, 2046, which is 22 years.
        // 2026 and 2030 are taken, so 20 are left.
        QCOMPARE(int(cands.size()), 22 - 2);
        QVERIFY(std::find(cands.begin(), cands.end(), 2030) == cands.end());
    }

    void addYearAppendsUnsorted()
    {
        const ClientePtr c = makeCliente({2027});
        ClienteAnosPage *page = openYears(c);
        QSignalSpy changed(page, &ClienteAnosPage::changed);
        QCOMPARE(years(page), QStringList{QStringLiteral("Ano 2027")});

        // Cancelling gives no year.
        page->findChild<QPushButton *>(QStringLiteral("criarAnoButton"))->click();
        // click() has already returned while the dialog is open, so the page does not block in the
        // click handler and the test can look at the dialog and answer it.
        QVERIFY(visibleDialog(QStringLiteral("anoDialog")));
        QVERIFY(answerDialog(QStringLiteral("anoDialog"), QStringLiteral("anoDialogCancel")));
        QCOMPARE(changed.count(), 0);

        page->findChild<QPushButton *>(QStringLiteral("criarAnoButton"))->click();
        QDialog *dialog = visibleDialog(QStringLiteral("anoDialog"));
        QVERIFY(dialog);
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("anoDialogCombo"));
        QCOMPARE(combo->currentText(), QStringLiteral("2025")); // the first candidate is shown
        // findText gives -1 for a missing entry: a year the client already has is not offered
        // again.
        QCOMPARE(combo->findText(QStringLiteral("2027")), -1);
        QVERIFY(answerDialog(QStringLiteral("anoDialog"), QStringLiteral("anoDialogCreate")));
        QCOMPARE(changed.count(), 1);
        // The new year goes to the end, 2027 and then 2025, although it is the earlier one, and
        // the tiles follow the same order.
        QCOMPARE(c->anos(), (std::vector<int>{2027, 2025}));
        QCOMPARE(years(page), (QStringList{QStringLiteral("Ano 2027"), QStringLiteral("Ano 2025")}));
    }

    void addYearWithNoCandidateDoesNothing()
    {
        std::vector<int> all;
        // Fills the whole candidate range, which also ends 20 years after today's, so no year is
        // left to offer.
        for (int y = 2025; y <= QDate::currentDate().year() + 20; ++y)
            all.push_back(y);
        ClienteAnosPage *page = openYears(makeCliente(all));
        QSignalSpy changed(page, &ClienteAnosPage::changed);
        page->findChild<QPushButton *>(QStringLiteral("criarAnoButton"))->click();
        // Gives a dialog that opens a little late the time to appear before its absence is
        // checked.
        QTest::qWait(50);
        QVERIFY(!visibleDialog(QStringLiteral("anoDialog")));
        QCOMPARE(changed.count(), 0);
    }

    // Goes through the ways to refuse before the way to agree, on one page: answering no,
    // cancelling the password and getting it wrong must leave the client untouched, and only yes
    // with the right password removes the year.
    void deleteYearAsksConfirmationThenPassword()
    {
        const ClientePtr c = makeCliente({2026, 2027});
        // Gives 2026 an entry in both per-year maps, so that the end of the test can show which of
        // them a deletion clears.
        c->pessoalPorAno()[2026];
        c->pressupostosPorAnoMes()[2026][1];
        ClienteAnosPage *page = openYears(c);
        QSignalSpy changed(page, &ClienteAnosPage::changed);
        // Looks the button up afresh each time, because the tiles can be rebuilt when the years
        // change and a kept pointer could be stale. A missing tile gives null.
        auto deleteButton = [&](int ano) {
            QWidget *tile = page->findChild<QWidget *>(QStringLiteral("anoTile_%1").arg(ano));
            return tile ? tile->findChild<QToolButton *>(QStringLiteral("deleteAnoButton")) : nullptr;
        };
        QCOMPARE(deleteButton(2026)->toolTip(), QStringLiteral("Eliminar"));

        // No at the question: nothing, and no password asked.
        deleteButton(2026)->click();
        QDialog *confirm = visibleDialog(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Tem a certeza que quer eliminar o ano 2026? Isto remove também os dados associados (ex.: Pessoal)."));
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmNo")));
        // Waits 200 ms for a prompt that must not come: the password is asked for only after a
        // yes.
        QVERIFY(!passwordDialogShown(200));

        // Cancelling the password prompt changes nothing.
        deleteButton(2026)->click();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(passwordDialogShown());
        QCOMPARE(passwordDialogMessage(),
                 QStringLiteral("Para eliminar o ano 2026, confirma a password da conta: ") + kEmail);
        // A null string stands for cancelling the prompt, as opposed to the wrong password typed
        // further down.
        QVERIFY(answerPassword(QString()));
        QTest::qWait(50);

        // A wrong password changes nothing and says so.
        deleteButton(2026)->click();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(answerPassword(QStringLiteral("nao-e-esta")));
        QTRY_COMPARE(currentToastText(m_window.get()), QStringLiteral("Password inválida."));
        // Checked once for all three refusals: if any of them had removed a year or emitted
        // changed, it would show here.
        QCOMPARE(c->anos(), (std::vector<int>{2026, 2027}));
        QCOMPARE(changed.count(), 0);

        deleteButton(2026)->click();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(answerPassword(kPassword));
        // The password is checked asynchronously, so the signal comes some time after the answer
        // and has to be waited for.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(c->anos(), std::vector<int>{2027});
        QVERIFY(!c->pessoalPorAno().contains(2026));
        QVERIFY(c->pressupostosPorAnoMes().contains(2026)); // only the staff entry goes
        QCOMPARE(years(page), QStringList{QStringLiteral("Ano 2027")});

        // The only year gone: the empty hint.
        deleteButton(2027)->click();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(answerPassword(kPassword));
        QTRY_COMPARE(changed.count(), 2);
        auto *empty = page->findChild<QLabel *>(QStringLiteral("anosEmpty"));
        // With no year left the page shows its hint in place of the tiles.
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Ainda não existem anos criados."));
    }

    void englishTexts()
    {
        m_ui->setLang(AppLang::en);
        const ClientePtr c = makeCliente({2026});
        ClienteAnosPage *page = openYears(c);
        QCOMPARE(years(page), QStringList{QStringLiteral("Year 2026")});
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("criarAnoButton"))->text(), QStringLiteral("New Year"));
        // Switches the language while the page is open. Its labels must follow the UiState and not
        // stay in the language the page was built with.
        m_ui->setLang(AppLang::pt);
        QCOMPARE(years(page), QStringList{QStringLiteral("Ano 2026")});
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("anosTitle"))->text(), QStringLiteral("Anos"));
    }

    void tileOpensHubWithSameClient()
    {
        const ClientePtr c = makeCliente({2026});
        ClienteAnosPage *page = openYears(c);
        auto *tile = page->findChild<QWidget *>(QStringLiteral("anoTile_2026"));
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 20));
        auto *hub = qobject_cast<ClienteHubPage *>(m_stack->top());
        QVERIFY(hub);
        // ClientePtr is compared by address, so the hub works on the same object as the years page
        // and edits made in one are seen by the other.
        QCOMPARE(hub->cliente(), c);
        QCOMPARE(hub->ano(), 2026);

        // The keyboard reaches the same: a focused card opens on Enter.
        QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_10"));
        // A strong focus policy lets the card take focus by Tab as well as by click, which is what
        // makes Enter on it useful.
        QCOMPARE(card->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(card, Qt::Key_Return);
        auto *attachments = qobject_cast<ClientAttachmentsPage *>(m_stack->top());
        QVERIFY(attachments);
        QCOMPARE(attachments->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(),
                 QStringLiteral("Anexos — Oficina Lopes • 2026"));
    }

    // Every page pushed from the years page down has its back arrow, and Escape, Alt+Left and the
    // mouse's back button do what the arrow does.
    void everyPushedPageGoesBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("tool");
        const QStringList tools{"Pessoal", "Pressupostos", "Visão Geral", "Demonstrações Financeiras",
                                "Carteira Digital", "Simuladores Veículos", "Projetar o Futuro", "ENI vs LDA",
                                "Relatório", "Anexos", "Diagnóstico"};
        // Four ways back times eleven tools gives 44 rows, each named after both, such as "escape
        // Anexos", so a failure says which pair broke.
        for (const char *way : {"arrow", "escape", "altLeft", "mouseBack"}) {
            for (const QString &tool : tools)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(way), tool)))
                    << QString::fromLatin1(way) << tool;
        }
    }
    void everyPushedPageGoesBack()
    {
        QFETCH(QString, way);
        QFETCH(QString, tool);
        // Uses the way back chosen by the data row after checking the arrow. A failed check leaves
        // only this lambda without going back, so the depth check that follows the call fails too.
        auto goBack = [&](QWidget *page) {
            QAbstractButton *arrow = PageStack::backButtonOf(page);
            QVERIFY2(arrow && arrow->isVisible(), qPrintable(page->objectName()));
            // isVisible stays true for a button pushed past the window's edge, so its rectangle is
            // moved into window coordinates and must lie wholly inside.
            const QRect r(arrow->mapTo(m_window.get(), QPoint(0, 0)), arrow->size());
            QVERIFY2(m_window->rect().contains(r), qPrintable(page->objectName())); // on screen
            if (way == QLatin1String("arrow"))
                QTest::mouseClick(arrow, Qt::LeftButton);
            else if (way == QLatin1String("escape"))
                QTest::keyClick(m_window.get(), Qt::Key_Escape);
            else if (way == QLatin1String("altLeft"))
                QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::AltModifier);
            else
                QTest::mouseClick(page, Qt::BackButton, {}, QPoint(page->width() / 2, page->height() / 2));
        };
        m_window->activateWindow();
        // Qt activates keyboard shortcuts only in an active window, so the Escape and Alt+Left
        // rows would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), folvarin::test::kWorkWaitMs));
        ClienteAnosPage *years = openYears(makeCliente({2026}));
        QTest::mouseClick(years->findChild<QWidget *>(QStringLiteral("anoTile_2026")), Qt::LeftButton, {}, QPoint(40, 20));
        auto *hub = qobject_cast<ClienteHubPage *>(m_stack->top());
        QVERIFY(hub);
        hub->_open(tool);
        QWidget *page = m_stack->top();
        QVERIFY(page != hub);
        // Depth 4 is the root, the years page, the hub and the tool. Each step back below takes
        // one off, and the page on top is compared as well, so a double pop would be noticed.
        QCOMPARE(m_stack->depth(), 4);
        if (tool == QLatin1String("Pressupostos"))
            folvarin::test::grabToPng(m_window.get(), QStringLiteral("budget_page_back_arrow"));
        goBack(page);
        QTRY_COMPARE(m_stack->depth(), 3);
        QCOMPARE(m_stack->top(), hub);
        goBack(hub);
        QTRY_COMPARE(m_stack->depth(), 2);
        QCOMPARE(m_stack->top(), years);
        goBack(years);
        QTRY_COMPARE(m_stack->depth(), 1);
        // On the root nothing is taken: Escape is free for the page again.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(m_stack->depth(), 1);
    }

    // A very long client name is cut in the years page's and the hub's titles; their buttons stay on screen.
    void longNameIsElidedInTheTitles()
    {
        // Narrower than the 1100 pixels set in init, and reached before the page is opened, so the
        // long title has too little room from the start.
        m_window->resize(800, 720);
        QTRY_COMPARE(m_window->width(), 800);
        QString nome;
        // Repeats the phrase until there are at least 200 characters; left(200) below then cuts
        // the name to exactly 200.
        while (nome.size() < 200)
            nome += QStringLiteral("Sociedade Agrícola e Comercial do Vale ");
        // Copies the fields of a ready client so that only the name differs, then builds a new
        // client from them.
        ClienteFields f = makeCliente({2026})->fields();
        f.nome = nome.left(200);
        ClientePtr c = std::make_shared<Cliente>(std::move(f));
        ClienteAnosPage *years = openYears(c);
        auto titleOf = [](QWidget *page) { return page->findChild<ElidedLabel *>(QStringLiteral("appBarTitle")); };
        // Whether the title is cut is known only once the layout has given the label its width, so
        // this is waited for.
        QTRY_VERIFY(titleOf(years)->isElided());
        QCOMPARE(titleOf(years)->toolTip(), c->nome());
        auto *create = years->findChild<QPushButton *>(QStringLiteral("criarAnoButton"));
        // The button's whole rectangle must fall inside the window; a title that did not shrink
        // would push it out on the right.
        QVERIFY(QRect(QPoint(0, 0), m_window->size()).contains(QRect(create->mapTo(m_window.get(), QPoint(0, 0)), create->size())));
        QTest::mouseClick(years->findChild<QWidget *>(QStringLiteral("anoTile_2026")), Qt::LeftButton, {}, QPoint(40, 20));
        auto *hub = qobject_cast<ClienteHubPage *>(m_stack->top());
        QVERIFY(hub);
        QTRY_VERIFY(titleOf(hub)->isElided());
        // text() still gives the full string although the label is cut: eliding changes what is
        // drawn and not what is stored.
        QVERIFY(titleOf(hub)->text().startsWith(c->nome()));
        // A title that could not shrink would raise the minimum width of the layout and force the
        // window wider than 800.
        QVERIFY(m_window->width() == 800);
    }

    // The budget page's own way to the statements comes back to it the same way.
    void budgetStatementsComeBack()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), folvarin::test::kWorkWaitMs));
        ClienteAnosPage *years = openYears(makeCliente({2026}));
        QTest::mouseClick(years->findChild<QWidget *>(QStringLiteral("anoTile_2026")), Qt::LeftButton, {}, QPoint(40, 20));
        auto *hub = qobject_cast<ClienteHubPage *>(m_stack->top());
        QVERIFY(hub);
        hub->_open(QStringLiteral("Pressupostos"));
        QWidget *budget = m_stack->top();
        budget->findChild<QPushButton *>(QStringLiteral("statementsButton"))->click();
        // The statements are the fifth page, above the budget. One Escape has to lead back to the
        // budget and not straight to the hub.
        QCOMPARE(m_stack->depth(), 5);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_COMPARE(m_stack->depth(), 4);
        QCOMPARE(m_stack->top(), budget);
    }

    void hubCards_data()
    {
        // The language travels as an int, a type QtTest columns know without registration, and is
        // cast back to AppLang in the test.
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("pt") << int(AppLang::pt)
                            << QStringList{"1. Pessoal", "2. Pressupostos", "3. Visão Geral", "4. Demonstrações Financeiras",
                                           "5. Carteira Digital", "6. Simuladores Veículos", "7. Projetar o Futuro",
                                           "8. ENI vs LDA", "9. Relatório", "10. Anexos", "11. Diagnóstico"};
        QTest::newRow("en") << int(AppLang::en)
                            << QStringList{"1. Staff", "2. Assumptions", "3. Overview", "4. Financial Statements",
                                           "5. Wallet", "6. Vehicle Simulators", "7. Future Planner",
                                           "8. Sole Trader vs Ltd", "9. Report", "10. Attachments", "11. Diagnostics"};
    }
    void hubCards()
    {
        QFETCH(int, lang);
        QFETCH(QStringList, titles);
        m_ui->setLang(AppLang(lang));
        // The hub is pushed without a years page below it, since it needs only the client, the
        // year and the language.
        auto *hub = new ClienteHubPage(services(), makeCliente({2026}), 2026, AppLang(lang));
        m_stack->push(hub);
        QStringList shown;
        // Object names count from 1, like the numbers in the titles, whereas the list from items()
        // counts from 0: hubCard_1 is items().at(0).
        for (int i = 1; i <= 11; ++i) {
            QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_%1").arg(i));
            QVERIFY(card);
            QCOMPARE(card->size(), QSize(340, 120));
            shown << card->findChild<QLabel *>(QStringLiteral("hubCardTitle"))->text();
        }
        QCOMPARE(shown, titles);
        const auto items = ClienteHubPage::items(AppLang::en);
        // U+2011 is the non-breaking hyphen, which keeps "14-month" on one line. An ordinary
        // hyphen in the text would not match.
        QVERIFY(items.front().description.contains(QStringLiteral("14\u2011month")));
        QCOMPARE(hub->findChild<QLabel *>(QStringLiteral("preReqLine"))->text(),
                 lang == int(AppLang::pt) ? QStringLiteral("1) Pessoal    2) Pressupostos")
                                          : QStringLiteral("1) Staff    2) Assumptions"));
        QCOMPARE(ClienteHubPage::langCode(AppLang(lang)), lang == int(AppLang::en) ? QStringLiteral("en") : QStringLiteral("pt"));
    }

    void hubBadgeShowsDescriptionAfterRest()
    {
        auto *hub = new ClienteHubPage(services(), makeCliente({2026}), 2026, AppLang::pt);
        m_stack->push(hub);
        QCoreApplication::processEvents();
        QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_2"));
        QWidget *badge = card->findChild<QWidget *>(QStringLiteral("hubInfoBadge"));
        QVERIFY(badge);
        QCOMPARE(badge->size(), QSize(36, 36));
        QCOMPARE(badge->cursor().shape(), Qt::WhatsThisCursor);
        // Built by hand with the local, window and global positions and sent straight to the
        // badge, so the test does not depend on where the real mouse pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), badge->mapToGlobal(QPointF(10, 10)));
        QElapsedTimer sinceEnter;
        // Started before the event is sent, so the time measured is never shorter than the badge's
        // own wait.
        sinceEnter.start();
        QApplication::sendEvent(badge, &enter);
        QTest::qWait(100);
        // Not at once: hidden while less than the badge's 250 ms have passed (a loaded machine may
        // take longer than that to come back here).
        const bool shownEarly = QToolTip::isVisible();
        if (sinceEnter.elapsed() < 250)
            QVERIFY(!shownEarly);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), folvarin::test::kWorkWaitMs);
        // Card 2 is the second item, index 1.
        QCOMPARE(QToolTip::text(), ClienteHubPage::items(AppLang::pt).at(1).description);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(badge, &leave);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void hubTitleOfNoToolOpensNothing()
    {
        const ClientePtr c = makeCliente({2026});
        auto *hub = new ClienteHubPage(services(), c, 2026, AppLang::pt);
        m_stack->push(hub);
        // A title that matches no tool is ignored: no page is pushed and the hub stays on top.
        hub->_open(QStringLiteral("Nada disto"));
        QCOMPARE(m_stack->top(), hub);
    }

    void hubWalletCardOpensTheWallet()
    {
        const ClientePtr c = makeCliente({2026});
        auto *hub = new ClienteHubPage(services(), c, 2026, AppLang::pt);
        m_stack->push(hub);
        QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_5"));
        // A real click on card 5, where the tests below call _open directly, so this one also
        // covers the path from the card to the tool.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 60));
        auto *wallet = qobject_cast<CarteiraDigitalPage *>(m_stack->top());
        QVERIFY(wallet);
        QCOMPARE(wallet->cliente(), c);
        QCOMPARE(wallet->ano(), 2026);
        QCOMPARE(wallet->findChild<QLabel *>(QStringLiteral("carteiraTitle"))->text(),
                 QStringLiteral("Oficina Lopes • 2026 • Carteira Digital"));
        m_stack->pop();
        QCOMPARE(m_stack->top(), hub);
    }

    void hubOpensBuiltToolsWithSameClient()
    {
        const ClientePtr c = makeCliente({2026});
        auto *hub = new ClienteHubPage(services(), c, 2026, AppLang::pt);
        m_stack->push(hub);
        // Every card opens its own tool.
        const char *const tools[] = {"PessoalPage", "PressupostosPage", "VisaoGeralPage",
                                     "DemonstracoesFinanceirasPage", "CarteiraDigitalPage", "SimuladoresVeiculosPage",
                                     "FuturePlannerPage", "EniVsLdaPage", "RelatorioDigitalPage",
                                     "ClientAttachmentsPage", "DiagnosticoPage"};
        // A tool added to the hub without a page name here fails at this line, before the loop
        // could read past the end of the array.
        QCOMPARE(ClienteHubPage::items(AppLang::pt).size(), std::size(tools));
        for (size_t i = 0; i < std::size(tools); ++i) {
            hub->_open(ClienteHubPage::items(AppLang::pt).at(i).title);
            QWidget *top = m_stack->top();
            QVERIFY(top != hub);
            // The meta object gives the class name with its namespace, so the prefix is added
            // before comparing. This avoids a cast and an include for each page type.
            QCOMPARE(QString::fromLatin1(top->metaObject()->className()),
                     QStringLiteral("folvarin::") + QLatin1String(tools[i]));
            // Back to the hub after each tool, so that the next one is again compared with the hub
            // below it and the stack does not grow.
            m_stack->pop();
            QCOMPARE(m_stack->top(), hub);
        }

        // The planner card opens the forward planner on the hub's own client object and year.
        hub->_open(ClienteHubPage::items(AppLang::pt).at(6).title);
        auto *planner = qobject_cast<FuturePlannerPage *>(m_stack->top());
        QVERIFY(planner);
        QCOMPARE(planner->cliente(), c);
        QCOMPARE(planner->ano(), 2026);
        QCOMPARE(planner->model()._receitaExtra, 3000.0);
        m_stack->pop();
        QCOMPARE(m_stack->top(), hub);

        hub->_open(ClienteHubPage::items(AppLang::pt).at(5).title);
        auto *vehicles = qobject_cast<SimuladoresVeiculosPage *>(m_stack->top());
        QVERIFY(vehicles);
        QCOMPARE(vehicles->cliente(), c);
        QCOMPARE(vehicles->model().b.nomeCenario, QString::fromUtf8("Elétrico"));
        m_stack->pop();
        QCOMPARE(m_stack->top(), hub);
    }

    // The comparison takes the client's identifying fields and the hub's language code.
    void hubOpensTheComparison()
    {
        const ClientePtr c = makeCliente({2026});
        // Runs once per language with a new hub each time, as the language is given to the hub
        // when it is made.
        for (AppLang lang : {AppLang::pt, AppLang::en}) {
            auto *hub = new ClienteHubPage(services(), c, 2026, lang);
            m_stack->push(hub);
            // The title is taken from the list in the hub's own language, since the titles differ
            // between the two.
            hub->_open(ClienteHubPage::items(lang).at(7).title);
            auto *page = qobject_cast<EniVsLdaPage *>(m_stack->top());
            QVERIFY(page);
            QCOMPARE(page->cliente().clienteId, QStringLiteral("c1"));
            // The client's nome becomes the company name and its responsavel the name of the
            // person, so mixing the two up would fail here or on the next line.
            QCOMPARE(page->cliente().empresaNome, QStringLiteral("Oficina Lopes"));
            QCOMPARE(page->cliente().clienteNome, QStringLiteral("Rui Lopes"));
            QCOMPARE(page->cliente().clienteEmail, QStringLiteral("rui@oficina.pt"));
            QCOMPARE(page->cliente().ano, 2026);
            QCOMPARE(page->isPt(), lang == AppLang::pt);
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("eniLdaTitle"))->text(),
                     QString::fromUtf8("ENI vs LDA • Oficina Lopes • 2026"));
            // Two pops, the comparison and then the hub, so the second language starts from the
            // root page again.
            m_stack->pop();
            m_stack->pop();
        }
    }
};

FOLVARIN_QTEST_MAIN(tst_cliente_anos_page, TestClienteAnosPage)

} // namespace tst_cliente_anos_page
#include "tst_cliente_anos_page.moc"
