/*
 * Tests an employee's detail page from its text and parsing rules up to the running widget. The
 * first class calls the static helpers of FuncionarioDetailFigures directly; the second types into
 * a shown page and checks both the employee object and the tiles, since the page edits that object
 * in place. The third saves pictures in both themes. Field edits go to the base costs unless the
 * month has its own copy, and much of the page test follows that distinction. Saving is left to a
 * callback from the opener, which the tests replace with one that counts calls and gives a chosen
 * answer.
 */
#include "planning/funcionario_detail_figures.h"
#include "planning/funcionario_detail_page.h"
#include "platform/ui/toast.h"

#include "screenshot.h"
#include "test_theme.h"
#include "test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace tst_funcionario_detail_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Returns a new employee on each call, so tests can change it freely. The expected costs follow
// from these numbers: 1200 of salary, two twelfths of 100 and 150 for meals make 1550; 23.75%
// (368.125) and 1% (15.5) on top give 1933.625 a month.
FuncionarioPtr emp()
{
    auto f = std::make_shared<Funcionario>();
    f->id = QStringLiteral("F-7");
    f->nome = QStringLiteral("Ana Silva");
    f->funcao = QStringLiteral("Consultora");
    f->entradaAno = 2024;
    f->entradaMes = 3;
    f->precoBase = 1200;
    f->subsidioRefeicaoMensal = 150;
    return f;
}

// Reads a result tile. The marker for an absent label keeps a wrong key from passing as an empty
// value.
QString value(QWidget *page, const QString &key)
{
    auto *l = page->findChild<QLabel *>(QStringLiteral("value_") + key);
    return l ? l->text() : QStringLiteral("<missing>");
}

// Finds an amount field by key, or returns null. Look it up again after copying or clearing a
// month, because the page then makes its fields anew.
QLineEdit *num(QWidget *page, const QString &key)
{
    return page->findChild<QLineEdit *>(QStringLiteral("num_") + key);
}

} // namespace

