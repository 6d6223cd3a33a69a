/*
 * Drives the budget page from the outside: clicks its widgets, fills its dialogs and checks what
 * comes of it. Results are read in three places: the client's own month lists, the texts on screen
 * and the calls the fake backend recorded. Harness builds the client, backend, services and page
 * stack and waits for the page's load, because edits are refused until it has ended; two tests
 * build the page by hand to watch that load. The four test classes cover items, month actions,
 * figures and the page frame, and one entry point at the end runs them in turn.
 */
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"

#include "budget_fake_backend.h"
#include "budget_page_driver.h"
#include "model/aggregations.h"
#include "model/formats.h"
#include "model_fixtures.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_theme.h"

#if __has_include("planning/demonstracoes_financeiras_page.h")
#include "planning/demonstracoes_financeiras_page.h"
#include "test_main.h"
#endif

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace tst_pressupostos_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Some expected texts spell the year out, such as the window title "Alfa Lda • 2026 •
// Pressupostos", so a change here has to reach them too.
constexpr int kAno = 2026;
const Timestamp kT0 = Timestamp::fromParts(kAno, 1, 1, 9);

// The month an item belongs to is the list it is pushed into; `day` only sets its creation time,
// in January at 9:00. Without a description the id is used, which lets a copied item be recognised
// by its text. Tests that add several items give them rising days, so creation order and list
// order agree.
PressupostoItem stored(const QString &id, PressupostoTipo tipo, double valor, int day = 1, const QString &desc = {})
{
    return PressupostoItem(id, tipo, desc.isEmpty() ? id : desc, valor, Timestamp::fromParts(kAno, 1, day, 9));
}

// March holds two other expenses, "111" (80 €) and "222" (20 €), made on the 1st and the 2nd.
ClientePtr twoExpensesInMarch()
{
    // _pressupostosMes gives a reference into the client, so pushing to it changes the client that
    // the page will open.
    ClientePtr c = ClienteYearBuilder(kAno).build();
    _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("111"), PressupostoTipo::outroGasto, 80));
    _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("222"), PressupostoTipo::outroGasto, 20, 2));
    return c;
}

// A page on a page stack, signed in on the fake backend, with its load ended.
struct Harness {
    // ui and backend stand before the stack on purpose: members are destroyed in reverse order, so
    // both outlive the stack and the page on it, which reaches them through the plain pointers in
    // services.
    UiState ui;
    BudgetFakeBackend backend;
    Services services;
    PageStack stack;
    ClientePtr cliente;
    // Turns null by itself once the page is destroyed; the tests on leaving the page wait for
    // exactly that.
    QPointer<PressupostosPage> page;

    // Without a client the page opens on an empty year.
    explicit Harness(ClientePtr c = nullptr, bool waitLoad = true)
        : cliente(c ? c : ClienteYearBuilder(kAno).build())
    {
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        backend.setPassword(QStringLiteral("segredo 1"));
        services.backend = &backend;
        services.ui = &ui;
        // The plain root keeps something under the page: the depth is 2 with the page open, 3 with
        // the statements above it, and 1 again after the page is popped.
        stack.setRoot(new QWidget);
        page = new PressupostosPage(services, cliente, kAno, AppLang::pt);
        stack.push(page);
        stack.resize(1100, 1000);
        // isVisible() is false for whatever lies in a window that is not shown, and many checks
        // below depend on it.
        stack.show();
        // Until the load is answered the add buttons are disabled, so a click made earlier would
        // do nothing. sync() is tested first because it is a pointer.
        if (waitLoad)
            QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
    }

    // A reference into the client that the page edits, not a snapshot: after a click it shows the
    // new state, and it can be read even when the page is gone.
    std::vector<PressupostoItem> &month(int mes) { return _pressupostosMes(*cliente, kAno, mes); }

    // Goes through the month chip, with `mes` from 1 to 12, and expects the page to have changed
    // by the time the click returns.
    void selectMonth(int mes)
    {
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("monthChip_%1").arg(mes)));
        QCOMPARE(page->selectedMonth(), mes);
    }

    // Opens the item dialog from `button`, fills it and confirms.
    void addVia(QAbstractButton *button, const QString &tipoLabel, const QString &descricao, const QString &valor)
    {
        // An empty tipoLabel is how the tests keep the type the dialog opened with; from the
        // floating button that is FSE.
        budgetClick(button);
        // The dialog does not block its caller: the click returns with it already open, which is
        // what lets the test fill it here.
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, tipoLabel, descricao, valor);
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        // The dialog may go only when the event loop runs again, hence a wait and not a plain
        // check.
        QTRY_VERIFY(!budgetItemDialog(page));
    }

    // Empty when no message is showing, which aCoveredPageTakesItsUndoAlong relies on.
    QString toast() { return currentToastText(stack.window()); }

    // Null when no question is open, so tests also use it to check that nothing was asked.
    QDialog *choice() { return budgetChoiceDialog(page); }
    // `key` is the end of the button's object name: "add" presses choice_add. The keys used below
    // are add, replace, delete and cancel.
    void answer(const QString &key)
    {
        QDialog *d = choice();
        QVERIFY(d);
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("choice_") + key));
        QTRY_VERIFY(!choice());
    }
};

} // namespace

