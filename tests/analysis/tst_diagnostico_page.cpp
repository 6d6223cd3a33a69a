/*
 * Drives a real DiagnosticoPage in a shown window and checks the labels, chips, cards and files a
 * client's figures lead to. Before each test the clock is fixed at 10 March 2026, 08:15 and the
 * home folder is emptied; the test then opens a page on a fixture client, acts on its widgets,
 * lets pending events run with settle() and reads the results back by object name. Clipboard,
 * print and open requests end in a fake that records them, while text and PDF exports are really
 * written below the temporary home. The expected numbers are tied to the fixtures and to that
 * date, so changing either changes what the tests must expect.
 */
#include "analysis/diagnostico_chip.h"
#include "analysis/diagnostico_page.h"
#include "analysis/diagnostico_report.h"
#include "fake_file_actions.h"
#include "model_fixtures.h"
#include "pdf_reader.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/ui/toast.h"
#include "screenshot.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tst_diagnostico_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using T = PressupostoTipo;

// Brings the page to rest after an action. A plain processEvents() does not deliver the deletions
// queued by deleteLater(), so these are sent explicitly; otherwise a replaced card could still be
// found by name beside its successor. The last pass handles what the deletions themselves posted,
// such as new layout requests.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Returns the text of the first label with this object name, at any depth below the page. An
// absent label gives "<missing name>" instead of a null dereference, so the comparison fails with
// a message that tells which label was not there.
QString text(const QWidget &page, const QString &name)
{
    auto *l = page.findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// Works like text() for chips. It reads the wording only; a test that cares about the light behind
// the wording has to ask the chip for its semaforo().
QString chip(const QWidget &page, const QString &name)
{
    auto *c = page.findChild<DiagnosticoChip *>(name);
    return c ? c->text() : QStringLiteral("<missing %1>").arg(name);
}

// Revenue received in full with nothing spent: every light green, no alert, no risk.
ClientePtr healthy()
{
    // Both amounts fall in January and are equal, so nothing is left to collect: quietClientYear
    // expects 0 for kpi_arDias from this.
    ClienteYearBuilder b(2026, QStringLiteral("c-ok"), QStringLiteral("Saudável Lda"));
    b.item(1, T::receita, 1000).item(1, T::recebimentoClientes, 1000);
    return b.build();
}

// Finds the export dialog among the application's top-level windows, since it need not be looked
// for inside the page. The visibility test keeps out a dialog that is closed but not yet
// destroyed, so a null result can serve as proof that the dialog has closed.
QDialog *exportDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == QStringLiteral("diagnosticoExportDialog"))
            return d;
    }
    return nullptr;
}

} // namespace

// One object serves all the tests, so init() and cleanup() must leave no window, clock, recorded
// call or exported file behind for the next test. The page holds a pointer to m_files, which
// therefore has to outlive the window; cleanup() destroys the window while m_files is still there.
class TestDiagnosticoPage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    FakeFileActions m_files;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScopedClock> m_clock;

    // Puts a page for the client and year into a fresh window and waits until it is on screen and
    // at rest. It returns null if the window is not exposed in time, because QVERIFY cannot be
    // used in a function that returns a value; callers must check the result first. The clock has
    // to be set before the call, as the page takes its opening month and request time from it.
    DiagnosticoPage *open(const ClientePtr &c, int ano = 2026)
    {
        // Assigning the new window destroys any earlier one with its page, so a page pointer from
        // a previous open() is no longer valid afterwards.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 900);
        auto *lay = new QVBoxLayout(m_window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        Services s;
        s.files = &m_files;
        auto *page = new DiagnosticoPage(s, c, ano, AppLang::pt);
        // The layout belongs to the window, so adding the page makes it a child of the window. The
        // raw pointer returned below is not owned by the caller and lasts as long as m_window.
        lay->addWidget(page);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs))
            return nullptr;
        settle();
        return page;
    }

    // The desktop's documents folder (home/Documents here), created by the first save.
    QString exportFolder() const { return m_home.path() + QStringLiteral("/Documents/Folvarin/Diagnosticos/unknown_user"); }

    // Clicks a button of the open export dialog, named by its object name, not its caption. It
    // works right after _exportDialog() because that call returns with the dialog already visible
    // instead of blocking until it is closed.
    void press(const QString &button)
    {
        QDialog *d = exportDialog();
        QVERIFY(d);
        auto *b = d->findChild<QPushButton *>(button);
        QVERIFY(b);
        b->click();
        settle();
    }