// Texts and rules shared by the detail page and the staff page.
class TestFuncionarioDetailFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot named with _data with the slot of the same name and runs that slot once
    // per row.
    void eur_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.00 €";
        // 1933.625 is exact in binary, so this is a true tie between .62 and .63, and it must
        // round up.
        QTest::newRow("no grouping") << 1933.625 << "1933.63 €";
        QTest::newRow("negative") << -12.5 << "-12.50 €";
    }
    void eur()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(FuncionarioDetailFigures::_eur(x), text);
    }

    void tenure_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("text");
        // Hired 2024-03.
        QTest::newRow("5 months") << 2024 << 8 << "5m";
        // Twelve full months switch to the form with years, and the zero months are still written
        // out.
        QTest::newRow("12 months") << 2025 << 3 << "1a 0m";
        // 27 = 2 * 12 + 3
        QTest::newRow("27 months") << 2026 << 6 << "2a 3m";
        // January 2024 is two months before the hiring; the difference of -2 is shown as 0.
        QTest::newRow("hired later") << 2024 << 1 << "0m";
    }
    void tenure()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, text);
        QCOMPARE(FuncionarioDetailFigures::_tenureLabel(*emp(), YearMonth(year, month)), text);
    }

    void readNumField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("v");
        // An empty field counts as a readable zero, which is how a user takes an amount back.
        QTest::newRow("empty is 0") << "" << true << 0.0;
        // Comma and point both serve as the decimal separator, but a text may hold just one of
        // them, so grouped input such as 1.234,5 is refused and not guessed at.
        QTest::newRow("comma") << "1,5" << true << 1.5;
        QTest::newRow("point") << "1234.56" << true << 1234.56;
        QTest::newRow("two separators") << "1.234,5" << false << 0.0;
        QTest::newRow("lone point") << "." << false << 0.0;
        QTest::newRow("two points") << "1..2" << false << 0.0;
        // Beyond any real amount: refused, as the stored document's reader would refuse it.
        QTest::newRow("a trillion") << "1000000000000" << false << 0.0;
        // The bound lies at 1000000000000 itself: that value is refused, while half a unit less
        // still passes.
        QTest::newRow("just under a trillion") << "999999999999,5" << true << 999999999999.5;
    }
    void readNumField()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, v);
        const auto got = FuncionarioDetailFigures::readNumField(text);
        QCOMPARE(got.has_value(), valid);
        // Refused rows carry a filler 0.0 in v; there is no parsed value to compare it with.
        if (valid)
            QCOMPARE(*got, v);
    }

    void fieldTexts()
    {
        // Zero is written as a blank field and a blank field reads back as zero, so the two
        // directions agree.
        QCOMPARE(FuncionarioDetailFigures::numFieldText(0), QString());
        QCOMPARE(FuncionarioDetailFigures::numFieldText(1.5), QStringLiteral("1.50"));
        QCOMPARE(FuncionarioDetailFigures::intFieldText(0), QString());
        QCOMPARE(FuncionarioDetailFigures::intFieldText(4), QStringLiteral("4"));
        QCOMPARE(FuncionarioDetailFigures::readIntField(QString()).value(), 0);
        QCOMPARE(FuncionarioDetailFigures::readIntField(QStringLiteral("12")).value(), 12);
        // 99999999999 does not fit in a 32-bit int, whose largest value is 2147483647; the reader
        // gives no value instead of a wrapped one.
        QVERIFY(!FuncionarioDetailFigures::readIntField(QStringLiteral("99999999999")));
    }

    void initialMonth()
    {
        // The current month is used only when the page's year is today's year. Other years, past
        // or future, open on December.
        QCOMPARE(FuncionarioDetailFigures::initialMonth(2026, QDate(2026, 5, 10)), 5);
        QCOMPARE(FuncionarioDetailFigures::initialMonth(2025, QDate(2026, 5, 10)), 12);
        QCOMPARE(FuncionarioDetailFigures::initialMonth(2027, QDate(2026, 5, 10)), 12);
    }

    void editFixoWithoutOverrideChangesTheBase()
    {
        // Copies the employee out of the shared pointer, so the edit works on a local object.
        Funcionario f = *emp();
        FuncionarioDetailFigures::editFixo(f, YearMonth(2026, 3), [](FuncionarioFixosMensais &x) { x.outrosMensal = 50; });
        QCOMPARE(f.outrosMensal, 50.0);
        // An edit without an override must not create one, or later changes of the base would stop
        // reaching that month.
        QVERIFY(f.fixosPorMes.empty());
    }

    void editFixoWithOverrideChangesACopy()
    {
        Funcionario f = *emp();
        const YearMonth ym(2026, 3);
        // Seeds March with the base values. From here on editFixo must write to this copy and
        // leave the base alone.
        f.copiarFixosBaseParaMes(ym);
        FuncionarioDetailFigures::editFixo(f, ym, [](FuncionarioFixosMensais &x) { x.precoBase = 2000; });
        QCOMPARE(f.precoBase, 1200.0);
        QCOMPARE(f.fixosParaMes(ym).precoBase, 2000.0);
        // The meal allowance was not edited, so it still has the value copied from the base.
        QCOMPARE(f.fixosParaMes(ym).subsidioRefeicaoMensal, 150.0);
        // April has no entry of its own and falls back to the base.
        QCOMPARE(f.fixosParaMes(YearMonth(2026, 4)).precoBase, 1200.0);
    }
};

// The page itself, editing the employee object in place.
class TestFuncionarioDetailPage : public QObject
{
    Q_OBJECT
    FuncionarioPtr m_f;
    // Made by open() and dropped in cleanup(), so each test has its own page.
    std::unique_ptr<FuncionarioDetailPage> m_page;
    // Number of times the page has asked its opener to save.
    int m_saves = 0;
    // What the opener reports back for a save; false stands for a failed one.
    bool m_answer = true;

