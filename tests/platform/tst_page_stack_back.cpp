/*
 * Drives a page stack with Escape, Alt+Left and the mouse's back button, and checks that going
 * back runs the current page's own arrow where it has one. init builds a new window for each test,
 * with a root page in the stack and a line edit outside it, so a test starts at depth 1; cleanup
 * destroys the lot. A test pushes pages, sends input through trigger and then reads the depth. The
 * arrow's press count tells a real click on the arrow from a bare pop of the page.
 */
#include "platform/ui/page_stack.h"
#include "test_main.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_page_stack_back {

using namespace folvarin;

namespace {

// A pushed page whose arrow counts its presses before popping, as a page with work to finish does.
class ArrowPage : public QWidget
{
public:
    explicit ArrowPage(bool withArrow)
    {
        auto *layout = new QVBoxLayout(this);
        if (withArrow) {
            arrow = new QToolButton(this);
            arrow->setObjectName(QStringLiteral("arrow"));
            PageStack::markBackButton(arrow);
            connect(arrow, &QToolButton::clicked, this, [this] {
                ++presses;
                // The stack is looked up when the arrow is clicked, not in the constructor,
                // because the page is built without a parent and has no stack above it until it is
                // pushed.
                if (PageStack *s = PageStack::of(this))
                    s->pop();
            });
            layout->addWidget(arrow);
        }
        field = new QLineEdit(this);
        layout->addWidget(field);
    }
    QToolButton *arrow = nullptr;
    QLineEdit *field = nullptr;
    int presses = 0;
};

} // namespace

class TestPageStackBack : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // This and m_outside are owned by m_window through Qt's parents, so both dangle once cleanup
    // resets it; init sets them again before the next test.
    PageStack *m_stack = nullptr;
    QLineEdit *m_outside = nullptr;

    // Any text but "escape" and "altLeft" means the mouse's back button, pressed at the widget's
    // centre. Keys are sent to the widget given, whether or not it has the focus.
    void trigger(const QString &way, QWidget *on)
    {
        if (way == QLatin1String("escape"))
            QTest::keyClick(on, Qt::Key_Escape);
        else if (way == QLatin1String("altLeft"))
            QTest::keyClick(on, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(on, Qt::BackButton, {}, QPoint(on->width() / 2, on->height() / 2));
    }

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_outside = new QLineEdit(m_window.get()); // where the rail would be: outside the stack
        layout->addWidget(m_outside);
        m_stack = new PageStack(m_window.get());
        m_stack->push(new QWidget);
        layout->addWidget(m_stack);
        m_window->resize(500, 400);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), folvarin::test::kWorkWaitMs));
    }
    void cleanup() { m_window.reset(); }

    void goesBackAsTheArrowDoes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("focusOutside");
        for (const char *way : {"escape", "altLeft", "mouseBack"}) {
            QTest::newRow(way) << QString::fromLatin1(way) << false;
            // The mouse gets no row with the focus outside, since a press goes to the widget under
            // the pointer. That makes five rows: three plain and two with the focus outside.
            if (QByteArray(way) != "mouseBack")
                QTest::newRow(qPrintable(QStringLiteral("%1, focus outside").arg(QLatin1String(way))))
                    << QString::fromLatin1(way) << true;
        }
    }
    void goesBackAsTheArrowDoes()
    {
        QFETCH(QString, way);
        QFETCH(bool, focusOutside);
        auto *page = new ArrowPage(true);
        m_stack->push(page);
        // The pointer turns null if the page is deleted, so the press count is read only after
        // checking that the page outlived its own pop.
        QPointer<ArrowPage> guard(page);
        QWidget *target = page->field;
        if (focusOutside)
            target = m_outside;
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        trigger(way, way == QLatin1String("mouseBack") ? static_cast<QWidget *>(page->field) : target);
        QCOMPARE(m_stack->depth(), 1);
        QVERIFY(guard);
        QCOMPARE(guard->presses, 1); // through the arrow's own handler
    }

    void aPageWithoutArrowIsPopped()
    {
        m_stack->push(new ArrowPage(false));
        QCOMPARE(m_stack->depth(), 2);
        trigger(QStringLiteral("escape"), m_window.get());
        QCOMPARE(m_stack->depth(), 1);
    }

    void aDisabledArrowHoldsThePage()
    {
        auto *page = new ArrowPage(true);
        m_stack->push(page);
        // A disabled arrow is not the same as no arrow: a page without one is popped outright,
        // this one has to stay, and no press may be counted.
        page->arrow->setEnabled(false);
        trigger(QStringLiteral("escape"), m_window.get());
        trigger(QStringLiteral("mouseBack"), page);
        QCOMPARE(m_stack->depth(), 2);
        QCOMPARE(page->presses, 0);
    }

    void theRootTakesNothing()
    {
        QCOMPARE(m_stack->depth(), 1);
        QVERIFY(!m_stack->goBack());
        trigger(QStringLiteral("escape"), m_window.get());
        trigger(QStringLiteral("mouseBack"), m_stack);
        QCOMPARE(m_stack->depth(), 1);
    }

    void oneStepAtATime()
    {
        auto *first = new ArrowPage(true);
        auto *second = new ArrowPage(true);
        m_stack->push(first);
        m_stack->push(second);
        trigger(QStringLiteral("escape"), m_window.get());
        QCOMPARE(m_stack->depth(), 2);
        // The depth goes 3, 2, 1: one input takes one page, and the first page is on top in
        // between.
        QCOMPARE(m_stack->top(), first);
        trigger(QStringLiteral("altLeft"), m_window.get());
        QCOMPARE(m_stack->depth(), 1);
    }
};

FOLVARIN_QTEST_MAIN(tst_page_stack_back, TestPageStackBack)

} // namespace tst_page_stack_back
#include "tst_page_stack_back.moc"
