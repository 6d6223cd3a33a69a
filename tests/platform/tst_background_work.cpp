// Work run on a pool hands its result to the context's thread, on a later turn of its event loop, and
// only while the context lives. What the work wrote is seen there after it (ThreadSanitizer included).
#include "platform/background_work.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tst_background_work {

using namespace folvarin;

namespace {

// Holds a job until the test lets it go.
class Gate
{
public:
    void open()
    {
        const std::lock_guard lock(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_lock);
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

} // namespace

class TestBackgroundWork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The result made on a pool thread reaches `done` on the context's thread, never in the call's
    // own turn; what the work wrote beside it is there too.
    void resultReachesTheContextsThread()
    {
        QObject context;
        QThread *ranOn = nullptr;
        QThread *answeredOn = nullptr;
        std::optional<std::vector<int>> got;
        runInBackground(
            &context,
            [&ranOn] {
                ranOn = QThread::currentThread();
                return std::vector<int>(1000, 7);
            },
            [&](std::vector<int> v) {
                answeredOn = QThread::currentThread();
                got = std::move(v);
            });
        QVERIFY(!got.has_value());
        QTRY_VERIFY(got.has_value());
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(ranOn && ranOn != QThread::currentThread());
        QCOMPARE(*got, std::vector<int>(1000, 7));
    }

    // A context gone before its work ends gets nothing, and the work still ends.
    void goneContextGetsNothing()
    {
        auto context = std::make_unique<QObject>();
        Gate gate;
        bool answered = false;
        runInBackground(
            context.get(),
            [&gate] {
                gate.wait();
                return 1;
            },
            [&answered](int) { answered = true; });
        context.reset();
        gate.open();
        QVERIFY(longWorkPool()->waitForDone(folvarin::test::kWorkWaitMs));
        // A wake the work posted would be among these.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_background_work, TestBackgroundWork)

} // namespace tst_background_work
#include "tst_background_work.moc"
