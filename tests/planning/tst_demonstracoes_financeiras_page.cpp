/*
 * Checks the menu page from which the financial statements are opened: its texts in both
 * languages, the page behind each tile, and its look in both themes. Each test builds its own page
 * on a fresh fixture client for 2026, so no state passes from one test to the next. The navigation
 * test puts the menu at the root of a page stack, clicks a tile, inspects the page now on top and
 * goes back. Tiles and labels are found by object name, so renaming one in the page breaks these
 * tests.
 */
#include "planning/balanco_page.h"
#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_financeiras_page.h"
#include "planning/dr_natureza_page.h"
#include "planning/fluxo_caixa_page.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "statements_fixture.h"
#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

namespace tst_demonstracoes_financeiras_page {

using namespace folvarin;
using namespace folvarin::test;

// The statements menu opens each statement above itself with the same client, year and language.
class TestDemonstracoesFinanceirasPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode redirects the standard paths to separate test folders, so a run does not touch the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void textos()
    {
        // Declared before the page, so it is destroyed after it; Services holds only a pointer to
        // it.
        UiState ui;
        Services s;
        s.ui = &ui;
        ClientePtr c = statementsFixture();
        DemonstracoesFinanceirasPage page(s, c, 2026, AppLang::pt);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QString::fromUtf8("Beta Consultores • 2026 • Demonstrações"));
        QCOMPARE(tile(page, "tileBalanco"), QString::fromUtf8("Balanço"));
        QCOMPARE(tile(page, "tileDRNatureza"), QString::fromUtf8("Demonstração de Resultados (Natureza)"));
        QCOMPARE(tile(page, "tileFluxoCaixa"), QStringLiteral("Fluxo de Caixa"));
        // The page is not rebuilt: the same tiles must change their text in place.
        ui.setLang(AppLang::en);
        QCOMPARE(tile(page, "tileBalanco"), QStringLiteral("Balance Sheet"));
        QCOMPARE(tile(page, "tileDRNatureza"), QStringLiteral("P&L (by Nature)"));
        QCOMPARE(tile(page, "tileFluxoCaixa"), QStringLiteral("Cash Flow"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("info"))->text(),
                 QStringLiteral("These statements are read-only and always recalculated from Assumptions + People."));
    }

    void abreCadaDemonstracao_data()
    {
        // The columns are fetched by name in abreCadaDemonstracao, so these strings must match its
        // variables.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("page");
        QTest::newRow("balance sheet") << QStringLiteral("tileBalanco") << QStringLiteral("balancoPage");
        QTest::newRow("income statement") << QStringLiteral("tileDRNatureza") << QStringLiteral("drNaturezaPage");
        QTest::newRow("cash flow") << QStringLiteral("tileFluxoCaixa") << QStringLiteral("fluxoCaixaPage");
    }

    void abreCadaDemonstracao()
    {
        // This local hides the static helper tile() for the rest of the function.
        QFETCH(QString, tile);
        QFETCH(QString, page);
        // No UiState is set here, so the English expected below comes from the constructor
        // argument.
        Services s;
        ClientePtr c = statementsFixture();
        PageStack stack;
        auto *hub = new DemonstracoesFinanceirasPage(s, c, 2026, AppLang::en);
        stack.setRoot(hub);
        stack.resize(700, 600);
        stack.show();
        auto *card = hub->findChild<DemonstracoesCard *>(tile);
        QVERIFY(card);
        // Without a position, mouseClick hits the centre of the card.
        QTest::mouseClick(card, Qt::LeftButton);
        // The menu stays underneath the opened statement, hence two pages.
        QCOMPARE(stack.depth(), 2);
        auto *opened = qobject_cast<DemonstracoesPage *>(stack.top());
        QVERIFY(opened);
        QCOMPARE(opened->objectName(), page);
        QVERIFY(opened->cliente() == c);
        QCOMPARE(opened->ano(), 2026);
        QCOMPARE(opened->lang(), AppLang::en);
        // Back returns to the menu.
        QTest::mouseClick(opened->findChild<QToolButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QCOMPARE(stack.depth(), 1);
        // The same menu object must be back on top, not a new one built in its place.
        QCOMPARE(stack.top(), hub);
    }

    void capturas()
    {
        for (bool dark : {true, false}) {
            applyTestTheme(dark);
            Services s;
            ClientePtr c = statementsFixture();
            DemonstracoesFinanceirasPage page(s, c, 2026, AppLang::pt);
            page.resize(700, 420);
            QVERIFY(QFile::exists(grabToPng(&page, dark ? QStringLiteral("demonstracoes_dark") : QStringLiteral("demonstracoes_light"))));
        }
    }

private:
    // A missing card or label gives "<missing>", so the comparison fails with readable text
    // instead of crashing on a null pointer.
    static QString tile(const QWidget &page, const char *name)
    {
        auto *card = page.findChild<QWidget *>(QString::fromLatin1(name));
        auto *l = card ? card->findChild<QLabel *>(QStringLiteral("title")) : nullptr;
        return l ? l->text() : QStringLiteral("<missing>");
    }
};

FOLVARIN_TEST_MAIN(tst_demonstracoes_financeiras_page)
{
    // Widgets need a QApplication, so it is created before the tests run.
    QApplication app(argc, argv);
    TestDemonstracoesFinanceirasPage t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_demonstracoes_financeiras_page
#include "tst_demonstracoes_financeiras_page.moc"
