/*
 * Checks how the program starts: which steps run and in what order, which arguments end the run
 * early, when a start is refused, and where the session secrets are kept. Subclasses record steps
 * or refusals, so run() can be called inside the test process without opening a window. Tests that
 * go through the real configuration steer it with FOLVARIN_* variables, which ScopedEnv puts back
 * afterwards. The last tests start the built program as a child process in a temporary home and
 * are skipped when it is not there.
 */
#include "app/app_start_up.h"
#include "app/start_up.h"
#include "platform/app_config.h"
#include "platform/data_folder_lock.h"
#include "platform/preferences.h"
#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/keychain_secret_store.h"
#include "real_program.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_start_up {

using namespace folvarin;

namespace {

// Records the steps instead of running them.
class RecordingStartUp : public StartUp
{
public:
    // Filled in the order in which run() calls the overrides, so comparing the list checks the
    // order as well as the presence of the steps.
    QStringList steps;

protected:
    void initialiseUpdateFramework() override { steps << QStringLiteral("updates"); }
    void refreshBuildInfo(bool force) override
    {
        // The flag goes into the recorded name, so a forced refresh cannot pass for a plain one.
        steps << (force ? QStringLiteral("buildinfo(force)") : QStringLiteral("buildinfo"));
    }
    void initialiseBackend() override { steps << QStringLiteral("backend"); }
    void startReleaseFeedFetch() override { steps << QStringLiteral("feed"); }
    int startInterface() override
    {
        steps << QStringLiteral("interface");
        // Differs from the 0 of a hook run and the 1 of a refused start, so a 7 coming out of
        // run() can only be the interface's own result.
        return 7;
    }
};

// The desktop start with its refusal dialog recorded instead of shown.
class RefusalRecordingStartUp : public AppStartUp
{
public:
    // Only the dialog is replaced. Reading the configuration, checking the address and taking the
    // lock are AppStartUp's real steps.
    QStringList refusals;

protected:
    void showStartRefusal(const QString &text) override { refusals << text; }
};

// Sets the FOLVARIN_* variables of a test and puts the earlier values back.
class ScopedEnv
{
public:
    // May be called repeatedly for one name; the value put back is the one from before the first
    // call.
    void set(const char *name, const QByteArray &value)
    {
        // Saves on the first call only, since a second save would store the test's own value as
        // the earlier one. An empty optional means that the variable was not set, which is kept
        // apart from a variable set to an empty value.
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    // Runs also when a failed QVERIFY returns early from the test, so a failure does not leak its
    // settings into the tests after it.
    ~ScopedEnv()
    {
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    // The keys are byte arrays with their own copy of the name, so the pointer given to set() need
    // not outlive the call.
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The hosted backend's lock lives in the preferences' data folder: the test one, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void hookArgumentsEndTheRun_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("refresh");
        QTest::newRow("install") << "--veloapp-install" << "buildinfo";
        // The only one of the four hooks that forces the refresh of the build information.
        QTest::newRow("updated") << "--veloapp-updated" << "buildinfo(force)";
        QTest::newRow("obsolete") << "--veloapp-obsolete" << "buildinfo";
        QTest::newRow("uninstall") << "--veloapp-uninstall" << "buildinfo";
    }
    void hookArgumentsEndTheRun()
    {
        QFETCH(QString, arg);
        QFETCH(QString, refresh);
        RecordingStartUp s;
        const int code = s.run({QStringLiteral("folvarin"), arg});
        QCOMPARE(code, 0);
        // The list ends at the refresh: a hook run touches neither the backend nor the feed nor
        // the interface, and the update framework comes before the rest.
        QCOMPARE(s.steps, (QStringList{QStringLiteral("updates"), refresh}));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void normalRunKeepsTheOrder()
    {
        RecordingStartUp s;
        const int code = s.run({QStringLiteral("folvarin")});
        QCOMPARE(code, 7);
        // The backend comes before the build information, the feed fetch starts before the
        // interface, and the interface is last because its result becomes the program's exit code.
        QCOMPARE(s.steps, (QStringList{QStringLiteral("updates"), QStringLiteral("backend"), QStringLiteral("buildinfo"),
                                       QStringLiteral("feed"), QStringLiteral("interface")}));
    }

    void unknownArgumentsAreNotHooks()
    {
        // The bare prefix is not enough; an argument has to match one of the hooks as a whole.
        QVERIFY(!StartUp::isHookRun({QStringLiteral("folvarin"), QStringLiteral("--veloapp")}));
        // The hook is found behind another argument, so its position does not matter.
        QVERIFY(StartUp::isHookRun({QStringLiteral("folvarin"), QStringLiteral("-x"), QStringLiteral("--veloapp-obsolete")}));
        // Being a hook and forcing a refresh are separate questions: install is the first but not
        // the second.
        QVERIFY(!StartUp::isForcedRefresh({QStringLiteral("--veloapp-install")}));
    }

    void feedAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("base");
        // Outer blanks go and one slash is added, while the next row shows that an existing slash
        // is not doubled.
        QTest::newRow("padded, no slash") << "  https://x.test/folvarin/imac " << "https://x.test/folvarin/imac/";
        QTest::newRow("slash") << "https://x.test/folvarin/imac/" << "https://x.test/folvarin/imac/";
        // An empty setting stays empty and does not turn into a lone slash, so the feed address is
        // then just the file name.
        QTest::newRow("empty") << "" << "";
    }
    void feedAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, base);
        QCOMPARE(AppStartUp::_normalizeUpdateBaseUrl(configured), base);
        // The file name is joined on directly, which works because the base already ends in a
        // slash.
        QCOMPARE(AppStartUp::_platformUpdateFeedUrl(configured), base + QStringLiteral("releases.osx.json"));
    }

