/*
 * Tests the in-app manual on two levels. The first class drives ManualBookState directly: the
 * chapter table, the choice of the start chapter, search, bookmarks and the language change,
 * partly with chapter texts held in memory. The second builds the real widgets, finds them by
 * object name and checks what a user would see, down to single pixels of the painted quotes. The
 * last chapter and the bookmarks are stored in Preferences, which outlive a state object, so the
 * tests either clear them first or cope with what is there. On a screen the chapter text may
 * arrive after it is shown, so tests wait for _content.
 */
#include "help/manual_book.h"
#include "help/manual_book_screen.h"
#include "platform/preferences.h"
#include "platform/ui/app_logo.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "test_theme.h"
#include "test_main.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace tst_manual_book {

using namespace folvarin;

namespace {

// Chapter texts in memory; a missing entry fails to read.
ManualBookState::Reader readerOf(QMap<QString, QString> texts)
{
    // The map is captured by value, because the state keeps the reader and calls it long after the
    // argument is gone.
    return [texts](const QString &path, QString *error) -> std::optional<QString> {
        if (!texts.contains(path)) {
            // The reason for a failure goes through an optional pointer, so a caller that doesn't
            // want it may pass null.
            if (error)
                *error = QStringLiteral("not found");
            return std::nullopt;
        }
        return texts.value(path);
    };
}

// Joins id and score, as in "pessoal:70", so that one comparison checks which chapters were found,
// their order and their points.
QStringList ids(const std::vector<ManualSearchResult> &results)
{
    QStringList out;
    for (const ManualSearchResult &r : results)
        out << r.node.id + QLatin1Char(':') + QString::number(r.score);
    return out;
}

} // namespace

class TestManualBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Makes QStandardPaths answer with folders kept for tests. It has to come before anything asks
    // for a path.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls this before each test function and each data row. Without it the chapter
    // remembered by one test would decide where the next one starts.
    void init()
    {
        Preferences::open()->remove(QString::fromLatin1(ManualBookState::kBookmarksKey));
        Preferences::open()->remove(QString::fromLatin1(ManualBookState::kLastIdKey));
    }

    void tableInBothLanguages()
    {
        const auto pt = manualTreeFor(AppLang::pt);
        const auto en = manualTreeFor(AppLang::en);
        QCOMPARE(pt.size(), size_t(19));
        QCOMPARE(en.size(), size_t(19));
        QCOMPARE(pt[7].assetPath, QStringLiteral("assets/manual/carteira.md"));
        // File names differ between the languages, so a chapter can't be matched by its path.
        QCOMPARE(en[7].assetPath, QStringLiteral("assets/manual_en/porfolio.md"));
        QCOMPARE(en[9].title, QStringLiteral("Demos"));
        // The id is what links the two tables. A language change looks the current chapter up by
        // it, so the same ids must stand in both, in the same order.
        for (size_t i = 0; i < pt.size(); ++i)
            QCOMPARE(pt[i].id, en[i].id);
        ManualBookState s(AppLang::pt);
        QCOMPARE(s.flat.size(), size_t(19));
        QCOMPARE(s._findById(QStringLiteral("faq"))->title, QStringLiteral("FAQ"));
        // No id and an unknown id both give a null result, so callers have to test it before use.
        QVERIFY(!s._findById(std::nullopt));
        QVERIFY(!s._findById(QStringLiteral("nada")));
    }

    void everyChapterLoadsAndRenders()
    {
        for (AppLang lang : {AppLang::pt, AppLang::en}) {
            for (const ManualNode &n : manualTreeFor(lang)) {
                // The prefix reads the chapter from the resources built into the program, so a
                // file left out of them fails here and not on a user's screen.
                QFile f(QStringLiteral(":/") + n.assetPath);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(n.assetPath));
                const QString text = QString::fromUtf8(f.readAll());
                // Catches a chapter that is present but is hardly more than a placeholder.
                QVERIFY2(text.size() > 800, qPrintable(n.assetPath + QStringLiteral(" is too short to be a chapter")));
                QVERIFY2(text.startsWith(QLatin1String("# ")) || text.startsWith(QLatin1String("![")),
                         qPrintable(n.assetPath));
                QTextDocument doc;
                doc.setMarkdown(ManualBookScreen::prepareMarkdown(text));
                // The bound is half the one above, because marks, link addresses and images drop
                // out when the Markdown is read.
                QVERIFY(doc.toPlainText().size() > 400);
            }
        }
        QVERIFY(!QImage(kAppLogoResource).isNull());
    }

    // Every chapter as the screen shows it: no Markdown mark is left as text (a bold with a blank
    // before its closing "**" is no bold for a Markdown reader: its stars stay on the page).
    void noChapterShowsRawMarks()
    {
        // Looks for doubled marks, backticks, remains of links and images, a line that starts with
        // a heading, quote or bullet mark, and a single star or underscore attached to one side of
        // a word. A free-standing star as in "2 * 3" passes, and so does an underscore within a
        // word.
        static const QRegularExpression raw(QStringLiteral(R"(\*\*|__|~~|`|\]\(|!\[|^\s*(#|>|\*\s)|(^|\s)[*_]\S|\S[*_](\s|$))"),
                                            QRegularExpression::MultilineOption);
        // Findings are gathered and reported together at the end, so one run lists every faulty
        // line with its chapter.
        QStringList found;
        for (AppLang lang : {AppLang::pt, AppLang::en}) {
            for (const ManualNode &n : manualTreeFor(lang)) {
                QFile f(QStringLiteral(":/") + n.assetPath);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(n.assetPath));
                QTextDocument doc;
                doc.setMarkdown(ManualBookScreen::prepareMarkdown(QString::fromUtf8(f.readAll())));
                // Breaks inside a paragraph are split as well, because some of the marks count
                // only at the start of a line.
                for (const QString &line : doc.toPlainText().split(QChar::LineSeparator).join(QLatin1Char('\n')).split(QLatin1Char('\n'))) {
                    if (raw.match(line).hasMatch())
                        found << n.assetPath + QStringLiteral(": ") + line;
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The chapter asked for comes first, then the remembered one, then the cover. An id that is
    // not in the table leads to the cover instead of leaving the screen without a chapter.
    void startChapter_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("shown");
        QTest::newRow("initial wins") << "faq" << "pessoal" << "faq";
        QTest::newRow("last chapter") << "" << "pessoal" << "pessoal";
        QTest::newRow("neither") << "" << "" << "capa";
        QTest::newRow("unknown id") << "nada" << "" << "capa";
    }
    void startChapter()
    {
        QFETCH(QString, initial);
        QFETCH(QString, last);
        QFETCH(QString, shown);
        if (!last.isEmpty())
            Preferences::open()->setValue(QString::fromLatin1(ManualBookState::kLastIdKey), last);
        ManualBookState s(AppLang::pt, initial.isEmpty() ? std::nullopt : std::optional<QString>(initial));
        s._initManual();
        QCOMPARE(s._current->id, shown);
        QVERIFY(s._content.has_value());
        // The chapter shown becomes the remembered one, so in the first row "faq" replaces the
        // stored "pessoal".
        QCOMPARE(Preferences::open()->value(QString::fromLatin1(ManualBookState::kLastIdKey)).toString(), shown);
    }

    void aChapterThatFailsShowsTheFailureTextAndIsNotRemembered()
    {
        Preferences::open()->setValue(QString::fromLatin1(ManualBookState::kLastIdKey), QStringLiteral("pessoal"));
        ManualBookState s(AppLang::pt, QStringLiteral("faq"));
        // A reader without texts makes the read of "faq" fail with "not found". It must be set
        // before _initManual, which loads the chapter.
        s.setReader(readerOf({}));
        s._initManual();
        QCOMPARE(*s._content, ManualBookState::failureText(QStringLiteral("assets/manual/faq.md"), QStringLiteral("not found")));
        QVERIFY(s._content->startsWith(QStringLiteral("# Capítulo indisponível\n\nNão foi possível carregar:\n\n**assets/manual/faq.md**\n\n✅ Verifica:\n- se o ficheiro existe em `assets/manual/`\n")));
        QVERIFY(s._content->endsWith(QStringLiteral("**Erro:** not found\n")));
        // If the failing chapter were stored, the next start would open on the failure again. The
        // last one that could be read stays remembered.
        QCOMPARE(Preferences::open()->value(QString::fromLatin1(ManualBookState::kLastIdKey)).toString(), QStringLiteral("pessoal"));
    }

    void titleFilterIsAsTyped()
    {
        ManualBookState s(AppLang::pt);
        // Applies the filter to the chapters in table order, as an index list would.
        auto matching = [&s] {
            QStringList out;
            for (const ManualNode &n : s.flat) {
                if (s.matchesTitle(n))
                    out << n.id;
            }
            return out;
        };
        s._query = QStringLiteral("   ");
        // A query of blanks filters nothing and leaves all 19 chapters.
        QCOMPARE(matching().size(), 19);
        s._query = QStringLiteral("PESSOAL");
        QCOMPARE(matching(), QStringList{QStringLiteral("pessoal")});
        // Blanks count once the query holds something else.
        s._query = QStringLiteral(" fecho");
        // The blank before "fecho" is found inside the title, between "de" and "fecho", which
        // shows that the query is not trimmed here.
        QCOMPARE(matching(), QStringList{QStringLiteral("fecho_mensal")});
        // "Checklist de fecho mensal" ends with its word: a trailing blank no longer matches.
        s._query = QStringLiteral("mensal ");
        QCOMPARE(matching(), QStringList());
    }

    void searchScoresAndExcerpts()
    {
        // 100 letters, the 7 of the word and 193 more make 300, with the hit at position 100. The
        // text is long enough to be cut on both sides of it.
        const QString longText = QString(100, QLatin1Char('a')) + QStringLiteral("Receita") + QString(193, QLatin1Char('b'));
        QCOMPARE(longText.size(), 300);
        ManualBookState s(AppLang::pt);
        s.setReader(readerOf({{QStringLiteral("assets/manual/pessoal.md"), QStringLiteral("O pessoal\ntem receita e receita.")},
                              {QStringLiteral("assets/manual/faq.md"), longText},
                              {QStringLiteral("assets/manual/intro.md"), QStringLiteral("nada")}}));
        // Three chapters have a text and the others fail to read. Preloading goes on past the
        // failures, and the chapters without a text can still be found by title.
        s._preloadAllContents();
        // Here a blank query gives no results at all, whereas the title filter above lets every
        // chapter through.
        QVERIFY(s._computeSearchResults(QStringLiteral("   ")).empty());

        const auto r = s._computeSearchResults(QStringLiteral(" Pessoal "));
        // 50 points for the title and 20 for the text make 70. Unlike the title filter, the search
        // ignores the blanks around the query.
        QCOMPARE(ids(r), QStringList{QStringLiteral("pessoal:70")});

        const auto hits = s._computeSearchResults(QStringLiteral("receita"));
        // The staff chapter holds the word twice and still gets 20, so repeated hits add no
        // points.
        QCOMPARE(ids(hits), (QStringList{QStringLiteral("faq:20"), QStringLiteral("pessoal:20")}));
        // The excerpt begins 60 characters before the hit and holds 60 + 7 + 113 = 180 characters
        // of text. The dots mark the cut on either side, and the hit appears as searched,
        // "receita" for the text's "Receita".
        QCOMPARE(hits[0].snippet, QStringLiteral("…") + QString(60, QLatin1Char('a')) + QStringLiteral("**receita**")
                                       + QString(113, QLatin1Char('b')) + QStringLiteral("…"));
        // Short text: no dots, line breaks as blanks, every occurrence in bold.
        QCOMPARE(hits[1].snippet, QStringLiteral("O pessoal tem **receita** e **receita**."));

        const auto title = s._computeSearchResults(QStringLiteral("simula"));
        QCOMPARE(ids(title), QStringList{QStringLiteral("simuladores:50")});
        // With no hit in a text there is nothing to quote, so a fixed sentence takes the excerpt's
        // place.
        QCOMPARE(title[0].snippet, QStringLiteral("Correspondência no título."));
    }

    // The third column is the excerpt as Markdown, with the hit in bold and special characters
    // escaped. The fourth is what a reader sees once that Markdown is shown.
    void excerptsFromThePlainText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("shown");
        // From "Painel" to the hit there are exactly 60 characters, so the heading's "Relatório"
        // is cut off and dots stand in front. The text ends before the excerpt is full, so none
        // follow.
        QTest::newRow("bold words and a list") << QStringLiteral(
            "# Relatório\n\n- **Painel de indicadores**: receita, **Lucro do mês**, **Dívida / CP** e **Capital de giro**.\n")
            << QStringLiteral("capital")
            << QStringLiteral("…Painel de indicadores: receita, Lucro do mês, Dívida / CP e **capital** de giro.")
            << QStringLiteral("…Painel de indicadores: receita, Lucro do mês, Dívida / CP e capital de giro.");
        // The link keeps its words and loses its address. The hit lies less than 60 characters
        // into the text, so no dots lead.
        QTest::newRow("links and code") << QStringLiteral("Abre o [manual](https://example.com) e usa `Ctrl+F` para procurar.")
            << QStringLiteral("procurar")
            << QStringLiteral("Abre o manual e usa Ctrl+F para **procurar**.")
            << QStringLiteral("Abre o manual e usa Ctrl+F para procurar.");
        // Marks written out in the chapter stay text in the excerpt.
        QTest::newRow("escaped marks") << QStringLiteral("Taxa\\_base vezes 2\\*3 <= limite")
            << QStringLiteral("vezes")
            << QStringLiteral("Taxa\\_base **vezes** 2\\*3 \\<= limite")
            << QStringLiteral("Taxa_base vezes 2*3 <= limite");
        // An unescaped "1." at the start of the excerpt could be read as a list number and vanish
        // from the text, so the dot is escaped inside the bold too.
        QTest::newRow("a hit that opens the text") << QStringLiteral("1\\. Passo: abrir") << QStringLiteral("1.")
            << QStringLiteral("**1\\.** Passo: abrir") << QStringLiteral("1. Passo: abrir");
    }
    void excerptsFromThePlainText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, query);
        QFETCH(QString, snippet);
        QFETCH(QString, shown);
        ManualBookState s(AppLang::pt);
        s.setReader(readerOf({{QStringLiteral("assets/manual/relatorio.md"), markdown}}));
        s._preloadAllContents();
        const auto hits = s._computeSearchResults(query);
        // The query stands in the text and not in the chapter's title, so the score is the text's
        // 20 alone.
        QCOMPARE(ids(hits), QStringList{QStringLiteral("relatorio:20")});
        QCOMPARE(hits[0].snippet, snippet);
        // Read as Markdown, the excerpt shows the chapter's words and nothing else.
        QCOMPARE(ManualBookState::plainText(hits[0].snippet).trimmed(), shown);
    }

    void aMarkIsNoHit()
    {
        ManualBookState s(AppLang::pt);
        s.setReader(readerOf({{QStringLiteral("assets/manual/relatorio.md"), QStringLiteral("Só **negrito** aqui.")}}));
        s._preloadAllContents();
        // The search runs over the text without its marks. The second query would match the raw
        // Markdown across the end of the bold word, but the reader sees "negrito aqui".
        QVERIFY(s._computeSearchResults(QStringLiteral("**")).empty());
        QVERIFY(s._computeSearchResults(QStringLiteral("o**")).empty());
    }

    void previousNextAndBookmarks()
    {
        ManualBookState s(AppLang::pt);
        // Moving and bookmarking work on the current chapter, so one has to be loaded first.
        s._initManual();
        // On the first chapter a step back stays put, and so does a step forward on the last one
        // below; there is no wrap-around.
        s._prev();
        QCOMPARE(s._current->id, QStringLiteral("capa"));
        s._next();
        QCOMPARE(s._current->id, QStringLiteral("comecar_10_min"));
        s._select(s.flat.back());
        s._next();
        QCOMPARE(s._current->id, QStringLiteral("simuladores"));

        s._toggleBookmark();
        // "anos" is bookmarked second but has to be stored before "simuladores", so the stored
        // list does not simply follow the order of the clicks.
        s._select(*s._findById(QStringLiteral("anos")));
        s._toggleBookmark();
        QVERIFY(s._isBookmarked());
        QCOMPARE(Preferences::open()->value(QString::fromLatin1(ManualBookState::kBookmarksKey)).toStringList(),
                 (QStringList{QStringLiteral("anos"), QStringLiteral("simuladores")}));
        // Taking the bookmark off and setting it again must give the same list, with neither a
        // duplicate nor a changed order.
        s._toggleBookmark();
        s._toggleBookmark();
        QCOMPARE(Preferences::open()->value(QString::fromLatin1(ManualBookState::kBookmarksKey)).toStringList(),
                 (QStringList{QStringLiteral("anos"), QStringLiteral("simuladores")}));
    }

    void languageChangeKeepsTheChapter()
    {
        ManualBookState s(AppLang::pt, QStringLiteral("pessoal"));
        s._initManual();
        QVERIFY(s._content->startsWith(QStringLiteral("# Pessoal")));
        // Reloads the text by itself: no second _initManual is needed, and the new title and text
        // are there when the call returns.
        s.setLang(AppLang::en);
        QCOMPARE(s._current->id, QStringLiteral("pessoal"));
        QCOMPARE(s._current->title, QStringLiteral("Staff"));
        QVERIFY(s._content->startsWith(QStringLiteral("# Staff")));
    }

    void webAndRelativeImagesMakeNoRequest()
    {
        const QString md = QStringLiteral("![Folvarin](assets/logo.png)\n![gráfico](https://example.org/x.png)\n![perdida](img/x.png) fim");
        // An image under the assets stays, a web image is replaced by its description in italics,
        // and one from another relative path disappears. The blank before "fim" remains from the
        // text around it.
        QCOMPARE(ManualBookScreen::prepareMarkdown(md),
                 QStringLiteral("![Folvarin](assets/logo.png)\n*gráfico*\n fim"));
    }
};

