// A backup that holds another user's client id never overwrites that user's row, whichever
// backend answers: the embedded store, or the REST client speaking the hosted protocol.
#include "await_signal.h"
#include "backend_rest_emulator.h"
#include "backup/backup_restore_page.h"
#include "backup/backup_settings_store.h"
#include "fake_backup_file_dialogs.h"
#include "fake_secret_store.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"
#include "platform/preferences.h"
#include "shell_ui_helpers.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_backup_import_ownership {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Hands start a context object and a callback, then runs the event loop until the callback has
// stored a result or timeoutMs passes. An empty optional means no answer came in time; an answer
// that reports failure still comes back as a value, so callers test both.
template<typename R, typename Start>
std::optional<R> awaitCall(Start start, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    std::optional<R> out;
    // Declared after out, so it is destroyed first and the context is gone before the variable the
    // callback writes to.
    QObject ctx;
    start(&ctx, [&out](R r) { out = std::move(r); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    return out;
}

// Signs in separately after the sign-up, so the result rests on the password sign-in. A timeout or
// an error in either step gives false.
bool signUpAndIn(Backend &b, const QString &email, const QString &password)
{
    auto up = awaitCall<Result<Session>>([&](QObject *c, auto cb) { b.signUp(email, password, Json::object(), QString(), c, cb); });
    if (!up || !up->ok())
        return false;
    auto in = awaitCall<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(email, password, c, cb); });
    return in && in->ok();
}

bool signIn(Backend &b, const QString &email, const QString &password)
{
    auto in = awaitCall<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(email, password, c, cb); });
    return in && in->ok();
}

// Reads as whoever is signed in, so a session must exist before the call: it is dereferenced
// unchecked. A failed or late select gives JSON null, which differs from the empty array of a user
// without rows, so a broken read cannot pass as "no rows".
Json ownRows(Backend &b)
{
    TableQuery q(QStringLiteral("clientes"));
    q.eq(QStringLiteral("owner_id"), toStd(b.currentSession()->userId));
    auto r = awaitCall<Result<Json>>([&](QObject *c, auto cb) { b.select(q, c, cb); });
    return r && r->ok() ? r->value : Json(nullptr);
}

} // namespace

class TestBackupImportOwnership : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    // Incremented before use, so the two data rows work under "1" and "2" and the second never
    // meets the accounts or clients of the first.
    int m_round = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_home.path().toUtf8());
    }

    void anotherUsersRowIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }
    void anotherUsersRowIsNeverOverwritten()
    {
        QFETCH(QString, kind);
        ScopedTestPreferences prefs;
        const QString root = m_dir.filePath(QString::number(++m_round));
        // Declared before the backend that receives its address, so it is destroyed after it.
        FakeSecretStore secrets;
        std::unique_ptr<BackendRestEmulator> emulator;
        std::unique_ptr<Backend> backend;
        if (kind == QLatin1String("rest")) {
            emulator = std::make_unique<BackendRestEmulator>(QDir(root).filePath(QStringLiteral("server")));
            QVERIFY(emulator->start());
            RestBackend::Options o = emulator->clientOptions(folvarin::test::kWorkWaitMs);
            backend = std::make_unique<RestBackend>(o, &secrets);
        } else {
            EmbeddedBackend::Options o;
            o.dataDir = QDir(root).filePath(QStringLiteral("local"));
            o.passwordIterations = 1000;
            backend = std::make_unique<EmbeddedBackend>(o, &secrets);
        }

        // Bia owns the client "partilhado".
        const QString pw = QStringLiteral("palavra-secreta-1");
        QVERIFY(signUpAndIn(*backend, QStringLiteral("bia@example.com"), pw));
        const QString bia = backend->currentSession()->userId;
        const Json biaRow{{"id", "partilhado"}, {"owner_id", toStd(bia)}, {"nome", "Da Bia"}, {"anos", {2026}}};
        auto stored = awaitCall<Result<Json>>([&](QObject *c, auto cb) { backend->upsert("clientes", biaRow, QString(), c, cb); });
        QVERIFY(stored && stored->ok());
        // Must be taken while Bia is still the current user, since the next sign-in changes whose
        // rows ownRows reads.
        const Json before = ownRows(*backend);
        QCOMPARE(before.size(), std::size_t(1));

        // Ana imports a backup that holds Bia's id among her own rows.
        QVERIFY(signUpAndIn(*backend, QStringLiteral("ana@example.com"), pw));
        const QString base = QDir(root).filePath(QStringLiteral("copias"));
        QDir().mkpath(base);
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base);
        Json file = Json::object();
        file["schema"] = 1;
        // "meu" collides with nothing stored, while "partilhado" has Bia's id with another name
        // and year, so an overwrite would show in the final comparison.
        file["clientes"] = Json::array({Json{{"id", "meu"}, {"owner_id", toStd(bia)}, {"nome", "Da Ana"}, {"anos", {2025}}},
                                        Json{{"id", "partilhado"}, {"owner_id", toStd(bia)}, {"nome", "Sobrescrito"}, {"anos", {2020}}}});
        const QString path = QDir(root).filePath(QStringLiteral("folvarin_backup_alheio.folvarin.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(file.dump(2)));
        // Closing flushes the buffered text to disk before the page reads the file by its path.
        f.close();

        Services services;
        services.backend = backend.get();
        services.secrets = &secrets;
        std::vector<ClientePtr> none;
        // Counts the page's reload requests; a refused import must leave it at zero.
        int reloads = 0;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The explicit return type makes the lambda return none itself; a deduced type would
        // return a copy.
        auto *page = new BackupRestorePage(services, [&none]() -> const std::vector<ClientePtr> & { return none; }, AppLang::pt,
                                           [&reloads](std::function<void()> done) {
                                               ++reloads;
                                               done();
                                           },
                                           &window);
        FakeBackupFileDialogs dialogs;
        page->setFileDialogs(&dialogs);
        layout->addWidget(page);
        window.show();
        QTRY_VERIFY(page->settingsLoaded());

        // The spy is connected before the import starts, so the signal cannot be emitted unseen.
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(path);
        QVERIFY(answerDialog(QStringLiteral("backupImportDialog"), QStringLiteral("backupImportConfirm"), 20000));
        QVERIFY(folvarin::test::awaitSignal(done));
        // The finished signal arrives for a failed import too, so the outcome is read from the
        // status text. The next check ties the failure to row ownership rather than, say, an
        // unreadable file, and expects the same wording from both backends.
        QVERIFY2(page->statusMessage().startsWith(QStringLiteral("Falhou a importação: ")), qPrintable(page->statusMessage()));
        QVERIFY2(page->statusMessage().contains(QStringLiteral("row-level security")), qPrintable(page->statusMessage()));
        QCOMPARE(reloads, 0);
        // Nothing of the batch was written for Ana either.
        QCOMPARE(ownRows(*backend), Json::array());

        // Bia's row is as it was.
        QVERIFY(signIn(*backend, QStringLiteral("bia@example.com"), pw));
        QCOMPARE(ownRows(*backend).dump(), before.dump());
    }
};

FOLVARIN_QTEST_MAIN(tst_backup_import_ownership, TestBackupImportOwnership)

} // namespace tst_backup_import_ownership
#include "tst_backup_import_ownership.moc"
