/*
 * Exercises the file store, the keychain store and the factory that builds a store from the app's
 * config, all through the callback interface they share. readSync and writeSync turn each
 * asynchronous call into a blocking one by running the event loop until the callback has fired or
 * a deadline passes, so the test bodies read from top to bottom. Files live in a temporary
 * directory made for each test. A real keychain may answer too, so the entries written there carry
 * the process id in their service name or key and are removed again.
 */
#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/keychain_secret_store.h"
#include "platform/secrets/secret_store_factory.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_secret_stores {

using namespace folvarin;

namespace {

// Gives nullopt for a missing key, for a failure and for a timeout alike, so a caller that must
// tell a failure apart passes error. The callback writes to locals by reference, so an answer that
// comes after the deadline has to be dropped along with ctx.
std::optional<QString> readSync(SecretStore &s, const QString &key, QString *error = nullptr, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    bool done = false;
    std::optional<QString> out;
    QObject ctx;
    s.readSecret(key, &ctx, [&](std::optional<QString> v, const QString &e) {
        out = v;
        if (error)
            *error = e;
        done = true;
    });
    QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop, which a queued answer needs in order to arrive; a plain sleep
    // would block it until the deadline.
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    return out;
}

// Writes the value, or removes the key when value is nullopt, and returns the store's error text,
// which is empty on success.
QString writeSync(SecretStore &s, const QString &key, const std::optional<QString> &value, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    bool done = false;
    // Stays in place if the callback never runs, so a timeout cannot pass for the empty string
    // that means success.
    QString error = QStringLiteral("no answer");
    QObject ctx;
    auto cb = [&](const QString &e) {
        error = e;
        done = true;
    };
    if (value)
        s.writeSecret(key, *value, &ctx, cb);
    else
        s.removeSecret(key, &ctx, cb);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    return error;
}

} // namespace

