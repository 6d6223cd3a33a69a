/*
 * Drives the future planner page through its named child widgets and compares labels, model values
 * and written CSV files with fixed expected figures. Most tests build a client with
 * workedExample(), show the page through open(), edit an input or run an option, then read the
 * result back by object name. The page hands its files to a fake file service shared by the tests,
 * whose recorded calls are emptied before each one. HOME and TMPDIR are redirected to temporary
 * folders before the first test, so the export and print tests can check where files land. Each
 * test opens its own page, so edits do not carry over.
 */
#include "analysis/future_planner_page.h"
#include "csv_reader.h"
#include "fake_file_actions.h"
#include "model/export/private_temp.h"
#include "model_fixtures.h"
#include "platform/ui/decimal_field.h"
#include "platform/ui/toast.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_theme.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace tst_future_planner_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using T = PressupostoTipo;
// Expected where a figure has no meaningful value: the payback with a margin of 0, the break-even
// without revenue.
const QString kDash = QString::fromUtf8("—");

// The amounts are chosen so that the figures can be followed by hand. The employee costs 2000 a
// month from March, 10 months, so 20000. The year's result is 100000 - 40000 - 20000 - 5000 - 5000
// - 20000 = 10000, the 10.0% margin that opensWithTheDefaults() expects. Changing an amount here
// shifts the expected values in the DCF, CSV and break-even checks too.
ClientePtr workedExample()
{
    ClienteYearBuilder b(2025, QStringLiteral("c1"), QStringLiteral("Auto Lda"));
    b.item(1, T::receita, 100000)
        .item(2, T::mercadorias, 40000)
        .item(3, T::fse, 20000)
        .item(12, T::depreciacao, 5000)
        .item(4, T::outroGasto, 5000)
        .funcionario(Funcionario{.id = QStringLiteral("f1"), .nome = QStringLiteral("Rui"), .entradaAno = 2025,
                                 .entradaMes = 3, .outrosMensal = 2000});
    return b.build();
}

// Finds an input by the prefix "num_" and its key. Callers use the result without a null check, so
// the key must name a field that the page has built.
DecimalField *field(QWidget *page, const QString &key)
{
    return page->findChild<DecimalField *>(QStringLiteral("num_") + key);
}

QString text(QWidget *page, const QString &name)
{
    // A label that is not there yields a text with its name, so the comparison fails with a
    // readable message instead of a crash. Tests that expect a label to be absent call findChild
    // themselves.
    auto *l = page->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

QString line(QWidget *page, const QString &key)
{
    return text(page, QStringLiteral("line_") + key);
}

QString sliderPct(QWidget *page, const QString &key)
{
    return text(page, QStringLiteral("slider_") + key + QStringLiteral("_pct"));
}

QString choice(QWidget *page, const QString &key)
{
    // Compares by displayed text rather than index, so the checks do not depend on the order of
    // the choices.
    auto *c = page->findChild<QComboBox *>(QStringLiteral("choice_") + key);
    return c ? c->currentText() : QStringLiteral("<missing>");
}

// Types into a field as the user does, then leaves it.
void type(DecimalField *f, const QString &keys)
{
    f->setFocus();
    f->selectAll();
    // The old value is deleted before typing, so the result does not depend on what the field
    // held.
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, keys);
    // Return ends the edit. The page then rewrites the text from the stored value, so 80 typed in
    // taxaIrc turns into 60.00.
    QTest::keyClick(f, Qt::Key_Return);
}

