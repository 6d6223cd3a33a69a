/*
 * Builds small client years in memory, opens the digital report page on them and checks what a
 * user would see or send out. A test fills a ClienteYearBuilder, constructs the page on the stack
 * and reads the result back from child widgets found by object name, or from reportText(). Clicks
 * and signals drive the month selector, the month table, the drill-down sheet and the copy, mail
 * and print buttons. The fake file actions and the UI state belong to the fixture and are shared
 * by the tests, so init() resets them before a page is built. Work that the page defers to the
 * event loop is awaited with QTRY macros or processEvents().
 */
#include "analysis/relatorio_digital_drilldown.h"
#include "analysis/relatorio_digital_page.h"
#include "analysis/relatorio_digital_tile.h"
#include "fake_file_actions.h"
#include "model/cliente.h"
#include "model/export/private_temp.h"
#include "model/formats.h"
#include "planning/fluxo_caixa.h"
#include "model/timestamp.h"
#include "model_fixtures.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

namespace tst_relatorio_digital_page {

using namespace folvarin;
using namespace folvarin::test;
using T = PressupostoTipo;
using Tom = RelatorioDigitalTile::Tom;

namespace {

constexpr int kAno = 2026;
const QString kDash = QStringLiteral("—");

// Never returns null: qFatal ends the whole run when the name is unknown, so callers can
// dereference the result directly. A renamed tile therefore stops the program instead of failing a
// single test.
RelatorioDigitalTile *tile(const QWidget &page, const QString &name)
{
    auto *t = page.findChild<RelatorioDigitalTile *>(name);
    if (!t)
        qFatal("missing tile %s", qPrintable(name));
    return t;
}

// Collects the texts of the labels named blockText under the given block, in the order
// findChildren yields them, so comparing with a full list also checks order and count. The block
// itself must exist, because the pointer is used without a check.
QStringList blockTexts(const QWidget &page, const QString &block)
{
    QStringList out;
    const QWidget *w = page.findChild<QWidget *>(block);
    for (const QLabel *l : w->findChildren<QLabel *>(QStringLiteral("blockText")))
        out << l->text();
    return out;
}

// A missing label gives a marker text instead of a crash, so the QCOMPARE that called this fails
// and prints the name that was not found.
QString label(const QWidget &page, const QString &name)
{
    auto *l = page.findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

} // namespace

// Qt Test runs the private slots in declaration order and uses a slot ending in _data to fill the
// rows of the test with the same name. Since Q_OBJECT stands in a source file, the .moc include at
// the end is required for the class to link.
class TestRelatorioDigitalPage : public QObject
{
    Q_OBJECT
private:
    // Both members outlive the pages, which are locals of the tests, so the raw pointers handed
    // out by services() stay valid for as long as a page can use them.
    FakeFileActions m_files;
    UiState m_ui;

    // Returns a fresh struct on each call, but its pointers lead to the same two members. That is
    // why a test can call m_ui.setLang() and see its page react, or read m_files after a click.
    Services services()
    {
        Services s;
        s.files = &m_files;
        s.ui = &m_ui;
        return s;
    }

private Q_SLOTS:
    // Runs once before the tests. Test mode moves the QStandardPaths locations away from the
    // user's real folders, so it has to be on before a page writes anything.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }
    // Runs before each test and again before each data row. Without it, recorded file actions,
    // clipboard text or a language switched to English would leak into the next case.
    void init()
    {
        m_files.clear();
        m_files.clipboard.clear();
        m_ui.setLang(AppLang::pt);
    }