    // Tests that pick no month rely on the page opening in December, as initialMonth gives for a
    // year other than the current one. The callback answers before it returns, so a test can check
    // the outcome right after the click.
    void open(int ano = 2025, AppLang lang = AppLang::pt)
    {
        m_page = std::make_unique<FuncionarioDetailPage>(m_f, ano, lang, [this](std::function<void(bool)> done) {
            ++m_saves;
            done(m_answer);
        });
        m_page->resize(900, 1400);
        // isVisible() is true only when the parents are shown too, so the checks on the warning
        // label need a shown page.
        m_page->show();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test and opens no page, which lets a test prepare m_f first and call open()
    // afterwards.
    void init()
    {
        m_f = emp();
        m_saves = 0;
        m_answer = true;
    }
    // Runs after each test, also a failed one, and destroys the page while the employee and the
    // counters its callback uses still exist.
    void cleanup() { m_page.reset(); }

    void headerAndTitle()
    {
        open(2025);
        // March 2025 is twelve months after the hiring in March 2024, hence 1a 0m in the tenure
        // line.
        m_page->setSelMonth(3);
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("funcionarioTitle"))->text(), QStringLiteral("Ana Silva • Pessoal"));
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("funcionarioHeaderName"))->text(), QStringLiteral("Ana Silva • Consultora"));
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("funcionarioHeaderIds"))->text(),
                 QStringLiteral("ID: F-7  •  Entrada: 2024-03"));
        // Each of the two twelfths is 1200 / 12 = 100.
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("funcionarioHeaderTenure"))->text(),
                 QStringLiteral("Tempo de casa: 1a 0m  •  Duodécimos: 100.00 € + 100.00 €"));
        QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("funcionarioRates"))->text(),
                 QStringLiteral("Taxas automáticas: Impostos empresa: 23.75%  •  Seguro trabalho: 1.00%"));
    }

    void opensOnDecemberOfAPastYear()
    {
        open(2020);
        QCOMPARE(m_page->selMonth(), 12);
        // Opening is not a revision; copying and clearing a month's fixed costs raise the count.
        QCOMPARE(m_page->revision(), 0);
    }

    void costTilesFollowEveryKeystroke()
    {
        open(2025);
        m_page->setSelMonth(3);
        QCOMPARE(value(m_page.get(), "custoMes"), QStringLiteral("1933.63 €"));
        // March: months 1 to 3.
        QCOMPARE(value(m_page.get(), "custoAcumulado"), QStringLiteral("5800.88 €"));
        QCOMPARE(num(m_page.get(), "precoBase")->text(), QStringLiteral("1200.00"));
        QCOMPARE(num(m_page.get(), "comissao")->text(), QString());
        // keyClicks sends one key at a time to a field that starts blank, so the edits arrive as
        // they would from a user.
        QTest::keyClicks(num(m_page.get(), "outrosMensal"), QStringLiteral("50"));
        QCOMPARE(m_f->outrosMensal, 50.0);
        // No override: the base changes, for every month.
        QCOMPARE(value(m_page.get(), "custoMes"), QStringLiteral("1983.63 €"));
        // 3 * 1983.625 = 5950.875. The 50 is added as it is, without the percentages that apply to
        // salary and meals.
        QCOMPARE(value(m_page.get(), "custoAcumulado"), QStringLiteral("5950.88 €"));
        QCOMPARE(m_f->custoTotalMensal(YearMonth(2025, 7)), 1983.625);
    }

    void commissionsAreEntriesOfTheMonth()
    {
        open(2025);
        m_page->setSelMonth(2);
        // Commissions are kept by month and not in the base, so this edit needs no override and
        // must leave March at zero.
        QTest::keyClicks(num(m_page.get(), "comissao"), QStringLiteral("1,5"));
        QCOMPARE(m_f->comissao(YearMonth(2025, 2)), 1.5);
        num(m_page.get(), "comissao")->clear();
        // Clearing the field stores a zero for February; the entry itself stays in the map.
        QVERIFY(m_f->comissoesPorMes.contains(YearMonth(2025, 2)));
        QCOMPARE(m_f->comissao(YearMonth(2025, 2)), 0.0);
        QCOMPARE(m_f->comissao(YearMonth(2025, 3)), 0.0);
    }

    void unreadableAmountIsMarkedNotStored()
    {
        open(2025);
        QLineEdit *field = num(m_page.get(), "outrosMensal");
        field->setText(QStringLiteral("12"));
        QCOMPARE(m_f->outrosMensal, 12.0);
        field->setText(QStringLiteral("1.234,5"));
        // The last readable amount stays in the employee while the field shows text that cannot be
        // read.
        QCOMPARE(m_f->outrosMensal, 12.0);
        QVERIFY(field->property("invalid").toBool());
        auto *warn = m_page->findChild<QLabel *>(QStringLiteral("invalid_outrosMensal"));
        QVERIFY(warn->isVisible());
        QVERIFY(warn->text().startsWith(QStringLiteral("Valor inválido")));
        // With a single separator the text is readable again: the amount is stored and both marks
        // go away without further action.
        field->setText(QStringLiteral("1234,5"));
        QCOMPARE(m_f->outrosMensal, 1234.5);
        QVERIFY(!warn->isVisible());
        QVERIFY(!field->property("invalid").toBool());
    }

    void copyThenClearTheMonth()
    {
        open(2025);
        m_page->setSelMonth(3);
        const YearMonth mar(2025, 3);
        m_page->findChild<QToolButton *>(QStringLiteral("funcionarioCopyFixos"))->click();
        QCOMPARE(m_page->revision(), 1);
        QVERIFY(m_f->fixosPorMes.contains(mar));
        // The fields were made anew; an edit now changes March only.
        QLineEdit *base = num(m_page.get(), "precoBase");
        base->setText(QStringLiteral("2000"));
        QCOMPARE(m_f->fixosParaMes(mar).precoBase, 2000.0);
        QCOMPARE(m_f->precoBase, 1200.0);
        QCOMPARE(m_f->fixosParaMes(YearMonth(2025, 4)).precoBase, 1200.0);
        // The tile must use March's override, so it is compared with the model's own cost for
        // March.
        QCOMPARE(value(m_page.get(), "custoMes"), FuncionarioDetailFigures::_eur(m_f->custoTotalMensal(mar)));

        // The copy button on a month that has an override puts the base values back in it.
        m_page->findChild<QToolButton *>(QStringLiteral("funcionarioCopyFixos"))->click();
        // Copying again overwrites the month, so the 2000 typed before is lost.
        QCOMPARE(m_f->fixosParaMes(mar).precoBase, 1200.0);
        QCOMPARE(num(m_page.get(), "precoBase")->text(), QStringLiteral("1200.00"));

        // Looks the field up again, since the second copy made the fields anew and base may no
        // longer point at a live one.
        num(m_page.get(), "precoBase")->setText(QStringLiteral("3000"));
        m_page->findChild<QToolButton *>(QStringLiteral("funcionarioClearFixos"))->click();
        // Two copies and one clear. The amounts typed in between do not count.
        QCOMPARE(m_page->revision(), 3);
        QVERIFY(!m_f->fixosPorMes.contains(mar));
        // Clearing removes March's entry together with the 3000, and the field falls back to the
        // untouched base.
        QCOMPARE(num(m_page.get(), "precoBase")->text(), QStringLiteral("1200.00"));
        QCOMPARE(value(m_page.get(), "custoMes"), QStringLiteral("1933.63 €"));
    }

    void tooltips()
    {
        open(2025, AppLang::en);
        QCOMPARE(m_page->findChild<QToolButton *>(QStringLiteral("funcionarioCopyFixos"))->toolTip(),
                 QStringLiteral("✅ Copy base fixed costs to this month"));
        QCOMPARE(m_page->findChild<QToolButton *>(QStringLiteral("funcionarioClearFixos"))->toolTip(),
                 QStringLiteral("❌ Use base costs again (clear month)"));
        QCOMPARE(m_page->findChild<QToolButton *>(QStringLiteral("funcionarioSaveNow"))->toolTip(), QStringLiteral("Save now"));
    }

    void vehicleSwitchEnablesItsCost()
    {
        // Set before open() with the switch off: the amount is there, but its field must start
        // disabled.
        m_f->custoVeiculoEmpresaMensal = 300;
        open(2025);
        QLineEdit *vehicle = num(m_page.get(), "custoVeiculoEmpresaMensal");
        QVERIFY(!vehicle->isEnabled());
        auto *sw = m_page->findChild<QCheckBox *>(QStringLiteral("switch_temVeiculoEmpresa"));
        sw->setChecked(true);
        QVERIFY(m_f->temVeiculoEmpresa);
        QVERIFY(vehicle->isEnabled());
        sw->setChecked(false);
        QVERIFY(!vehicle->isEnabled());
        // Switching off keeps the 300, so switching on again brings it back; the total below
        // leaves it out meanwhile.
        QCOMPARE(m_f->custoVeiculoEmpresaMensal, 300.0);
        QCOMPARE(m_f->totalFixosMensais(YearMonth(2025, 12)), 0.0);
    }

    void ratiosAndPerHour()
    {
        open(2025);
        // Without hours or revenue the tiles show a dash instead of a quotient.
        QCOMPARE(value(m_page.get(), "produtividadeHora"), QStringLiteral("—"));
        QCOMPARE(value(m_page.get(), "custoHora"), QStringLiteral("—"));
        QCOMPARE(value(m_page.get(), "rMes"), QStringLiteral("—"));
        num(m_page.get(), "faturacao")->setText(QStringLiteral("3867,25"));
        num(m_page.get(), "horas")->setText(QStringLiteral("160"));
        m_page->findChild<QLineEdit *>(QStringLiteral("int_projetos"))->setText(QStringLiteral("4"));
        QCOMPARE(m_f->projetos(YearMonth(2025, 12)), 4);
        // 3867.25 / 1933.625 = 2
        QCOMPARE(value(m_page.get(), "rMes"), QStringLiteral("2.00"));
        // 3867.25 / 160 = 24.1703
        QCOMPARE(value(m_page.get(), "produtividadeHora"), QStringLiteral("24.17 €"));
        // 1933.625 / 160 = 12.0852
        QCOMPARE(value(m_page.get(), "custoHora"), QStringLiteral("12.09 €"));
        // Only December has revenue: 3867.25 over twelve months of cost.
        QCOMPARE(value(m_page.get(), "rAcumulado"), QStringLiteral("0.17"));
        // A cost of 0 shows no month ratio.
        m_f->precoBase = 0;
        m_f->subsidioRefeicaoMensal = 0;
        // The costs were changed directly in the object, which the page does not notice; going to
        // November and back makes it compute December again.
        m_page->setSelMonth(11);
        m_page->setSelMonth(12);
        QCOMPARE(value(m_page.get(), "rMes"), QStringLiteral("—"));
    }

    void monthChangeShowsThatMonth()
    {
        // Entered before the page opens, so May has revenue while December, the month first shown,
        // has none.
        m_f->faturacaoAtribuidaPorMes.insert_or_assign(YearMonth(2025, 5), 800);
        open(2025);
        QCOMPARE(num(m_page.get(), "faturacao")->text(), QString());
        const QString before = num(m_page.get(), "faturacao")->property("identity").toString();
        m_page->setSelMonth(5);
        QCOMPARE(num(m_page.get(), "faturacao")->text(), QStringLiteral("800.00"));
        // The identity holds the employee's id, the year, the month and the label, so the same
        // field in another month counts as a different one.
        QVERIFY(num(m_page.get(), "faturacao")->property("identity").toString() != before);
        QCOMPARE(num(m_page.get(), "faturacao")->property("identity").toString(),
                 QStringLiteral("num|F-7|2025|5|Faturação atribuída (mês)|0"));
    }

    void saveNowAsksTheOpener()
    {
        open(2025);
        auto *save = m_page->findChild<QToolButton *>(QStringLiteral("funcionarioSaveNow"));
        save->click();
        QCOMPARE(m_saves, 1);
        QCOMPARE(currentToastText(m_page.get()), QStringLiteral("Guardado."));
        // Puts up a known text first: if the refused save showed a toast of its own, the x would
        // be gone at the end.
        showToast(m_page.get(), QStringLiteral("x"));
        m_answer = false;
        save->click();
        QCOMPARE(m_saves, 2);
        QCOMPARE(currentToastText(m_page.get()), QStringLiteral("x"));
    }

    void closingTellsTheOpener()
    {
        open(2025);
        // The spy must be connected before close(), because the signal is sent during that call.
        QSignalSpy closed(m_page.get(), &FuncionarioDetailPage::closed);
        m_page->close();
        QCOMPARE(closed.count(), 1);
        // Closing does not ask the opener to save; it only reports that the page has closed.
        QCOMPARE(m_saves, 0);
    }
};