// The eighteen inputs' decimal fields and where each one stores.
using Reader = std::function<double(const FuturePlannerModel &)>;
// Pairs each of eight plain amounts with the model member it must reach, so a field wired to the
// wrong member is caught. The other ten inputs are three percentage fields, three sliders and four
// choices. The percentage fields have their own test because they are stored as fractions and
// clamped.
const QList<QPair<QString, Reader>> &decimalFields()
{
    static const QList<QPair<QString, Reader>> fields = {
        {QStringLiteral("salarioMensal"), [](const FuturePlannerModel &m) { return m._salarioMensal; }},
        {QStringLiteral("subsidioRefeicao"), [](const FuturePlannerModel &m) { return m._subsidioRefeicao; }},
        {QStringLiteral("outrosCustosFixos"), [](const FuturePlannerModel &m) { return m._outrosCustosFixos; }},
        {QStringLiteral("receitaExtra"), [](const FuturePlannerModel &m) { return m._receitaExtra; }},
        {QStringLiteral("cac"), [](const FuturePlannerModel &m) { return m._cac; }},
        {QStringLiteral("receitaMediaCliente"), [](const FuturePlannerModel &m) { return m._receitaMediaCliente; }},
        {QStringLiteral("investimentoMarketing"), [](const FuturePlannerModel &m) { return m._investimentoMarketing; }},
        {QStringLiteral("capexAnual"), [](const FuturePlannerModel &m) { return m._capexAnual; }},
    };
    return fields;
}

} // namespace