// Nothing here clears the preferences between tests, so those that touch bookmarks first bring
// them to a known state. The object names used for the lookups are part of what the screen has to
// keep.
class TestManualScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void faqCardOpensTheFaqChapter()
    {
        PageStack stack;
        UiState ui;
        Services services;
        // The screen follows the language through this object. Later the test changes the language
        // here and not on the screen.
        services.ui = &ui;
        auto *help = new AjudaPage(services, AppLang::pt);
        stack.push(help);
        stack.resize(1200, 800);
        stack.show();
        help->open(QStringLiteral("faq"));
        auto *screen = qobject_cast<ManualBookScreen *>(stack.top());
        QVERIFY(screen);
        // The chapter may be loaded from the event loop, and this macro keeps that loop running
        // while it waits.
        QTRY_VERIFY(screen->state()._content.has_value());
        // The position counts from 1, so "faq" is the thirteenth entry of the table.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("manualPosition"))->text(), QStringLiteral("13 / 19"));
        QVERIFY(screen->findChild<QTextBrowser *>(QStringLiteral("manualChapterText"))->toPlainText().contains(QStringLiteral("FAQ")));
        test::grabToPng(screen, QStringLiteral("manual_faq_pt"));

        // Searching replaces the index by results; titles mode shows the filtered index again.
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("manualSearch"));
        auto *index = screen->findChild<QListWidget *>(QStringLiteral("manualIndex"));
        search->setText(QStringLiteral("caixa"));
        QVERIFY(index->count() > 0);
        // The first role after UserRole tells what kind of row it is, and the second carries the
        // excerpt as Markdown. A row's visible text alone would not tell a result from a chapter.
        QCOMPARE(index->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("result"));
        // The list reads the excerpt without marks; the hits are drawn in bold from its Markdown.
        QVERIFY(index->item(0)->text().contains(QStringLiteral("caixa"), Qt::CaseInsensitive));
        QVERIFY(!index->item(0)->text().contains(QStringLiteral("**")));
        QVERIFY(index->item(0)->data(Qt::UserRole + 2).toString().contains(QStringLiteral("**caixa**")));
        test::grabToPng(screen, QStringLiteral("manual_search_pt"));
        search->setText(QStringLiteral("zzzzqqq"));
        // The message is a row of its own, so an empty search gives a count of 1. The titles mode
        // below adds no such row and gives 0.
        QCOMPARE(index->count(), 1);
        QCOMPARE(index->item(0)->text(), QStringLiteral("Sem resultados. Tenta outra palavra."));
        screen->findChild<QPushButton *>(QStringLiteral("manualChipTitles"))->click();
        QCOMPARE(index->count(), 0);
        search->clear();
        QCOMPARE(index->count(), 19);

        // Bookmark star and dialog.
        auto *star = screen->findChild<QToolButton *>(QStringLiteral("manualBookmark"));
        QWidget *dialog = screen->openBookmarksDialog();
        // The stored bookmarks depend on earlier runs, so the hint for an empty list is expected
        // only when the state really has none.
        const bool hadNone = screen->state()._bookmarks.isEmpty();
        if (hadNone)
            QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("manualNoBookmarks")));
        dialog->close();
        // A star left on from before is switched off first; otherwise the clicks that follow would
        // test the opposite of what they expect.
        if (screen->state()._isBookmarked())
            star->click();
        QCOMPARE(star->text(), QStringLiteral("☆"));
        star->click();
        QCOMPARE(star->text(), QStringLiteral("★"));
        // The first bookmark puts a heading above the index, so row 0 is no longer a chapter. Code
        // that maps rows to chapters must allow for it.
        QCOMPARE(index->item(0)->text(), QStringLiteral("Favoritos"));
        star->click();
        QCOMPARE(star->text(), QStringLiteral("☆"));

        // The panes stand side by side from 980 px.
        screen->resize(979, 700);
        // Takes the first item of the book's layout as the one that holds the panes. The cast
        // below is unchecked, so placing something else there or using another kind of layout
        // would break it.
        auto *panes = screen->findChild<QWidget *>(QStringLiteral("manualBook"))->layout()->itemAt(0)->layout();
        QCOMPARE(static_cast<QBoxLayout *>(panes)->direction(), QBoxLayout::TopToBottom);
        screen->resize(980, 700);
        QCOMPARE(static_cast<QBoxLayout *>(panes)->direction(), QBoxLayout::LeftToRight);

        // The wait looks for an English phrase of the same chapter, since the old text is already
        // there and testing for any content would succeed at once.
        ui.setLang(AppLang::en);
        QTRY_VERIFY(screen->findChild<QTextBrowser *>(QStringLiteral("manualChapterText"))->toPlainText().contains(QStringLiteral("Did I lose")));
        screen->resize(1200, 800);
        test::grabToPng(screen, QStringLiteral("manual_faq_en"));
    }

    // Each card leads with its icon and ends with a chevron; the search field starts with a search icon.
    void helpPageAndSearchIcons()
    {
        PageStack stack;
        UiState ui;
        Services services;
        services.ui = &ui;
        auto *help = new AjudaPage(services, AppLang::pt);
        stack.push(help);
        stack.resize(900, 620);
        stack.show();
        // Positions are settled by the layout once the window is up, so comparing them earlier
        // would compare default geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&stack, folvarin::test::kWorkWaitMs));
        const QStringList cards{QStringLiteral("helpCardManual"), QStringLiteral("helpCardStart"),
                                QStringLiteral("helpCardClose"), QStringLiteral("helpCardFaq")};
        QList<QImage> icons;
        for (const QString &name : cards) {
            QWidget *card = help->findChild<QWidget *>(name);
            QVERIFY2(card, qPrintable(name));
            auto *icon = card->findChild<QLabel *>(QStringLiteral("helpCardIcon"));
            auto *title = card->findChild<QLabel *>(QStringLiteral("helpCardTitle"));
            auto *chevron = card->findChild<QLabel *>(QStringLiteral("helpCardChevron"));
            QVERIFY(icon && title && chevron);
            QVERIFY(!icon->pixmap().isNull());
            QVERIFY(!chevron->pixmap().isNull());
            // Icon, then the texts, then the chevron, left to right.
            QVERIFY(icon->geometry().right() < title->geometry().left());
            // Geometry is relative to the parent widget. The comparison means something because
            // the three labels stand in the same card.
            QVERIFY(title->geometry().right() < chevron->geometry().left());
            // The arrow is a drawing in a label of its own and must not appear as a character in
            // the title as well.
            QVERIFY(!title->text().contains(QStringLiteral("›")));
            // Kept as images because QImage can be compared by content, while QPixmap offers no
            // such comparison.
            icons << icon->pixmap().toImage();
        }
        // Four different drawings.
        for (int i = 0; i < icons.size(); ++i)
            for (int j = i + 1; j < icons.size(); ++j)
                QVERIFY(icons[i] != icons[j]);
        const QString shot = test::grabToPng(&stack, QStringLiteral("help_page_pt"));
        QVERIFY(QFile::exists(shot));

        help->open(std::nullopt);
        auto *screen = qobject_cast<ManualBookScreen *>(stack.top());
        QVERIFY(screen);
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("manualSearch"));
        auto *action = search->findChild<QAction *>(QStringLiteral("manualSearchIcon"));
        QVERIFY(action);
        // Being a child of the field is not enough: the action has to be among its actions for the
        // field to draw it.
        QVERIFY(search->actions().contains(action));
        QVERIFY(!action->icon().isNull());
        QTRY_VERIFY(screen->state()._content.has_value());
        QVERIFY(QFile::exists(test::grabToPng(screen, QStringLiteral("manual_search_field_pt"))));
    }

    // The cross at the end of the search field stands there only while the query holds more than
    // blanks, says what it does in the screen's language, and empties the field.
    void clearButtonOnlyForAQuery()
    {
        PageStack stack;
        UiState ui;
        Services services;
        services.ui = &ui;
        auto *screen = new ManualBookScreen(services, AppLang::pt, QStringLiteral("capa"));
        stack.push(screen);
        stack.resize(1100, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, folvarin::test::kWorkWaitMs));
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("manualSearch"));
        auto *index = screen->findChild<QListWidget *>(QStringLiteral("manualIndex"));
        auto *clear = search->findChild<QAction *>(QStringLiteral("manualSearchClear"));
        QVERIFY(clear && search->actions().contains(clear));
        QToolButton *button = nullptr;
        // QLineEdit makes its own tool button for an action placed in it. The action is the
        // button's default action, which is how the button is found; the button is what the user
        // sees and clicks.
        for (QToolButton *b : search->findChildren<QToolButton *>()) {
            if (b->defaultAction() == clear)
                button = b;
        }
        QVERIFY(button);
        // Action and button are checked together, so a hidden action with a button still on screen
        // would not pass as hidden.
        auto shown = [&] { return clear->isVisible() && button->isVisible(); };
        QTRY_VERIFY(screen->state()._content.has_value());
        QVERIFY(!shown());
        search->setText(QStringLiteral("   "));
        QVERIFY(!shown());
        search->setText(QStringLiteral(" caixa "));
        QVERIFY(shown());
        QCOMPARE(button->toolTip(), QStringLiteral("Limpar"));
        QVERIFY(!clear->icon().isNull());
        // The blanks around the word count neither for the cross nor for the search, which still
        // finds results.
        QCOMPARE(index->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("result"));
        QVERIFY(QFile::exists(test::grabToPng(screen, QStringLiteral("manual_search_clear_pt"))));
        ui.setLang(AppLang::en);
        // The button exists already and must take the new language without being rebuilt, with the
        // query left in place.
        QTRY_COMPARE(button->toolTip(), QStringLiteral("Clear"));
        QVERIFY(shown());
        // Clicks the button itself rather than triggering the action, so the whole way from the
        // mouse to the empty field, the state's query and the full index is covered.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QCOMPARE(screen->state()._query, QString());
        QVERIFY(!shown());
        QCOMPARE(index->count(), 19);
    }

    // A block quote is a call-out box: the theme's primary colour as a thick bar on the left of a
    // box tinted with it, its corners rounded, in either theme.
    void blockQuotesAreCallOuts_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void blockQuotesAreCallOuts()
    {
        QFETCH(bool, dark);
        test::applyTestTheme(dark);
        Services services;
        ManualBookScreen screen(services, AppLang::pt, QStringLiteral("capa"));
        // Set before the screen is shown, so the chapter that arrives is this small one, with a
        // plain paragraph on either side of the quote.
        screen.state().setReader(readerOf({{QStringLiteral("assets/manual/capa.md"),
                                            QStringLiteral("# Capa\n\nAntes da nota, um parágrafo comum.\n\n"
                                                           "> **Dica:** guarda o mês antes de o fechar, e confere os mapas.\n>\n"
                                                           "> Uma segunda linha da mesma nota.\n\nDepois da nota.\n")}}));
        screen.resize(1100, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, folvarin::test::kWorkWaitMs));
        QTRY_VERIFY(screen.state()._content.has_value());
        auto *text = screen.findChild<QTextBrowser *>(QStringLiteral("manualChapterText"));
        QVERIFY(QFile::exists(test::grabToPng(&screen, dark ? QStringLiteral("manual_callout_dark") : QStringLiteral("manual_callout_light"))));
        // Nothing is scrolled, so a position in the document is also a position in this picture,
        // given one image pixel per unit. The fixed format makes the pixels plain opaque colours.
        const QImage shot = text->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Both reference colours are read from the widget's palette, so the same checks serve the
        // dark and the light theme.
        const QColor primary = text->palette().color(QPalette::Highlight);
        const QColor base = text->palette().color(QPalette::Base);
        // Compares channel by channel with a tolerance. The checks use a small one to say "this
        // colour" and, negated, a large one to say "clearly another".
        auto near = [](QColor a, QColor b, int tolerance) {
            return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
                && qAbs(a.blue() - b.blue()) <= tolerance;
        };
        auto at = [&shot](int x, int y) { return QColor(shot.pixel(x, y)); };
        QTextBlock quote, plain;
        // Picks the first block of the quote and the plain paragraph before it. Qt marks quoted
        // blocks with a quote level in their format, so the search does not depend on how they are
        // drawn.
        for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
            const bool quoted = b.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0;
            if (quoted && !quote.isValid())
                quote = b;
            if (!quoted && b.text().startsWith(QStringLiteral("Antes")))
                plain = b;
        }
        QVERIFY(quote.isValid() && plain.isValid());
        // The quote's lines (the block's rectangle starts at the page's edge, left of its margin).
        const QRectF quoteRect = text->document()->documentLayout()->blockBoundingRect(quote).translated(
            quote.layout()->boundingRect().left(), 0);
        const int y = int(quoteRect.center().y());
        int barLeft = -1, barRight = -1;
        // Walks from the left edge to the quote's text at half its height and keeps the first and
        // the last pixel in the primary colour.
        for (int x = 0; x < int(quoteRect.left()); ++x) {
            if (near(at(x, y), primary, 6)) {
                if (barLeft < 0)
                    barLeft = x;
                barRight = x;
            }
        }
        QVERIFY2(barLeft >= 0 && barRight - barLeft + 1 >= 3, "no thick bar in the primary colour left of the quote");
        // Between the bar and the text: the primary colour faintly over the page.
        const QColor inside = at(barRight + 4, y);
        QVERIFY2(!near(inside, base, 4) && !near(inside, primary, 40), qPrintable(inside.name()));
        // The box reaches at least 2 pixels beyond the text on the right and has ended 20 pixels
        // beyond it, so its edge is pinned between the two.
        QVERIFY(near(at(int(quoteRect.right()) + 2, y), inside, 2));
        QVERIFY(near(at(int(quoteRect.right()) + 20, y), base, 2));
        // The box's top left corner is rounded: its outer column starts lower than the bar's inner one.
        const int column = barLeft + 2;
        int top = y;
        // Climbs the bar to its top in a column a little inside. At that height the outermost
        // column must not be coloured yet, and 10 pixels lower it must be.
        while (top > 0 && near(at(column, top - 1), primary, 6))
            --top;
        QVERIFY(!near(at(barLeft, top), primary, 6));
        QVERIFY(near(at(barLeft, top + 10), primary, 6));
        // A plain paragraph has neither bar nor tint.
        const int plainY = int(text->document()->documentLayout()->blockBoundingRect(plain).center().y());
        // A step of 3 is enough, because the bar was found to be at least 3 pixels wide and cannot
        // fall between two probes.
        for (int x = 0; x < shot.width(); x += 3)
            QVERIFY2(!near(at(x, plainY), primary, 40), qPrintable(QString::number(x)));
        // The paragraph is short and does not reach this far, so the pixel shows the page itself
        // and no letter.
        QVERIFY(near(at(int(quoteRect.right()) - 10, plainY), base, 2));
    }

    // A call-out longer than the view, scrolled to begin above it: a strip the view repaints alone
    // (as a scroll step or a caret's blink does) still shows the box's bar, and a strip of plain text
    // below it none.
    void callOutBegunAboveTheView()
    {
        test::applyTestTheme(false);
        Services services;
        ManualBookScreen screen(services, AppLang::pt, QStringLiteral("capa"));
        QString markdown = QStringLiteral("# Capa\n\n");
        for (int i = 1; i <= 30; ++i)
            markdown += QStringLiteral("Parágrafo comum %1.\n\n").arg(i);
        // The line with a lone mark keeps the 120 paragraphs apart and still within one quote; a
        // blank line without it could end the quote.
        for (int i = 1; i <= 120; ++i)
            markdown += QStringLiteral("> Linha %1 da nota.\n>\n").arg(i);
        markdown += QStringLiteral("\n");
        for (int i = 1; i <= 40; ++i)
            markdown += QStringLiteral("Depois da nota %1.\n\n").arg(i);
        screen.state().setReader(readerOf({{QStringLiteral("assets/manual/capa.md"), markdown}}));
        screen.resize(1100, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, folvarin::test::kWorkWaitMs));
        QTRY_VERIFY(screen.state()._content.has_value());
        auto *text = screen.findChild<QTextBrowser *>(QStringLiteral("manualChapterText"));
        QTextBlock first, after;
        // Finds where the quote begins and the first plain block after it. The paragraphs before
        // it do not count, because a quoted block has to be seen first.
        for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
            const bool quoted = b.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0;
            if (quoted && !first.isValid())
                first = b;
            if (!quoted && first.isValid() && !after.isValid())
                after = b;
        }
        QVERIFY(first.isValid() && after.isValid());
        QAbstractTextDocumentLayout *layout = text->document()->documentLayout();
        const QRectF firstRect = layout->blockBoundingRect(first);
        // The quote must be taller than two views. Otherwise the view might also show its
        // beginning or its end, and the case would not be tested.
        QVERIFY(layout->blockBoundingRect(after).top() - firstRect.top() > 2 * text->viewport()->height());
        text->verticalScrollBar()->setValue(int(firstRect.top()) + 200);
        // A scroll bar limits a value to its range without complaint, so the value is read back to
        // make sure the view really moved there.
        QCOMPARE(text->verticalScrollBar()->value(), int(firstRect.top()) + 200);
        const QColor primary = text->palette().color(QPalette::Highlight);
        // The bar: 4 wide, ending the box's 12 of padding left of the quote's lines.
        const int barX = int(firstRect.left() + first.layout()->boundingRect().left()) - 12 - 2;
        auto strip = [&](int y) {
            // The strip alone is painted, at the image's top.
            QImage image(text->viewport()->size(), QImage::Format_RGB32);
            // A new image holds undefined pixels. Black makes sure that whatever else appears was
            // painted by the strip.
            image.fill(Qt::black);
            // The region restricts painting to 20 rows from y on, and they land at the top of the
            // image. Row 10 of the result is therefore the middle of the strip.
            text->viewport()->render(&image, QPoint(), QRegion(0, y, text->viewport()->width(), 20));
            return image;
        };
        auto isBar = [&primary](QColor c) {
            return qAbs(c.red() - primary.red()) <= 6 && qAbs(c.green() - primary.green()) <= 6
                && qAbs(c.blue() - primary.blue()) <= 6;
        };
        // The view starts 200 below the quote's first line, so this strip lies about 500 below it,
        // and the block where the box begins is not part of the repaint.
        const QImage inside = strip(300);
        bool bar = false;
        // barX is meant as the middle of the bar, and columns from 6 before to 2 after it are
        // tried, so a pixel of rounding does not fail the test.
        for (int x = qMax(0, barX - 6); x <= barX + 2; ++x)
            bar = bar || isBar(QColor(inside.pixel(x, 10)));
        QVERIFY2(bar, "no bar in a strip of a call-out begun above the view");
        text->verticalScrollBar()->setValue(int(layout->blockBoundingRect(after).top()) + 100);
        const QImage plain = strip(300);
        // The bar is 4 wide, so probing every second column cannot step over it.
        for (int x = 0; x < plain.width(); x += 2)
            QVERIFY2(!isBar(QColor(plain.pixel(x, 10))), qPrintable(QString::number(x)));
    }

    // An image address under "assets/" that climbs out of them is never read from the disk, even
    // when the current folder has an "assets" folder of its own.
    void imagesComeFromTheAssetsOnly()
    {
        // Seen from "work", the address "assets/../../x.png" leads to a real file one level up,
        // and "assets/y.png" exists as well. A read from the disk would succeed with a 50 by 30
        // image, so the sizes below can tell the difference.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("work/assets")));
        QImage outside(50, 30, QImage::Format_RGB32);
        outside.fill(Qt::red);
        QVERIFY(outside.save(dir.filePath(QStringLiteral("x.png"))));
        QVERIFY(outside.save(dir.filePath(QStringLiteral("work/assets/y.png"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("work"))));
        // The current folder belongs to the whole process, and a failed check leaves the function
        // early, so a guard puts it back. Declared after the temporary folder, it runs before that
        // folder is removed.
        auto restore = qScopeGuard([before] { QDir::setCurrent(before); });

        QCOMPARE(ManualBookScreen::chapterImage(QStringLiteral("assets/../../x.png"), 800).size(), QSize(1, 1));
        QCOMPARE(ManualBookScreen::chapterImage(QStringLiteral("assets/y.png"), 800).size(), QSize(1, 1));
        QCOMPARE(ManualBookScreen::chapterImage(QStringLiteral("assets/logo.png"), 800).height(), 288);
        // The second argument limits the width. The address climbs one level but ends inside the
        // assets.
        QVERIFY(ManualBookScreen::chapterImage(QStringLiteral("assets/manual/../logo.png"), 100).width() <= 100);

        // The chapter as the screen shows it.
        Services services;
        ManualBookScreen screen(services, AppLang::pt, QStringLiteral("capa"));
        screen.state().setReader(readerOf({{QStringLiteral("assets/manual/capa.md"),
                                            QStringLiteral("# Capa\n\n![fora](assets/../../x.png) ![local](assets/y.png)\n")}}));
        screen.resize(1100, 700);
        screen.show();
        QTRY_VERIFY(screen.state()._content.has_value());
        auto *text = screen.findChild<QTextBrowser *>(QStringLiteral("manualChapterText"));
        // The address is still in the chapter's text, so the refusal is made where the image is
        // fetched and not by removing it from the Markdown.
        QVERIFY(screen.state()._content->contains(QStringLiteral("assets/../../x.png")));
        for (const QString &address : {QStringLiteral("assets/../../x.png"), QStringLiteral("assets/y.png")}) {
            // Asks the document for the image by address, the way its layout does, so the screen's
            // own loading is tested and not just the static function.
            const QVariant shown = text->document()->resource(QTextDocument::ImageResource, QUrl(address));
            // Checked first because reading a QImage from another type gives a null image, which
            // would fail on its size with a misleading message.
            QCOMPARE(shown.typeId(), int(QMetaType::QImage));
            QCOMPARE(shown.value<QImage>().size(), QSize(1, 1));
        }
        text->grab();
    }
};

FOLVARIN_TEST_MAIN(tst_manual_book)
{
    // Widgets need an application object before the first of them is made. This one is shared by
    // both classes and outlives them.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestManualBook t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestManualScreen t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_manual_book
#include "tst_manual_book.moc"