class TestSecretStores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode moves the QStandardPaths locations away from the user's real data and settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fileStoreRoundTripAndPermissions()
    {
        QTemporaryDir dir;
        // The secrets folder does not exist in the new temporary directory, so the store has to
        // create it, and its permissions are checked below as well.
        const QString path = dir.filePath(QStringLiteral("secrets/folvarin-secrets.json"));
        FileSecretStore store(path);
        QVERIFY(!readSync(store, QStringLiteral("a")).has_value());
        QCOMPARE(writeSync(store, QStringLiteral("a"), QStringLiteral("token-1")), QString());
        QCOMPARE(writeSync(store, QStringLiteral("b"), QStringLiteral("token-2")), QString());
        QCOMPARE(readSync(store, QStringLiteral("a")).value_or(QString()), QStringLiteral("token-1"));

        // Qt reports the rights of the current user next to those of the owner. Masking out the
        // user bits leaves owner, group and others, so any right for the last two fails the
        // comparison.
        const auto perms = QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(perms, QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner));
        const auto dirPerms = QFile::permissions(dir.filePath(QStringLiteral("secrets")))
            & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // The folder needs the owner's execute bit besides read and write, as a directory cannot
        // be entered without it.
        QCOMPARE(dirPerms, QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // A second store on the same path finds the value only if it really reached the disk.
        FileSecretStore again(path);
        QCOMPARE(readSync(again, QStringLiteral("b")).value_or(QString()), QStringLiteral("token-2"));
        QCOMPARE(writeSync(again, QStringLiteral("a"), std::nullopt), QString());
        // The removal went through the other instance, so this one must not answer from a copy it
        // read earlier.
        QVERIFY(!readSync(store, QStringLiteral("a")).has_value());
        QCOMPARE(readSync(store, QStringLiteral("b")).value_or(QString()), QStringLiteral("token-2"));
    }

    void unreadableFileIsAnError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json");
        f.close();
        FileSecretStore store(path);
        QString error;
        // A damaged file also reads as nullopt, like a missing key; the error text is what
        // separates the two.
        QVERIFY(!readSync(store, QStringLiteral("a"), &error).has_value());
        QVERIFY(!error.isEmpty());
        // It is not overwritten, so nothing else kept there is lost.
        QVERIFY(!writeSync(store, QStringLiteral("a"), QStringLiteral("x")).isEmpty());
    }

    void contextGoneDropsAnswer()
    {
        QTemporaryDir dir;
        FileSecretStore store(dir.filePath(QStringLiteral("s.json")));
        bool called = false;
        auto *ctx = new QObject;
        store.readSecret(QStringLiteral("a"), ctx, [&](std::optional<QString>, const QString &) { called = true; });
        // The context dies before the event loop runs again, so an answer still queued has nobody
        // to go to. The flag would also catch an answer given inside readSecret itself.
        delete ctx;
        QTest::qWait(20);
        QVERIFY(!called);
    }

    void keychainFallsBackWhenUnavailable()
    {
        // Headless test machines have no keychain service: the file fallback takes over. Where a
        // keychain answers, the round trip holds all the same.
        QTemporaryDir dir;
        FileSecretStore fallback(dir.filePath(QStringLiteral("s.json")));
        // The store only borrows the fallback, which is declared first and so destroyed last.
        KeychainSecretStore store(QStringLiteral("folvarin-test-%1").arg(QCoreApplication::applicationPid()), &fallback);
        QCOMPARE(writeSync(store, QStringLiteral("k"), QStringLiteral("v1")), QString());
        QCOMPARE(readSync(store, QStringLiteral("k")).value_or(QString()), QStringLiteral("v1"));
        QCOMPARE(writeSync(store, QStringLiteral("k"), std::nullopt), QString());
        QVERIFY(!readSync(store, QStringLiteral("k")).has_value());
    }

    // A file never counts as the system's store; the keychain store asks the keychain itself, so
    // where none answers it says so even though its writes still succeed through the file.
    void systemStoreCheck()
    {
        QTemporaryDir dir;
        FileSecretStore file(dir.filePath(QStringLiteral("s.json")));
        QObject ctx;
        std::optional<bool> fileAnswer;
        file.checkSystemStore(&ctx, [&](bool answers) { fileAnswer = answers; });
        QVERIFY(!fileAnswer); // never in the call itself
        QTRY_VERIFY(fileAnswer.has_value());
        QVERIFY(!*fileAnswer);

        KeychainSecretStore keychain(QStringLiteral("folvarin-test-%1").arg(QCoreApplication::applicationPid()), &file);
        std::optional<bool> answer;
        keychain.checkSystemStore(&ctx, [&](bool answers) { answer = answers; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), folvarin::test::kWorkWaitMs);
        QCOMPARE(writeSync(keychain, QStringLiteral("k"), QStringLiteral("v")), QString());
        // Without a keychain the value went to the file; with one, not.
        QCOMPARE(file.readNow(QStringLiteral("k")).has_value(), !*answer);
        QCOMPARE(writeSync(keychain, QStringLiteral("k"), std::nullopt), QString());

        bool called = false;
        {
            // Destroyed at the end of the block, before the event loop can deliver the answer.
            QObject gone;
            keychain.checkSystemStore(&gone, [&](bool) { called = true; });
        }
        QTest::qWait(200);
        QVERIFY(!called);
    }

    void factoryStoreWorks()
    {
        QTemporaryDir dir;
        AppConfig config;
        config.dataDir = dir.path();
        auto store = createSecretStore(config);
        // The type must be the same on a machine without a keychain. There the round trip below
        // passes only if the factory also supplied a working fallback.
        QVERIFY(dynamic_cast<KeychainSecretStore *>(store.get()));
        // The factory sets up the store itself, so the process id goes into the key here to keep
        // parallel runs apart.
        const QString key = QStringLiteral("test/%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(writeSync(*store, key, QStringLiteral("v")), QString());
        QCOMPARE(readSync(*store, key).value_or(QString()), QStringLiteral("v"));
        QCOMPARE(writeSync(*store, key, std::nullopt), QString());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_secret_stores, TestSecretStores)

} // namespace tst_secret_stores
#include "tst_secret_stores.moc"