class TestFuturePlannerPage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
    FakeFileActions m_files;
    Services m_services;

    // Gives each test a shown page for 2025, the year of the worked example. The prefill is
    // optional; without it the page starts from its default parameters.
    std::unique_ptr<FuturePlannerPage> open(ClientePtr c, AppLang lang = AppLang::pt,
                                            const std::optional<FuturePlannerPrefill> &prefill = std::nullopt)
    {
        auto page = std::make_unique<FuturePlannerPage>(m_services, std::move(c), 2025, lang, prefill);
        page->resize(1100, 900);
        page->show();
        // Waits for the window to be on screen, but a timeout does not fail the test here: the
        // result is deliberately dropped.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(page.get(), folvarin::test::kWorkWaitMs);
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Exports go under the home folder and print files under the temporary one: both are ours.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Both variables are set before any page exists. failedWritesSaySo() changes one of them
        // for a moment and relies on these values being there to put back.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // The service keeps a plain pointer to the fake, which stays owned by this test object.
        m_services.files = &m_files;
    }
    // Qt Test calls this before every test function and every data row. The checks for exactly one
    // "reveal" or "print" call depend on it.
    void init() { m_files.clear(); }

    void opensWithTheDefaults()
    {
        auto page = open(workedExample());
        QCOMPARE(text(page.get(), QStringLiteral("pageTitle")), QString::fromUtf8("Auto Lda • 2025 • Projetar o Futuro"));
        const QList<QPair<const char *, const char *>> fields = {
            {"salarioMensal", "1500.00"}, {"subsidioRefeicao", "176.00"}, {"outrosCustosFixos", ""},
            {"receitaExtra", "3000.00"},  {"cac", "150.00"},              {"receitaMediaCliente", "1200.00"},
            {"investimentoMarketing", "5000.00"}, {"capexAnual", ""},     {"taxaIrc", "21.00"},
            {"taxaDesconto", "12.00"},    {"crescimentoTerminal", "2.00"},
        };
        for (const auto &[key, shown] : fields)
            QCOMPARE(field(page.get(), QLatin1String(key))->text(), QLatin1String(shown));
        QCOMPARE(sliderPct(page.get(), QStringLiteral("margemContribuicao")), QStringLiteral("35%"));
        QCOMPARE(sliderPct(page.get(), QStringLiteral("crescimento")), QStringLiteral("20%"));
        QCOMPARE(sliderPct(page.get(), QStringLiteral("fseVariavelPct")), QStringLiteral("40%"));
        QCOMPARE(choice(page.get(), QStringLiteral("horizonteAnos")), QStringLiteral("3"));
        QCOMPARE(choice(page.get(), QStringLiteral("arDias")), QStringLiteral("45"));
        QCOMPARE(choice(page.get(), QStringLiteral("apDias")), QStringLiteral("30"));
        QCOMPARE(choice(page.get(), QStringLiteral("inventarioDias")), QStringLiteral("0"));
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("choice_arDias"))->count(), 13);
        // With the default salary: 1500 + 176 + 250 (two extra salaries spread over 12 months) +
        // 0.2475 x 1750 = 2359.125, shown rounded to two decimals.
        QCOMPARE(line(page.get(), QStringLiteral("custoTotalColaborador")), QString::fromUtf8("2 359,13 €"));
        // The employee's monthly cost over the margin earned on the extra revenue: 2359.13 / (3000
        // x 0.35) = 2.247, shown with one decimal.
        QCOMPARE(line(page.get(), QStringLiteral("payback")), QStringLiteral("2.2"));

        // The worked example's figures on screen.
        QCOMPARE(text(page.get(), QStringLiteral("dcf_1_1")), QString::fromUtf8("120 000,00 €"));
        // Agrees with an EBIT of 19500 less 21% tax (15405), plus 5000 depreciation, less the rise
        // in working capital: 20000 x 45/365 of receivables minus 8000 x 30/365 of payables, or
        // 1808.22.
        QCOMPARE(text(page.get(), QStringLiteral("dcf_1_2")), QString::fromUtf8("18 596,78 €"));
        // The same cash flow discounted one year at 12%: 18596.78 / 1.12.
        QCOMPARE(text(page.get(), QStringLiteral("dcf_1_3")), QString::fromUtf8("16 604,27 €"));
        QCOMPARE(text(page.get(), QStringLiteral("dcf_3_0")), QStringLiteral("3"));
        QCOMPARE(line(page.get(), QStringLiteral("valorDcf")), QString::fromUtf8("348 571,57 €"));
        QCOMPARE(text(page.get(), QStringLiteral("kpi_margem_value")), QStringLiteral("10.0%"));
        // With 40% of the FSE variable, 8000 joins the 40000 of goods, which leaves 0.52 of each
        // euro sold. Fixed costs are 12000 of FSE, 20000 of staff, 5000 of depreciation and 5000
        // of other costs, so 42000 / 0.52 = 80769.23.
        QCOMPARE(line(page.get(), QStringLiteral("pontoEquilibrio")), QString::fromUtf8("80 769,23 €"));
        // Growth of 20000 at 1200 per client takes 16.67 clients, shown as a whole number.
        QCOMPARE(line(page.get(), QStringLiteral("clientesNovos")), QStringLiteral("17"));
    }

    // The four columns separate three stages: which keystrokes the field lets in, what the model
    // holds while typing, and how the text reads after Return. Text that does not parse counts as
    // 0, and 0 is shown as an empty field.
    void fieldRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma as decimal point") << "1234,5" << "1234,5" << 1234.5 << "1234.50";
        // Rounding touches the display only: the model keeps 99.999 although the field shows
        // 100.00.
        QTest::newRow("point") << "99.999" << "99.999" << 99.999 << "100.00";
        QTest::newRow("thousands and comma is no number") << "1.500,50" << "1.500,50" << 0.0 << "";
        QTest::newRow("two points is no number") << "1.2.3" << "1.2.3" << 0.0 << "";
        // Refused characters are dropped one by one, so the 7 among them still gets in. A minus
        // sign cannot be typed, yet a negative value can arrive through the prefill, as
        // prefillFromTheDiagnosis() shows.
        QTest::newRow("letters and signs are refused") << "-7a b%" << "7" << 7.0 << "7.00";
        QTest::newRow("empty counts 0") << "" << "" << 0.0 << "";
        QTest::newRow("trailing mark") << "12," << "12," << 12.0 << "12.00";
    }
    void fieldRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        auto page = open(workedExample());
        // One page serves all eight fields in turn, so a field must also behave when the ones
        // before it have already been changed.
        for (const auto &[key, read] : decimalFields()) {
            DecimalField *f = field(page.get(), key);
            f->setFocus();
            f->selectAll();
            QTest::keyClick(f, Qt::Key_Backspace);
            QTest::keyClicks(f, typed);
            // While typing the text stays as typed; the value is stored at once.
            QCOMPARE(f->text(), accepted);
            QCOMPARE(read(page->model()), stored);
            QTest::keyClick(f, Qt::Key_Return);
            QCOMPARE(f->text(), shown);
        }
    }

    void figuresFollowEveryEdit()
    {
        auto page = open(workedExample());
        DecimalField *f = field(page.get(), QStringLiteral("salarioMensal"));
        f->setFocus();
        f->selectAll();
        // No Return follows: the total must already be right while the field is still being
        // edited.
        QTest::keyClicks(f, QStringLiteral("2000"));
        // 2000 + 176 + 333.33 + 0.2475 x 2333.33
        QCOMPARE(line(page.get(), QStringLiteral("custoTotalColaborador")), QString::fromUtf8("3 086,83 €"));
        auto *margin = page->findChild<QSlider *>(QStringLiteral("slider_margemContribuicao"));
        margin->setValue(0);
        QCOMPARE(page->model()._margemContribuicao, 0.0);
        // A margin of 0 would make the payback a division by zero.
        QCOMPARE(line(page.get(), QStringLiteral("payback")), kDash);
        QCOMPARE(sliderPct(page.get(), QStringLiteral("margemContribuicao")), QStringLiteral("0%"));
        auto *horizon = page->findChild<QComboBox *>(QStringLiteral("choice_horizonteAnos"));
        horizon->setCurrentIndex(0);
        // QComboBox emits activated() for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand.
        Q_EMIT horizon->activated(0);
        QCOMPARE(page->model()._horizonteAnos, 1);
        // No event loop runs between the signal and this check, so the rows of the longer horizon
        // must be gone by the time the handler returns.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("dcf_2_0")));
    }

    // Percentages are typed as whole numbers and stored as fractions. The bounds apply to the
    // fraction: 80 becomes 0.8, is cut to 0.6 and is shown as 60.00. A discount rate of 0 is
    // raised to 0.001.
    void percentFieldsClamp_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tax 80") << "taxaIrc" << "80" << 0.6 << "60.00";
        QTest::newRow("discount 0") << "taxaDesconto" << "0" << 0.001 << "0.10";
        QTest::newRow("terminal 70") << "crescimentoTerminal" << "70" << 0.5 << "50.00";
        QTest::newRow("tax 12,5") << "taxaIrc" << "12,5" << 0.125 << "12.50";
    }
    void percentFieldsClamp()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        auto page = open(workedExample());
        type(field(page.get(), key), typed);
        const FuturePlannerModel &m = page->model();
        // Knows the three percentage keys used by the data rows; any key other than the first two
        // is read as the terminal growth, so a new key needs its own branch.
        const double v = key == QLatin1String("taxaIrc") ? m._taxaIrc
            : key == QLatin1String("taxaDesconto")        ? m._taxaDesconto
                                                          : m._crescimentoTerminal;
        QCOMPARE(v, stored);
        QCOMPARE(field(page.get(), key)->text(), shown);
    }

    void clearFromTheMenu()
    {
        auto page = open(workedExample());
        auto *options = page->findChild<QToolButton *>(QStringLiteral("plannerOptions"));
        QCOMPARE(options->toolTip(), QStringLiteral("Opções"));
        QStringList entries;
        // Each entry's data holds the option name that runOption() takes in other tests, so both
        // the caption and the name are pinned here, in menu order.
        for (QAction *a : options->menu()->actions())
            entries << a->text() + QLatin1Char('=') + a->data().toString();
        QCOMPARE(entries, (QStringList{"Limpar=clear", "Exportar (Excel)=export", "Imprimir=print"}));
        options->menu()->actions().at(0)->trigger();

        QCOMPARE(currentToastText(page.get()), QStringLiteral("Parâmetros a zero."));
        // Covers the percentage fields as well. After clearing, the discount rate is blank,
        // whereas typing 0 into it gives 0.10.
        for (DecimalField *f : page->findChildren<DecimalField *>())
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
        for (const char *s : {"margemContribuicao", "crescimento", "fseVariavelPct"})
            QCOMPARE(sliderPct(page.get(), QLatin1String(s)), QStringLiteral("0%"));
        // The horizon goes down to one year, not to 0, which is why a single projected row remains
        // below.
        QCOMPARE(choice(page.get(), QStringLiteral("horizonteAnos")), QStringLiteral("1"));
        for (const char *c : {"arDias", "apDias", "inventarioDias"})
            QCOMPARE(choice(page.get(), QLatin1String(c)), QStringLiteral("0"));
        QCOMPARE(line(page.get(), QStringLiteral("payback")), kDash);
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("dcf_1_0")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("dcf_2_0")));

        page->runOption(QStringLiteral("export"));
        const std::optional<QList<QStringList>> csv = readCsvFile(m_files.targets(QStringLiteral("reveal")).value(0));
        QVERIFY(csv);
        // The heading and the one remaining year.
        QCOMPARE(csv->size(), 2);
    }

    void noData()
    {
        auto page = open(ClienteYearBuilder(2025).build());
        // Without revenue the break-even has no value and shows the dash, while the ratios fall
        // back to 0.0%.
        QCOMPARE(line(page.get(), QStringLiteral("pontoEquilibrio")), kDash);
        QCOMPARE(text(page.get(), QStringLiteral("kpi_margem_value")), QStringLiteral("0.0%"));
        QCOMPARE(text(page.get(), QStringLiteral("kpi_solvabilidade_value")), QStringLiteral("0.0%"));
        QCOMPARE(text(page.get(), QStringLiteral("kpi_faturacao_value")), QString::fromUtf8("0,00 €"));
    }

    void yearOnYear()
    {
        ClienteYearBuilder b(2025);
        b.item(1, T::receita, 1250).item(1, T::fse, 300).itemInYear(2024, 7, T::receita, 1000);
        auto page = open(b.build());
        QCOMPARE(text(page.get(), QStringLiteral("yoy_0_label")), QStringLiteral("Proveitos"));
        QCOMPARE(text(page.get(), QStringLiteral("yoy_0_anterior")), QString::fromUtf8("1 000,00 €"));
        QCOMPARE(text(page.get(), QStringLiteral("yoy_0_atual")), QString::fromUtf8("1 250,00 €"));
        QCOMPARE(text(page.get(), QStringLiteral("yoy_0_variacao")), QStringLiteral("25.0%"));
        // Last year's value is 0: the change reads 0.0%.
        QCOMPARE(text(page.get(), QStringLiteral("yoy_2_label")), QStringLiteral("FSE"));
        QCOMPARE(text(page.get(), QStringLiteral("yoy_2_anterior")), QString::fromUtf8("0,00 €"));
        QCOMPARE(text(page.get(), QStringLiteral("yoy_2_variacao")), QStringLiteral("0.0%"));
    }

    void prefillFromTheDiagnosis()
    {
        // Members not named keep their own defaults. The 400 days are above the limit on purpose,
        // to show that a prefill is clamped as it enters the model.
        const FuturePlannerPrefill p{.receitaExtraMes = 4200, .outrosCustosFixosMes = -300,
                                     .margemContribuicao = 0.5, .arDias = 400};
        auto page = open(workedExample(), AppLang::pt, p);
        QCOMPARE(field(page.get(), QStringLiteral("receitaExtra"))->text(), QStringLiteral("4200.00"));
        QCOMPARE(field(page.get(), QStringLiteral("outrosCustosFixos"))->text(), QStringLiteral("-300.00"));
        QCOMPARE(sliderPct(page.get(), QStringLiteral("margemContribuicao")), QStringLiteral("50%"));
        QCOMPARE(page->model()._arDias, 365);
        // A value outside the thirteen choices is shown as it is.
        QCOMPARE(choice(page.get(), QStringLiteral("arDias")), QStringLiteral("365"));
        auto *ar = page->findChild<QComboBox *>(QStringLiteral("choice_arDias"));
        // The clamped 365 is added to the usual thirteen entries as an extra one. It lasts only
        // while it is the current value: picking 30 brings the count back to thirteen.
        QCOMPARE(ar->count(), 14);
        const int i30 = ar->findData(30);
        ar->setCurrentIndex(i30);
        Q_EMIT ar->activated(i30);
        QCOMPARE(page->model()._arDias, 30);
        QCOMPARE(ar->count(), 13);
    }

    void exportCsv_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<QString>("message");
        // Fields are separated by semicolons in both languages. Portuguese amounts carry a decimal
        // comma and are expected in quotes; English ones use a point and stay bare.
        QTest::newRow("pt") << int(AppLang::pt) << QStringList{"Ano", "Receita", "EBIT", "FCF", "PV"}
                            << QStringLiteral("1;\"120000,00\";\"19500,00\";\"18596,78\";\"16604,27\"")
                            << QStringList{"1", "120000,00", "19500,00", "18596,78", "16604,27"}
                            << QStringLiteral("Exportado para CSV (Excel): ");
        QTest::newRow("en") << int(AppLang::en) << QStringList{"Year", "Revenue", "EBIT", "FCF", "PV"}
                            << QStringLiteral("1;120000.00;19500.00;18596.78;16604.27")
                            << QStringList{"1", "120000.00", "19500.00", "18596.78", "16604.27"}
                            << QStringLiteral("Exported to CSV (Excel): ");
    }
    void exportCsv()
    {
        QFETCH(int, lang);
        QFETCH(QStringList, header);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, firstRow);
        QFETCH(QString, message);
        auto page = open(workedExample(), AppLang(lang));
        page->runOption(QStringLiteral("export"));

        QCOMPARE(m_files.count(QStringLiteral("reveal")), 1);
        const QString path = m_files.targets(QStringLiteral("reveal")).at(0);
        QVERIFY2(path.startsWith(m_home.path() + QStringLiteral("/Documents/Folvarin/Exports/")), qPrintable(path));
        const QString name = QFileInfo(path).fileName();
        // The space in the client's name becomes an underscore. The part between the year and the
        // extension is left unchecked.
        QVERIFY2(name.startsWith(QStringLiteral("projetar_futuro_Auto_Lda_2025_")) && name.endsWith(QStringLiteral(".csv")),
                 qPrintable(name));
        QCOMPARE(currentToastText(page.get()), message + path);

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Compares the raw text because parsing would hide the quotes. The split is on the newline
        // alone, so a carriage return at the end of the line would fail here as well.
        QCOMPARE(lines.value(1), firstLine);
        const std::optional<QList<QStringList>> csv = readCsvFile(path);
        QVERIFY(csv);
        QCOMPARE(csv->size(), 4);
        QCOMPARE(csv->at(0), header);
        QCOMPARE(csv->at(1), firstRow);
        // One row per year of the default three-year horizon, numbered from 1; row 0 is the
        // heading.
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(csv->at(r).size(), 5);
            QCOMPARE(csv->at(r).at(0), QString::number(r));
        }
    }

    void printCsv()
    {
        auto page = open(workedExample());
        page->runOption(QStringLiteral("print"));
        QCOMPARE(m_files.count(QStringLiteral("print")), 1);
        const QString path = m_files.targets(QStringLiteral("print")).at(0);
        QCOMPARE(QFileInfo(path).absolutePath(), privateTempDir().path);
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("projetar_futuro_Auto_Lda_2025_print_")));
        // The folder holding the printout must not be readable by the group or by other users,
        // since it contains a client's figures.
        QCOMPARE(QFile(QFileInfo(path).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        const std::optional<QList<QStringList>> csv = readCsvFile(path);
        QVERIFY(csv);
        QCOMPARE(csv->size(), 4);
        // A successful print stays silent, unlike an export, which names the file in a toast and
        // reveals it.
        QCOMPARE(currentToastText(page.get()), QString());
        QCOMPARE(m_files.count(QStringLiteral("reveal")), 0);
    }

    void failedWritesSaySo_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("export pt") << int(AppLang::pt) << "export" << "Não foi possível exportar o CSV: ";
        QTest::newRow("export en") << int(AppLang::en) << "export" << "Could not export the CSV: ";
        QTest::newRow("print pt") << int(AppLang::pt) << "print" << "Não foi possível preparar a impressão: ";
        QTest::newRow("print en") << int(AppLang::en) << "print" << "Could not prepare the printout: ";
    }
    void failedWritesSaySo()
    {
        QFETCH(int, lang);
        QFETCH(QString, option);
        QFETCH(QString, message);
        auto page = open(workedExample(), AppLang(lang));
        // A plain file where the folders should be: nothing can be created under it.
        QTemporaryDir blocked;
        const QString file = blocked.filePath(QStringLiteral("not-a-folder"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const char *var = option == QLatin1String("export") ? "HOME" : "TMPDIR";
        // Kept so that the tests after this one find their folders again.
        const QByteArray saved = qgetenv(var);
        qputenv(var, QFile::encodeName(file));
        page->runOption(option);
        // Put back before the checks, because a failing QVERIFY returns from the function at once
        // and would leave the variable pointing at the plain file.
        qputenv(var, saved);
        QVERIFY2(currentToastText(page.get()).startsWith(message), qPrintable(currentToastText(page.get())));
        // The message must go on after its fixed opening, so that the user gets some detail and
        // not just a bare colon.
        QVERIFY(currentToastText(page.get()).size() > message.size());
        QCOMPARE(m_files.calls.size(), std::size_t(0));
    }

    void englishTexts()
    {
        auto page = open(workedExample(), AppLang::en);
        QCOMPARE(text(page.get(), QStringLiteral("pageTitle")), QString::fromUtf8("Auto Lda • 2025 • Future Planner"));
        QCOMPARE(text(page.get(), QStringLiteral("line_payback_label")), QStringLiteral("Payback (months)"));
        QCOMPARE(text(page.get(), QStringLiteral("num_cac_label")), QString::fromUtf8("CAC (€)"));
        QCOMPARE(text(page.get(), QStringLiteral("dcf_0_1")), QStringLiteral("Revenue"));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("plannerOptions"))->toolTip(), QStringLiteral("Options"));
        page->_limparPlanner();
        QCOMPARE(currentToastText(page.get()), QStringLiteral("Parameters set to zero."));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("pt-dark") << int(AppLang::pt) << true;
        QTest::newRow("en-light") << int(AppLang::en) << false;
        QTest::newRow("pt-light") << int(AppLang::pt) << false;
        QTest::newRow("en-dark") << int(AppLang::en) << true;
    }
    void screenshots()
    {
        QFETCH(int, lang);
        QFETCH(bool, dark);
        applyTestTheme(dark);
        auto page = open(workedExample(), AppLang(lang));
        // Much taller than the 900 pixels that open() sets, so that far more of the page fits in
        // one image.
        page->resize(1100, 2900);
        // The row's name goes into the file name, which keeps the four images apart. The test asks
        // only that the file exists; it does not compare pixels.
        const QString path = grabToPng(page.get(), QStringLiteral("future_planner_") + QLatin1String(QTest::currentDataTag()));
        QVERIFY(QFileInfo::exists(path));
    }
};

// The generated .moc is included at the end because the Q_OBJECT class is defined in this source
// and not in a header.
FOLVARIN_QTEST_MAIN(tst_future_planner_page, TestFuturePlannerPage)

} // namespace tst_future_planner_page
#include "tst_future_planner_page.moc"
