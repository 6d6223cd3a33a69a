// The embedded store works on a thread of its own: calls answer in the order they were made, on the
// window's thread and only to a context that still lives; the window goes on while the store waits.
#include "fake_secret_store.h"

#include "platform/backend/embedded_backend.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace tst_embedded_store_thread {

using namespace folvarin;
using folvarin::test::FakeSecretStore;

namespace {

const QString kTable = QStringLiteral("pressupostos_por_ano");
const QString kKey = QStringLiteral("owner_id,cliente_id,ano");
const QString kEmail = QStringLiteral("ana@example.pt");
const QString kPassword = QStringLiteral("segredo1");

template<typename R, typename F>
std::optional<R> await(F start, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    std::optional<R> out;
    QObject context;
    start(&context, [&out](R r) { out = std::move(r); });
    QDeadlineTimer deadline(timeoutMs);
    while (!out && !deadline.hasExpired())
        QTest::qWait(2);
    return out;
}

Json yearRow(const QString &owner, const QString &cliente, int ano, int value)
{
    return Json{{"owner_id", toStd(owner)}, {"cliente_id", toStd(cliente)}, {"ano", ano},
                {"data", Json::array({value})}, {"updated_at", "2026-01-01T00:00:00"}};
}

// A second connection on the store's file holding the write lock, as another program (a backup
// tool, a second process) would while it writes.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteLock()
    {
        release();
        QSqlDatabase::removeDatabase(kName);
    }
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            QSqlQuery(QSqlDatabase::database(kName)).exec(QStringLiteral("ROLLBACK"));
        m_held = false;
        QSqlDatabase::database(kName).close();
    }

private:
    inline static const QString kName = QStringLiteral("holder");
    bool m_held = false;
};

} // namespace