// Adding, editing and deleting items through the page's dialog and rows.
class TestPressupostosPageItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Points Qt's standard locations at test folders, so that a run leaves the user's own files
    // and settings alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Follows one new item all the way: dialog defaults, the stored item, the month's figures, and
    // the save that comes later.
    void addFromTheFloatingButton()
    {
        Harness h;
        h.selectMonth(4);
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(h.page);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Adicionar input"));
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("tipoCombo"));
        QCOMPARE(combo->currentText(), QStringLiteral("FSE (serviços externos)"));
        // The combo offers 14 types, and the wallet one is not among them: that item comes from
        // the portfolio value of the year and is not typed by hand.
        QCOMPARE(combo->count(), 14);
        QCOMPARE(combo->findText(QStringLiteral("Ativo financeiro (Carteira)")), -1);
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("valorEdit"))->text(), QStringLiteral("0,00"));
        // Spaces around the description and a grouped amount with the euro sign, as a user might
        // paste them; the item must end up as "Eletricidade" and 1234.56.
        budgetFillItem(d, QString(), QStringLiteral("  Eletricidade "), QStringLiteral("1 234,56 €"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(h.page));

        QCOMPARE(h.month(4).size(), std::size_t(1));
        const PressupostoItem &it = h.month(4)[0];
        QCOMPARE(it.tipo(), PressupostoTipo::fse);
        QCOMPARE(it.descricao(), QStringLiteral("Eletricidade"));
        QCOMPARE(it.valor(), 1234.56);
        // A new item's id is exactly 16 digits. The copy tests build on this form: a copy gets
        // such a number, an underscore and the old id.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{16}$")).match(it.id()).hasMatch());
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiInputsMes")), QStringLiteral("1 234,56 €"));
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("sectionSum_resultados"))->text(),
                 QStringLiteral("1 234,56 €"));
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("tipoCount_fse"))->text(), QStringLiteral("1 movimento"));
        // The edit does not go to the backend at once: a save is pending first, and a single
        // upsert follows within the wait.
        QVERIFY(h.page->sync()->savePending());
        QTRY_COMPARE_WITH_TIMEOUT(h.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
    }

    // A QLabel left to guess its format would take the <b> tags as markup and show only a bold
    // "Luz", so the test checks both the format and the text.
    void typedTextIsShownAsTyped()
    {
        Harness h;
        h.selectMonth(4);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(),
                 QStringLiteral("<b>Luz</b> & gás"), QStringLiteral("3"));
        // Type blocks start folded, even with items in them, so the row is brought on screen
        // before its label is looked at.
        budgetUnfold(h.page, QStringLiteral("tipoToggle_fse"), QStringLiteral("tipoBody_fse"));
        auto *label = budgetWidget<QLabel>(h.page, QStringLiteral("itemDescricao_") + h.month(4)[0].id());
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>Luz</b> & gás"));
    }

    void amounts_data()
    {
        // Each row gives the typed text and the amount to be stored. Stored amounts never carry a
        // sign, so -1 is free to mean that the dialog must refuse the text.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("valor"); // -1: refused
        QTest::newRow("grouped with euro") << "1 234,56 €" << 1234.56;
        QTest::newRow("negative gives absolute") << "-50" << 50.0;
        QTest::newRow("point decimal") << "12.5" << 12.5;
        // An empty field is not an error: it stores an item of 0.
        QTest::newRow("empty is 0") << "" << 0.0;
        QTest::newRow("minus zero is 0") << "-0" << 0.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("abc refused") << "abc" << -1.0;
        // A point is read as the decimal sign, as in "12.5" above, so it cannot also group
        // thousands; only a plain space does that.
        QTest::newRow("point thousands refused") << "1.234,56" << -1.0;
        QTest::newRow("no-break space refused") << "1\u00A0234" << -1.0;
        // These two words are numbers to many parsers, strtod among them, so they need a refusal
        // of their own.
        QTest::newRow("infinity refused") << "inf" << -1.0;
        QTest::newRow("nan refused") << "NaN" << -1.0;
        // An amount the stored document's reader would not take back is refused when typed.
        QTest::newRow("1e300 refused") << "1e300" << -1.0;
        QTest::newRow("a trillion refused") << "1 000 000 000 000" << -1.0;
        // The limit itself is excluded: one cent below a trillion is stored, the trillion above is
        // refused.
        QTest::newRow("just under a trillion") << "999 999 999 999,99" << 999999999999.99;
    }
    // Each row takes one of three ways: stored at the first confirm, stored at the second after a
    // notice about the sign, or refused, corrected and then stored.
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(double, valor);
        Harness h;
        h.selectMonth(2);
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(h.page);
        QVERIFY(d);
        budgetFillItem(d, QString(), QStringLiteral("x"), typed);
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        // Only "-50" gets in here. "-0" also starts with a minus, but its amount is 0, so no
        // notice is expected and the first confirm stores it.
        if (valor > 0 && typed.startsWith(QLatin1Char('-'))) {
            // The sign goes, but not silently: the dialog says so first and keeps what was typed.
            QVERIFY(d->isVisible());
            auto *note = d->findChild<QLabel *>(QStringLiteral("valorError"));
            QVERIFY(note->isVisible());
            // The notice spells out 50,00, so another negative row would need its own expected
            // text.
            QCOMPARE(note->text(), QStringLiteral("Os valores ficam sem sinal: este fica 50,00. O tipo diz se entra ou "
                                                  "sai. Carrega outra vez para confirmar."));
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("valorEdit"))->text(), typed);
            QVERIFY(h.month(2).empty());
            grabToPng(d, QStringLiteral("pressupostos_dialog_negative_amount"));
            // Confirming the same text again is the user's consent, and the amount is stored as
            // 50.
            budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        }
        if (valor < 0) {
            // A refusal keeps the dialog open with the reason beside the field, and nothing
            // reaches the month.
            QVERIFY(d->isVisible());
            auto *err = d->findChild<QLabel *>(QStringLiteral("valorError"));
            QVERIFY(err->isVisible());
            QVERIFY(err->text().startsWith(QStringLiteral("Valor inválido.")));
            QVERIFY(h.month(2).empty());
            // Compared with the row's name in amounts_data; if that row is renamed, the picture is
            // no longer taken.
            if (QTest::currentDataTag() == QLatin1String("point thousands refused"))
                grabToPng(d, QStringLiteral("pressupostos_dialog_invalid_amount"));
            // Corrected, it goes through.
            budgetFillItem(d, QString(), QStringLiteral("x"), QStringLiteral("1234,56"));
            // Typing again is enough to clear the error; it does not wait for the next confirm.
            QVERIFY(!err->isVisible());
            budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
            QTRY_VERIFY(!budgetItemDialog(h.page));
            QCOMPARE(h.month(2)[0].valor(), 1234.56);
        } else {
            QTRY_VERIFY(!budgetItemDialog(h.page));
            QCOMPARE(h.month(2).size(), std::size_t(1));
            QCOMPARE(h.month(2)[0].valor(), valor);
            // -0.0 and 0.0 compare equal, so the line above cannot tell them apart; only the sign
            // bit shows whether "-0" lost its minus.
            QVERIFY(!std::signbit(h.month(2)[0].valor()));
        }
    }

    // Three spaces count as no description, and the type's label is stored in its place. It is
    // stored as text in the language of that moment, so a later change of language does not
    // translate it.
    void blankDescriptionTakesTheTypeLabel()
    {
        Harness h;
        h.selectMonth(2);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("   "),
                 QStringLiteral("10"));
        QCOMPARE(h.month(2)[0].descricao(), QStringLiteral("FSE (serviços externos)"));
        h.ui.setLang(AppLang::en);
        QCOMPARE(h.month(2)[0].descricao(), QStringLiteral("FSE (serviços externos)"));
        // Shows that the page did switch to English, without which the unchanged description above
        // would prove nothing.
        QVERIFY(budgetWidget<QLabel>(h.page, QStringLiteral("pressupostosTitle"))->text().endsWith(QStringLiteral(" • Assumptions")));
    }

    // The add button of a section opens the dialog on a type of that section, the one of a type
    // block on that very type.
    void sectionAndTypeButtonsPreselect()
    {
        Harness h;
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("sectionAdd_caixaOperacional")));
        PressupostosItemDialog *d = budgetItemDialog(h.page);
        QVERIFY(d);
        QCOMPARE(d->findChild<QComboBox *>(QStringLiteral("tipoCombo"))->currentText(),
                 QStringLiteral("Recebimento de clientes (caixa +)"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
        QTRY_VERIFY(!budgetItemDialog(h.page));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("tipoAdd_financiamentoSaida")));
        d = budgetItemDialog(h.page);
        QVERIFY(d);
        QCOMPARE(d->findChild<QComboBox *>(QStringLiteral("tipoCombo"))->currentText(),
                 QStringLiteral("Financiamento (saída de caixa -)"));
        // Leaves by reject() where the first dialog used its cancel button; neither way may add an
        // item.
        d->reject();
        QTRY_VERIFY(!budgetItemDialog(h.page));
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 0);
    }

    // An edit changes the item in place: 111 goes from FSE to revenue and is drawn in another
    // block, yet keeps its id, its creation time and its first place in the month's list.
    void editKeepsIdAndTimeAndMovesBlock()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("111"), PressupostoTipo::fse, 80, 1, QStringLiteral("Luz")));
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("222"), PressupostoTipo::fse, 20, 2, QStringLiteral("Água")));
        Harness h(c);
        h.selectMonth(3);
        budgetUnfold(h.page, QStringLiteral("sectionToggle_resultados"), QStringLiteral("sectionBody_resultados"));
        budgetUnfold(h.page, QStringLiteral("tipoToggle_fse"), QStringLiteral("tipoBody_fse"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemEdit_111")));
        PressupostosItemDialog *d = budgetItemDialog(h.page);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Editar input"));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("valorEdit"))->text(), QStringLiteral("80,00"));
        QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm"))->text(), QStringLiteral("Guardar"));
        // "1234,5" has one decimal; it is stored as 1234.5 and shown with two, as 1 234,50 €.
        budgetFillItem(d, QStringLiteral("Receita (faturação)"), QStringLiteral("Venda"), QStringLiteral("1234,5"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(h.page));

        QCOMPARE(h.month(3).size(), std::size_t(2));
        QCOMPARE(h.month(3)[0].id(), QStringLiteral("111"));
        QCOMPARE(h.month(3)[0].tipo(), PressupostoTipo::receita);
        QCOMPARE(h.month(3)[0].valor(), 1234.5);
        QCOMPARE(h.month(3)[0].criadoEm(), Timestamp::fromParts(kAno, 1, 1, 9));
        // FSE had two items and has lost one to revenue, so its count falls to 1 and takes the
        // singular.
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("tipoCount_fse"))->text(), QStringLiteral("1 movimento"));
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("tipoSum_receita"))->text(), QStringLiteral("1 234,50 €"));
        // Looked up inside the revenue block and not in the whole page, so a row left behind in
        // the FSE block would not pass.
        QVERIFY(budgetWidget<QWidget>(h.page, QStringLiteral("tipoBlock_receita"))->findChild<QWidget *>(QStringLiteral("itemRow_111")));
    }

    // No question comes before a deletion; the undo in its message takes that role. Of 80 + 20 the
    // section keeps 20,00 €.
    void deleteRemovesWithoutAsking()
    {
        Harness h(twoExpensesInMarch());
        h.selectMonth(3);
        budgetUnfold(h.page, QStringLiteral("tipoToggle_outroGasto"), QStringLiteral("tipoBody_outroGasto"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_111")));
        QVERIFY(!h.choice());
        QCOMPARE(h.month(3).size(), std::size_t(1));
        QCOMPARE(h.month(3)[0].id(), QStringLiteral("222"));
        QVERIFY(!budgetWidget<QWidget>(h.page, QStringLiteral("itemRow_111")));
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("sectionSum_outros"))->text(), QStringLiteral("20,00 €"));
        QVERIFY(h.page->sync()->savePending());
    }

    void itemCountsTakeTheSingularForOne_data()
    {
        // The language travels as an int and is cast back with AppLang(lang) in the test.
        QTest::addColumn<int>("lang");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // Zero takes the plural, and the block of a type without items is still there to show it.
        QTest::newRow("pt 0") << int(AppLang::pt) << 0 << QStringLiteral("0 movimentos");
        QTest::newRow("pt 1") << int(AppLang::pt) << 1 << QStringLiteral("1 movimento");
        QTest::newRow("pt 2") << int(AppLang::pt) << 2 << QStringLiteral("2 movimentos");
        QTest::newRow("en 1") << int(AppLang::en) << 1 << QStringLiteral("1 item");
        QTest::newRow("en 3") << int(AppLang::en) << 3 << QStringLiteral("3 items");
    }
    void itemCountsTakeTheSingularForOne()
    {
        QFETCH(int, lang);
        QFETCH(int, count);
        QFETCH(QString, shown);
        ClientePtr c = ClienteYearBuilder(kAno).build();
        for (int i = 0; i < count; ++i)
            _pressupostosMes(*c, kAno, 4).push_back(stored(QStringLiteral("i%1").arg(i), PressupostoTipo::mercadorias, 5, i + 1));
        Harness h(c);
        // Switched after the page was built in Portuguese, so the English rows also check that the
        // counts are written anew.
        h.ui.setLang(AppLang(lang));
        h.selectMonth(4);
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("tipoCount_mercadorias"))->text(), shown);
    }

    // The deletion's message takes the item back to its place, and the next save stores it.
    void undoPutsTheItemBack()
    {
        // The deleted item is the first of three, so putting it back at the end would be noticed:
        // the order has to be 111, 222, 333 again.
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("111"), PressupostoTipo::receita, 10000, 1));
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("222"), PressupostoTipo::receita, 500, 2));
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("333"), PressupostoTipo::fse, 80, 3));
        Harness h(c);
        h.selectMonth(3);
        budgetUnfold(h.page, QStringLiteral("tipoToggle_receita"), QStringLiteral("tipoBody_receita"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_111")));
        QCOMPARE(h.month(3).size(), std::size_t(2));
        QCOMPARE(h.toast(), QStringLiteral("Input eliminado."));
        QAbstractButton *undo = currentToastAction(h.stack.window());
        QVERIFY(undo);
        QCOMPARE(undo->text(), QStringLiteral("Anular"));
        // A message with an action has a duration of its own, apart from the 2000 and 3000 ms that
        // the save messages use.
        QCOMPARE(currentToastDurationMs(h.stack.window()), kActionToastMs);
        grabToPng(h.stack.window(), QStringLiteral("budget_delete_undo"));
        // The deletion's save goes out first.
        QTRY_COMPARE(h.backend.countOf(QStringLiteral("upsert")), 1);
        // Two rows went out, 222 and 333: a save sends the items that remain, not a note that one
        // was deleted.
        QCOMPARE(int(h.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"].size()), 2);

        budgetClick(undo);
        // The undo takes its message away with the click, so it cannot be used twice.
        QVERIFY(!currentToastAction(h.stack.window()));
        QCOMPARE(h.month(3).size(), std::size_t(3));
        QCOMPARE(h.month(3)[0].id(), QStringLiteral("111"));
        QCOMPARE(h.month(3)[0].valor(), 10000.0);
        // The item comes back as it was, creation time included, and not as a new one with the
        // same amount.
        QCOMPARE(h.month(3)[0].criadoEm(), Timestamp::fromParts(kAno, 1, 1, 9));
        QVERIFY(budgetWidget<QWidget>(h.page, QStringLiteral("itemRow_111")));
        // 10 000 + 500 + 80: all three types belong to the results section.
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("sectionSum_resultados"))->text(), QStringLiteral("10 580,00 €"));
        QTRY_COMPARE(h.backend.countOf(QStringLiteral("upsert")), 2);
        // The second save carries all three items although only one came back, and in the order of
        // the month's list.
        const Json data = h.backend.callsOf(QStringLiteral("upsert"))[1].rows["data"];
        QStringList ids;
        for (const Json &e : data)
            ids << QString::fromStdString(e["id"].get<std::string>());
        QCOMPARE(ids, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("333")}));
    }

    // There is one undo at a time and it belongs to the message on screen. Both items are deleted,
    // and the undo then brings back 222 alone.
    void undoGoesWithTheMessageAndThePage()
    {
        Harness h(twoExpensesInMarch());
        h.selectMonth(3);
        budgetUnfold(h.page, QStringLiteral("tipoToggle_outroGasto"), QStringLiteral("tipoBody_outroGasto"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_111")));
        QVERIFY(currentToastAction(h.stack.window()));
        // A later message replaces it, and its undo with it.
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_222")));
        QAbstractButton *undo = currentToastAction(h.stack.window());
        QVERIFY(undo);
        budgetClick(undo);
        QCOMPARE(h.month(3).size(), std::size_t(1));
        QCOMPARE(h.month(3)[0].id(), QStringLiteral("222"));

        // Leaving the page takes the undo along.
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_222")));
        QVERIFY(currentToastAction(h.stack.window()));
        // Taken before the pop, so the check afterwards looks at the same window the message was
        // in.
        QWidget *window = h.stack.window();
        h.stack.pop();
        QTRY_VERIFY(!h.page);
        QVERIFY(!currentToastAction(window));
        // Leaving is not an undo: 111 and 222 both stay deleted in the client, which outlives the
        // page.
        QVERIFY(h.month(3).empty());
    }

    // The statements opened above the page take the deletion's message along: no undo is left on
    // screen to act behind the figures they show, and the deletion stands.
    void aCoveredPageTakesItsUndoAlong()
    {
#if __has_include("planning/demonstracoes_financeiras_page.h")
        // The condition sits inside the body so that the test exists in both builds; without the
        // statements page it is reported as skipped.
        Harness h(twoExpensesInMarch());
        h.selectMonth(3);
        budgetUnfold(h.page, QStringLiteral("tipoToggle_outroGasto"), QStringLiteral("tipoBody_outroGasto"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("itemDelete_111")));
        QVERIFY(currentToastAction(h.stack.window()));

        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("statementsButton")));
        QVERIFY(qobject_cast<DemonstracoesFinanceirasPage *>(h.stack.top()));
        QVERIFY(!currentToastAction(h.stack.window()));
        // The whole message has to go, not just its button.
        QCOMPARE(h.toast(), QString());
        grabToPng(h.stack.window(), QStringLiteral("budget_undo_covered"));

        h.stack.pop();
        QCOMPARE(h.stack.top(), h.page.data());
        // Coming back does not revive the undo either; 111 stays deleted.
        QVERIFY(!currentToastAction(h.stack.window()));
        QCOMPARE(h.month(3).size(), std::size_t(1));
        QCOMPARE(h.month(3)[0].id(), QStringLiteral("222"));
#else
        QSKIP("no statements page in this build");
#endif
    }

    // Whether a section starts open depends on its sum and not on its number of items: results
    // holds one item of 0 and stays folded, while the other section has 10 and opens. Type blocks
    // start folded even with a sum.
    void foldingFollowsTheSums()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 5).push_back(stored(QStringLiteral("z"), PressupostoTipo::receita, 0));
        _pressupostosMes(*c, kAno, 5).push_back(stored(QStringLiteral("o"), PressupostoTipo::outroProveito, 10));
        Harness h(c);
        h.selectMonth(5);
        // isHidden() asks about the widget's own state, so a folded or covered parent does not
        // change the answer.
        QVERIFY(budgetWidget<QWidget>(h.page, QStringLiteral("sectionBody_resultados"))->isHidden());
        QVERIFY(!budgetWidget<QWidget>(h.page, QStringLiteral("sectionBody_outros"))->isHidden());
        QVERIFY(budgetWidget<QWidget>(h.page, QStringLiteral("tipoBody_outroProveito"))->isHidden());
        // The user's folding survives a redraw.
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("tipoToggle_outroProveito")));
        // June is drawn in between, so May's blocks have to take the user's choice from what the
        // page remembers.
        h.selectMonth(6);
        h.selectMonth(5);
        QVERIFY(!budgetWidget<QWidget>(h.page, QStringLiteral("tipoBody_outroProveito"))->isHidden());
    }

    // Builds the page by hand because the backend must be holding its answers, and know which one
    // to give, before the page asks.
    void editsWaitForTheLoad()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        UiState ui;
        BudgetFakeBackend backend;
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        // Answers are now queued until releaseAll(), which freezes the page in the middle of its
        // load.
        backend.setHold(true);
        backend.setSelectResult(Result<Json>::success(Json::parse(
            R"({"data":[{"mes":1,"id":"s","tipo":"receita","valor":5,"criadoEm":"2026-01-01T09:00:00.000"}]})")));
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new PressupostosPage(s, c, kAno, AppLang::pt);
        stack.push(page);
        stack.show();
        // The one waiting call is the load itself; the checks that follow describe the page while
        // it is unanswered.
        QTRY_COMPARE(backend.pendingCount(), 1);
        QVERIFY(!budgetWidget<QPushButton>(page, QStringLiteral("addFab"))->isEnabled());
        QVERIFY(!budgetWidget<QToolButton>(page, QStringLiteral("sectionAdd_resultados"))->isEnabled());
        QVERIFY(budgetWidget<QLabel>(page, QStringLiteral("syncBanner"))->isVisible());
        backend.releaseAll();
        QTRY_VERIFY(budgetWidget<QPushButton>(page, QStringLiteral("addFab"))->isEnabled());
        QVERIFY(!budgetWidget<QLabel>(page, QStringLiteral("syncBanner"))->isVisible());
        // The row said "mes":1, so it must appear in January of the very client the test made: the
        // load fills that object.
        QCOMPARE(_pressupostosMes(*c, kAno, 1)[0].id(), QStringLiteral("s"));
    }
};