    // With items in months 2 and 5 the page has to open on 5. The rest pins the initial state:
    // both switches off, no type filter, and the selector listing 12 zero-padded months.
    void opensOnTheLastMonthWithData()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(2, T::receita, 100).item(5, T::fse, 10).build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 5);
        QVERIFY(!page.showAllMonths());
        QVERIFY(!page.showFullText());
        QVERIFY(!page.filtroTipo());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QStringLiteral("Alfa Lda • 2026 • Relatório"));
        // The hyphen in this text is the non-breaking U+2011, so a plain hyphen here would make
        // the comparison fail.
        QCOMPARE(label(page, QStringLiteral("headerText")),
                 QStringLiteral("Relatório digital (read\u2011only). Referência: 2026-05"));
        auto *month = page.findChild<QComboBox *>(QStringLiteral("monthSelector"));
        QCOMPARE(month->count(), 12);
        QCOMPARE(month->itemText(0), QStringLiteral("01"));
        QCOMPARE(month->currentText(), QStringLiteral("05"));
        QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("emailButton"))->toolTip(), QStringLiteral("Enviar email"));
        QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("printButton"))->toolTip(), QStringLiteral("Imprimir"));
        // isHidden() is asked because this page is never shown: isVisible() would be false for
        // every child and could not tell a hidden card from one that is merely waiting for its
        // window.
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("monthCard"))->isHidden());
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("textCard"))->isHidden());

        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is sent by hand. Index 1 stands for month 2, and the first tile then
        // shows February's 100.
        month->setCurrentIndex(1);
        Q_EMIT month->activated(1);
        QCOMPARE(page.selectedMonth(), 2);
        QCOMPARE(tile(page, QStringLiteral("kpiTile_1"))->value(), QStringLiteral("100,00 €"));
        QVERIFY(page.reportText().contains(QStringLiteral("Referência 2026-02")));
    }

    void emptyClientYear()
    {
        // With no data to pick a month from, the page falls back on the current date. The clock is
        // held at 20 April 2026, so the expected month is 4 whatever day the test runs.
        const ScopedClock clock(Timestamp::fromParts(2026, 4, 20, 10));
        const ClientePtr c = ClienteYearBuilder(kAno).build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 4);
        QCOMPARE(tile(page, QStringLiteral("kpiTile_1"))->value(), QStringLiteral("0,00 €"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_5"))->value(), QStringLiteral("0.0%"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_6"))->value(), QStringLiteral("0.00"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_10"))->value(), kDash);
        QCOMPARE(tile(page, QStringLiteral("kpiTile_11"))->value(), kDash);
        for (int i : {1, 3, 4, 5, 6})
            QCOMPARE(tile(page, QStringLiteral("peopleTile_%1").arg(i))->value(), kDash);
        // A year without any data still scores 12, not 0, and that counts as a low risk with a
        // good tone.
        RelatorioDigitalTile *risk = tile(page, QStringLiteral("riskTile_1"));
        QCOMPARE(risk->value(), QStringLiteral("12/100"));
        QCOMPARE(risk->subtitle(), QStringLiteral("Nível: Baixo"));
        QCOMPARE(risk->tom(), Tom::bom);
        // A weight of 0 is good for FSE only.
        QCOMPARE(tile(page, QStringLiteral("riskTile_3"))->tom(), Tom::bom);
        QCOMPARE(tile(page, QStringLiteral("riskTile_2"))->tom(), Tom::neutro);
        QCOMPARE(tile(page, QStringLiteral("riskTile_4"))->tom(), Tom::neutro);
        // The month's cash is exactly 0 here and is still reported as positive, so zero belongs to
        // the good side of that rule.
        QCOMPARE(blockTexts(page, QStringLiteral("positivesBlock")),
                 (QStringList{QStringLiteral("Risco global baixo (score 12/100)."), QStringLiteral("Cashflow do mês positivo.")}));
        QCOMPARE(blockTexts(page, QStringLiteral("alertsBlock")), QStringList{kDash});
        QCOMPARE(blockTexts(page, QStringLiteral("adviceBlock")), QStringList{kDash});
        QCOMPARE(label(page, QStringLiteral("breakEvenValue")), kDash);
        // Zero revenue and zero cost give a contribution margin of 0, which falls under the "≤ 0"
        // case: the value is a dash and this sentence explains why.
        QCOMPARE(label(page, QStringLiteral("distanceText")),
                 QStringLiteral("Break-even não aplicável: margem de contribuição ≤ 0 (CMVMC ≥ receita)."));
    }

    void changeLines_data()
    {
        QTest::addColumn<double>("anterior");
        QTest::addColumn<double>("atual");
        QTest::addColumn<QString>("delta");
        // The tone travels as an int because a custom enum would need a metatype to be used as a
        // test data column; the test casts the tile's tone the same way.
        QTest::addColumn<int>("tom");
        // From 1000 to 800 the change is -200, and -200 / 1000 gives -20.0%. From 0 there is no
        // base to divide by, so only the amount is printed. An unchanged value gets a plus sign
        // and the good tone.
        QTest::newRow("falling") << 1000.0 << 800.0 << QStringLiteral("-200,00 € • -20.0%") << int(Tom::atencao);
        QTest::newRow("from nothing") << 0.0 << 500.0 << QStringLiteral("+500,00 €") << int(Tom::bom);
        QTest::newRow("flat") << 400.0 << 400.0 << QStringLiteral("+0,00 € • +0.0%") << int(Tom::bom);
    }
    void changeLines()
    {
        QFETCH(double, anterior);
        QFETCH(double, atual);
        QFETCH(QString, delta);
        QFETCH(int, tom);
        // The earlier value goes in March and the later one in April, so the page opens on April
        // and compares it with the month before.
        const ClientePtr c = ClienteYearBuilder(kAno).item(3, T::receita, anterior).item(4, T::receita, atual).build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 4);
        QCOMPARE(tile(page, QStringLiteral("kpiTile_1"))->delta(), delta);
        QCOMPARE(int(tile(page, QStringLiteral("kpiTile_1"))->tom()), tom);
        // Not all tiles carry a change line: with a previous month available, the second has one
        // and the third stays empty.
        QVERIFY(!tile(page, QStringLiteral("kpiTile_2"))->delta().isEmpty());
        QVERIFY(tile(page, QStringLiteral("kpiTile_3"))->delta().isEmpty());
    }

    // January has no earlier month within the year, so the check goes over all tiles of the page
    // and names the first one that shows a change line.
    void januaryHasNoChangeLines()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, 700).build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 1);
        for (const RelatorioDigitalTile *t : page.findChildren<RelatorioDigitalTile *>())
            QVERIFY2(t->delta().isEmpty(), qPrintable(t->objectName()));
    }

    void currentRatioBounds_data()
    {
        QTest::addColumn<double>("extra");
        QTest::addColumn<int>("tom");
        QTest::addColumn<bool>("positive");
        // The ratio is (1000 + extra) / 1000. With 200 extra it is 1.2, which already counts as
        // comfortable; with 100 it is 1.1 and calls for attention; with nothing extra it is 1.0,
        // which is already danger, so that lower bound belongs to the worse side.
        QTest::newRow("exactly 1.2") << 200.0 << int(Tom::bom) << true;
        QTest::newRow("exactly 1.0") << 0.0 << int(Tom::perigo) << false;
        QTest::newRow("1.1") << 100.0 << int(Tom::atencao) << false;
    }
    void currentRatioBounds()
    {
        QFETCH(double, extra);
        QFETCH(int, tom);
        QFETCH(bool, positive);
        ClienteYearBuilder b(kAno);
        b.item(1, T::financiamentoEntrada, 1000);
        // The row with 0 adds no item at all, so the year holds the financing alone.
        if (extra > 0)
            b.item(1, T::recebimentoOutros, extra);
        RelatorioDigitalPage page(services(), b.build(), kAno, AppLang::pt);
        QCOMPARE(int(tile(page, QStringLiteral("kpiTile_6"))->tom()), tom);
        const QString comfortable = QStringLiteral("Liquidez corrente confortável (≥ 1,2).");
        // The comfortable line and the low-liquidity alert exclude each other: in each row exactly
        // one of them must appear, which is why the second check expects the negated flag.
        QCOMPARE(blockTexts(page, QStringLiteral("positivesBlock")).contains(comfortable), positive);
        QCOMPARE(blockTexts(page, QStringLiteral("alertsBlock"))
                     .contains(QStringLiteral("Liquidez corrente baixa (< 1,2) — risco de aperto de caixa.")),
                 !positive);
    }

    void collectionDays_data()
    {
        QTest::addColumn<double>("recebido");
        QTest::addColumn<int>("arTom");
        QTest::addColumn<int>("cobrancasTom");
        QTest::addColumn<bool>("slowAlert");
        // Two months of 1000 give 2000 of revenue over 60 days. After collecting 500, 1500 is open
        // and 1500 / 2000 * 60 = 45 days; with nothing collected it is 60, and with 1000 collected
        // it is 30. The two tiles grade the same figure differently: 45 is neutral on one and
        // attention on the other, 60 is attention and danger.
        QTest::newRow("45 days") << 500.0 << int(Tom::neutro) << int(Tom::atencao) << false;
        QTest::newRow("60 days") << 0.0 << int(Tom::atencao) << int(Tom::perigo) << true;
        QTest::newRow("30 days") << 1000.0 << int(Tom::bom) << int(Tom::bom) << false;
    }
    void collectionDays()
    {
        QFETCH(double, recebido);
        QFETCH(int, arTom);
        QFETCH(int, cobrancasTom);
        QFETCH(bool, slowAlert);
        ClienteYearBuilder b(kAno);
        b.item(1, T::receita, 1000).item(2, T::receita, 1000);
        // For the 60-day row no receipt is added, so the whole revenue stays open.
        if (recebido > 0)
            b.item(2, T::recebimentoClientes, recebido);
        RelatorioDigitalPage page(services(), b.build(), kAno, AppLang::pt);
        QCOMPARE(page.selectedMonth(), 2);
        QCOMPARE(int(tile(page, QStringLiteral("kpiTile_8"))->tom()), arTom);
        QCOMPARE(int(tile(page, QStringLiteral("riskTile_5"))->tom()), cobrancasTom);
        QCOMPARE(blockTexts(page, QStringLiteral("alertsBlock")).contains(QStringLiteral("Recebimentos lentos (AR ~60 dias).")),
                 slowAlert);
    }

    void monthTableAndRowTap()
    {
        ClienteYearBuilder b(kAno);
        b.funcionario(QStringLiteral("f1"), 1000, 0, kAno, 1)
            .item(3, T::fse, 120, QStringLiteral("Contabilidade"))
            .item(3, T::receita, 5000, QStringLiteral("Avença março"))
            .item(4, T::receita, 5000, QStringLiteral("Avença abril"));
        RelatorioDigitalPage page(services(), b.build(), kAno, AppLang::pt);
        page.resize(1100, 900);
        page.show();
        QCOMPARE(page.selectedMonth(), 12); // staff of its own year
        // The employee who joined in January makes December the opening month, so April is chosen
        // explicitly to give the row tap a different month to move away from.
        page.selectMonth(4);
        auto *sw = page.findChild<QCheckBox *>(QStringLiteral("allMonthsSwitch"));
        sw->setChecked(true);
        QVERIFY(page.showAllMonths());
        // Here isVisible() is meaningful because the page was shown above; the card appears as
        // soon as the switch is checked.
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("monthCard"))->isVisible());
        auto *table = page.findChild<QTableWidget *>(QStringLiteral("monthTable"));
        QCOMPARE(table->rowCount(), 12);
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("Semáforo"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("03"));
        QCOMPARE(table->item(2, 1)->text(), QStringLiteral("5 000,00 €"));
        QCOMPARE(table->item(0, 5)->text(), kDash); // no revenue in January
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("Risco"));
        // April is row 3, since row = month - 1. Its highlight colour is kept to prove later that
        // the March row takes over the same colour, while an unselected row has no brush at all.
        const QColor highlight = table->item(3, 0)->background().color();
        QVERIFY(table->item(3, 0)->background().style() != Qt::NoBrush);
        QCOMPARE(table->item(2, 0)->background().style(), Qt::NoBrush);

        // Emitted directly in place of a real click. Row 2 means month 3, which is selected at
        // once, while the sheet opens later from the event loop and has to be awaited.
        Q_EMIT table->cellClicked(2, 1);
        QCOMPARE(page.selectedMonth(), 3);
        QTRY_VERIFY(page.drilldown());
        RelatorioDigitalDrilldown *sheet = page.drilldown();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("drillTitle"))->text(), QStringLiteral("Drill-down do mês"));
        // A line reads description, type, first day of the month and amount. The employee was
        // already on the payroll in March but adds no line: the sheet lists the month's entered
        // items.
        QCOMPARE(sheet->linhas(), (QStringList{QStringLiteral("Contabilidade | fse • 2026-03-01 | 120,00 €"),
                                               QStringLiteral("Avença março | receita • 2026-03-01 | 5 000,00 €")}));
        // Once the redraw has run, the March row carries the highlight.
        QTRY_COMPARE(page.findChild<QTableWidget *>(QStringLiteral("monthTable"))->item(2, 0)->background().color(),
                     highlight);
        // Looked up again after the redraw, so the check does not depend on the table found before
        // the tap still being the one on the page.
        table = page.findChild<QTableWidget *>(QStringLiteral("monthTable"));
        QCOMPARE(table->item(3, 0)->background().style(), Qt::NoBrush);
        QVERIFY(page.reportText().contains(QStringLiteral("Referência 2026-03")));
        sheet->reject();
    }

    void drilldownFilterStays()
    {
        ClienteYearBuilder b(kAno);
        b.item(2, T::fse, 80, QStringLiteral("Água"))
            .item(2, T::receita, 900, QStringLiteral("Venda"))
            .item(3, T::fse, 60, QStringLiteral("Luz"))
            .item(3, T::mercadorias, 300, QStringLiteral("Stock"));
        RelatorioDigitalPage page(services(), b.build(), kAno, AppLang::pt);
        page.resize(1000, 800);
        page.show();
        page.selectMonth(2);
        auto *card = page.findChild<QWidget *>(QStringLiteral("breakEvenCard"));
        // A real mouse click near the card's top left corner. It opens the sheet for the selected
        // month, February, which holds two items.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(page.drilldown());
        RelatorioDigitalDrilldown *sheet = page.drilldown();
        QCOMPARE(sheet->linhas().size(), 2);
        QComboBox *combo = sheet->filtroCombo();
        // One entry for all types plus 15 types. The offset of one matters: index 3 is the third
        // type, fse.
        QCOMPARE(combo->count(), 16);
        QCOMPARE(combo->itemText(0), QStringLiteral("Todos"));
        QCOMPARE(combo->itemText(3), QStringLiteral("fse"));
        QCOMPARE(combo->placeholderText(), QStringLiteral("Filtrar tipo"));
        combo->setCurrentIndex(3);
        // As with the month selector, changing the index in code does not emit activated(), so the
        // user's choice is signalled by hand.
        Q_EMIT combo->activated(3);
        QCOMPARE(sheet->linhas(), QStringList{QStringLiteral("Água | fse • 2026-02-01 | 80,00 €")});
        // The filter is stored on the page and not just in the sheet, which is what lets it
        // outlive the sheet closed next.
        QCOMPARE(page.filtroTipo(), std::optional<PressupostoTipo>(T::fse));
        sheet->reject();
        // drilldown() goes back to null only after the closed sheet has been dealt with, so this
        // waits before another one is opened.
        QTRY_VERIFY(!page.drilldown());

        // The next one, for another month, starts on the same filter.
        page._showDrilldown(3, QStringLiteral("Drill-down do mês"));
        // Calling the method directly opens the sheet without a trip through the event loop, so no
        // waiting is needed here.
        QVERIFY(page.drilldown());
        QCOMPARE(page.drilldown()->filtroCombo()->currentText(), QStringLiteral("fse"));
        // March also has a mercadorias item of 300; its absence shows that the filter was applied
        // to the lines and not merely displayed in the combo.
        QCOMPARE(page.drilldown()->linhas(), QStringList{QStringLiteral("Luz | fse • 2026-03-01 | 60,00 €")});
        page.drilldown()->reject();
    }

    // The client name holds tags, an ampersand and an accented letter, so one fixture exercises
    // plain text on the clipboard, percent-encoding in the mail URL and HTML escaping in the
    // printed page.
    void copyMailAndPrint()
    {
        const ClientePtr c = ClienteYearBuilder(kAno, QStringLiteral("c9"), QStringLiteral("<b>Café</b> & Filhos"))
                                 .item(1, T::receita, 1000)
                                 .build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        page.resize(1000, 800);
        page.show();

        page.findChild<QToolButton *>(QStringLiteral("copyButton"))->click();
        QCOMPARE(m_files.clipboard, page.reportText());
        QCOMPARE(currentToastText(&page), QStringLiteral("Copiado."));

        // Emptied between the two clicks; otherwise the clipboard text left by the copy button
        // would let the mail check pass even if mailing copied nothing.
        m_files.clear();
        m_files.clipboard.clear();
        page.findChild<QToolButton *>(QStringLiteral("emailButton"))->click();
        QCOMPARE(m_files.clipboard, page.reportText());
        const QStringList urls = m_files.targets(QStringLiteral("openUrl"));
        QCOMPARE(urls.size(), 1);
        // The name's own & has to arrive as %26. Left raw it would end the subject early, as an
        // unescaped & separates the fields of a mailto URL.
        QVERIFY(urls[0].startsWith(QStringLiteral("mailto:?subject=Relat%C3%B3rio%20%E2%80%A2%20%3Cb%3ECaf%C3%A9%3C%2Fb%3E%20%26%20Filhos%20%E2%80%A2%202026&body=")));
        // The report goes by the clipboard; the body only says so.
        QVERIFY(urls[0].contains(QStringLiteral("Autor%3A%20(n%C3%A3o%20autenticado)%0A%0ARelat%C3%B3rio%20copiado%20para%20a%20%C3%A1rea%20de%20transfer%C3%AAncia")));
        // The length limit proves that the report text itself has not slipped into the URL.
        QVERIFY(urls[0].size() < 400);
        // Awaited because the toast raised by the copy button may still be the current one when
        // the mail click returns.
        QTRY_COMPARE(currentToastText(&page), QStringLiteral("Relatório copiado. Abra o email e cole (Ctrl+V)."));

        m_files.clear();
        page.findChild<QToolButton *>(QStringLiteral("printButton"))->click();
        const QStringList opened = m_files.targets(QStringLiteral("open"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(m_files.count(QStringLiteral("print")), 0); // the page prints itself when it loads
        const QFileInfo info(opened[0]);
        // The page to print holds client data, so it has to land in the private temporary
        // directory.
        QCOMPARE(info.absolutePath(), QFileInfo(privateTempDir().path).absoluteFilePath());
        QVERIFY(info.fileName().startsWith(QStringLiteral("relatorio_autor_desconhecido_")));
        QVERIFY(info.fileName().endsWith(QStringLiteral(".html")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
        // The mask drops the file-type bits that stat() also puts into st_mode. What remains must
        // be 0700: access for the owner and for nobody else.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QFile f(opened[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(html.contains(QStringLiteral("<div class=\"small\">&lt;b&gt;Café&lt;/b&gt; &amp; Filhos • 2026 • Autor: (não autenticado)")));
        // Searches the whole document, not only the header, so a single place that inserts the
        // name unescaped is enough to fail.
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        QVERIFY(html.contains(QStringLiteral("<pre>FOLVARIN — RELATÓRIO DIGITAL\n&lt;b&gt;Café&lt;/b&gt; &amp; Filhos • NIF")));
        f.close();
        // The test deletes the file it caused to be written, after closing it.
        QFile::remove(opened[0]);
    }

    // A default Services sets up neither file actions nor UI state. The three actions have to
    // return without crashing, and the report text must still be built.
    void mailWithoutFileActionsDoesNothing()
    {
        RelatorioDigitalPage page(Services{}, ClienteYearBuilder(kAno).build(), kAno, AppLang::pt);
        page._enviarEmail();
        page._imprimir();
        page._copiar();
        QVERIFY(!page.reportText().isEmpty());
    }

    // Guards against lookups that insert on a miss. Only months 2 and 5 have items, yet the test
    // visits all 12, so a reading path that created empty entries would show up as extra keys.
    void pageCreatesNothingInTheClient()
    {
        ClienteYearBuilder b(kAno);
        // The employee joined in the previous year, so staff data reaches outside the page's year
        // and could tempt a lookup into creating an entry for that year too.
        b.item(2, T::receita, 1000).item(5, T::fse, 200).funcionario(QStringLiteral("f1"), 900, 0, kAno - 1, 6);
        const ClientePtr c = b.build();
        const PressupostosPorAnoMes before = c->pressupostosPorAnoMes();
        {
            RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
            page.resize(1000, 800);
            page.show();
            page.setShowAllMonths(true);
            page.setShowFullText(true);
            for (int m = 1; m <= 12; ++m) {
                page.selectMonth(m);
                page._showDrilldown(m, QStringLiteral("x"));
            }
            // Twelve sheets were requested without closing any in between; the current one is
            // dismissed before the actions below.
            page.drilldown()->reject();
            page._copiar();
            page._enviarEmail();
            m_ui.setLang(AppLang::en);
            // Lets redraws queued by the month and language changes run while the page is still
            // alive.
            QCoreApplication::processEvents();
        }
        QVERIFY(c->pressupostosPorAnoMes() == before);
        // Besides equality with the snapshot, the exact keys are spelled out: one year, and in it
        // only the two months that were filled.
        QCOMPARE(c->pressupostosPorAnoMes().keys(), std::vector<int>{kAno});
        QCOMPARE(c->pressupostosPorAnoMes().at(kAno).keys(), (std::vector<int>{2, 5}));
    }

    // The page is built in Portuguese and the language switched afterwards, so the checks see an
    // existing page translating itself, including the text card that is already open.
    void followsTheLanguage()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, 1000).item(2, T::receita, 800).build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        page.setShowFullText(true);
        m_ui.setLang(AppLang::en);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Alfa Lda • 2026 • Report"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_1"))->title(), QStringLiteral("Revenue"));
        // The year to date is 1000 + 800 = 1800. The amount keeps its decimal comma and trailing
        // euro sign in English: labels change, number format does not.
        QCOMPARE(tile(page, QStringLiteral("kpiTile_1"))->subtitle(), QStringLiteral("YTD: 1 800,00 €"));
        // Nothing was collected in two months, so the whole 1800 is open and the figure is the
        // full 60 days.
        QCOMPARE(tile(page, QStringLiteral("riskTile_5"))->value(), QStringLiteral("60 days"));
        QCOMPARE(label(page, QStringLiteral("textTitle")), QStringLiteral("Full report (text)"));
        QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("copyButton"))->text(), QStringLiteral("Copy"));
        QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("textToggle"))->arrowType(), Qt::UpArrow);
        QVERIFY(label(page, QStringLiteral("reportText")).startsWith(QStringLiteral("FOLVARIN — DIGITAL REPORT\n")));
        QCOMPARE(label(page, QStringLiteral("reportText")), page.reportText());
        page.findChild<QToolButton *>(QStringLiteral("textToggle"))->click();
        QVERIFY(!page.showFullText());
        QCOMPARE(page.findChild<QToolButton *>(QStringLiteral("textToggle"))->arrowType(), Qt::DownArrow);
    }

    // The tiles, the text report and the month table read the cash-flow statement's cash: the
    // payroll paid is out of it.
    void cashOnThePageIsTheStatements()
    {
        ClienteYearBuilder b(kAno);
        for (int m = 1; m <= 12; ++m)
            b.item(m, T::receita, 5800).item(m, T::recebimentoClientes, 5800);
        b.funcionario(QStringLiteral("f1"), 1200, 150, kAno, 1);
        b.funcionario(Funcionario{.id = QStringLiteral("f2"), .nome = QStringLiteral("Rui"), .entradaAno = kAno,
                                  .entradaMes = 1, .precoBase = 1020, .outrosMensal = 0.55});
        const ClientePtr c = b.build();
        RelatorioDigitalPage page(services(), c, kAno, AppLang::pt);
        page.resize(1100, 900);
        page.setShowAllMonths(true);
        page.show();
        QCOMPARE(page.selectedMonth(), 12);
        QCOMPARE(tile(page, QStringLiteral("kpiTile_4"))->title(), QStringLiteral("Cashflow do mês"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_4"))->value(), QStringLiteral("2 381,30 €"));
        QVERIFY(tile(page, QStringLiteral("kpiTile_4"))->subtitle().startsWith(QStringLiteral("Caixa acum.: 28 575,60 €")));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_7"))->title(), QStringLiteral("Capital de giro"));
        QCOMPARE(tile(page, QStringLiteral("kpiTile_7"))->value(), QStringLiteral("28 575,60 €"));
        QVERIFY(page.reportText().contains(QStringLiteral("Capital de Giro: 28 575,60 €")));
        QVERIFY(page.reportText().contains(QStringLiteral("2 381,30 €")));
        QVERIFY(page.reportText().contains(QStringLiteral("(YTD) 28 575,60 €")));
        auto *table = page.findChild<QTableWidget *>(QStringLiteral("monthTable"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 12);
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("Caixa (YTD)"));
        // Compares all 12 rows with the cash-flow calculation itself instead of fixed numbers, so
        // the column cannot drift from the statement in a month that has no literal here.
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(table->item(m - 1, 4)->text(), fmtEur(FluxoCaixa::calcular(*c, kAno, m).caixaFinal));
        // December's EBITDA is its cash here: everything sold was collected.
        QCOMPARE(table->item(11, 2)->text(), QStringLiteral("28 575,60 €"));
        QCoreApplication::processEvents();
        QWidget *content = page.findChild<QWidget *>(QStringLiteral("content"));
        // Grown to its full preferred height, the content is captured whole and not just the part
        // that fits in the 900-pixel window.
        content->resize(content->width(), content->sizeHint().height());
        QVERIFY(QFileInfo::exists(grabToPng(content, QStringLiteral("relatorio_digital_cash_with_payroll"))));
    }

    // Covers both languages in both themes. The row name becomes part of the image name, so the
    // rows do not overwrite each other's files.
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
        // Theme and language are set before the page is constructed, so it is built with them from
        // the start.
        applyTestTheme(dark);
        m_ui.setLang(AppLang(lang));
        const ClientePtr c = ClienteYearBuilder::sample(kAno);
        RelatorioDigitalPage page(services(), c, kAno, AppLang(lang));
        page.resize(1100, 900);
        page.setShowAllMonths(true);
        page.setShowFullText(true);
        page.show();
        // Pending layout and paint work has to run before the grab, or the image could show an
        // unfinished page.
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("relatorio_digital_") + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(QFileInfo::exists(grabToPng(&page, name)));
        QWidget *content = page.findChild<QWidget *>(QStringLiteral("content"));
        content->resize(content->width(), content->sizeHint().height());
        QVERIFY(QFileInfo::exists(grabToPng(content, name + QStringLiteral("_full"))));
        page._showDrilldown(2, QStringLiteral("Drill-down"));
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(grabToPng(page.drilldown(), name + QStringLiteral("_drill"))));
        page.drilldown()->reject();
        // Shrinks the window from 1100 to 760 pixels to capture the narrow layout, once the sheet
        // has been closed.
        page.resize(760, 900);
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(grabToPng(&page, name + QStringLiteral("_narrow"))));
        // Puts back the dark theme: it is applied once in initTestCase() and init() does not
        // restore it.
        applyTestTheme(true);
    }
};

FOLVARIN_QTEST_MAIN(tst_relatorio_digital_page, TestRelatorioDigitalPage)

} // namespace tst_relatorio_digital_page
#include "tst_relatorio_digital_page.moc"
