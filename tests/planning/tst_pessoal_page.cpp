/*
 * Exercises the staff page of one client and year in three Qt Test classes, run one after another
 * by the main function at the end. The first class calls the figures and form rules directly on
 * in-memory employees. The second opens the page through a fixture, seeds or breaks a scripted
 * store, drives the dialogs by object name, and then checks the list, the labels, the toasts and
 * the stored row. Saving is asynchronous and debounced, so positive results are polled, while the
 * absence of a write is shown by waiting past the debounce. The third class saves screenshots in
 * both themes.
 */
#include "planning/funcionario_detail_page.h"
#include "planning/pessoal_document.h"
#include "planning/pessoal_figures.h"
#include "planning/pessoal_page.h"
#include "planning/pessoal_piramide_widget.h"
#include "platform/ui/toast.h"

#include "screenshot.h"
#include "staff_page_fixture.h"
#include "test_theme.h"
#include "test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tst_pessoal_page {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

// Builds an employee who joined in January 2025. A non-zero last argument becomes the revenue for
// December 2025, the month the page selects for that year, so the figures show up without changing
// month.
FuncionarioPtr emp(const QString &id, double base = 1000, double faturacao2026_12 = 0)
{
    auto f = std::make_shared<Funcionario>();
    f->id = id;
    f->nome = QStringLiteral("Nome ") + id;
    f->funcao = QStringLiteral("Técnico");
    f->entradaAno = 2025;
    f->entradaMes = 1;
    f->precoBase = base;
    // Zero leaves the map without an entry, so the employee has no revenue in any month. Tests use
    // this for the no-data light and for the bottom of the profitability order.
    if (faturacao2026_12 != 0)
        f->faturacaoAtribuidaPorMes.insert_or_assign(YearMonth(2025, 12), faturacao2026_12);
    return f;
}

// Each call returns a new object with the same id. Two calls therefore share the stored row but
// not the list in memory; a test that needs the in-memory list to survive must keep one pointer
// and pass it again.
ClientePtr cliente()
{
    return std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("cli-1"), .nome = QStringLiteral("Alfa Lda"), .anos = {2025}});
}

// A missing label yields a marker with its name instead of a null dereference, so the comparison
// fails and says which label was not there. The root itself must not be null.
QString labelText(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// A value that is not a string gives a null QString instead of an exception, so a malformed row
// ends as a failed comparison.
QString str(const Json &j)
{
    return j.is_string() ? fromStd(j.get<std::string>()) : QString();
}

// Returns the ids in stored order, which lets callers check order as well as content. No row and a
// row with an empty list both give an empty result, so a test that must tell them apart has to
// read the row itself.
QStringList storedIds(StaffStore &store, int ano = 2025)
{
    QStringList ids;
    const Json row = store.row(QStringLiteral("cli-1"), ano);
    if (row.is_object())
        for (const Json &e : row["data"])
            ids << str(e["id"]);
    return ids;
}

// Fills the new-employee dialog and presses Create.
QDialog *createEmployee(PessoalPage *page, const QString &id, const QString &nome, const QString &funcao = {},
                        const QString &ano = {}, const QString &mes = {})
{
    // The dialog is returned while still open, so the fields can be filled from here. It is null
    // when the page refuses to open it, as it does while the year is loading.
    QDialog *d = page->_addFuncionarioDialog();
    if (!d)
        return nullptr;
    // A null argument means "keep what the dialog proposed", while an empty or blank string
    // overwrites it. That difference lets one helper cover both the generated id and the missing
    // id.
    if (!id.isNull())
        d->findChild<QLineEdit *>(QStringLiteral("novoId"))->setText(id);
    // Name and role are always written, so leaving out the role submits an empty one, which is
    // then stored as "-".
    d->findChild<QLineEdit *>(QStringLiteral("novoNome"))->setText(nome);
    d->findChild<QLineEdit *>(QStringLiteral("novoFuncao"))->setText(funcao);
    if (!ano.isNull())
        d->findChild<QLineEdit *>(QStringLiteral("novoAno"))->setText(ano);
    if (!mes.isNull())
        d->findChild<QLineEdit *>(QStringLiteral("novoMes"))->setText(mes);
    d->findChild<QPushButton *>(QStringLiteral("novoCreate"))->click();
    // The dialog is returned whether or not the employee was accepted, because refusal tests go on
    // to read the error label and correct the fields.
    return d;
}

} // namespace