// Copying the previous month and clearing a month.
class TestPressupostosPageMonthActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // January has no earlier month in the year to copy from, so both the button and the menu entry
    // are off.
    void copyIsOffInJanuary()
    {
        Harness h;
        h.selectMonth(1);
        QVERIFY(!budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton"))->isEnabled());
        QVERIFY(!h.page->findChild<QAction *>(QStringLiteral("actCopyPrevious"))->isEnabled());
        // An empty month: the card's clear is off, the menu's stays on.
        QVERIFY(!budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton"))->isEnabled());
        QVERIFY(h.page->findChild<QAction *>(QStringLiteral("actClearMonth"))->isEnabled());
        // January is empty here and February's button is on all the same: an empty source is only
        // reported after the click, as copyFromAMonthWithOnlyTheWalletItem shows.
        h.selectMonth(2);
        QVERIFY(budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton"))->isEnabled());
    }

    // "add" keeps the month's own items in front and appends the copies in the order of the
    // source. A copy's id is a new 16-digit number, an underscore and the id it was copied from.
    void copyAddsAfterExistingItems()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 2).push_back(stored(QStringLiteral("111"), PressupostoTipo::receita, 1000));
        _pressupostosMes(*c, kAno, 2).push_back(stored(QStringLiteral("222"), PressupostoTipo::fse, 300, 2));
        _pressupostosMes(*c, kAno, 3).push_back(stored(QStringLiteral("own"), PressupostoTipo::fse, 5));
        Harness h(c);
        h.selectMonth(3);
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton")));
        QVERIFY(h.choice());
        QCOMPARE(h.choice()->findChild<QLabel *>(QStringLiteral("choiceText"))->text(),
                 QStringLiteral("Este mês já tem inputs. Queres substituir ou adicionar?"));
        QCOMPARE(h.choice()->findChild<QPushButton *>(QStringLiteral("choice_replace"))->text(), QStringLiteral("Substituir"));
        h.answer(QStringLiteral("add"));
        const auto &m3 = h.month(3);
        QCOMPARE(m3.size(), std::size_t(3));
        QCOMPARE(m3[0].id(), QStringLiteral("own"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{16}_111$")).match(m3[1].id()).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{16}_222$")).match(m3[2].id()).hasMatch());
        QCOMPARE(m3[1].valor(), 1000.0);
        // The description is the old id because stored() fell back to it, so this shows that the
        // text is copied and not made from the new id.
        QCOMPARE(m3[2].descricao(), QStringLiteral("222"));
        QCOMPARE(h.toast(), QStringLiteral("Inputs copiados com sucesso."));
        // 5 of its own + 1000 + 300 copied.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiInputsMes")), QStringLiteral("1 305,00 €"));

        // A copy of the copy carries two prefixes.
        h.selectMonth(4);
        // April is empty, so there is nothing to add to: the question changes and offers no add
        // button.
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton")));
        QCOMPARE(h.choice()->findChild<QLabel *>(QStringLiteral("choiceText"))->text(),
                 QStringLiteral("Queres copiar os inputs do mês anterior?"));
        QVERIFY(!h.choice()->findChild<QPushButton *>(QStringLiteral("choice_add")));
        h.answer(QStringLiteral("replace"));
        QCOMPARE(h.month(4).size(), std::size_t(3));
        // April takes March's order: the copy of "own" comes first and 111 second. March's 111 was
        // already a copy, hence the two numbers before it.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{16}_[0-9]{16}_111$")).match(h.month(4)[1].id()).hasMatch());
    }

    // Cancelling leaves June as it was. The menu entry then asks the same question as the button,
    // and replacing puts May's item in the place of June's own.
    void copyReplaceAndCancel()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 5).push_back(stored(QStringLiteral("p"), PressupostoTipo::receita, 10));
        _pressupostosMes(*c, kAno, 6).push_back(stored(QStringLiteral("own"), PressupostoTipo::fse, 5));
        Harness h(c);
        h.selectMonth(6);
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton")));
        h.answer(QStringLiteral("cancel"));
        QCOMPARE(h.month(6).size(), std::size_t(1));
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 0);
        h.page->findChild<QAction *>(QStringLiteral("actCopyPrevious"))->trigger();
        h.answer(QStringLiteral("replace"));
        QCOMPARE(h.month(6).size(), std::size_t(1));
        QVERIFY(h.month(6)[0].id().endsWith(QStringLiteral("_p")));
    }

    void copyFromAMonthWithOnlyTheWalletItem()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        // A portfolio value for the year is what gives a month its automatic wallet item.
        c->carteiraPorAno()[kAno].valorAtualEur = 1500;
        Harness h(c);
        h.selectMonth(7);
        h.selectMonth(8); // July now holds the automatic item only
        QCOMPARE(h.month(7).size(), std::size_t(1));
        // July's list is not empty, but an automatic item does not count as something to copy: no
        // question is asked, and the message says there are no inputs.
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("copyPreviousButton")));
        QVERIFY(!h.choice());
        QCOMPARE(h.toast(), QStringLiteral("O mês anterior não tem inputs."));
    }

    // Clearing takes two steps, a question and then the password, and each is tried with a refusal
    // before the run that goes through.
    void clearMonthBehindThePassword()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        _pressupostosMes(*c, kAno, 9).push_back(stored(QStringLiteral("a"), PressupostoTipo::fse, 10));
        Harness h(c);
        h.selectMonth(9);
        // Refused at the first question: nothing asked further.
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton")));
        QCOMPARE(h.choice()->findChild<QLabel *>(QStringLiteral("choiceText"))->text(),
                 QStringLiteral("Tens a certeza que queres apagar todos os inputs deste mês?"));
        h.answer(QStringLiteral("cancel"));
        QCOMPARE(h.month(9).size(), std::size_t(1));

        // A wrong password leaves the month as it is.
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton")));
        h.answer(QStringLiteral("delete"));
        QVERIFY(budgetPasswordDialog(h.page));
        budgetConfirmPassword(h.page, QStringLiteral("errada"));
        // The password is checked by signing in again on the backend, so the attempt shows up as a
        // signIn call.
        QTRY_COMPARE(h.backend.countOf(QStringLiteral("signIn")), 1);
        QTRY_COMPARE(h.toast(), QStringLiteral("Password inválida."));
        QCOMPARE(h.month(9).size(), std::size_t(1));

        // The right one clears it.
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton")));
        h.answer(QStringLiteral("delete"));
        budgetConfirmPassword(h.page, QStringLiteral("segredo 1"));
        // The month is emptied only once the sign-in is answered, hence the wait.
        QTRY_VERIFY(h.month(9).empty());
        // last() because the wrong attempt is still the first signIn on record. The email comes
        // from the session; the user types only the password.
        QCOMPARE(h.backend.callsOf(QStringLiteral("signIn")).last().email, QStringLiteral("ana@alfa.pt"));
        QCOMPARE(h.backend.callsOf(QStringLiteral("signIn")).last().password, QStringLiteral("segredo 1"));
        QTRY_COMPARE(h.toast(), QStringLiteral("Mês limpo."));
        QVERIFY(!budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(h.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        // September held the only item of the year, and the save still goes out, with an empty
        // list. Were it left out, the old item would stay stored.
        QCOMPARE(h.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"], Json::array());
    }
};

// The summary and the cash preview against figures worked out by hand.
class TestPressupostosPageFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every figure of March is checked against the same set of items: the month alone, the year to
    // date, and the section sum.
    void monthThreeByHand()
    {
        using T = PressupostoTipo;
        // One employee hired the year before: gross 1200 + 150 meal + 2/12 of 1200 = 1550, employer
        // charges 23.75% = 368.125, insurance 1% = 15.5: 1933.625 a month.
        ClientePtr c = ClienteYearBuilder(kAno)
                           .item(1, T::recebimentoClientes, 8000)
                           .item(1, T::pagamentoFornecedores, 2500)
                           .item(1, T::receita, 10000)
                           .item(2, T::recebimentoClientes, 11000)
                           .item(2, T::ativo, 3000)
                           .item(2, T::financiamentoEntrada, 5000)
                           .item(3, T::recebimentoClientes, 10500)
                           .item(3, T::pagamentoOutros, 400)
                           .item(3, T::financiamentoSaida, 500)
                           .item(3, T::receita, 11000)
                           .item(3, T::recebimentoOutros, 100)
                           .funcionario(QStringLiteral("f1"), 1200, 150, kAno - 1, 11)
                           .build();
        Harness h(c);
        h.selectMonth(3);
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiMes")), QStringLiteral("Março"));
        // 10 500 + 400 + 500 + 11 000 + 100: a plain total of March's inputs, whatever their
        // direction, and without payroll.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiInputsMes")), QStringLiteral("22 500,00 €"));
        // 1933.625 rounded up to the cent.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiPessoalMes")), QStringLiteral("1 933,63 €"));
        // 29 600 received - 2 900 paid - 3 000 capex + 5 000 - 500 financing - 5 800.875 payroll
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiCaixaFimMes")), QStringLiteral("22 399,13 €"));
        // 10 500 from clients + 100 from others. The 11 000 of revenue is invoicing and not cash,
        // so it stays out.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiEntradasMes")), QStringLiteral("10 600,00 €"));
        // 400 paid + 500 of financing + 1933.625 of payroll = 2833.625.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiSaidasMes")), QStringLiteral("2 833,63 €"));
        // Three months of 1933.625 make 5800.875; the total is rounded once, for three times the
        // rounded month would give 5 800,89.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiPessoalYtd")), QStringLiteral("5 800,88 €"));
        // 29 600 received + 5 000 of financing.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiEntradasYtd")), QStringLiteral("34 600,00 €"));
        // 2 900 paid + 3 000 capex + 500 financing + 5 800.875 payroll = 12 200.875. Taken from
        // the 34 600 that came in, this leaves the 22 399.125 of the closing cash above.
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiSaidasYtd")), QStringLiteral("12 200,88 €"));
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiPeriodo")), QStringLiteral("Jan–Março"));
        // 10 500 + 400 + 100: receipts and payments are added without a sign, and the 500 of
        // financing belongs to another section.
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("sectionSum_caixaOperacional"))->text(),
                 QStringLiteral("11 000,00 €"));

        h.ui.setLang(AppLang::en);
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiPeriodo")), QStringLiteral("Jan–March"));
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiMes")), QStringLiteral("March"));
    }

    // The wallet value of 1500 enters the month's total, 1 600 with the 100 of FSE, but the
    // results section shows 100 and no row is drawn for it.
    void walletValueCountsButIsNeitherShownNorSaved()
    {
        using T = PressupostoTipo;
        ClientePtr c = ClienteYearBuilder(kAno).item(4, T::fse, 100).build();
        c->carteiraPorAno()[kAno].valorAtualEur = 1500;
        Harness h(c);
        h.selectMonth(4);
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiInputsMes")), QStringLiteral("1 600,00 €"));
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("sectionSum_resultados"))->text(), QStringLiteral("100,00 €"));
        QVERIFY(!budgetWidget<QWidget>(h.page, QStringLiteral("itemRow__AUTO_CARTEIRA_VALOR")));
        h.selectMonth(5);
        QCOMPARE(budgetKpi(h.page, QStringLiteral("kpiInputsMes")), QStringLiteral("1 500,00 €"));
        // May holds nothing but the automatic item, and that is enough to turn the clear button
        // on, although the copy treats such a month as empty.
        QVERIFY(budgetWidget<QPushButton>(h.page, QStringLiteral("clearMonthButton"))->isEnabled());
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("x"),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(h.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        const Json data = h.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"];
        // April's FSE and the item just added in May. Both months were visited and have their
        // wallet item, and neither may be sent.
        QCOMPARE(int(data.size()), 2);
        for (const Json &e : data)
            QVERIFY(e["id"] != Json("_AUTO_CARTEIRA_VALOR"));
    }

    // Makes pictures to look at, in both themes; the check itself is only that the file was
    // written.
    void screenshots()
    {
        using T = PressupostoTipo;
        ClientePtr c = ClienteYearBuilder(kAno, QStringLiteral("c1"), QStringLiteral("Alfa Consultores Lda"))
                           .item(2, T::recebimentoClientes, 11000, QStringLiteral("Avenças de janeiro"))
                           .item(3, T::receita, 12500, QStringLiteral("Avenças de março"))
                           .item(3, T::fse, 840.5, QStringLiteral("Contabilidade e software"))
                           .item(3, T::mercadorias, 2300)
                           .item(3, T::recebimentoClientes, 10500, QStringLiteral("Recebimentos de fevereiro"))
                           .item(3, T::pagamentoFornecedores, 1900)
                           .item(3, T::ativo, 1499.99, QStringLiteral("Portátil"))
                           .item(3, T::financiamentoEntrada, 5000, QStringLiteral("Linha de crédito"))
                           .item(3, T::outroGasto, 60)
                           .funcionario(QStringLiteral("f1"), 1200, 150, kAno - 1, 11)
                           .build();
        c->carteiraPorAno()[kAno].valorAtualEur = 2750;
        for (bool dark : {true, false}) {
            // The theme goes in before the page is built, and setDark() below tells the shared
            // state the same.
            applyTestTheme(dark);
            Harness h(c);
            h.ui.setDark(dark);
            h.selectMonth(3);
            budgetUnfold(h.page, QStringLiteral("tipoToggle_receita"), QStringLiteral("tipoBody_receita"));
            budgetUnfold(h.page, QStringLiteral("tipoToggle_fse"), QStringLiteral("tipoBody_fse"));
            // Taller than the 1000 of Harness, to make room for the two unfolded blocks.
            h.stack.resize(1100, 1750);
            const QString path = grabToPng(&h.stack, dark ? QStringLiteral("pressupostos_dark")
                                                          : QStringLiteral("pressupostos_light"));
            QVERIFY(QFile::exists(path));
        }
    }
};

