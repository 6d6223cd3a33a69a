#include "app/app_start_up.h"
#include "app/start_up.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace folvarin;

namespace {

// Records the steps instead of running them.
class RecordingStartUp : public StartUp
{
public:
    QStringList steps;

protected:
    void initialiseUpdateFramework() override { steps << QStringLiteral("updates"); }
    void refreshBuildInfo(bool force) override
    {
        steps << (force ? QStringLiteral("buildinfo(force)") : QStringLiteral("buildinfo"));
    }
    void initialiseBackend() override { steps << QStringLiteral("backend"); }
    void startReleaseFeedFetch() override { steps << QStringLiteral("feed"); }
    int startInterface() override
    {
        steps << QStringLiteral("interface");
        return 7;
    }
};

// The program built next to the tests, when there is one.
QString programPath()
{
    const QString env = qEnvironmentVariable("FOLVARIN_EXE");
    if (!env.isEmpty())
        return env;
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &rel : {QStringLiteral("../src/app/folvarin"), QStringLiteral("../../src/app/folvarin"),
                               QStringLiteral("folvarin")}) {
        const QFileInfo fi(here.filePath(rel));
        if (fi.isExecutable() && fi.isFile())
            return fi.canonicalFilePath();
    }
    return {};
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hookArgumentsEndTheRun_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("refresh");
        QTest::newRow("install") << "--veloapp-install" << "buildinfo";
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
        QCOMPARE(s.steps, (QStringList{QStringLiteral("updates"), refresh}));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void normalRunKeepsTheOrder()
    {
        RecordingStartUp s;
        const int code = s.run({QStringLiteral("folvarin")});
        QCOMPARE(code, 7);
        QCOMPARE(s.steps, (QStringList{QStringLiteral("updates"), QStringLiteral("backend"), QStringLiteral("buildinfo"),
                                       QStringLiteral("feed"), QStringLiteral("interface")}));
    }

    void unknownArgumentsAreNotHooks()
    {
        QVERIFY(!StartUp::isHookRun({QStringLiteral("folvarin"), QStringLiteral("--veloapp")}));
        QVERIFY(StartUp::isHookRun({QStringLiteral("folvarin"), QStringLiteral("-x"), QStringLiteral("--veloapp-obsolete")}));
        QVERIFY(!StartUp::isForcedRefresh({QStringLiteral("--veloapp-install")}));
    }

    void feedAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("base");
        QTest::newRow("padded, no slash") << "  https://x.test/folvarin/imac " << "https://x.test/folvarin/imac/";
        QTest::newRow("slash") << "https://x.test/folvarin/imac/" << "https://x.test/folvarin/imac/";
        QTest::newRow("empty") << "" << "";
    }
    void feedAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, base);
        QCOMPARE(AppStartUp::_normalizeUpdateBaseUrl(configured), base);
        QCOMPARE(AppStartUp::_platformUpdateFeedUrl(configured), base + QStringLiteral("releases.osx.json"));
    }

    // The real program, started as the installer would: it refreshes the preferences and ends with 0
    // without creating its store.
    void realProgramHookRun()
    {
        const QString exe = programPath();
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
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {QStringLiteral("--veloapp-install")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QString conf = home.filePath(QStringLiteral("config/Folvarin/Folvarin.conf"));
        QVERIFY2(QFileInfo::exists(conf), qPrintable(conf));
        QSettings prefs(conf, QSettings::IniFormat);
        QVERIFY(!prefs.value(QStringLiteral("buildinfo.version")).toString().isEmpty());
        QVERIFY(!prefs.value(QStringLiteral("buildinfo.updatedAtIso")).toString().isEmpty());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("store"))));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("data/Folvarin"))));
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