// The page's figures and the rules of its dialogs, without a window.
class TestPessoalFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Both limits belong to the better light: exactly 1.0 is already amarelo and exactly 1.2 is
    // already verde. Zero and below mean there is nothing to judge, so they give neutro and not
    // vermelho.
    void lights_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("light");
        QTest::newRow("1.0 caution") << 1.0 << int(PessoalFigures::_Semaforo::amarelo);
        QTest::newRow("1.2 ok") << 1.2 << int(PessoalFigures::_Semaforo::verde);
        QTest::newRow("0.999 risk") << 0.999 << int(PessoalFigures::_Semaforo::vermelho);
        QTest::newRow("0 no data") << 0.0 << int(PessoalFigures::_Semaforo::neutro);
        QTest::newRow("negative no data") << -1.0 << int(PessoalFigures::_Semaforo::neutro);
    }
    void lights()
    {
        // The enum travels through the data table as an int, which needs no metatype registration.
        QFETCH(double, r);
        QFETCH(int, light);
        QCOMPARE(int(PessoalFigures::semaforo(r)), light);
    }

    // Widths grow in equal steps from a narrowest bar to the full width. With three bars in 600
    // the narrowest is 210, which is 35%, and the middle one is 405, halfway to 600. At 200 wide,
    // 35% would be only 70, so the floor of 120 applies. At 100 wide the floor itself is capped by
    // the card and all bars are equal. A single bar takes the full width.
    void pyramidWidths_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("one bar") << 1 << 600.0 << QList<double>{600};
        QTest::newRow("three bars") << 3 << 600.0 << QList<double>{210, 405, 600};
        QTest::newRow("narrow card raises w0") << 2 << 200.0 << QList<double>{120, 200};
        QTest::newRow("card under 120") << 3 << 100.0 << QList<double>{100, 100, 100};
        QTest::newRow("none") << 0 << 600.0 << QList<double>{};
    }
    void pyramidWidths()
    {
        QFETCH(int, n);
        QFETCH(double, width);
        QFETCH(QList<double>, expected);
        const std::vector<double> got = PessoalFigures::piramideBarWidths(n, width);
        // The vector is copied into a QList because that is the type the data table holds, and
        // QCOMPARE needs both sides alike.
        QCOMPARE(QList<double>(got.begin(), got.end()), expected);
    }

    // Ordering is by revenue over cost, lowest first. All three cost the same here, so revenues of
    // 0, 1500 and 3000 give B, C, A.
    void pyramidOrderKeepsTheList()
    {
        const YearMonth ym(2025, 12);
        std::vector<FuncionarioPtr> lista{emp("A", 1000, 3000), emp("B", 1000, 0), emp("C", 1000, 1500)};
        const auto sorted = PessoalFigures::piramideOrder(lista, ym);
        QCOMPARE(sorted[0]->id, QStringLiteral("B"));
        QCOMPARE(sorted[1]->id, QStringLiteral("C"));
        QCOMPARE(sorted[2]->id, QStringLiteral("A"));
        // The input must keep its own order, since the page shows and stores the list in that
        // order; sorting has to work on a copy.
        QCOMPARE(lista[0]->id, QStringLiteral("A"));
    }

    // Covers the sums over a list and each employee's share of the total cost.
    void totalsAndWeights()
    {
        const YearMonth ym(2025, 12);
        std::vector<FuncionarioPtr> lista{emp("A", 1200, 4000), emp("B", 0)};
        lista[0]->subsidioRefeicaoMensal = 150;
        lista[0]->projetosPorMes.insert_or_assign(ym, 3);
        const auto t = PessoalFigures::totais(lista, ym);
        QCOMPARE(t.funcionarios, 2);
        // Worked through: base 1200 plus two monthly twelfths of 100 plus 150 for meals is 1550,
        // and the fixed rates of 23.75% and 1.00% raise that to 1550 × 1.2475 = 1933.625. B has
        // base 0 and adds nothing.
        QCOMPARE(t.custo, 1933.625);
        QCOMPARE(t.faturacao, 4000.0);
        QCOMPARE(t.projetos, 3);
        // A carries the whole cost, so its share is 100.0%.
        QCOMPARE(PessoalFigures::pesoText(PessoalFigures::peso(*lista[0], ym, t.custo)), QStringLiteral("100.0%"));
        QCOMPARE(PessoalFigures::pesoText(PessoalFigures::peso(*lista[1], ym, t.custo)), QStringLiteral("0.0%"));
        // A total of zero must give 0.0% and not a division by zero; this is the state of a year
        // in which nobody has a cost yet.
        QCOMPARE(PessoalFigures::pesoText(PessoalFigures::peso(*lista[1], ym, 0)), QStringLiteral("0.0%"));
    }

    // Bad years and months are repaired, while a blank or duplicate id and a blank name are
    // refused. Months are clamped to 1 to 12, so 0 gives 1 and 13 gives 12; text that is not a
    // number gives month 1, or the year passed in, 2025. Refused rows leave the expected fields
    // empty because the test returns before reading them.
    void newEmployee_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("expectFuncao");
        QTest::addColumn<int>("expectAno");
        QTest::addColumn<int>("expectMes");
        QTest::newRow("plain") << " F-9 " << " Ana " << " Dev " << "2024" << "3" << 0 << "Dev" << 2024 << 3;
        QTest::newRow("empty role") << "F-9" << "Ana" << "  " << "2024" << "3" << 0 << "-" << 2024 << 3;
        QTest::newRow("month 0") << "F-9" << "Ana" << "x" << "2024" << "0" << 0 << "x" << 2024 << 1;
        QTest::newRow("month 13") << "F-9" << "Ana" << "x" << "2024" << "13" << 0 << "x" << 2024 << 12;
        QTest::newRow("month text") << "F-9" << "Ana" << "x" << "2024" << "mar" << 0 << "x" << 2024 << 1;
        QTest::newRow("year text") << "F-9" << "Ana" << "x" << "abc" << "2" << 0 << "x" << 2025 << 2;
        QTest::newRow("empty id") << " " << "Ana" << "x" << "" << "" << int(PessoalFigures::NovoRefusal::Incomplete) << "" << 0 << 0;
        QTest::newRow("empty name") << "F-9" << "  " << "x" << "" << "" << int(PessoalFigures::NovoRefusal::Incomplete) << "" << 0 << 0;
        QTest::newRow("id in use") << "A" << "Ana" << "x" << "" << "" << int(PessoalFigures::NovoRefusal::DuplicateId) << "" << 0 << 0;
    }
    void newEmployee()
    {
        QFETCH(QString, id);
        QFETCH(QString, nome);
        QFETCH(QString, funcao);
        QFETCH(QString, ano);
        QFETCH(QString, mes);
        QFETCH(int, refusal);
        QFETCH(QString, expectFuncao);
        QFETCH(int, expectAno);
        QFETCH(int, expectMes);
        // The list holds only "A", which is what the duplicate row collides with.
        std::vector<FuncionarioPtr> lista{emp("A")};
        PessoalFigures::NovoRefusal why = PessoalFigures::NovoRefusal::None;
        const auto f = PessoalFigures::novoFuncionario({id, nome, funcao, ano, mes}, 2025, lista, &why);
        QCOMPARE(int(why), refusal);
        // A refusal must come with a null employee, so a caller can test either the pointer or the
        // reason.
        if (refusal) {
            QVERIFY(!f);
            return;
        }
        QVERIFY(f);
        // Id and name are stored trimmed. The "plain" row sends " F-9 " and expects "F-9".
        QCOMPARE(f->id, id.trimmed());
        QCOMPARE(f->nome, nome.trimmed());
        QCOMPARE(f->funcao, expectFuncao);
        QCOMPARE(f->entradaAno, expectAno);
        QCOMPARE(f->entradaMes, expectMes);
        // The form has no price field, so a new employee starts with base 0 and costs nothing
        // until it is filled in elsewhere.
        QCOMPARE(f->precoBase, 0.0);
    }

    // Editing differs from creating in its fallback: unreadable text keeps the employee's current
    // year or month instead of taking a default.
    void editEmployee()
    {
        Funcionario f = *emp("A");
        // Month 5 is neither the helper's value nor the default 1, so the later check can tell
        // "kept" from "reset".
        f.entradaMes = 5;
        QVERIFY(!PessoalFigures::editarFuncionario(f, QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("2020"), QStringLiteral("2")));
        // A refused edit must change nothing at all. The year 2020 was valid here, yet it is not
        // applied because the name was blank.
        QCOMPARE(f.entradaAno, 2025);
        QVERIFY(PessoalFigures::editarFuncionario(f, QStringLiteral(" Rui "), QString(), QStringLiteral("abc"), QStringLiteral("x")));
        QCOMPARE(f.nome, QStringLiteral("Rui"));
        QCOMPARE(f.funcao, QStringLiteral("-"));
        QCOMPARE(f.entradaAno, 2025);
        // The text "x" leaves May in place, whereas the new-employee rule would have given
        // January.
        QCOMPARE(f.entradaMes, 5);
        QVERIFY(PessoalFigures::editarFuncionario(f, QStringLiteral("Rui"), QStringLiteral("Dev"), QStringLiteral("2019"), QStringLiteral("13")));
        QCOMPARE(f.entradaAno, 2019);
        // A readable number out of range is still clamped, so 13 becomes December and does not
        // count as unreadable.
        QCOMPARE(f.entradaMes, 12);
    }

    // Day comes before month, both padded to two digits, and seconds are dropped without rounding:
    // 09:05:07 shows as 09:05.
    void savedAtText()
    {
        QCOMPARE(PessoalFigures::savedAtText(Timestamp::fromParts(2026, 3, 4, 9, 5, 7)), QStringLiteral("04/03/2026 09:05"));
        QCOMPARE(PessoalFigures::savedAtText(Timestamp::fromParts(2026, 12, 31, 23, 59)), QStringLiteral("31/12/2026 23:59"));
    }
};

