#include "planning/cliente_ano_load_line.h"

#include "test_main.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

namespace tst_cliente_ano_load_line {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Counts the line's appearances on screen.
class ShowCounter : public QObject
{
public:
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

} // namespace

// The line under a page's title: when it shows while the page's data is read, and when it never does.
class TestClienteAnoLoadLine : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_page;
    ClienteAnoLoadLine *m_line = nullptr;
    ShowCounter m_counter;
    // The read the line started, answered when the test says.
    ClienteAnoLoader::Done m_answer;

    ClienteAnoLoadLine::LoadFn heldRead()
    {
        return [this](QObject *, ClienteAnoLoader::Done done) { m_answer = std::move(done); };
    }
    void answer(bool ok, const QString &error = {})
    {
        ClienteAnoLoader::Done done = std::move(m_answer);
        m_answer = nullptr;
        QVERIFY(done);
        done(ok, error);
    }

private Q_SLOTS:
    void init()
    {
        m_page = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(m_page.get());
        m_line = new ClienteAnoLoadLine(AppLang::pt, m_page.get());
        col->addWidget(m_line);
        m_line->installEventFilter(&m_counter);
        m_counter.shows = 0;
        m_page->resize(600, 200);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), kWorkWaitMs));
    }
    void cleanup()
    {
        m_page.reset();
        m_answer = nullptr;
    }

    // A read that ends before the delay never shows the line: nothing on the page moves down and back.
    void aQuickReadNeverShowsTheLine_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("read") << true;
        QTest::newRow("failed") << false;
    }
    void aQuickReadNeverShowsTheLine()
    {
        QFETCH(bool, ok);
        // Longer than any test runs: the read always ends first.
        m_line->setShowDelayMs(24 * 3600 * 1000);
        m_line->start(heldRead());
        QCOMPARE(m_line->state(), ClienteAnoLoadLine::State::Loading);
        QVERIFY(!m_line->isVisible());
        answer(ok, QStringLiteral("sem ligação"));
        if (ok) {
            QCOMPARE(m_line->state(), ClienteAnoLoadLine::State::Done);
            QVERIFY(!m_line->isVisible());
            QCOMPARE(m_counter.shows, 0);
            return;
        }
        // A failure is shown at once, with its retry.
        QCOMPARE(m_line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(m_line->isVisible());
        QVERIFY(m_line->retryButton()->isVisible());
        QVERIFY(m_line->text().contains(QStringLiteral("sem ligação")));
        // The retry's read keeps the line on screen, saying so, until it ends.
        QTest::mouseClick(m_line->retryButton(), Qt::LeftButton);
        QCOMPARE(m_line->state(), ClienteAnoLoadLine::State::Loading);
        QVERIFY(m_line->isVisible());
        QCOMPARE(m_line->text(), QStringLiteral("A carregar os dados guardados…"));
        QVERIFY(!m_line->retryButton()->isVisible());
        answer(true);
        QVERIFY(!m_line->isVisible());
        QCOMPARE(m_counter.shows, 1);
    }

    // A read still on its way after the delay shows the line, which goes when the read ends.
    void aLongReadShowsTheLineAfterTheDelay()
    {
        QCOMPARE(m_line->showDelayMs(), ClienteAnoLoadLine::kShowDelayMs);
        m_line->setShowDelayMs(0);
        m_line->start(heldRead());
        QVERIFY(!m_line->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_line->isVisible(), kWorkWaitMs);
        QCOMPARE(m_line->text(), QStringLiteral("A carregar os dados guardados…"));
        QVERIFY(!m_line->retryButton()->isVisible());
        answer(true);
        QCOMPARE(m_line->state(), ClienteAnoLoadLine::State::Done);
        QVERIFY(!m_line->isVisible());
        QCOMPARE(m_counter.shows, 1);
    }

    // Everything in memory: the load answers as it starts, and the line never shows.
    void aReadAnsweredAtOnceNeverShowsTheLine()
    {
        m_line->setShowDelayMs(0);
        bool finished = false;
        connect(m_line, &ClienteAnoLoadLine::finished, this, [&] { finished = true; });
        m_line->start([](QObject *, ClienteAnoLoader::Done done) { done(true, {}); });
        QVERIFY(finished);
        // A zero timer started now fires after any the line started.
        bool turned = false;
        QTimer::singleShot(0, this, [&] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(turned, kWorkWaitMs);
        QVERIFY(!m_line->isVisible());
        QCOMPARE(m_counter.shows, 0);
    }
};

FOLVARIN_TEST_MAIN(tst_cliente_ano_load_line)
{
    QApplication app(argc, argv);
    TestClienteAnoLoadLine t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_cliente_ano_load_line
#include "tst_cliente_ano_load_line.moc"
