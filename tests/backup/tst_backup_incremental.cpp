// An incremental backup holds every client created or changed since the last backup, whatever the
// computer's time zone: its lower bound is compared as an instant with the times the store keeps
// in UTC, and a renamed client counts from its rename.
#include "backup/backup_payload.h"
#include "backup_page_fixture.h"
#include "budget_await.h"
#include "test_main.h"

#include "backend_rest_emulator.h"
#include "platform/backend/rest_backend.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>

#include <ctime>

namespace tst_backup_incremental {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The process's time zone for a scope, as TZ=... gives it to a program started under it.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray &tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList idsIn(const Json &rows)
{
    QStringList out;
    for (const Json &r : rows)
        out << QString::fromStdString(r.at("id").get<std::string>());
    out.sort();
    return out;
}

ClientePtr cliente(const QString &id, const QString &nome)
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = nome, .anos = {2026}});
}

} // namespace

class TestBackupIncremental : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    int m_round = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_home.path().toUtf8());
    }

    // The backup page's road: a full backup, then a client created and another renamed half an hour
    // later, then an incremental backup.
    void changesAfterABackupAreInTheNext_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("utcHourAtNoon"); // a guard: the zone really is in force
        QTest::newRow("Europe/Lisbon, summer") << QByteArray("Europe/Lisbon") << 11;
        QTest::newRow("UTC") << QByteArray("UTC") << 12;
        QTest::newRow("Europe/Berlin, summer") << QByteArray("Europe/Berlin") << 10;
    }
    void changesAfterABackupAreInTheNext()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, utcHourAtNoon);
        ScopedTimeZone zone(tz);
        QCOMPARE(Timestamp::fromParts(2026, 7, 14, 12).toUtc().hour(), utcHourAtNoon);
        Timestamp now = Timestamp::fromParts(2026, 7, 14, 12, 25, 39, 120);
        ScopedClock clock([&now] { return now; });

        ScopedTestPreferences prefs;
        BackupPageFixture fx(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(fx.ok());
        fx.seed(QStringLiteral("c1"), QStringLiteral("Alfa"), Json::array({2026}));
        fx.seed(QStringLiteral("c2"), QStringLiteral("Beta"), Json::array({2026}));
        fx.clientes = {cliente(QStringLiteral("c1"), QStringLiteral("Alfa")), cliente(QStringLiteral("c2"), QStringLiteral("Beta"))};
        BackupRestorePage *page = fx.open();
        page->selectAllYears();
        now = now.addMicros(60 * 1000000LL);
        QVERIFY(fx.runAndWait(&BackupRestorePage::exportFinished, [page] { page->createButton()->click(); }));
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Backup criado com sucesso:")), qPrintable(page->statusMessage()));
        QVERIFY(page->settings().lastExportAt);
        const Timestamp last = *page->settings().lastExportAt;

        // Nothing changed: nothing to export.
        now = now.addMicros(10 * 60 * 1000000LL);
        page->incrementalCheck()->setChecked(true);
        QVERIFY(fx.runAndWait(&BackupRestorePage::exportFinished, [page] { page->createButton()->click(); }));
        QCOMPARE(page->statusMessage(), QStringLiteral("Sem alterações desde o último backup. Nada a exportar."));

        // Half an hour after the backup: a new client and a renamed one, as the client pages write them.
        now = now.addMicros(20 * 60 * 1000000LL);
        fx.seed(QStringLiteral("c3"), QStringLiteral("Gama"), Json::array({2026}));
        fx.seed(QStringLiteral("c1"), QStringLiteral("Alfa Renomeada"), Json::array({2026}));
        now = now.addMicros(5 * 60 * 1000000LL);
        QVERIFY(fx.runAndWait(&BackupRestorePage::exportFinished, [page] { page->createButton()->click(); }));
        const QString path = page->statusMessage().section(QLatin1Char('\n'), 1);
        QVERIFY2(path.endsWith(QStringLiteral("_inc.folvarin.json")), qPrintable(page->statusMessage()));
        const Json doc = Json::parse(readAll(path).toStdString());
        QCOMPARE(doc.at("mode"), Json("incremental"));
        QCOMPARE(idsIn(doc.at("clientes")), (QStringList{QStringLiteral("c1"), QStringLiteral("c3")}));
        for (const Json &row : doc.at("clientes")) {
            if (row.at("id") == Json("c1"))
                QCOMPARE(row.at("nome"), Json("Alfa Renomeada"));
        }
        // The file keeps the bound in local time without a zone.
        QCOMPARE(doc.at("since"), Json(toStd(BackupPayload::timeText(last))));
        QVERIFY(!QString::fromStdString(doc.at("since").get<std::string>()).endsWith(QLatin1Char('Z')));
    }

    void theBoundIsTheInstantInUtc_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("bound");
        QTest::newRow("Europe/Lisbon, summer") << QByteArray("Europe/Lisbon") << "2026-07-14T11:25:39.120Z";
        QTest::newRow("Europe/Lisbon, winter") << QByteArray("Europe/Lisbon") << "2026-01-14T12:25:39.120Z";
        QTest::newRow("UTC") << QByteArray("UTC") << "2026-07-14T12:25:39.120Z";
        QTest::newRow("America/Sao_Paulo") << QByteArray("America/Sao_Paulo") << "2026-07-14T15:25:39.120Z";
    }
    void theBoundIsTheInstantInUtc()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QString, bound);
        ScopedTimeZone zone(tz);
        const int month = bound.mid(5, 2).toInt();
        // Microseconds below the millisecond are cut, so a row written in that millisecond stays in.
        const Timestamp since = Timestamp::fromParts(2026, month, 14, 12, 25, 39, 120, 987);
        QCOMPARE(BackupPayload::boundText(since), bound);
        QCOMPARE(BackupPayload::boundText(since.toUtc()), bound);
        QCOMPARE(BackupPayload::timeText(since), QStringLiteral("2026-%1-14T12:25:39.120987").arg(month, 2, 10, QLatin1Char('0')));
    }

    // The hosted backend gets the bound with its zone; a project whose clientes has no updated_at
    // answers the first select with an error, and the same select on created_at follows.
    void hostedSelectsCarryTheZone()
    {
        ScopedTimeZone zone("Europe/Lisbon");
        QTemporaryDir dir;
        BackendRestEmulator emulator(dir.filePath(QStringLiteral("server")));
        QVERIFY(emulator.start());
        FakeSecretStore secrets;
        RestBackend::Options o = emulator.clientOptions();
        RestBackend backend(o, &secrets);
        auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signUp(QStringLiteral("rui@exemplo.pt"), QStringLiteral("segredo-do-rui"), Json::object(), QString(), c, cb);
        });
        QVERIFY(up && up->ok());
        auto in = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signInWithPassword(QStringLiteral("rui@exemplo.pt"), QStringLiteral("segredo-do-rui"), c, cb);
        });
        QVERIFY(in && in->ok());
        const Session user = in->value;
        auto ins = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
            backend.insert(QStringLiteral("clientes"), Json{{"id", "c1"}, {"owner_id", toStd(user.userId)}, {"nome", "Alfa"}}, c, cb);
        });
        QVERIFY(ins && ins->ok());
        const Timestamp since = Timestamp::fromParts(2000, 7, 14, 12, 25, 39, 120);

        auto askWith = [&](int *selects) {
            const int before = emulator.server().requestCount();
            auto r = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) {
                buildClientesBackupPayload(backend, Json::object(), user, std::nullopt, true, since, c, cb);
            });
            *selects = emulator.server().requestCount() - before;
            return r;
        };
        int selects = 0;
        auto r = askWith(&selects);
        QVERIFY(r && r->ok());
        QCOMPARE(selects, 1);
        QCOMPARE(idsIn(r->value.at("clientes")), QStringList{QStringLiteral("c1")});
        QCOMPARE(emulator.server().requests().last().queryValue(QStringLiteral("updated_at")),
                 QStringLiteral("gte.2000-07-14T11:25:39.120Z"));

        emulator.server().enqueue(FakeHttpResponse::json(
            400, QByteArray(R"({"code":"42703","details":null,"hint":null,"message":"column clientes.updated_at does not exist"})")));
        r = askWith(&selects);
        QVERIFY(r && r->ok());
        QCOMPARE(selects, 2);
        QCOMPARE(idsIn(r->value.at("clientes")), QStringList{QStringLiteral("c1")});
        QCOMPARE(emulator.server().requests().last().queryValue(QStringLiteral("created_at")),
                 QStringLiteral("gte.2000-07-14T11:25:39.120Z"));
    }
};

FOLVARIN_QTEST_MAIN(tst_backup_incremental, TestBackupIncremental)

} // namespace tst_backup_incremental
#include "tst_backup_incremental.moc"