// The staff page against the embedded store.
class TestPessoalPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<StaffPageFixture> m_fx;

    // The reference belongs to the current fixture, which is replaced for each test, so it must
    // not be kept across tests.
    StaffScriptedBackend &backend() { return m_fx->store->backend(); }

private Q_SLOTS:
    // Test mode points the standard paths at separate test folders, so running the tests leaves
    // the user's own settings and data alone. It has to be set before the first fixture is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // A new window, store and registry for each test, so counters, failures and stored rows
        // from one test cannot reach the next.
        m_fx = std::make_unique<StaffPageFixture>();
        QVERIFY(m_fx->store->ok());
    }
    void cleanup() { m_fx.reset(); }

    // Opening a year with no row is a successful load: the year gets an empty list in memory and
    // counts as loaded, but nothing is written for it.
    void emptyYear()
    {
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025);
        QVERIFY(c->pessoalPorAno().contains(2025));
        QVERIFY(m_fx->registry->isLoaded(c, 2025));
        QVERIFY(!page->syncError());
        QCOMPARE(page->selMonth(), 12);
        QCOMPARE(labelText(page, "pessoalTitle"), QStringLiteral("Alfa Lda • 2025 • Pessoal"));
        QCOMPARE(labelText(page, "pessoalSummaryTitle"), QStringLiteral("Resumo • Mês 12"));
        QCOMPARE(labelText(page, "pessoalSummaryLine"), QStringLiteral("Funcionários: 0  •  Custo total do mês: 0.00 €"));
        QCOMPARE(labelText(page, "pessoalSummaryRates"),
                 QStringLiteral("Inclui sempre: duodécimos de férias e natal  •  taxas fixas: 23.75% + 1.00%"));
        QCOMPARE(labelText(page, "kpiValue_faturacao"), QStringLiteral("0.00 €"));
        QCOMPARE(labelText(page, "kpiValue_custo"), QStringLiteral("0.00 €"));
        QCOMPARE(labelText(page, "kpiValue_rentabilidade"), QStringLiteral("0.00 €"));
        QCOMPARE(labelText(page, "kpiValue_projetos"), QStringLiteral("0"));
        // With no cost and no revenue there is no ratio, so a dash is shown instead of 0.00, which
        // could be read as a poor result.
        QCOMPARE(labelText(page, "kpiValue_r"), QStringLiteral("—"));
        QCOMPARE(labelText(page, "pessoalPiramideEmpty"), QStringLiteral("Pirâmide de rentabilidade: sem dados."));
        QCOMPARE(labelText(page, "pessoalEmpty"), QStringLiteral("Ainda não existem funcionários neste ano."));
        // Nothing loading, saving, failed or saved: no status bar.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("pessoalStatusBar")));
        // Merely looking at a year must not create a row for it.
        QCOMPARE(backend().count(Op::Upsert), 0);
    }

    // Checks the texts at opening in English and again after a change of language while the page
    // is open.
    void englishTexts()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025, AppLang::en);
        QCOMPARE(labelText(page, "pessoalTitle"), QStringLiteral("Alfa Lda • 2025 • Staff"));
        QCOMPARE(labelText(page, "pessoalEmpty"), QStringLiteral("No employees for this year yet."));
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("pessoalAddButton"))->text(), QStringLiteral("Add employee"));
        // The language follows the application without losing the page.
        m_fx->ui->setLang(AppLang::en);
        m_fx->ui->setLang(AppLang::pt);
        QCOMPARE(labelText(page, "pessoalEmpty"), QStringLiteral("Ainda não existem funcionários neste ano."));
    }

    // The stored row becomes the page's list, and the summary tiles and the pyramid are built from
    // it.
    void loadReplacesTheList()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025,
                                    PessoalDocument::buildData({emp("A", 1200, 3000), emp("B", 1000)})));
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025);
        QCOMPARE(page->_lista().size(), std::size_t(2));
        QCOMPARE(page->_lista()[0]->precoBase, 1200.0);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("pessoalTile_1")));
        // Joined January 2025 and seen from December 2025, so eleven months of service.
        QCOMPARE(labelText(page->findChild<QWidget *>(QStringLiteral("pessoalTile_0")), "pessoalTileLine1"),
                 QStringLiteral("ID: A  •  Tempo de casa: 11m"));
        auto *pyr = page->findChild<PessoalPiramideWidget *>();
        QVERIFY(pyr);
        QCOMPARE(pyr->bars().size(), std::size_t(2));
        // B has no revenue: least profitable first.
        QCOMPARE(pyr->bars()[0].title, QStringLiteral("Nome B • Técnico"));
        QCOMPARE(int(pyr->bars()[0].light), int(PessoalFigures::_Semaforo::neutro));
        // R for A is 3000 / (1200 × 14/12 × 1.2475) = 3000 / 1746.5, shown as 1.72.
        QCOMPARE(pyr->bars()[1].detail, QStringLiteral("R: 1.72"));
    }

    // An empty array is a valid stored year, not a failure, so the year still counts as loaded and
    // can be written later.
    void rowWithEmptyDataEmptiesTheList()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, Json::array()));
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025);
        QVERIFY(page->_lista().empty());
        QVERIFY(m_fx->registry->isLoaded(c, 2025));
    }

    // The month is only a view on the list: choosing another one recalculates the figures but must
    // not mark the year as edited.
    void monthSelectorChangesFiguresNotTheList()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A", 1200, 3000)})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        auto chipText = [page] {
            // The chip is looked up on each call and not held, so the text read is right even if
            // the tile is rebuilt when the month changes.
            auto *chip = page->findChild<QToolButton *>(QStringLiteral("pessoalChip"));
            return chip ? chip->text() : QString();
        };
        QCOMPARE(chipText(), QStringLiteral("OK  •  R: 1.72"));
        page->setSelMonth(3);
        QCOMPARE(labelText(page, "pessoalSummaryTitle"), QStringLiteral("Resumo • Mês 3"));
        // Revenue exists for December only, so March has R = 0 and falls under "no data", not
        // under the red light.
        QCOMPARE(chipText(), QStringLiteral("Sem dados  •  R: —"));
        QCOMPARE(labelText(page, "kpiValue_faturacao"), QStringLiteral("0.00 €"));
        QCOMPARE(page->_lista().size(), std::size_t(1));
        // Waits longer than the debounce, because a write wrongly scheduled by the month change
        // would not have gone out before then.
        QTest::qWait(PessoalPage::kDebounceMs + 100);
        QCOMPARE(backend().count(Op::Upsert), 0);
    }

    // Goes through the dialog's proposals, a refused name, and then two additions that must be
    // joined into one write.
    void addEmployeeWritesAfterTheDebounce()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        QDialog *d = page->_addFuncionarioDialog();
        QVERIFY(d->findChild<QLineEdit *>(QStringLiteral("novoId"))->text().startsWith(QStringLiteral("F-")));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("novoAno"))->text(), QStringLiteral("2025"));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("novoMes"))->text(), QStringLiteral("1"));
        QCOMPARE(d->width(), 520);
        // An empty name keeps the dialog open and adds nothing.
        d->findChild<QPushButton *>(QStringLiteral("novoCreate"))->click();
        QVERIFY(d->isVisible());
        QVERIFY(page->_lista().empty());
        d->findChild<QPushButton *>(QStringLiteral("novoCancel"))->click();

        createEmployee(page, QStringLiteral("F-1"), QStringLiteral("Ana Silva"), QString(), QStringLiteral("2024"), QStringLiteral("13"));
        QCOMPARE(page->_lista().size(), std::size_t(1));
        QCOMPARE(page->_lista()[0]->funcao, QStringLiteral("-"));
        // Month 13 typed in the dialog ends as 12, which shows that the dialog uses the same rules
        // as the figures class.
        QCOMPARE(page->_lista()[0]->entradaMes, 12);
        QVERIFY(page->savePending());
        createEmployee(page, QStringLiteral("F-2"), QStringLiteral("Rui"), QStringLiteral("Dev"));
        // The second employee is added before the first write has gone out, and nothing has been
        // sent yet.
        QCOMPARE(backend().count(Op::Upsert), 0);
        // One write carries both employees, since the list is saved as a whole and not per edit.
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
        QVERIFY(staffWaitFor([&] { return page->savedAt().has_value(); }));
        QCOMPARE(storedIds(*m_fx->store), QStringList({"F-1", "F-2"}));
        QVERIFY(labelText(page, "pessoalStatusText").startsWith(QStringLiteral("Guardado às ")));
        // A further debounce period shows that the second addition did not leave another write
        // behind.
        QTest::qWait(PessoalPage::kDebounceMs + 100);
        QCOMPARE(backend().count(Op::Upsert), 1);
    }

    // Ids are unique within the year. The comparison is made after trimming, so " F-1 " collides
    // with "F-1" and the message quotes the trimmed form.
    void duplicateIdIsRefused()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        createEmployee(page, QStringLiteral("F-1"), QStringLiteral("Ana"));
        QDialog *d = createEmployee(page, QStringLiteral(" F-1 "), QStringLiteral("Outra Ana"));
        QVERIFY(d->isVisible());
        auto *error = d->findChild<QLabel *>(QStringLiteral("novoErro"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Já existe um funcionário com o ID \"F-1\" neste ano. Escolhe outro ID."));
        QCOMPARE(page->_lista().size(), std::size_t(1));
        // The refused dialog stays usable: changing only the id and pressing Create again is
        // enough to add the employee.
        d->findChild<QLineEdit *>(QStringLiteral("novoId"))->setText(QStringLiteral("F-2"));
        d->findChild<QPushButton *>(QStringLiteral("novoCreate"))->click();
        QVERIFY(staffWaitFor([d] { return !d->isVisible(); }));
        QCOMPARE(page->_lista().size(), std::size_t(2));
    }

    // Create and Save say what is missing instead of doing nothing.
    void missingNameOrIdIsSaid_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "F-1" << "  " << int(AppLang::pt) << "Indica o nome do funcionário.";
        QTest::newRow("no name, English") << "F-1" << "" << int(AppLang::en) << "Enter the employee's name.";
        QTest::newRow("no id") << " " << "Ana" << int(AppLang::pt) << "Indica um ID para o funcionário.";
    }
    void missingNameOrIdIsSaid()
    {
        QFETCH(QString, id);
        QFETCH(QString, nome);
        QFETCH(int, lang);
        QFETCH(QString, message);
        PessoalPage *page = m_fx->open(cliente(), 2025, AppLang(lang));
        // Passes a role as well, so that there is typed text whose survival can be checked after
        // the refusal.
        QDialog *d = createEmployee(page, id, nome, QStringLiteral("Contabilista"));
        QVERIFY(d->isVisible());
        auto *error = d->findChild<QLabel *>(QStringLiteral("novoErro"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), message);
        // Nothing typed is lost.
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("novoFuncao"))->text(), QStringLiteral("Contabilista"));
        QVERIFY(page->_lista().empty());
        // Only one row takes a picture; the file name is fixed, so the other rows would overwrite
        // it.
        if (QTest::currentDataTag() == QLatin1String("no name"))
            grabToPng(d, QStringLiteral("pessoal_new_without_name"));
        d->reject();
    }

    // The edit dialog refuses a blank name with the same message as the new one, and the employee
    // in the list keeps the old name.
    void editWithoutNameIsSaid()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        createEmployee(page, QStringLiteral("F-1"), QStringLiteral("Ana"));
        QCOMPARE(page->_lista().size(), std::size_t(1));
        QDialog *d = page->_editFuncionarioDialog(page->_lista().front());
        d->findChild<QLineEdit *>(QStringLiteral("editarNome"))->setText(QString());
        d->findChild<QPushButton *>(QStringLiteral("editarSave"))->click();
        QVERIFY(d->isVisible());
        auto *error = d->findChild<QLabel *>(QStringLiteral("editarErro"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Indica o nome do funcionário."));
        QCOMPARE(page->_lista().front()->nome, QStringLiteral("Ana"));
        d->reject();
    }

    // Success is shown for two seconds and failure for three.
    void saveNowMessagesLastTheirTime()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        page->saveNow();
        QVERIFY(staffWaitFor([&] { return currentToastText(m_fx->window.get()) == QStringLiteral("Guardado."); }));
        QCOMPARE(currentToastDurationMs(m_fx->window.get()), 2000);
        m_fx->store->signOut();
        page->saveNow();
        // Read without polling: with no session the refusal comes inside the call itself, before
        // any request is sent.
        QCOMPARE(currentToastText(m_fx->window.get()), QStringLiteral("Não foi possível guardar agora."));
        QCOMPARE(currentToastDurationMs(m_fx->window.get()), 3000);
    }

    // Scrolled to the very end, no visible button in the list may lie under the floating add
    // button, or it could not be pressed.
    void floatingButtonLeavesRoomAtTheEnd()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        // Six employees in a 900 by 600 window make the content taller than the view, which the
        // test needs in order to scroll at all.
        for (int i = 0; i < 6; ++i)
            createEmployee(page, QStringLiteral("F-%1").arg(i), QStringLiteral("Pessoa %1").arg(i));
        QCOMPARE(page->_lista().size(), std::size_t(6));
        m_fx->window->resize(900, 600);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pessoalScroll"));
        QVERIFY(staffWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        auto *fab = page->findChild<QPushButton *>(QStringLiteral("pessoalAddButton"));
        const QRect fabRect = fab->geometry();
        // All rectangles are brought into the page's coordinates before they are compared, because
        // the list's buttons live inside the scrolled widget and the floating button does not.
        const QRect viewport(scroll->viewport()->mapTo(page, QPoint(0, 0)), scroll->viewport()->size());
        int seen = 0;
        for (QAbstractButton *b : scroll->widget()->findChildren<QAbstractButton *>()) {
            const QRect r(b->mapTo(page, QPoint(0, 0)), b->size());
            // Hidden buttons and those scrolled out of view are skipped, as they cannot be
            // covered.
            if (!b->isVisible() || !viewport.intersects(r))
                continue;
            ++seen;
            QVERIFY2(!r.intersects(fabRect), qPrintable(b->objectName()));
        }
        // Guards against an empty pass: if no button were in view, the loop would have checked
        // nothing.
        QVERIFY(seen > 0);
    }

    // The id is shown but locked, and a refused save leaves the employee as it was until a valid
    // one follows in the same dialog.
    void editEmployee()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        FuncionarioPtr f = page->_lista()[0];
        QDialog *d = page->_editFuncionarioDialog(f);
        auto *id = d->findChild<QLineEdit *>(QStringLiteral("editarId"));
        QVERIFY(!id->isEnabled());
        QCOMPARE(id->text(), QStringLiteral("A"));
        d->findChild<QLineEdit *>(QStringLiteral("editarNome"))->setText(QStringLiteral(" "));
        d->findChild<QPushButton *>(QStringLiteral("editarSave"))->click();
        QVERIFY(d->isVisible());
        QCOMPARE(f->nome, QStringLiteral("Nome A"));
        d->findChild<QLineEdit *>(QStringLiteral("editarNome"))->setText(QStringLiteral("Ana Costa"));
        d->findChild<QLineEdit *>(QStringLiteral("editarFuncao"))->setText(QString());
        d->findChild<QLineEdit *>(QStringLiteral("editarAno"))->setText(QStringLiteral("abc"));
        d->findChild<QLineEdit *>(QStringLiteral("editarMes"))->setText(QStringLiteral("0"));
        d->findChild<QPushButton *>(QStringLiteral("editarSave"))->click();
        QVERIFY(staffWaitFor([d] { return !d->isVisible(); }));
        QCOMPARE(f->nome, QStringLiteral("Ana Costa"));
        QCOMPARE(f->funcao, QStringLiteral("-"));
        QCOMPARE(f->entradaAno, 2025);
        QCOMPARE(f->entradaMes, 1);
        // The edit changes the existing object instead of replacing it, so pointers held by other
        // pages stay valid and see the new values.
        QCOMPARE(page->_lista()[0], f);
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
        // The backend counts the request before the page has finished with it, so the stored row
        // is read only once saving has ended.
        QVERIFY(staffWaitFor([&] { return !page->saving(); }));
        QCOMPARE(str(m_fx->store->row(QStringLiteral("cli-1"), 2025)["data"][0]["nome"]), QStringLiteral("Ana Costa"));
    }

    // Deletion needs a yes and then the account password. The three rows that stop early must
    // leave the list alone; only the last one goes through.
    void deleteAsksTwice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no to the question") << "dialogNo" << "" << false;
        QTest::newRow("password cancelled") << "dialogYes" << "" << false;
        QTest::newRow("wrong password") << "dialogYes" << "errada" << false;
        QTest::newRow("right password") << "dialogYes" << StaffStore::password() << true;
    }
    void deleteAsksTwice()
    {
        QFETCH(QString, answer);
        QFETCH(QString, password);
        QFETCH(bool, deleted);
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        FuncionarioPtr f = page->_lista()[0];
        // The call returns with the question still open, which is why the test can wait for the
        // box and answer it from here.
        page->_deleteFuncionario(f);
        auto *box = qobject_cast<QMessageBox *>(staffWaitDialog(QStringLiteral("pessoalDeleteConfirm")));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Eliminar funcionário"));
        QCOMPARE(box->text(), QStringLiteral("Tens a certeza que queres eliminar \"Nome A\"? Esta ação não pode ser anulada."));
        QCOMPARE(box->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), QStringLiteral("Eliminar"));
        QVERIFY(staffPress(QStringLiteral("pessoalDeleteConfirm"), answer));
        // The password dialog follows only a yes. Waiting for it after a no would run into the
        // timeout.
        if (answer == QLatin1String("dialogYes")) {
            QDialog *pw = staffWaitDialog(QStringLiteral("passwordConfirmationDialog"));
            QVERIFY(pw);
            auto *msg = pw->findChild<QLabel *>(QStringLiteral("passwordConfirmationMessage"));
            QCOMPARE(msg->text(), QStringLiteral("Para eliminar este funcionário, confirma a password da conta: ") + StaffStore::email());
            QVERIFY(staffAnswerPassword(password));
        }
        if (deleted) {
            QVERIFY(staffWaitFor([&] { return page->_lista().empty(); }));
            // The row stays, with an empty list.
            QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
            QVERIFY(staffWaitFor([&] { return !page->saving(); }));
            // Reads the row directly because an empty id list would look the same if the row had
            // been removed.
            const Json row = m_fx->store->row(QStringLiteral("cli-1"), 2025);
            QVERIFY(row.is_object());
            QVERIFY(row["data"].is_array() && row["data"].empty());
        } else {
            // The employee must still be there after some time has passed, so that a late deletion
            // would be caught too.
            QTest::qWait(300);
            QCOMPARE(page->_lista().size(), std::size_t(1));
            if (password == QLatin1String("errada"))
                QVERIFY(staffWaitFor([&] { return currentToastText(m_fx->window.get()) == QStringLiteral("Password inválida."); }));
        }
    }

    // While the stored year is unknown, writing the list in memory would overwrite it. The page
    // therefore keeps the edit, tries to load again on each save, and merges once a load succeeds.
    void loadFailureShowsTheStatusAndHoldsWritesBack()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("STORED")})));
        // An expired token is reported to the user as an instruction to log in again, not as the
        // raw text from the server.
        backend().failAlways(Op::Select, QStringLiteral("JWT expired"));
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025);
        QVERIFY(page->syncError());
        QCOMPARE(*page->syncError(), QStringLiteral("Sessão expirada/ inválida. Faz logout e login e tenta novamente."));
        QCOMPARE(labelText(page, "pessoalStatusText"), QStringLiteral("Falha ao guardar. Verifica a ligação e permissões."));
        // Not marked as loaded, and this is what holds the later writes back.
        QVERIFY(!m_fx->registry->isLoaded(c, 2025));
        QVERIFY(page->_lista().empty());

        // Details and copy.
        page->findChild<QToolButton *>(QStringLiteral("pessoalStatusDetails"))->click();
        QDialog *details = staffWaitDialog(QStringLiteral("pessoalSyncDetailsDialog"));
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QStringLiteral("Detalhes técnicos"));
        QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(), *page->syncError());
        details->findChild<QPushButton *>(QStringLiteral("pessoalSyncDetailsCopy"))->click();
        QCOMPARE(m_fx->files.clipboard, *page->syncError());

        // An employee added now is not written over the stored year.
        createEmployee(page, QStringLiteral("NEW"), QStringLiteral("Nova"));
        // The first select came from opening the page; the second comes from the save, which tries
        // to load before it writes.
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Select) >= 2; }));
        QTest::qWait(200);
        QCOMPARE(backend().count(Op::Upsert), 0);
        QCOMPARE(storedIds(*m_fx->store), QStringList({"STORED"}));
        QVERIFY(staffWaitFor([&] {
            return currentToastText(m_fx->window.get()).startsWith(QStringLiteral("Pessoal não foi guardado. Sessão expirada"));
        }));

        // Once the store answers again, "save now" loads first and keeps the new employee after the stored ones.
        backend().clearFailures();
        page->saveNow();
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
        // Both conditions are needed: the first alone is also true before a save starts, and the
        // second marks that one has succeeded.
        QVERIFY(staffWaitFor([&] { return !page->saving() && page->savedAt(); }));
        // Stored employees come first and the one added offline follows, so the retry loses
        // neither side.
        QCOMPARE(storedIds(*m_fx->store), QStringList({"STORED", "NEW"}));
        QVERIFY(m_fx->registry->isLoaded(c, 2025));
        QVERIFY(!page->syncError());
        QVERIFY(staffWaitFor([&] { return currentToastText(m_fx->window.get()) == QStringLiteral("Guardado."); }));
    }

    // Server text can echo the request headers, so the error is masked before it is kept, shown or
    // copied.
    void detailsNeverShowATokenOrKey()
    {
        // The fixture's real access token goes into the message, so the check covers the value in
        // use and not just a sample.
        const QString token = backend().currentSession()->accessToken;
        backend().failAlways(Op::Select, QStringLiteral("gateway said: Authorization: Bearer ") + token
                                             + QStringLiteral(" apikey=sb_publishable_0123456789abcdef rejected"));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        QVERIFY(page->syncError());
        page->findChild<QToolButton *>(QStringLiteral("pessoalStatusDetails"))->click();
        QDialog *details = staffWaitDialog(QStringLiteral("pessoalSyncDetailsDialog"));
        QVERIFY(details);
        const QString shown = details->findChild<QPlainTextEdit *>()->toPlainText();
        // The ordinary words around the token remain, so the message is still useful for finding
        // the cause.
        QVERIFY(shown.startsWith(QStringLiteral("gateway said: Authorization: Bearer ***")));
        QVERIFY(!shown.contains(token));
        QVERIFY(!shown.contains(QStringLiteral("sb_publishable_0123456789abcdef")));
        details->findChild<QPushButton *>(QStringLiteral("pessoalSyncDetailsCopy"))->click();
        // Copy must hand over the masked text, since that text is likely to be pasted elsewhere.
        QCOMPARE(m_fx->files.clipboard, shown);
        QVERIFY(staffWaitFor([] { return !staffDialog(QStringLiteral("pessoalSyncDetailsDialog")); }));
    }

    // A tile offers two ways in: the options menu with edit and delete, and a click on the tile
    // that opens the detail page.
    void tileTapAndOptions()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        auto *options = page->findChild<QToolButton *>(QStringLiteral("pessoalOptions"));
        QCOMPARE(options->toolTip(), QStringLiteral("Opções"));
        QStringList entries;
        for (QAction *a : options->menu()->actions())
            entries << a->text();
        QCOMPARE(entries, QStringList({"Editar", "Eliminar"}));
        auto *tile = page->findChild<QWidget *>(QStringLiteral("pessoalTile_0"));
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(staffWaitFor([&] { return qobject_cast<FuncionarioDetailPage *>(m_fx->stack->top()) != nullptr; }));
    }

    // One element of the wrong type fails the whole load. The valid "A" beside it is not taken
    // over either, since a partial list could later be saved over the full row.
    void rejectedElementFailsTheLoad()
    {
        Json data = PessoalDocument::buildData({emp("A")});
        // The price is a string here where a number is expected.
        data.push_back(Json::parse(R"({"id": "B", "precoBase": "1200"})"));
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, data));
        ClientePtr c = cliente();
        // Seeds the list in memory before the page opens, so the test can see that a failed load
        // leaves it as it was.
        c->pessoalPorAno()[2025] = {emp("MEM")};
        PessoalPage *page = m_fx->open(c, 2025);
        QVERIFY(page->syncError());
        QCOMPARE(page->_lista().size(), std::size_t(1));
        QCOMPARE(page->_lista()[0]->id, QStringLiteral("MEM"));
    }

    // Repeated failures show one toast in a row of failures, not one per attempt; a successful
    // save clears that state, and the next failure is announced again.
    void writeFailureShowsOneMessageUntilASuccess()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        backend().failAlways(Op::Upsert, QStringLiteral("connection refused"));
        createEmployee(page, QStringLiteral("F-1"), QStringLiteral("Ana"));
        for (int i = 0; i < 3; ++i) {
            const int before = backend().count(Op::Upsert);
            page->_savePessoalAnoToDb();
            // The counter is compared with its value before the call, so each round waits for its
            // own attempt and not for an earlier one.
            QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) > before && !page->saving(); }));
            if (i == 0) {
                QVERIFY(staffWaitFor([&] {
                    return currentToastText(m_fx->window.get()) == QStringLiteral("Pessoal não foi guardado. connection refused");
                }));
                // Stays until replaced: a loaded machine must not let it time out before the check.
                showToast(m_fx->window.get(), QStringLiteral("other"), 3600 * 1000);
            }
        }
        QVERIFY(page->saveErrorShown());
        // The second and third failures did not replace the placeholder toast, which shows that
        // they stayed silent.
        QCOMPARE(currentToastText(m_fx->window.get()), QStringLiteral("other"));
        // The status bar still carries the error while the toast is held back, so the failure
        // remains visible.
        QCOMPARE(*page->syncError(), QStringLiteral("connection refused"));
        QCOMPARE(labelText(page, "pessoalStatusText"), QStringLiteral("Falha ao guardar. Verifica a ligação e permissões."));
        QCOMPARE(page->_lista().size(), std::size_t(1));

        backend().clearFailures();
        page->_savePessoalAnoToDb();
        QVERIFY(staffWaitFor([&] { return page->savedAt().has_value() && !page->saving(); }));
        QVERIFY(!page->syncError());
        QVERIFY(!page->saveErrorShown());
        backend().failAlways(Op::Upsert, QStringLiteral("again"));
        page->_savePessoalAnoToDb();
        QVERIFY(staffWaitFor([&] {
            return currentToastText(m_fx->window.get()) == QStringLiteral("Pessoal não foi guardado. again");
        }));
    }

    // The button takes the same route as the direct call: a message at once and no request without
    // a session.
    void saveNowWithoutSession()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        m_fx->store->signOut();
        page->findChild<QToolButton *>(QStringLiteral("pessoalSaveNow"))->click();
        QCOMPARE(currentToastText(m_fx->window.get()), QStringLiteral("Não foi possível guardar agora."));
        QCOMPARE(backend().count(Op::Upsert), 0);
    }

    // An edit still inside the debounce must not be lost when the page closes. After the pop only
    // the store is checked, not the page.
    void closingWithinTheDebounceStillWrites()
    {
        PessoalPage *page = m_fx->open(cliente(), 2025);
        createEmployee(page, QStringLiteral("F-1"), QStringLiteral("Ana"));
        QVERIFY(page->savePending());
        m_fx->stack->pop();
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
        QVERIFY(staffWaitFor([&] { return storedIds(*m_fx->store) == QStringList({"F-1"}); }));
    }

    // The counterpart of the test above: closing alone is no reason to write.
    void closingWithoutEditWritesNothing()
    {
        m_fx->open(cliente(), 2025);
        m_fx->stack->pop();
        QTest::qWait(PessoalPage::kDebounceMs + 100);
        QCOMPARE(backend().count(Op::Upsert), 0);
    }

    // An edit made during the load could be overwritten by its result, so the button is disabled
    // and the dialog refuses to open until the load ends.
    void editsWaitForTheLoad()
    {
        // The select is held before the page opens; otherwise the load could finish before its
        // loading state is seen.
        backend().hold(Op::Select, true);
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025, AppLang::pt, false);
        QVERIFY(staffWaitFor([&] { return page->loading(); }));
        QCOMPARE(labelText(page, "pessoalStatusText"), QStringLiteral("A carregar Pessoal…"));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("pessoalAddButton"))->isEnabled());
        QVERIFY(!page->_addFuncionarioDialog());
        backend().releaseAll();
        QVERIFY(staffWaitFor([&] { return !page->loading(); }));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("pessoalAddButton"))->isEnabled());
    }

    // Unsaved edits live in the client object, not in the page, so they outlast the page. The same
    // client pointer must be used for both visits.
    void aSecondVisitKeepsUnsavedEdits()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        ClientePtr c = cliente();
        PessoalPage *page = m_fx->open(c, 2025);
        backend().failAlways(Op::Upsert, QStringLiteral("offline"));
        createEmployee(page, QStringLiteral("B"), QStringLiteral("Bea"));
        page->saveNow();
        // Waits until the write has really failed before leaving, so that B is known to exist only
        // in memory.
        QVERIFY(staffWaitFor([&] { return page->syncError().has_value(); }));
        m_fx->stack->pop();
        QTest::qWait(50);
        // Back again: the stored row still lacks B, but the list in memory is the newest.
        backend().clearFailures();
        PessoalPage *again = m_fx->open(c, 2025);
        QCOMPARE(again->_lista().size(), std::size_t(2));
        // The second page can save B, which the first page added, because it found the merged list
        // on the client.
        again->saveNow();
        QVERIFY(staffWaitFor([&] { return storedIds(*m_fx->store) == QStringList({"A", "B"}); }));
    }

    // The detail page works on the same employee object as the list, so its changes need no
    // copying back; the staff page only has to save the year.
    void detailPageVisitWritesAfterClosing()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        FuncionarioDetailPage *detail = page->openDetail(page->_lista()[0]);
        QVERIFY(detail);
        QCOMPARE(m_fx->stack->top(), detail);
        QCOMPARE(detail->funcionario(), page->_lista()[0]);
        // The detail page's "save now" writes the year at once.
        detail->findChild<QToolButton *>(QStringLiteral("funcionarioSaveNow"))->click();
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 1; }));
        QVERIFY(staffWaitFor([&] { return currentToastText(m_fx->window.get()) == QStringLiteral("Guardado."); }));
        m_fx->stack->pop();
        // Returning from the detail page schedules a save by itself, even though nothing has been
        // changed since "save now". Hence the second write.
        QVERIFY(page->savePending());
        QVERIFY(staffWaitFor([&] { return backend().count(Op::Upsert) == 2; }));
    }

    // The tooltip and the toast carry the same text, so the help can also be read on a touch
    // screen, where there is no hovering.
    void chipHelp()
    {
        QVERIFY(m_fx->store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData({emp("A")})));
        PessoalPage *page = m_fx->open(cliente(), 2025);
        auto *chip = page->findChild<QToolButton *>(QStringLiteral("pessoalChip"));
        const QString help = QStringLiteral("Indicador R = Faturação/Custo. Verde ≥ 1,20 • Amarelo 1,00–1,19 • Vermelho < 1,00.\nToque para ver.");
        QCOMPARE(chip->toolTip(), help);
        chip->click();
        QCOMPARE(currentToastText(m_fx->window.get()), help);
    }
};

