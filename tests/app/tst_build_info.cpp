/*
 * Exercises a cache that pairs a version text with an executable's modification time and keeps
 * both in a settings file, and the footer that shows the last published pair. The sync tests call
 * syncOnAppStart with their own QSettings over one ini file in a temporary folder, then compare
 * the returned value with the expected time and mostly the stored keys as well. The footer test
 * skips the sync and publishes values straight to the notifier, which is reached by a static call
 * and not rebuilt between tests.
 */
#include "app/build_info.h"
#include "app/build_info_footer.h"
#include "platform/ui/ui_state.h"
#include "test_main.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace tst_build_info {

using namespace folvarin;

// The temporary folder and the dummy executable serve the whole run, while the ini file is removed
// before each test and data row, so a row sees just the keys it writes itself.
class TestBuildInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_exe;
    // Local time with a nonzero millisecond part, so a stored text cut to whole seconds would not
    // match.
    QDateTime m_exeTime;

    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, away from the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_exe = m_dir.filePath(QStringLiteral("folvarin-exe"));
        QFile f(m_exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The byte must reach the disk before the time is set. Left in QFile's buffer, it would be
        // written by close() and move the modification time to the present.
        f.flush();
        m_exeTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        QVERIFY(f.setFileTime(m_exeTime, QFileDevice::FileModificationTime));
        f.close();
    }
    void init() { QFile::remove(prefsPath()); }

    void firstRunStoresVersionAndExecutableTime()
    {
        QSettings prefs(prefsPath(), QSettings::IniFormat);
        // A spy records just what is emitted after it is made, so it has to exist before the sync.
        QSignalSpy published(BuildInfoCache::notifier(), &BuildInfoCache::changed);
        const BuildInfo info = BuildInfoCache::syncOnAppStart(false, prefs, QStringLiteral("1.4.2"), m_exe);
        QCOMPARE(info.version, QStringLiteral("1.4.2"));
        QVERIFY(info.updatedAt);
        QCOMPARE(*info.updatedAt, m_exeTime);
        QCOMPARE(prefs.value(QStringLiteral("buildinfo.version")).toString(), QStringLiteral("1.4.2"));
        // The 89 milliseconds are padded to .089, and the text has no zone suffix because it is
        // local time.
        QCOMPARE(prefs.value(QStringLiteral("buildinfo.updatedAtIso")).toString(),
                 QStringLiteral("2026-03-04T05:06:07.089"));
        QCOMPARE(published.count(), 1);
        QCOMPARE(BuildInfoCache::notifier()->value().version, QStringLiteral("1.4.2"));
    }

    // The stored time survives when three things hold together: no force, equal versions and a
    // text that parses. Each row after the first breaks one of them and expects the executable's
    // time instead.
    void refresh_data()
    {
        QTest::addColumn<QVariant>("storedVersion");
        QTest::addColumn<QVariant>("storedIso");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("keepsStoredTime");
        // An invalid QVariant makes refresh() leave the key out altogether, which is a different
        // case from a key holding unusable text.
        const QVariant none;
        QTest::newRow("same version, stored time kept") << QVariant("1.4.2") << QVariant("2025-01-02T03:04:05.000") << false << true;
        QTest::newRow("forced renews the time") << QVariant("1.4.2") << QVariant("2025-01-02T03:04:05.000") << true << false;
        QTest::newRow("other version") << QVariant("1.4.1") << QVariant("2025-01-02T03:04:05.000") << false << false;
        QTest::newRow("no stored version") << none << QVariant("2025-01-02T03:04:05.000") << false << false;
        QTest::newRow("time does not parse") << QVariant("1.4.2") << QVariant("ontem à tarde") << false << false;
        QTest::newRow("no stored time") << QVariant("1.4.2") << none << false << false;
    }
    void refresh()
    {
        QFETCH(QVariant, storedVersion);
        QFETCH(QVariant, storedIso);
        QFETCH(bool, force);
        QFETCH(bool, keepsStoredTime);
        QSettings prefs(prefsPath(), QSettings::IniFormat);
        if (storedVersion.isValid())
            prefs.setValue(QStringLiteral("buildinfo.version"), storedVersion);
        if (storedIso.isValid())
            prefs.setValue(QStringLiteral("buildinfo.updatedAtIso"), storedIso);

        const BuildInfo info = BuildInfoCache::syncOnAppStart(force, prefs, QStringLiteral("1.4.2"), m_exe);
        QVERIFY(info.updatedAt);
        if (keepsStoredTime) {
            QCOMPARE(*info.updatedAt, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
            // Compares the raw stored value, so a kept time must also keep its text, including the
            // .000 ending.
            QCOMPARE(prefs.value(QStringLiteral("buildinfo.updatedAtIso")), storedIso);
        } else {
            QCOMPARE(*info.updatedAt, m_exeTime);
            QCOMPARE(prefs.value(QStringLiteral("buildinfo.updatedAtIso")).toString(),
                     QStringLiteral("2026-03-04T05:06:07.089"));
        }
        QCOMPARE(prefs.value(QStringLiteral("buildinfo.version")).toString(), QStringLiteral("1.4.2"));
    }

    // The stored text keeps the executable's microseconds, which QDateTime and QFileInfo drop.
    void executableTimeKeepsItsMicroseconds_data()
    {
        // QTest matches column types exactly, so the long column needs the L suffix on its
        // numbers; it also fits the nanosecond field of timespec.
        QTest::addColumn<long>("nanoseconds");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shownMs");
        QTest::newRow("microseconds") << 738238123L << "2026-12-17T13:54:15.738238" << 738;
        // 1000 ns is one microsecond: the text shows .000001, while the QDateTime has 0 ms.
        QTest::newRow("one microsecond") << 1000L << "2026-12-17T13:54:15.000001" << 0;
        QTest::newRow("zero microseconds") << 738000000L << "2026-12-17T13:54:15.738" << 738;
        // The 999 ns are cut, not rounded up to .738001. With no microseconds left over, the text
        // falls back to three digits.
        QTest::newRow("below a microsecond") << 738000999L << "2026-12-17T13:54:15.738" << 738;
        QTest::newRow("whole second") << 0L << "2026-12-17T13:54:15.000" << 0;
    }
    void executableTimeKeepsItsMicroseconds()
    {
        QFETCH(long, nanoseconds);
        QFETCH(QString, stored);
        QFETCH(int, shownMs);
        // A file of its own, so that m_exe keeps the time the other tests compare with.
        const QString exe = m_dir.filePath(QStringLiteral("folvarin-exe-fine"));
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime second(QDate(2026, 12, 17), QTime(13, 54, 15));
        // The first entry is the access time, left alone by UTIME_OMIT; the second is the
        // modification time, built from the local second as Unix time plus the row's nanoseconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(second.toSecsSinceEpoch()), nanoseconds}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(exe).constData(), times, 0), 0);

        QSettings prefs(prefsPath(), QSettings::IniFormat);
        const BuildInfo info = BuildInfoCache::syncOnAppStart(true, prefs, QStringLiteral("1.4.2"), exe);
        QCOMPARE(prefs.value(QStringLiteral("buildinfo.updatedAtIso")).toString(), stored);
        QVERIFY(info.updatedAt);
        QCOMPARE(*info.updatedAt, second.addMSecs(shownMs));
        // What was written reads back as the same time on the next start.
        QCOMPARE(BuildInfoCache::fromIsoText(stored), std::optional<QDateTime>(second.addMSecs(shownMs)));
    }

    void missingExecutableUsesTheCurrentTime()
    {
        QSettings prefs(prefsPath(), QSettings::IniFormat);
        // One second of slack on either side keeps clock rounding from failing the comparison.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const BuildInfo info = BuildInfoCache::syncOnAppStart(
            false, prefs, QStringLiteral("2.0.0"), m_dir.filePath(QStringLiteral("gone")));
        QVERIFY(info.updatedAt);
        QVERIFY(*info.updatedAt >= before);
        QVERIFY(*info.updatedAt <= QDateTime::currentDateTime().addSecs(1));
    }

    void isoTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("local");
        QTest::newRow("milliseconds") << "2026-12-14T09:05:00.123" << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0, 123));
        // The digits after the milliseconds are dropped: .123456 reads back as 123 ms.
        QTest::newRow("microseconds") << "2026-12-14T09:05:00.123456" << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0, 123));
        // Z marks UTC, so the expected value is converted to local time and the row holds in any
        // time zone.
        QTest::newRow("utc") << "2026-12-14T09:05:00Z"
                             << QDateTime(QDate(2026, 12, 14), QTime(9, 5), QTimeZone::utc()).toLocalTime();
    }
    void isoTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        const auto parsed = BuildInfoCache::fromIsoText(text);
        QVERIFY(parsed);
        QCOMPARE(*parsed, local);
        QVERIFY(!BuildInfoCache::fromIsoText(QStringLiteral("14/12/2026")));
        QVERIFY(!BuildInfoCache::fromIsoText(QString()));
    }

    void footerLines()
    {
        // Declared before the footer that takes its address, so it is destroyed after it.
        UiState ui;
        BuildInfoFooter footer(&ui);
        // An empty BuildInfo replaces whatever earlier tests published; without a version the line
        // falls back to "v?".
        BuildInfoCache::notifier()->publish(BuildInfo{});
        QCOMPARE(footer.localLine(), QStringLiteral("v?"));
        BuildInfoCache::notifier()->publish(BuildInfo{QStringLiteral("1.4.2"),
                                                      QDateTime(QDate(2026, 12, 14), QTime(9, 5, 31))});
        auto *local = footer.findChild<QLabel *>(QStringLiteral("buildInfoLocal"));
        QVERIFY(local);
        // The seconds are cut, not rounded: 09:05:31 shows as 09:05.
        QCOMPARE(local->text(), QStringLiteral("v1.4.2 • 14/12/2026 09:05"));
        // The label already exists here, so a theme change has to restyle it in place.
        ui.setDark(false);
        QVERIFY(local->styleSheet().contains(QStringLiteral("rgba(0,0,0,138)")));
        ui.setDark(true);
        QVERIFY(local->styleSheet().contains(QStringLiteral("rgba(255,255,255,179)")));
    }
};

FOLVARIN_QTEST_MAIN(tst_build_info, TestBuildInfo)

} // namespace tst_build_info
#include "tst_build_info.moc"