private Q_SLOTS:
    // Runs once, before any page exists, so that the exports of all the tests resolve to folders
    // below the temporary home and not to the real documents of whoever runs them. With
    // USERPROFILE unset, HOME is the one of the two variables that still names a home folder.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qunsetenv("USERPROFILE");
    }

    // Gives each test the same start: no recorded file actions, the fixed time and an empty home.
    // Month 3, the "2026-03" in file names and the 08:15 request time expected further down all
    // come from the date set here.
    void init()
    {
        m_files = FakeFileActions();
        // The old clock goes first. A plain assignment would build the new one and only then
        // destroy the old, whose destructor would undo the time just set.
        m_clock.reset();
        m_clock = std::make_unique<ScopedClock>(Timestamp::fromParts(2026, 3, 10, 8, 15));
        // This removes the temporary folder itself with its contents, so it must be created again
        // before anything can be saved below it.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    // Qt Test also calls this after a failed check has left a test early. The window goes before
    // the clock, so the page is never alive while the real time is back.
    void cleanup()
    {
        m_window.reset();
        m_clock.reset();
    }

    void opensOnTheCalendarMonth_data()
    {
        QTest::addColumn<int>("ano");
        QTest::newRow("same year") << 2026;
        QTest::newRow("another year") << 2025;
    }
    // The opening month comes from the clock even when the page shows another year: with ano 2025
    // the page still opens on 03, and the file name becomes
    // diagnostico_Beta_Consultores_2025-03.txt. The space in the client's name turns into an
    // underscore there.
    void opensOnTheCalendarMonth()
    {
        QFETCH(int, ano);
        DiagnosticoPage *page = open(statementsFixture(), ano);
        QVERIFY(page);
        QCOMPARE(page->selectedMonth(), 3);
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("mesSelector"))->currentText(), QStringLiteral("03"));
        QCOMPARE(page->tipoNegocio(), DiagnosticoTipoNegocio::servicos);
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("tipoNegocio"))->currentText(), QString::fromUtf8("Serviços"));
        QVERIFY(!page->showAllMonths());
        // With the full list switched off, the month card is absent from the widget tree, not
        // merely hidden.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("mesesCard")));
        QCOMPARE(page->pedidoEm(), Timestamp::fromParts(2026, 3, 10, 8, 15));
        QCOMPARE(page->findChild<DemonstracoesTitleBar *>()->title(), QString::fromUtf8("Diagnóstico — Beta Consultores"));
        QCOMPARE(text(*page, QStringLiteral("diagnosticoTitle")),
                 QString::fromUtf8("Diagnóstico (v1) — Beta Consultores • %1").arg(ano));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("exportButton"))->toolTip(),
                 QStringLiteral("Gerar (texto/.txt/PDF)"));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("printButton"))->toolTip(), QStringLiteral("Imprimir"));
        QCOMPARE(page->txtFileName(), QStringLiteral("diagnostico_Beta_Consultores_%1-03.txt").arg(ano));
    }

    // Pins the March figures of the fixture. The amounts show the month first and then the total
    // since January, but several ratios use the running total alone, so the two must not be mixed
    // up when an expected value is changed.
    void marchCards()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        QCOMPARE(text(*page, QStringLiteral("scoreValue")), QStringLiteral("75/100"));
        QCOMPARE(chip(*page, QStringLiteral("scoreChip")), QStringLiteral("OK"));
        QCOMPARE(text(*page, QStringLiteral("scoreReferencia")),
                 QString::fromUtf8("Referência: 2026-03 • Pedido: 2026-03-10 08:15"));
        QStringList pillars;
        // The chip's wording is only the pillar's name and its state lies in the semaforo, so both
        // are joined. Comparing the whole list also fixes the number and order of the pillars.
        for (auto *c : page->findChild<QWidget *>(QStringLiteral("pilares"))->findChildren<DiagnosticoChip *>())
            pillars << c->text() + QLatin1Char('=') + semaforoLabel(c->semaforo());
        QCOMPARE(pillars, (QStringList{QStringLiteral("Rentabilidade=OK"), QStringLiteral("Liquidez=OK"),
                                       QString::fromUtf8("Tesouraria=ATENÇÃO"), QString::fromUtf8("Cobranças=OK"),
                                       QStringLiteral("Pessoas=OK")}));
        QCOMPARE(text(*page, QStringLiteral("kpi_receita")), QString::fromUtf8("10000,00 €  •  YTD 20500,00 €"));
        QCOMPARE(text(*page, QStringLiteral("kpi_ebitda")), QString::fromUtf8("411,60 €  •  YTD 4266,50 €"));
        // The margin belongs to the running total: 4266,50 / 20500,00 gives 20,8%, whereas March
        // alone would give 411,60 / 10000,00, about 4,1%.
        QCOMPARE(chip(*page, QStringLiteral("kpiChip_ebitda")), QStringLiteral("margem 20,8%"));
        QCOMPARE(text(*page, QStringLiteral("kpi_margemBruta")), QStringLiteral("75,6%"));
        QCOMPARE(text(*page, QStringLiteral("kpi_fte")), QStringLiteral("2"));
        // Again the running total: 20500,00 of revenue shared by 2 FTE gives 10250,00.
        QCOMPARE(text(*page, QStringLiteral("kpi_receitaFte")), QString::fromUtf8("10250,00 €"));
        QCOMPARE(text(*page, QStringLiteral("kpi_liquidez")), QStringLiteral("7,38"));
        QCOMPARE(text(*page, QStringLiteral("kpi_runway")), QStringLiteral("3,1"));
        // 3,1 months lies below the 6 named in the alert line further down, so this one figure
        // leads to the chip's warning, the alert and the Tesouraria pillar's state.
        QCOMPARE(chip(*page, QStringLiteral("kpiChip_runway")), QString::fromUtf8("ATENÇÃO"));
        QCOMPARE(text(*page, QStringLiteral("kpi_arDias")), QStringLiteral("23"));

        // Only warn alerts: plain title, information icon, ATENÇÃO.
        QCOMPARE(text(*page, QStringLiteral("alertasTitle")), QStringLiteral("Alertas"));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("alertasIconInfo")));
        QCOMPARE(chip(*page, QStringLiteral("alertasChip")), QString::fromUtf8("ATENÇÃO"));
        QCOMPARE(text(*page, QStringLiteral("alertaLine")),
                 QString::fromUtf8("• Runway < 6 meses: priorizar tesouraria e margens."));
        // Overall ok with a risk: the risks card is drawn as a warning.
        QCOMPARE(chip(*page, QStringLiteral("riscosChip")), QString::fromUtf8("ATENÇÃO"));
        QCOMPARE(chip(*page, QStringLiteral("sinaisChip")), QStringLiteral("OK"));
        // No previous year listed: no year-on-year card.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("yoyCard")));

        // The anchored pattern matches "acao_" plus exactly one digit, so the rows are counted
        // without the labels inside them, such as acaoTitulo and acaoPill.
        const auto rows = page->findChild<QWidget *>(QStringLiteral("acoesCard"))->findChildren<QWidget *>(
            QRegularExpression(QStringLiteral("^acao_\\d$")));
        QCOMPARE(rows.size(), 4);
        auto *first = page->findChild<QWidget *>(QStringLiteral("acao_1"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("acaoTitulo"))->text(),
                 QString::fromUtf8("Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças."));
        QStringList pills;
        // The search starts at the first row, so pills of other rows with the same object name
        // stay out. The EBITDA pill is 10% of the fixed costs that actionTapHandsThePrefill adds
        // up: 1500 + 4241,5 + 1846,9 = 7588,4, hence 758,84.
        for (QLabel *l : first->findChildren<QLabel *>(QStringLiteral("acaoPill")))
            pills << l->text();
        QCOMPARE(pills, (QStringList{QString::fromUtf8("EBITDA: ~758,84 €/mês"), QStringLiteral("Dificuldade: Alta"),
                                     QStringLiteral("Prazo: 30 dias")}));
        QCOMPARE(text(*page, QStringLiteral("reportText")), page->reportText());
        QVERIFY(page->reportText().startsWith(QString::fromUtf8("FOLVARIN — Diagnóstico\nCliente: Beta Consultores\n")));
    }

    // With a previous year in the client's data the comparison card appears, which marchCards
    // shows to be absent without one. The revenue growth of 70,8% fits 20 500 against 12 000 over
    // the same months of 2025.
    void yearOnYearCard()
    {
        DiagnosticoPage *page = open(statementsFixtureTwoYears());
        QVERIFY(page);
        QWidget *card = page->findChild<QWidget *>(QStringLiteral("yoyCard"));
        QVERIFY(card);
        // The card's title is its first label. Checking that a label exists before calling first()
        // keeps an empty list from being read.
        QVERIFY(card->findChild<QLabel *>() && card->findChildren<QLabel *>().first()->text()
                == QStringLiteral("Comparação YoY (YTD vs 2025)"));
        QCOMPARE(text(*page, QStringLiteral("miniValue_receita")), QStringLiteral("70,8%"));
        QCOMPARE(text(*page, QStringLiteral("miniValue_ebitda")), QStringLiteral("-56,9%"));
        QCOMPARE(text(*page, QStringLiteral("miniValue_cashflow")), QStringLiteral("141,3%"));
        QCOMPARE(text(*page, QStringLiteral("yoyNote")),
                 QString::fromUtf8("Nota: comparação baseada no acumulado até ao mês selecionado (YTD)."));
    }

    // The page is drawn again when it shows, when its stored years have been read and when the
    // theme changes: a card is built again only when what it shows has changed, and the cards keep
    // their order.
    void aCardIsBuiltAgainOnlyWhenWhatItShowsChanged()
    {
        const ClientePtr c = statementsFixtureTwoYears();
        DiagnosticoPage *page = open(c);
        QVERIFY(page);
        // These names stand in the order in which the cards are expected from top to bottom, since
        // order() is compared with this very list.
        const QStringList names = {QStringLiteral("alertasCard"), QStringLiteral("yoyCard"),
                                   QStringLiteral("scoreCard"),   QStringLiteral("kpisCard"),
                                   QStringLiteral("sinaisCard"),  QStringLiteral("riscosCard"),
                                   QStringLiteral("acoesCard"),   QStringLiteral("textoCard")};
        // Takes a snapshot of the current cards. A QPointer becomes null when its widget is
        // destroyed, so a later look tells a kept card from a rebuilt one even if the new widget
        // happens to get the old address.
        const auto cards = [&] {
            QHash<QString, QPointer<QWidget>> out;
            for (const QString &n : names)
                out.insert(n, page->findChild<QWidget *>(n));
            return out;
        };
        // The body's cards in order, each once.
        const auto order = [&] {
            // A card that is missing or present twice adds a line of its own to the result, so the
            // comparison with names fails and says which card is concerned. The loop over the
            // column expects each layout item to hold a widget.
            QStringList out;
            for (const QString &n : names) {
                if (page->findChildren<QWidget *>(n).size() != 1)
                    out << QStringLiteral("%1 found %2 times").arg(n).arg(page->findChildren<QWidget *>(n).size());
            }
            QLayout *column = page->findChild<QWidget *>(QStringLiteral("diagnosticoBody"))->layout();
            for (int i = 0; i < column->count(); ++i)
                out << column->itemAt(i)->widget()->objectName();
            return out;
        };
        const auto first = cards();
        for (const QString &n : names)
            QVERIFY2(first.value(n), qPrintable(n));
        QCOMPARE(order(), names);

        // Showing again and an explicit refresh() both ask for a redraw, yet no data has changed,
        // so all the widgets must survive.
        page->hide();
        page->show();
        page->refresh();
        settle();
        for (const QString &n : names) {
            QVERIFY2(first.value(n), qPrintable(n));
            QCOMPARE(page->findChild<QWidget *>(n), first.value(n).data());
        }
        QCOMPARE(text(*page, QStringLiteral("miniValue_receita")), QStringLiteral("70,8%"));

        // The year before's budget read meanwhile: only the comparison and the text are drawn again.
        c->pressupostosPorAnoMes()[2025][2].emplace_back(QStringLiteral("lido"), T::receita, QStringLiteral("Lida"),
                                                          3000.0, Timestamp::fromParts(2025, 2, 1, 9, 0, 0));
        page->refresh();
        settle();
        for (const QString &n : names) {
            QWidget *now = page->findChild<QWidget *>(n);
            QVERIFY2(now, qPrintable(n));
            const bool changed = n == QStringLiteral("yoyCard") || n == QStringLiteral("textoCard");
            // For the two affected cards the old widget must be gone; for the others the old
            // widget must still be the one found. The text card is among the affected ones because
            // the report carries the comparison lines, as the "- Receita YTD" check below shows.
            QVERIFY2(changed ? !first.value(n) : now == first.value(n).data(), qPrintable(n));
        }
        QCOMPARE(order(), names);
        QCOMPARE(text(*page, QStringLiteral("miniValue_receita")), QStringLiteral("36,7%"));
        QCOMPARE(text(*page, QStringLiteral("reportText")), page->reportText());
        QVERIFY(page->reportText().contains(QStringLiteral("- Receita YTD: 36,7%")));

        // The other theme: every card in its colours.
        const auto second = cards();
        // The snapshot is taken before the switch, and QTRY_VERIFY keeps running the event loop
        // until no old card is left, as the rebuild need not be finished when applyTestTheme()
        // returns.
        applyTestTheme(true);
        QTRY_VERIFY(std::none_of(second.cbegin(), second.cend(), [](const QPointer<QWidget> &w) { return bool(w); }));
        for (const QString &n : names)
            QVERIFY2(page->findChild<QWidget *>(n), qPrintable(n));
        QCOMPARE(order(), names);
        QCOMPARE(text(*page, QStringLiteral("miniValue_receita")), QStringLiteral("36,7%"));
        // The theme outlasts this page, so the light one is put back for the tests that follow.
        applyTestTheme(false);
    }

    // The table runs from January to the selected month, so its last row is that month: June gives
    // 6 rows with row 5 current, February gives 2 rows with row 1 current. A row's index is its
    // month minus one.
    void monthTable()
    {
        m_clock.reset(); // the old clock resets the time when it goes
        m_clock = std::make_unique<ScopedClock>(Timestamp::fromParts(2026, 6, 2, 9, 0));
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        QCOMPARE(page->selectedMonth(), 6);
        page->findChild<QCheckBox *>(QStringLiteral("showAllMonths"))->click();
        settle();
        QVERIFY(page->showAllMonths());
        auto *table = page->findChild<QTableWidget *>(QStringLiteral("mesesTable"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("Caixa (fim)"));
        QCOMPARE(table->currentRow(), 5);
        QCOMPARE(table->item(5, 0)->text(), QStringLiteral("06"));
        // The selected month's row must agree with the score of the page's detailed result, so the
        // table and the cards cannot drift apart.
        QCOMPARE(table->item(5, 1)->text(), QString::number(page->resultado().score));
        QCOMPARE(table->item(0, 6)->text(), QString::fromUtf8("6204,00 €"));
        // Column 2 shows its state through a chip set as a cell widget, so it has to be looked up
        // with cellWidget() and not as item text.
        QVERIFY(table->cellWidget(1, 2)->findChild<DiagnosticoChip *>());
        QCOMPARE(text(*page, QStringLiteral("mesesHint")),
                 QString::fromUtf8("Dica: clique num mês para ver o diagnóstico detalhado desse período."));

        // Choosing February moves every card there and ends the table at February.
        const QRect cell = table->visualItemRect(table->item(1, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        QCOMPARE(page->selectedMonth(), 2);
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("mesSelector"))->currentText(), QStringLiteral("02"));
        // Fetched again because choosing a month may have replaced the table, and the earlier
        // pointer must not be used after that.
        table = page->findChild<QTableWidget *>(QStringLiteral("mesesTable"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(text(*page, QStringLiteral("scoreValue")), QStringLiteral("60/100"));
        QCOMPARE(chip(*page, QStringLiteral("scoreChip")), QString::fromUtf8("ATENÇÃO"));
        QVERIFY(page->reportText().contains(QString::fromUtf8("Ano/Mês referência: 2026-02")));
        QCOMPARE(page->txtFileName(), QStringLiteral("diagnostico_Beta_Consultores_2026-02.txt"));
    }

    // The kind of business changes how figures are judged, not the score: it stays at 75/100 as in
    // marchCards, while the staff cost chip turns to RISCO, the alerts become critical and a fifth
    // action joins the four.
    void businessTypeKeepsTheScore()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        auto *tipo = page->findChild<QComboBox *>(QStringLiteral("tipoNegocio"));
        tipo->setCurrentIndex(1);
        // QComboBox emits activated() only when a user chooses an entry, not for
        // setCurrentIndex(), so the signal is sent by hand to reach the page as a real choice
        // would.
        Q_EMIT tipo->activated(1);
        settle();
        QCOMPARE(page->tipoNegocio(), DiagnosticoTipoNegocio::comercio);
        QCOMPARE(text(*page, QStringLiteral("scoreValue")), QStringLiteral("75/100"));
        QCOMPARE(chip(*page, QStringLiteral("kpiChip_pesoPessoal")), QStringLiteral("RISCO"));
        QCOMPARE(text(*page, QStringLiteral("alertasTitle")), QString::fromUtf8("Alertas críticos"));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("alertasIconWarning")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("acao_5")));
        QVERIFY(page->reportText().contains(QString::fromUtf8("Tipo de negócio: Comércio")));
    }

    void quietClientYear()
    {
        DiagnosticoPage *page = open(healthy());
        QVERIFY(page);
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("alertasCard")));
        QCOMPARE(chip(*page, QStringLiteral("riscosChip")), QStringLiteral("OK"));
        QWidget *riscos = page->findChild<QWidget *>(QStringLiteral("riscosCard"));
        QCOMPARE(riscos->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
                 QString::fromUtf8("Sem observações relevantes com os dados atuais."));
        // Liquidity and runway cannot be worked out: their rows are missing.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("kpi_liquidez")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("kpi_runway")));
        // Zero is a result and keeps its row, unlike the two missing rows above. Only a figure
        // that cannot be worked out loses its row, which recommendationsWhenNoActionQualifies
        // expects of kpi_arDias too.
        QCOMPARE(text(*page, QStringLiteral("kpi_arDias")), QStringLiteral("0"));
    }

    // When no action qualifies but the diagnosis is bad, the actions card falls back to general
    // advice: one bullet instead of numbered rows. noActionNoRecommendation covers the remaining
    // case, where there is neither and the card shows its empty text.
    void recommendationsWhenNoActionQualifies()
    {
        DiagnosticoPage *page = open(statementsEmpty());
        QVERIFY(page);
        QWidget *acoes = page->findChild<QWidget *>(QStringLiteral("acoesCard"));
        QVERIFY(!acoes->findChild<QWidget *>(QStringLiteral("acao_1")));
        const auto bullets = acoes->findChildren<QLabel *>(QStringLiteral("bulletText"));
        QCOMPARE(bullets.size(), 1);
        QCOMPARE(bullets.first()->text(),
                 QString::fromUtf8("Atuar já: renegociar custos fixos, cortar desperdícios e ajustar pricing/mix."));
        QCOMPARE(text(*page, QStringLiteral("alertasTitle")), QString::fromUtf8("Alertas críticos"));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("kpi_liquidez")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("kpi_arDias")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("kpi_receitaFte")));
    }

    void noActionNoRecommendation()
    {
        // Only January has figures: March, the month the page opens on, offers nothing to act on
        // and, every light green, nothing to recommend.
        ClienteYearBuilder b(2026);
        b.item(1, T::receita, 100000).item(1, T::recebimentoClientes, 100000);
        DiagnosticoPage *page = open(b.build());
        QVERIFY(page);
        QWidget *acoes = page->findChild<QWidget *>(QStringLiteral("acoesCard"));
        QVERIFY(!acoes->findChild<QWidget *>(QStringLiteral("acao_1")));
        QCOMPARE(acoes->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
                 QString::fromUtf8("Sem ações sugeridas com os dados atuais."));
        // January has the revenue itself, so an action appears as soon as it is selected. In March
        // the running total holds the same 100 000 and still gives none, so the actions depend on
        // the selected month's own figures. The card is looked up again because it may have been
        // rebuilt.
        page->selectMonth(1);
        settle();
        acoes = page->findChild<QWidget *>(QStringLiteral("acoesCard"));
        QVERIFY(acoes->findChild<QWidget *>(QStringLiteral("acao_1")));
        QVERIFY(!acoes->findChild<QLabel *>(QStringLiteral("emptyText")));
    }

    // Tapping an action must call the opener once, with the page's language and only the fields
    // that action concerns filled in.
    void actionTapHandsThePrefill()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        int calls = 0;
        // Starts with a language other than the page's, so that finding pt afterwards proves it
        // was handed over.
        AppLang gotLang = AppLang::en;
        std::optional<FuturePlannerPrefill> got;
        // The test's own opener takes the place of the planner. It captures locals by reference
        // although the page lives on until cleanup(), so no action may be tapped after this
        // function has returned.
        page->setPlannerOpener([&](AppLang lang, const std::optional<FuturePlannerPrefill> &prefill) {
            ++calls;
            gotLang = lang;
            got = prefill;
        });
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("acao_1")), Qt::LeftButton);
        settle();
        QCOMPARE(calls, 1);
        QCOMPARE(gotLang, AppLang::pt);
        QVERIFY(got);
        // The prefill is a change, not a new level, so a saving is negative: -758,84 plus 758,84
        // must come to nearly zero. The tolerance allows for rounding in floating-point sums.
        QVERIFY(std::abs(*got->outrosCustosFixosMes + 0.10 * (1500 + 4241.5 + 1846.9)) < 1e-9);
        QCOMPARE(got->arDias, std::optional<int>(13)); // AR 23.3 rounded, minus 10
        QVERIFY(!got->receitaExtraMes);
        QVERIFY(!got->margemContribuicao);

        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("acao_4")), Qt::LeftButton);
        settle();
        QCOMPARE(calls, 2);
        QVERIFY(got && got->margemContribuicao);
        // The starting point is March's own margin of 80%, not the 75,6% that the KPI card shows
        // in marchCards.
        QVERIFY(std::abs(*got->margemContribuicao - 0.82) < 1e-12); // (10 000 - 2 000) / 10 000 + 0.02
    }

    // Goes through the four ways out of the dialog. Each choice closes it, so it is opened anew
    // before the next press.
    void exportDialogActions()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        page->findChild<QToolButton *>(QStringLiteral("exportButton"))->click();
        settle();
        QDialog *d = exportDialog();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString::fromUtf8("Gerar diagnóstico"));
        QStringList buttons;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Fechar"), QStringLiteral("Copiar"), QStringLiteral("Guardar .txt"),
                                       QStringLiteral("Guardar PDF")}));
        press(QStringLiteral("exportCopiar"));
        QVERIFY(!exportDialog());
        // The clipboard gets the bare report; the saved text file checked below puts an author
        // line and a blank line in front of it.
        QCOMPARE(m_files.clipboard, page->reportText());
        QCOMPARE(currentToastText(m_window.get()), QString::fromUtf8("Copiado para a área de transferência."));

        page->_exportDialog();
        press(QStringLiteral("exportTxt"));
        const QString txt = exportFolder() + QStringLiteral("/diagnostico_Beta_Consultores_2026-03.txt");
        QCOMPARE(currentToastText(m_window.get()), QStringLiteral("Guardado: ") + QDir::toNativeSeparators(txt));
        QFile file(txt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString::fromUtf8("Autor: (não autenticado)\n\n") + page->reportText());

        page->_exportDialog();
        press(QStringLiteral("exportPdf"));
        const QString pdf = exportFolder() + QStringLiteral("/diagnostico_Beta_Consultores_2026-03.pdf");
        QCOMPARE(currentToastText(m_window.get()), QStringLiteral("PDF guardado: ") + QDir::toNativeSeparators(pdf));
        QVERIFY(QFile::exists(pdf));
        QVERIFY(QFileInfo::exists(grabToPng(m_window.get(), QStringLiteral("diagnostico_pdf_saved"))));
        // Reading the PDF back needs Poppler. Without it, the test goes no further than the file's
        // existence and the toast.
        if (popplerInstalled()) {
            QString why;
            const std::optional<PdfRead> read = readPdfFile(pdf, &why);
            QVERIFY2(read, qPrintable(why));
            QCOMPARE(read->infoField(QStringLiteral("Title")),
                     QString::fromUtf8("Diagnóstico — Beta Consultores — 2026-03"));
            QCOMPARE(read->infoField(QStringLiteral("Author")), QString::fromUtf8("(não autenticado)"));
            QVERIFY(read->lines().contains(QStringLiteral("Cliente: Beta Consultores")));
        }

        // The copy made earlier is still on record, so it is cleared first; otherwise the empty
        // call list below could not show that closing the dialog does nothing.
        m_files.clear();
        page->_exportDialog();
        press(QStringLiteral("exportFechar"));
        QVERIFY(!exportDialog());
        QVERIFY(m_files.calls.empty());
    }

    // Each way of saving must tell the user of a failure in its own words, and printing must stop
    // when its PDF cannot be written.
    void failedSavesAreReported()
    {
        // Files where the export folder should begin, in the documents folder and in the home
        // folder that would stand for it.
        for (const QString &name : {QStringLiteral("/Documents"), QStringLiteral("/Folvarin")}) {
            // A plain file holds each name, so no folder of that name can be created there. It
            // stays on disk when the QFile goes out of scope, and init() removes it before the
            // next test.
            QFile blocker(m_home.path() + name);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        page->_exportDialog();
        press(QStringLiteral("exportTxt"));
        QCOMPARE(currentToastText(m_window.get()), QString::fromUtf8("Não foi possível guardar."));
        page->_exportDialog();
        press(QStringLiteral("exportPdf"));
        QCOMPARE(currentToastText(m_window.get()), QString::fromUtf8("Não foi possível guardar PDF."));
        page->findChild<QToolButton *>(QStringLiteral("printButton"))->click();
        settle();
        QCOMPARE(currentToastText(m_window.get()), QString::fromUtf8("Não foi possível gerar PDF."));
        // Printing works on the saved PDF, so a failed save must not let any print request
        // through.
        QCOMPARE(m_files.count(QStringLiteral("print")), 0);
    }

    void printSavesThenPrints()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        // Set before the click, so the one run shows both steps: the print request for the saved
        // PDF, then the request to open that same file.
        m_files.failPrinting = true;
        page->findChild<QToolButton *>(QStringLiteral("printButton"))->click();
        settle();
        const QString pdf = exportFolder() + QStringLiteral("/diagnostico_Beta_Consultores_2026-03.pdf");
        QCOMPARE(m_files.targets(QStringLiteral("print")), QStringList{pdf});
        QCOMPARE(m_files.targets(QStringLiteral("open")), QStringList{pdf}); // the fallback when printing fails
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing whole files byte by byte requires the generator to give equal output for equal
        // text, title and author. It also shows that the PDF carries the author line in front of
        // the report, like the text file.
        QCOMPARE(file.readAll(), DiagnosticoReport::_simplePdfFromText(QStringLiteral("Autor: (não autenticado)\n\n")
                                                                            + page->reportText(),
                                                                        page->pdfTitle(), QStringLiteral("(não autenticado)")));
    }

    // This is the page's own copy button, which puts the same text on the clipboard as the
    // dialog's but reports it with a different toast.
    void copyButton()
    {
        DiagnosticoPage *page = open(statementsFixture());
        QVERIFY(page);
        page->findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
        settle();
        QCOMPARE(m_files.clipboard, page->reportText());
        QCOMPARE(currentToastText(m_window.get()), QStringLiteral("Texto copiado."));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The theme is applied before the page is opened, so the cards are built in its colours from
    // the start.
    void screenshots()
    {
        QFETCH(bool, dark);
        applyTestTheme(dark);
        DiagnosticoPage *page = open(statementsFixtureTwoYears());
        QVERIFY(page);
        auto *tipo = page->findChild<QComboBox *>(QStringLiteral("tipoNegocio"));
        tipo->setCurrentIndex(1);
        Q_EMIT tipo->activated(1);
        page->setShowAllMonths(true);
        settle();
        const QString shot = grabToPng(page, dark ? QStringLiteral("diagnostico_dark") : QStringLiteral("diagnostico_light"));
        QVERIFY(QFile::exists(shot));
        // The whole scrolling column too, to look at every card.
        QWidget *content = page->findChild<QScrollArea *>(QStringLiteral("scroll"))->widget();
        const QString full = grabToPng(content, dark ? QStringLiteral("diagnostico_dark_full") : QStringLiteral("diagnostico_light_full"));
        QVERIFY(QFile::exists(full));
        // A narrow window: the month table scrolls sideways and keeps every row in view.
        m_window->resize(560, 900);
        settle();
        auto *table = page->findChild<QTableWidget *>(QStringLiteral("mesesTable"));
        // Both checks wait, since the new width reaches the table through later layout events. The
        // table ends at March, so its viewport must reach at least 3 * 36 = 108 pixels.
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(table->viewport()->height() >= table->rowCount() * 36);
        grabToPng(page, dark ? QStringLiteral("diagnostico_dark_narrow") : QStringLiteral("diagnostico_light_narrow"));
        applyTestTheme(false);
    }
};

// The class carries Q_OBJECT inside a .cpp file, so its generated moc code is included at the very
// end, where the class is already defined.
FOLVARIN_QTEST_MAIN(tst_diagnostico_page, TestDiagnosticoPage)

} // namespace tst_diagnostico_page
#include "tst_diagnostico_page.moc"