class TestEmbeddedStoreThread : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeSecretStore> m_secrets;
    std::unique_ptr<EmbeddedBackend> m_backend;
    QString m_user;

    EmbeddedBackend::Options options(qint64 lifetime = 3600) const
    {
        EmbeddedBackend::Options o;
        o.dataDir = m_dir->path();
        o.passwordIterations = 1000;
        o.accessTokenLifetimeSecs = lifetime;
        return o;
    }

    bool signedIn(qint64 lifetime = 3600)
    {
        m_backend = std::make_unique<EmbeddedBackend>(options(lifetime), m_secrets.get());
        auto up = await<Result<Session>>([&](QObject *c, SessionCallback cb) {
            m_backend->signUp(kEmail, kPassword, Json::object(), QString(), c, std::move(cb));
        });
        auto in = await<Result<Session>>([&](QObject *c, SessionCallback cb) {
            m_backend->signInWithPassword(kEmail, kPassword, c, std::move(cb));
        });
        if (!up || !up->ok() || !in || !in->ok())
            return false;
        m_user = in->value.userId;
        return true;
    }

    Json storedData(EmbeddedBackend &b, const QString &cliente)
    {
        TableQuery q(kTable);
        q.select(QStringLiteral("data")).eq(QStringLiteral("cliente_id"), toStd(cliente)).atMostOne();
        auto r = await<Result<Json>>([&](QObject *c, JsonCallback cb) { b.select(q, c, std::move(cb)); });
        return r && r->ok() && r->value.is_object() ? r->value["data"] : Json();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_secrets = std::make_unique<FakeSecretStore>();
    }

    void cleanup()
    {
        m_backend.reset();
        m_secrets.reset();
        m_dir.reset();
    }

    // Writes, reads and refusals, for two pages: each answer comes after the call returned, on the
    // window's thread, in the order of the calls; a page closed meanwhile gets none of its own, and
    // its writes are made all the same.
    void answersInCallOrderToTheirContexts()
    {
        QVERIFY(signedIn());
        auto pageA = std::make_unique<QObject>();
        auto pageB = std::make_unique<QObject>();
        QStringList answered;
        bool offWindowThread = false;
        auto note = [&](const QString &what) {
            return [&answered, &offWindowThread, what](Result<Json> r) {
                offWindowThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                answered << what + (r.ok() ? QStringLiteral(":ok") : QStringLiteral(":") + r.error->code);
            };
        };
        TableQuery one(kTable);
        one.select(QStringLiteral("data")).eq(QStringLiteral("cliente_id"), "c1").atMostOne();
        std::optional<Json> read;
        auto keep = [&](const QString &what) {
            return [&answered, &read, what](Result<Json> r) {
                answered << what;
                read = r.value;
            };
        };

        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 1), kKey, pageA.get(), note("a1"));
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c2"), 2026, 1), kKey, pageB.get(), note("b1"));
        m_backend->select(one, pageB.get(), keep("b2"));
        m_backend->insert(kTable, Json{{"nope", 1}}, pageA.get(), note("a2"));
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 2), kKey, pageB.get(), note("b3"));
        m_backend->insert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 9), pageA.get(), note("a3"));
        m_backend->select(one, pageA.get(), keep("a4"));
        QVERIFY(answered.isEmpty()); // never answered inside the call
        QTRY_COMPARE(answered.size(), 7);
        QVERIFY(!offWindowThread);
        QCOMPARE(answered, (QStringList{QStringLiteral("a1:ok"), QStringLiteral("b1:ok"), QStringLiteral("b2"),
                                        QStringLiteral("a2:PGRST204"), QStringLiteral("b3:ok"),
                                        QStringLiteral("a3:23505"), QStringLiteral("a4")}));
        // The last read sees every write made before it; the refused insert changed nothing.
        QCOMPARE((*read)["data"], Json::array({2}));

        // Page B closes while its calls wait behind another program's write lock.
        answered.clear();
        {
            WriteLock lock(m_backend->databasePath());
            QVERIFY(lock.held());
            m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 3), kKey, pageA.get(), note("a5"));
            m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c2"), 2026, 3), kKey, pageB.get(), note("b6"));
            m_backend->select(one, pageB.get(), keep("b7"));
            m_backend->select(one, pageA.get(), keep("a8"));
            QTest::qWait(30);
            pageB.reset();
        }
        QTRY_COMPARE(answered.size(), 2);
        QTest::qWait(30);
        QCOMPARE(answered, (QStringList{QStringLiteral("a5:ok"), QStringLiteral("a8")}));
        QCOMPARE((*read)["data"], Json::array({3}));
        // The closed page's write reached the store.
        QCOMPARE(storedData(*m_backend, QStringLiteral("c2")), Json::array({3}));
    }

    // The window's thread goes on while the store waits for another program's write lock; the
    // write then lands, and a read sent behind it sees it.
    void windowGoesOnWhileTheStoreWaits()
    {
        QVERIFY(signedIn());
        WriteLock lock(m_backend->databasePath());
        QVERIFY(lock.held());
        std::optional<Result<Json>> written;
        std::optional<Result<Json>> read;
        QObject page;
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 7), kKey, &page,
                          [&](Result<Json> r) { written = std::move(r); });
        TableQuery q(kTable);
        q.select(QStringLiteral("data")).eq(QStringLiteral("cliente_id"), "c1").atMostOne();
        m_backend->select(q, &page, [&](Result<Json> r) {
            QVERIFY(written.has_value());
            read = std::move(r);
        });

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(400);
        timer.stop();
        // Timers are late under load, but they run: the window is not held by the write.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QVERIFY(!written.has_value());
        QVERIFY(!read.has_value());

        lock.release();
        QTRY_VERIFY(read.has_value());
        QVERIFY(written->ok());
        QVERIFY(read->ok());
        QCOMPARE(read->value["data"], Json::array({7}));
    }

    // A page that closes while its read is on the store's thread gets nothing; the next caller does.
    void closedPageGetsNothing()
    {
        QVERIFY(signedIn());
        WriteLock lock(m_backend->databasePath());
        QVERIFY(lock.held());
        bool closedAnswered = false;
        bool openAnswered = false;
        auto page = std::make_unique<QObject>();
        // The write waits for the lock, so the read behind it is surely still on its way.
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 1), kKey, page.get(), nullptr);
        m_backend->select(TableQuery(kTable), page.get(), [&](Result<Json>) { closedAnswered = true; });
        QTest::qWait(50);
        page.reset();
        lock.release();
        QObject other;
        m_backend->select(TableQuery(kTable), &other, [&](Result<Json> r) { openAnswered = r.ok(); });
        QTRY_VERIFY(openAnswered);
        QTest::qWait(20);
        QVERIFY(!closedAnswered);
    }

    // Refused writes roll back and leave the store as it was: each later write fails with its own
    // error or lands, in order, and nothing is left locked.
    void writesAfterAFailedWriteFailCleanly()
    {
        QVERIFY(signedIn());
        QObject page;
        QStringList codes;
        auto note = [&codes](Result<Json> r) { codes << (r.ok() ? QStringLiteral("ok") : r.error->code); };
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 1), kKey, &page, note);
        // A batch whose second row is refused writes none of it.
        m_backend->insert(kTable,
                          Json::array({yearRow(m_user, QStringLiteral("c3"), 2026, 1), Json{{"nope", true}}}), &page,
                          note);
        m_backend->upsert(kTable, yearRow(QStringLiteral("someone-else"), QStringLiteral("c1"), 2026, 5), kKey, &page,
                          note);
        m_backend->upsert(kTable, Json{{"owner_id", toStd(m_user)}, {"cliente_id", "c1"}, {"ano", "x"}}, kKey, &page,
                          note);
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 2), kKey, &page, note);
        m_backend->insert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 3), &page, note);
        m_backend->update(kTable, Json{{"data", Json::array({4})}}, {}, &page, note);
        m_backend->update(kTable, Json{{"data", Json::array({4})}},
                          {Filter{Filter::Op::Eq, QStringLiteral("cliente_id"), "c1"}}, &page, note);
        QTRY_COMPARE(codes.size(), 8);
        QCOMPARE(codes, (QStringList{QStringLiteral("ok"), QStringLiteral("PGRST204"), QStringLiteral("42501"),
                                     QStringLiteral("22P02"), QStringLiteral("ok"), QStringLiteral("23505"),
                                     QStringLiteral("21000"), QStringLiteral("ok")}));
        QCOMPARE(storedData(*m_backend, QStringLiteral("c1")), Json::array({4}));
        QCOMPARE(storedData(*m_backend, QStringLiteral("c3")), Json());
        // No transaction was left open: another program can write at once.
        WriteLock lock(m_backend->databasePath());
        QVERIFY(lock.held());
    }

    // With the access token expiring at once, calls sent together under the same session each
    // find the token the one before them refreshed: all answer, and the newest session is kept.
    void callsSentTogetherShareOneRefreshedSession()
    {
        QVERIFY(signedIn(0));
        const QString first = m_backend->currentSession()->refreshToken;
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        QObject page;
        int ok = 0;
        for (int i = 0; i < 4; ++i) {
            m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c%1").arg(i), 2026, i), kKey, &page,
                              [&ok](Result<Json> r) { ok += r.ok() ? 1 : 0; });
        }
        QTRY_COMPARE(ok, 4);
        QTRY_VERIFY(!events.isEmpty());
        QVERIFY(events.last().at(0).value<AuthEvent>() == AuthEvent::TokenRefreshed);
        const QString latest = m_backend->currentSession()->refreshToken;
        QVERIFY(latest != first);
        QCOMPARE(m_secrets->values.value(options().secretKey), latest);
        // The kept token is the live one: a new window restores the session from it.
        m_backend.reset();
        EmbeddedBackend again(options(0), m_secrets.get());
        QSignalSpy restored(&again, &Backend::authStateChanged);
        QTRY_VERIFY(!again.isRestoringSession());
        QVERIFY(again.currentSession().has_value());
    }

    // A sign-in while writes of the earlier session are on their way (the password asked again
    // before a deletion) leaves those writes to land under the session they were made in.
    void signInMeanwhileKeepsEarlierWrites()
    {
        QVERIFY(signedIn());
        const QString before = m_backend->currentSession()->accessToken;
        QObject page;
        QStringList codes;
        auto note = [&codes](Result<Json> r) { codes << (r.ok() ? QStringLiteral("ok") : r.error->code); };
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 1), kKey, &page, note);
        std::optional<Result<Session>> in;
        m_backend->signInWithPassword(kEmail, kPassword, &page, [&](Result<Session> r) { in = std::move(r); });
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c2"), 2026, 1), kKey, &page, note);
        QTRY_VERIFY(in.has_value());
        QTRY_COMPARE(codes.size(), 2);
        QCOMPARE(codes, (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
        QVERIFY(in->ok());
        QVERIFY(m_backend->currentSession()->accessToken != before);
    }

    // A sign-out answers after the calls before it; calls made after it find the session ended.
    void signOutEndsTheSessionForLaterCalls()
    {
        QVERIFY(signedIn());
        QObject page;
        QStringList order;
        m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, 1), kKey, &page,
                          [&](Result<Json> r) { order << (r.ok() ? QStringLiteral("write") : QStringLiteral("write failed")); });
        m_backend->signOut(&page, [&](Result<Unit> r) { order << (r.ok() ? QStringLiteral("out") : QStringLiteral("out failed")); });
        m_backend->select(TableQuery(kTable), &page, [&](Result<Json> r) {
            order << (r.ok() ? QStringLiteral("read") : QStringLiteral("read refused"));
        });
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QStringList{QStringLiteral("write"), QStringLiteral("out"), QStringLiteral("read refused")}));
        QVERIFY(!m_backend->currentSession());
        QVERIFY(m_secrets->values.isEmpty());
    }

    // Writes asked for just before the window closes are made before the store closes.
    // The database is opened for the first call, not at the start: a run without a stored session
    // that asks nothing of the store (the sign-in window only) leaves its file alone.
    void theStoreOpensForItsFirstCall()
    {
        QString path;
        {
            EmbeddedBackend idle(options(), m_secrets.get());
            path = idle.databasePath();
            QTRY_VERIFY(!idle.isRestoringSession());
            QVERIFY(!idle.currentSession());
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(signedIn());
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!m_backend->openError());
    }

    // Asked whether it opened while the first call is opening it, the store answers once it is open
    // (the opening's outcome handed over under the thread's lock), and the call is answered too.
    void askedWhileItOpensAnswersOnceOpen()
    {
        EmbeddedBackend::Options o = options();
        o.dataDir = m_dir->filePath(QStringLiteral("store"));
        EmbeddedBackend fresh(o, nullptr);
        std::optional<Result<Session>> up;
        QObject page;
        fresh.signUp(kEmail, kPassword, Json::object(), QString(), &page, [&up](Result<Session> r) { up = std::move(r); });
        // The opening begins by making the folder; the schema's writes take a while after it.
        QDeadlineTimer deadline(folvarin::test::kWorkWaitMs);
        while (!QFileInfo::exists(o.dataDir) && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(QFileInfo::exists(o.dataDir));
        QVERIFY(!fresh.openError());
        QVERIFY(QFileInfo::exists(fresh.databasePath()));
        QTRY_VERIFY(up.has_value());
        QVERIFY(up->ok());
    }

    void writesAskedBeforeClosingAreKept()
    {
        QVERIFY(signedIn());
        for (int i = 0; i < 20; ++i)
            m_backend->upsert(kTable, yearRow(m_user, QStringLiteral("c1"), 2026, i), kKey, nullptr, nullptr);
        m_backend.reset();
        EmbeddedBackend again(options(), m_secrets.get());
        QTRY_VERIFY(!again.isRestoringSession());
        QVERIFY(again.currentSession().has_value());
        QCOMPARE(storedData(again, QStringLiteral("c1")), Json::array({19}));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_embedded_store_thread, TestEmbeddedStoreThread)

} // namespace tst_embedded_store_thread
#include "tst_embedded_store_thread.moc"
