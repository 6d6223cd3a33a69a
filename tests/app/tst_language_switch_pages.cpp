#include "app/cliente_hub_page.h"
#include "hub_shell_fixture.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QtTest>

#include <algorithm>

namespace tst_language_switch_pages {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Every text a page shows: labels, buttons, lists, hints and tooltips of its visible widgets.
QStringList shownTexts(QWidget *page)
{
    QStringList out;
    auto add = [&out](const QString &kind, const QString &text) {
        if (!text.trimmed().isEmpty())
            out << kind + QLatin1Char(':') + text;
    };
    const auto widgets = page->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(page))
            continue;
        add(QStringLiteral("tip"), w->toolTip());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(QStringLiteral("label"), l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(QStringLiteral("button"), b->text());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            add(QStringLiteral("hint"), e->placeholderText());
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(QStringLiteral("item"), c->itemText(i));
        }
        if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                add(QStringLiteral("tab"), t->tabText(i));
        }
    }
    out.sort();
    return out;
}

// A page still reading its stored data says so ("A carregar…", "Loading…").
bool saysLoading(const QStringList &texts)
{
    static const QRegularExpression loading(QStringLiteral("A carregar|Loading"));
    return std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(loading); });
}

// The texts once the page has stopped changing them: its loads ended (on a busy machine a load can
// show its line unchanged for longer than two readings apart) and two readings 200 ms apart agree.
QStringList settledTexts(QWidget *page)
{
    QStringList last = shownTexts(page);
    for (int i = 0; i < 300; ++i) {
        QTest::qWait(200);
        const QStringList now = shownTexts(page);
        if (now == last && !saysLoading(now))
            return now;
        last = now;
    }
    return last;
}

// What one list shows and the other does not, for the failure's message.
QString differences(const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &t : a)
        if (!b.contains(t))
            out << QStringLiteral("only after the switch: ") + t;
    for (const QString &t : b)
        if (!a.contains(t))
            out << QStringLiteral("only when opened anew: ") + t;
    return out.join(QStringLiteral("; "));
}

// The texts with the time each report stamps on itself ("Gerado em: 2026-03-10 08:15") set
// aside: the same page opened again a moment later may fall in the next minute.
QStringList withoutTimes(QStringList texts)
{
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}"));
    for (QString &t : texts)
        t.replace(time, QStringLiteral("<time>"));
    return texts;
}

} // namespace

// A page open when the language switches shows what the same page opened in the new language
// shows, for every tool of the hub.
class TestLanguageSwitchPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void everyToolFollowsTheSwitch_data()
    {
        QTest::addColumn<int>("number");
        for (const auto &item : ClienteHubPage::items(AppLang::pt))
            QTest::newRow(qPrintable(item.title)) << item.number;
    }
    void everyToolFollowsTheSwitch()
    {
        QFETCH(int, number);
        HubShellFixture f(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(f.ok());
        QWidget *page = f.openTool(number);
        QVERIFY(page);
        const QStringList inPt = settledTexts(page);
        f.ui->setLang(AppLang::en);
        const QStringList switched = settledTexts(page);

        f.shell->sectionStack()->pop();
        QTRY_COMPARE(f.shell->sectionStack()->top(), static_cast<QWidget *>(f.hub));
        QWidget *fresh = f.openTool(number);
        QVERIFY(fresh);
        const QStringList inEn = settledTexts(fresh);
        QVERIFY(inPt != inEn || number == 11); // the diagnosis is Portuguese in both languages
        QVERIFY2(withoutTimes(switched) == withoutTimes(inEn),
                 qPrintable(differences(withoutTimes(switched), withoutTimes(inEn))));
    }

    void attachmentsPageAfterTheSwitch()
    {
        HubShellFixture f(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(f.ok());
        QWidget *page = f.openTool(10);
        QVERIFY(page);
        auto *title = page->findChild<QLabel *>(QStringLiteral("appBarTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Anexos — Padaria Alfa Lda • 2026"));
        f.ui->setLang(AppLang::en);
        QCOMPARE(title->text(), QStringLiteral("Attachments — Padaria Alfa Lda • 2026"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("attachmentsEmpty")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("attachmentsEmpty"))->text(),
                 QStringLiteral("No attachments yet for this client/year.\n\nTip: exported reports should be "
                                "saved into this folder to show here."));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("attachmentsRefresh"))->toolTip(), QStringLiteral("Refresh"));
        QTest::qWait(50);
        grabToPng(f.shell.get(), QStringLiteral("attachments_after_switch_en"));
    }
};

FOLVARIN_QTEST_MAIN(tst_language_switch_pages, TestLanguageSwitchPages)

} // namespace tst_language_switch_pages
#include "tst_language_switch_pages.moc"