// Shots of the page in both themes.
class TestFuncionarioDetailShots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void shots()
    {
        QFETCH(bool, dark);
        applyTestTheme(dark);
        FuncionarioPtr f = emp();
        // The entries go into December 2025, the month the page opens on, so the tiles in the
        // picture are filled.
        f->faturacaoAtribuidaPorMes.insert_or_assign(YearMonth(2025, 12), 2400);
        f->horasTrabalhadasPorMes.insert_or_assign(YearMonth(2025, 12), 152);
        f->projetosPorMes.insert_or_assign(YearMonth(2025, 12), 3);
        f->comissoesPorMes.insert_or_assign(YearMonth(2025, 12), 120);
        FuncionarioDetailPage page(f, 2025, AppLang::pt, [](std::function<void(bool)> done) { done(true); });
        page.resize(1000, 1250);
        page.show();
        // Unreadable on purpose, so that the picture includes a field marked as invalid.
        num(&page, "outrosMensal")->setText(QStringLiteral("1.234,5"));
        // Lets the event loop run for a moment, so pending layout and painting are done before the
        // grab.
        QTest::qWait(50);
        const QString path = grabToPng(&page, dark ? QStringLiteral("funcionario_detail_dark") : QStringLiteral("funcionario_detail_light"));
        QVERIFY(QFileInfo::exists(path));
    }
};

FOLVARIN_TEST_MAIN(tst_funcionario_detail_page)
{
    QApplication app(argc, argv);
    // Collects the three runs with OR, so a failure in one class still shows in the exit status
    // after the others pass.
    int status = 0;
    {
        TestFuncionarioDetailFigures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFuncionarioDetailPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFuncionarioDetailShots t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_funcionario_detail_page
#include "tst_funcionario_detail_page.moc"