    // A second start on a data folder in use says so and ends, before any backend exists.
    void secondStartOnTheSameFolderIsRefused()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("store"));
        // Declared after the folder, so the variables are put back before the folder they name is
        // removed.
        ScopedEnv env;
        // Names a file that does not exist, so a configuration on the machine running the test has
        // no influence.
        env.set("FOLVARIN_CONFIG", dir.filePath(QStringLiteral("none.ini")).toUtf8());
        env.set("FOLVARIN_DATA_DIR", store.toUtf8());
        // An empty address selects the embedded store, and with it a lock on the folder set above.
        env.set("FOLVARIN_BACKEND_URL", QByteArray());
        DataFolderLock first;
        // The lock also works between two objects in one process, so no second program is needed
        // here.
        QCOMPARE(first.acquire(store), DataFolderLock::Outcome::Acquired);

        RefusalRecordingStartUp second;
        QCOMPARE(second.run({QStringLiteral("folvarin")}), 1);
        QCOMPARE(second.refusals.size(), 1);
        // Both languages stand in one text, so either reader can understand it.
        QVERIFY(second.refusals.first().contains(QStringLiteral("A Folvarin já está aberta com esta pasta de dados")));
        QVERIFY(second.refusals.first().contains(QStringLiteral("Folvarin is already open with this data folder")));
        QVERIFY(second.refusals.first().contains(QDir::toNativeSeparators(store)));
        // The missing database file shows that the refusal came before the store was opened.
        QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("folvarin.sqlite"))));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void startRefusals_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("refused");
        // An empty address means the embedded store and is never judged as an address.
        QTest::newRow("embedded") << "" << false;
        QTest::newRow("https") << "https://project.example.test" << false;
        // Plain http passes for the loopback address, where the traffic stays on the machine; the
        // next row has the same scheme with another host and is refused.
        QTest::newRow("http loopback") << "http://127.0.0.1:8000" << false;
        QTest::newRow("http elsewhere") << "http://project.example.test" << true;
        QTest::newRow("no scheme") << "project.example.test" << true;
    }
    void startRefusals()
    {
        QFETCH(QString, url);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        AppConfig config;
        config.backendUrl = url;
        config.dataDir = dir.filePath(QStringLiteral("store"));
        DataFolderLock lock;
        // Does two things: it judges the address, then takes the lock. An empty text means that
        // the start may go on, and from then on the caller's lock object holds the folder.
        const QString text = AppStartUp::startRefusal(config, lock);
        QCOMPARE(!text.isEmpty(), refused);
        if (refused) {
            QVERIFY(text.contains(QStringLiteral("https://")));
            QVERIFY(text.contains(url));
            // A refused address must leave no folder locked.
            QVERIFY(!lock.isHeld());
        } else {
            QVERIFY(lock.isHeld());
            // Which folder is locked depends on the backend: the configured one for the embedded
            // store, the preferences' one for a hosted backend. In the hosted rows config.dataDir
            // is set but plays no part.
            QCOMPARE(lock.folder(), QDir::cleanPath(url.isEmpty() ? config.dataDir : Preferences::dataFolder()));
        }
    }

    // Two windows on the hosted backend would share the stored session, whatever the embedded
    // store's folder is set to: the second is refused.
    void hostedBackendWindowsShareOneLock()
    {
        QTemporaryDir dir;
        AppConfig first;
        first.backendUrl = QStringLiteral("https://project.example.test");
        first.dataDir = dir.filePath(QStringLiteral("one"));
        // Same backend, different data folder: if the lock followed dataDir, both starts would be
        // let through.
        AppConfig second = first;
        second.dataDir = dir.filePath(QStringLiteral("two"));
        DataFolderLock held;
        // The first start is let through and its lock stays in "held", which is what the second
        // one runs into.
        QVERIFY(AppStartUp::startRefusal(first, held).isEmpty());
        DataFolderLock other;
        const QString text = AppStartUp::startRefusal(second, other);
        QVERIFY2(text.contains(QStringLiteral("A Folvarin já está aberta com esta pasta de dados")), qPrintable(text));
        QVERIFY(!other.isHeld());
        // Nothing but the release changes between the two attempts, so the lock alone was the
        // reason for the refusal.
        held.release();
        QVERIFY(AppStartUp::startRefusal(second, other).isEmpty());
    }

    // Two data folders under one home keep two stored sessions: each folder has its own file and
    // keychain entry; the default folder keeps the entry earlier runs used.
    void storedSessionStaysWithTheDataFolder()
    {
        QTemporaryDir dir;
        AppConfig configured;
        configured.dataDir = dir.filePath(QStringLiteral("store"));
        // The stores are reached through the interface and cast to their real types. These bare
        // pointers belong to "own" and are valid only as long as it lives.
        const std::unique_ptr<SecretStore> own = AppStartUp::createSecrets(configured);
        auto *keychain = dynamic_cast<KeychainSecretStore *>(own.get());
        QVERIFY(keychain);
        // The folder's cleaned path in native form is part of the service name; this is what keeps
        // the keychain entries of two folders apart.
        QCOMPARE(keychain->service(),
                 QStringLiteral("Folvarin (%1)").arg(QDir::toNativeSeparators(QDir::cleanPath(configured.dataDir))));
        auto *file = dynamic_cast<FileSecretStore *>(keychain->fallback());
        QVERIFY(file);
        QCOMPARE(file->filePath(), QDir(configured.dataDir).filePath(QStringLiteral("secrets.json")));
        // The test never made this folder, so its presence shows that createSecrets did.
        QVERIFY(QFileInfo(configured.dataDir).isDir());

        AppConfig other = configured;
        other.dataDir = dir.filePath(QStringLiteral("outra"));
        const std::unique_ptr<SecretStore> second = AppStartUp::createSecrets(other);
        QVERIFY(dynamic_cast<KeychainSecretStore *>(second.get())->service() != keychain->service());

        // Two cases share the plain entry: the embedded store with its folder left at the default,
        // and a hosted backend even when a data folder is configured.
        for (const QString &url : {QString(), QStringLiteral("https://project.example.test")}) {
            AppConfig shared;
            shared.backendUrl = url;
            if (!url.isEmpty())
                shared.dataDir = configured.dataDir; // the hosted service's session lives beside the preferences
            const std::unique_ptr<SecretStore> store = AppStartUp::createSecrets(shared);
            auto *k = dynamic_cast<KeychainSecretStore *>(store.get());
            QCOMPARE(k->service(), QStringLiteral("Folvarin"));
            QCOMPARE(dynamic_cast<FileSecretStore *>(k->fallback())->filePath(),
                     QDir(Preferences::dataFolder()).filePath(QStringLiteral("secrets.json")));
        }
    }

    void unsafeBackendAddressIsRefusedAtStart()
    {
        QTemporaryDir dir;
        ScopedEnv env;
        env.set("FOLVARIN_CONFIG", dir.filePath(QStringLiteral("none.ini")).toUtf8());
        env.set("FOLVARIN_DATA_DIR", dir.filePath(QStringLiteral("store")).toUtf8());
        // Neither https nor a loopback host, so the start must end before a backend is set up for
        // it.
        env.set("FOLVARIN_BACKEND_URL", "http://project.example.test");
        RefusalRecordingStartUp s;
        QCOMPARE(s.run({QStringLiteral("folvarin")}), 1);
        QCOMPARE(s.refusals.size(), 1);
        // The refusal quotes the configured address, so the user can see which setting to change.
        QVERIFY(s.refusals.first().contains(QStringLiteral("http://project.example.test")));
        QVERIFY(s.refusals.first().contains(QStringLiteral("não é seguro")));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The real program holds its data folder while it runs; once it is gone (killed, as in a crash)
    // the folder is free again.
    void realProgramHoldsItsDataFolder()
    {
        const QString exe = test::RealProgram::path();
        if (exe.isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Inside the temporary home, so the program creates its store where the test cleans up
        // afterwards.
        const QString store = home.filePath(QStringLiteral("store"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("FOLVARIN_DATA_DIR"), store);
        env.insert(QStringLiteral("FOLVARIN_CONFIG"), home.filePath(QStringLiteral("none.ini")));
        // A value inherited from the machine would select a hosted backend, and the lock would
        // then be on another folder than the one watched here.
        env.remove(QStringLiteral("FOLVARIN_BACKEND_URL"));
        // The offscreen platform draws into memory, so the program starts on a machine without a
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {});
        QVERIFY(first.waitForStarted(folvarin::test::kWorkWaitMs));
        // waitForStarted only says that the process exists; it takes its lock some time later.
        // Comparing the process number also makes sure that the holder is this child.
        QTRY_VERIFY_WITH_TIMEOUT(DataFolderLock::holderPid(store) == first.processId(), folvarin::test::kWorkWaitMs);
        DataFolderLock mine;
        QCOMPARE(mine.acquire(store), DataFolderLock::Outcome::HeldElsewhere);
        // On Unix this sends a signal that the program cannot catch, so no code of its own gets
        // the chance to release the lock.
        first.kill();
        // The lock may still be held until the process has really ended, so trying again without
        // this wait would be a race.
        QVERIFY(first.waitForFinished(folvarin::test::kWorkWaitMs));
        QCOMPARE(mine.acquire(store), DataFolderLock::Outcome::Acquired);
    }

    // The real program's sign-in window, logo and all, is drawn without any image plugin loaded:
    // asking each plugin whether it reads the logo loads them all, and their libraries, at start.
    void realProgramSignInLoadsNoImagePlugin()
    {
        if (test::RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Declared after the home folder and so destroyed before it.
        test::RealProgram program;
        // Marks the frames on its standard error and runs on.
        QProcessEnvironment marks;
        marks.insert(QStringLiteral("FOLVARIN_START_MARKS"), QStringLiteral("all"));
        QVERIFY2(program.start(home.path(), marks), qPrintable(program.error()));
        // The mapped files are read only after the sign-in mark; before that the missing plugins
        // would prove nothing, as the logo might not be drawn yet.
        QTRY_VERIFY_WITH_TIMEOUT(program.errors().contains(QLatin1String("folvarin-mark signin ")),
                                 folvarin::test::kWorkWaitMs);
        // On Linux this lists the files mapped into the process, and so the libraries and plugins
        // it has loaded.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // Shows that the listing was really read: an empty one would contain no plugins either and
        // let the test pass for the wrong reason.
        QVERIFY(mapped.contains("libQt6Gui"));
        QByteArrayList plugins;
        for (const QByteArray &line : mapped.split('\n')) {
            // Qt keeps its image format plugins in a folder of this name, so matching the path
            // also catches plugins added later.
            if (line.contains("/imageformats/"))
                plugins << line;
        }
        QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
    }

    // The real program, started as the installer would: it refreshes the preferences and ends with 0
    // without creating its store.
    void realProgramHookRun()
    {
        const QString exe = test::RealProgram::path();
        if (exe.isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("FOLVARIN_DATA_DIR"), home.filePath(QStringLiteral("store")));
        env.insert(QStringLiteral("FOLVARIN_CONFIG"), home.filePath(QStringLiteral("none.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In a build with the address sanitizer a leak report ends the program with a non-zero
        // code, which would spoil the exit code check below.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {QStringLiteral("--veloapp-install")});
        QVERIFY(p.waitForFinished(folvarin::test::kWorkWaitMs));
        // Comes first because the exit code only has a meaning when the process ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // The path follows from XDG_CONFIG_HOME set above, so the program's settings are written
        // and read inside the temporary home.
        const QString conf = home.filePath(QStringLiteral("config/Folvarin/Folvarin.conf"));
        QVERIFY2(QFileInfo::exists(conf), qPrintable(conf));
        QSettings prefs(conf, QSettings::IniFormat);
        // Finding values in a home that began empty shows that this run wrote them.
        QVERIFY(!prefs.value(QStringLiteral("buildinfo.version")).toString().isEmpty());
        QVERIFY(!prefs.value(QStringLiteral("buildinfo.updatedAtIso")).toString().isEmpty());
        // Neither the configured store nor the default data folder may appear, since a hook run
        // ends before the backend is set up.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("store"))));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data/Folvarin"))));
    }
};

FOLVARIN_QTEST_MAIN(tst_start_up, TestStartUp)

} // namespace tst_start_up
#include "tst_start_up.moc"