// The title bar's month controls, save now and the close.
class TestPressupostosPageFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The first month shown is that of the day the test runs, whatever year the page was opened
    // for. Opening costs a single read.
    void startsOnTheCurrentMonth()
    {
        Harness h;
        QCOMPARE(h.page->selectedMonth(), QDate::currentDate().month());
        QCOMPARE(budgetWidget<QLabel>(h.page, QStringLiteral("pressupostosTitle"))->text(),
                 QStringLiteral("Alfa Lda • 2026 • Pressupostos"));
        QCOMPARE(h.backend.countOf(QStringLiteral("select")), 1);
    }

    void monthControls()
    {
        Harness h;
        auto *combo = budgetWidget<QComboBox>(h.page, QStringLiteral("monthCombo"));
        combo->setCurrentIndex(10);
        // Setting the index from code does not emit activated(), which Qt keeps for the user's
        // choice, so the test emits it itself. Index 10 is November, month 11.
        Q_EMIT combo->activated(10);
        QCOMPARE(h.page->selectedMonth(), 11);
        // Combo, chips and sheet show one and the same month: here the chip follows the combo, and
        // further down the combo follows the sheet.
        QVERIFY(budgetWidget<QPushButton>(h.page, QStringLiteral("monthChip_11"))->isChecked());
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("monthSheetButton")));
        QDialog *sheet = h.page->findChild<QDialog *>(QStringLiteral("monthSheet"));
        QVERIFY(sheet && sheet->isVisible());
        budgetClick(sheet->findChild<QPushButton *>(QStringLiteral("sheetChip_2")));
        // Picking a month closes the sheet; there is nothing to confirm.
        QTRY_VERIFY(!h.page->findChild<QDialog *>(QStringLiteral("monthSheet")));
        QCOMPARE(h.page->selectedMonth(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("Fevereiro"));
        // The year is read once, so moving between months neither reads nor saves.
        QCOMPARE(h.backend.countOf(QStringLiteral("select")), 1);
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 0);
    }

    // The floating button never covers the last row: at the end of the list there is room for it.
    void floatingButtonLeavesRoomAtTheEnd()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        // Six rows in one unfolded block make the list longer than the 600 pixels the window gets.
        for (int i = 0; i < 6; ++i)
            _pressupostosMes(*c, kAno, 2).push_back(stored(QStringLiteral("o%1").arg(i), PressupostoTipo::outroGasto, 10.0 + i, i + 1));
        Harness h(c);
        h.selectMonth(2);
        h.stack.resize(900, 600);
        budgetUnfold(h.page, QStringLiteral("tipoToggle_outroGasto"), QStringLiteral("tipoBody_outroGasto"));
        auto *scroll = budgetWidget<QScrollArea>(h.page, QStringLiteral("pressupostosScroll"));
        // The scroll range exists only after the layout has run; set earlier, the maximum would
        // still be 0 and the list would stay at the top.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        auto *fab = budgetWidget<QPushButton>(h.page, QStringLiteral("addFab"));
        const QRect fabRect = fab->geometry();
        int seen = 0;
        // Checks each button on screen at the end of the list, mapped to the page's coordinates,
        // against the floating button's rectangle.
        for (QAbstractButton *b : scroll->widget()->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            const QRect r(b->mapTo(h.page, QPoint(0, 0)), b->size());
            // A button scrolled out of view still counts as visible to Qt, so those outside the
            // viewport are left out here.
            if (!QRect(QPoint(0, 0), scroll->viewport()->size()).translated(scroll->viewport()->mapTo(h.page, QPoint(0, 0))).intersects(r))
                continue;
            ++seen;
            QVERIFY2(!r.intersects(fabRect), qPrintable(b->objectName()));
        }
        // With no button on screen the loop would pass without having compared anything.
        QVERIFY(seen > 0);
    }

    // The item is still waiting for its delayed save when the arrow is pressed; the page goes and
    // the upsert arrives all the same.
    void backArrowClosesThePageAndSavesWhatIsPending()
    {
        Harness h;
        h.selectMonth(2);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("x"),
                 QStringLiteral("5"));
        auto *back = budgetWidget<QToolButton>(h.page, QStringLiteral("backButton"));
        QVERIFY(back && back->isVisible());
        QCOMPARE(PageStack::backButtonOf(h.page), back);
        QCOMPARE(back->mapTo(h.page, QPoint(0, 0)).x() < 40, true); // at the left of the title bar
        budgetClick(back);
        // Only the plain root is left on the stack.
        QCOMPARE(h.stack.depth(), 1);
        QTRY_COMPARE(h.backend.countOf(QStringLiteral("upsert")), 1);
    }

    void saveNowSaysSaved()
    {
        Harness h;
        h.selectMonth(2);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("x"),
                 QStringLiteral("5"));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("saveNowButton")));
        QTRY_COMPARE(h.toast(), QStringLiteral("Guardado."));
        // Waits past the delay of the automatic save: the count stays at 1 only if saving by hand
        // also settled the save that was pending.
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 1);
    }

    // Follows one unsaved change through an automatic save that fails, a failed save by hand and
    // one that works. The banner stays until the last of these.
    void failedSaveIsShownAndRetried()
    {
        Harness h;
        h.backend.setUpsertResult(Result<Json>::failure({QStringLiteral("sem ligação"), 0, QString()}));
        h.selectMonth(2);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("x"),
                 QStringLiteral("5"));
        auto *banner = budgetWidget<QLabel>(h.page, QStringLiteral("syncBanner"));
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(banner->text().startsWith(QStringLiteral("Não foi possível guardar na cloud (sem ligação).")));
        grabToPng(&h.stack, QStringLiteral("pressupostos_save_failed"));
        h.ui.setLang(AppLang::en);
        // The banner's own words change with the language, while the backend's message in brackets
        // is shown as it came.
        QVERIFY(banner->text().startsWith(QStringLiteral("Could not save to the cloud (sem ligação).")));
        h.ui.setLang(AppLang::pt);

        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("saveNowButton")));
        QTRY_COMPARE(h.toast(), QStringLiteral("Não foi possível guardar agora."));
        // The failure message stays for 3000 ms, the one for success further down for 2000.
        QCOMPARE(currentToastDurationMs(h.stack.window()), 3000);
        QVERIFY(banner->isVisible());

        h.backend.setUpsertResult(Result<Json>::success(Json::array()));
        budgetClick(budgetWidget<QToolButton>(h.page, QStringLiteral("saveNowButton")));
        QTRY_COMPARE(h.toast(), QStringLiteral("Guardado."));
        QCOMPARE(currentToastDurationMs(h.stack.window()), 2000);
        QVERIFY(!banner->isVisible());
        // A failed save does not switch syncing off for good: after the success it is on.
        QVERIFY(h.page->sync()->syncEnabled());
    }

    // Built by hand because the failing answer must be in place before the page starts its load,
    // and because Harness would wait for a load that succeeds.
    void failedLoadIsShown()
    {
        ClientePtr c = ClienteYearBuilder(kAno).build();
        UiState ui;
        BudgetFakeBackend backend;
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        backend.setSelectResult(Result<Json>::failure({QStringLiteral("timeout"), 0, QString()}));
        Services s;
        s.backend = &backend;
        s.ui = &ui;
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new PressupostosPage(s, c, kAno, AppLang::en);
        stack.push(page);
        stack.show();
        auto *banner = budgetWidget<QLabel>(page, QStringLiteral("syncBanner"));
        QTRY_VERIFY(banner->text().startsWith(QStringLiteral("Could not load the saved assumptions (timeout).")));
        QVERIFY(banner->isVisible());
        // Until the row is read the year takes no changes: a save would replace what is stored.
        QVERIFY(!budgetWidget<QPushButton>(page, QStringLiteral("addFab"))->isEnabled());
        auto *retry = budgetWidget<QPushButton>(page, QStringLiteral("syncRetry"));
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        grabToPng(&stack, QStringLiteral("pressupostos_load_failed"));
        ui.setLang(AppLang::en); // the page opened in English; the shared state may say otherwise
        ui.setLang(AppLang::pt);
        QVERIFY(banner->text().startsWith(QStringLiteral("Não foi possível carregar os pressupostos guardados (timeout).")));
        QCOMPARE(retry->text(), QStringLiteral("Tentar novamente"));

        // A null answer means nothing is stored yet. It is a good load all the same: the year is
        // empty and edits are let in.
        backend.setSelectResult(Result<Json>::success(Json(nullptr)));
        budgetClick(retry);
        QTRY_VERIFY(!banner->isVisible());
        QVERIFY(budgetWidget<QPushButton>(page, QStringLiteral("addFab"))->isEnabled());
        QCOMPARE(page->sync()->failure(), PressupostosSync::Failure::None);
        QVERIFY(page->sync()->syncEnabled());
        // Loading again sends nothing by itself; with no edit made there is nothing to save.
        QCOMPARE(backend.countOf(QStringLiteral("upsert")), 0);
    }

    // Closing the page must neither wait for the save nor lose it: the sync object lives on until
    // the backend has answered.
    void closeWithAPendingSaveSavesAtOnce()
    {
        Harness h;
        // Set only after Harness has finished its load; held from the start, the load would never
        // end.
        h.backend.setHold(true);
        h.selectMonth(2);
        h.addVia(budgetWidget<QPushButton>(h.page, QStringLiteral("addFab")), QString(), QStringLiteral("x"),
                 QStringLiteral("5"));
        // Kept apart from the page, to follow the sync object once the page is gone.
        QPointer<PressupostosSync> sync = h.page->sync();
        QTest::qWait(300);
        h.stack.pop();
        // No wait here: the pop itself has to send the save.
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 1);
        QTRY_VERIFY(h.page.isNull());
        QVERIFY(!sync.isNull()); // the save outlives the page
        QVERIFY(sync->saveInFlight());
        h.backend.releaseAll();
        QTRY_VERIFY(!sync->saveInFlight());
        QVERIFY(!sync->hasUnsavedChanges());
        QCOMPARE(int(h.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"].size()), 1);
    }

    void statementsOpenAboveThePage()
    {
#if __has_include("planning/demonstracoes_financeiras_page.h")
        // The button and the menu entry lead to the same page, and popping it uncovers the budget
        // page, which was kept below.
        Harness h;
        budgetClick(budgetWidget<QPushButton>(h.page, QStringLiteral("statementsButton")));
        QCOMPARE(h.stack.depth(), 3);
        QVERIFY(qobject_cast<DemonstracoesFinanceirasPage *>(h.stack.top()));
        h.stack.pop();
        QCOMPARE(h.stack.top(), h.page.data());
        h.page->findChild<QAction *>(QStringLiteral("actStatements"))->trigger();
        QVERIFY(qobject_cast<DemonstracoesFinanceirasPage *>(h.stack.top()));
#else
        QSKIP("no statements page in this build");
#endif
    }

    void closeWithoutChangesSavesNothing()
    {
        Harness h;
        h.stack.pop();
        QTRY_VERIFY(h.page.isNull());
        // A save started by the close might come late, so the check waits longer than the save's
        // delay before counting none.
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        QCOMPARE(h.backend.countOf(QStringLiteral("upsert")), 0);
    }
};

// Runs the four classes one after the other under a single QApplication. Each object lives in its
// own block and is gone before the next starts.
FOLVARIN_TEST_MAIN(tst_pressupostos_page)
{
    QApplication app(argc, argv);
    // qExec returns 0 when all went well. The results are joined with |=, so a class that passes
    // cannot hide an earlier one that failed.
    int status = 0;
    {
        TestPressupostosPageItems t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosPageMonthActions t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosPageFigures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosPageFrame t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pressupostos_page
#include "tst_pressupostos_page.moc"