// Shots of the page in both themes.
class TestPessoalPageShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each theme runs as a separate row, so one can fail without hiding the other.
    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void shots()
    {
        QFETCH(bool, dark);
        // The theme is applied before the fixture builds its window, so that the widgets are
        // created with the right colours.
        applyTestTheme(dark);
        StaffPageFixture fx;
        QVERIFY(fx.store->ok());
        // The four employees cover all four lights in December: R is about 1.92, 1.03 and 0.76 for
        // the first three, and the last has no revenue.
        std::vector<FuncionarioPtr> lista{emp("F-101", 1500, 4200), emp("F-102", 1200, 1800), emp("F-103", 1000, 1100),
                                          emp("F-104", 900)};
        lista[0]->nome = QStringLiteral("Ana Silva");
        lista[0]->funcao = QStringLiteral("Consultora sénior");
        lista[1]->nome = QStringLiteral("Rui Costa");
        lista[1]->funcao = QStringLiteral("Contabilista");
        lista[2]->nome = QStringLiteral("Marta Dias");
        lista[2]->funcao = QStringLiteral("Analista");
        lista[3]->nome = QStringLiteral("João Pires");
        lista[3]->funcao = QStringLiteral("Estagiário");
        lista[0]->projetosPorMes.insert_or_assign(YearMonth(2025, 12), 4);
        QVERIFY(fx.store->putRow(QStringLiteral("cli-1"), 2025, PessoalDocument::buildData(lista)));
        fx.window->resize(1000, 1500);
        PessoalPage *page = fx.open(cliente(), 2025);
        // Saves first, so that the picture includes the status bar with its "saved at" text.
        page->saveNow();
        QVERIFY(staffWaitFor([&] { return page->savedAt().has_value() && !page->saving(); }));
        // A short run of the event loop lets pending layout and painting finish before the window
        // is grabbed.
        QTest::qWait(50);
        const QString path = grabToPng(fx.window.get(), dark ? QStringLiteral("pessoal_page_dark") : QStringLiteral("pessoal_page_light"));
        QVERIFY(QFileInfo::exists(path));
        // Only the next write fails, which is enough to put the page into its error state for the
        // second pair of pictures.
        fx.store->backend().failNext(Op::Upsert, QStringLiteral("connection refused"));
        page->saveNow();
        QVERIFY(staffWaitFor([&] { return page->syncError().has_value() && !page->saving(); }));
        QTest::qWait(50);
        grabToPng(fx.window.get(), dark ? QStringLiteral("pessoal_page_error_dark") : QStringLiteral("pessoal_page_error_light"));
    }
};

FOLVARIN_TEST_MAIN(tst_pessoal_page)
{
    // Widgets need an application object, and it must outlive all three test objects.
    QApplication app(argc, argv);
    // The results are combined with a bitwise or, so a failure in one class is kept even when the
    // later ones pass, and any non-zero result makes the whole run fail.
    int status = 0;
    {
        TestPessoalFigures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPessoalPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        // The block ends the life of each test object, and of the fixture it may still hold,
        // before the next class starts or the application is destroyed.
        TestPessoalPageShots t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pessoal_page
#include "tst_pessoal_page.moc"
