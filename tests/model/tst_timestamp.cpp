/*
 * Tests Timestamp as a value that holds microseconds and a flag for UTC or local time. Most tests
 * are tables of ISO text: some rows are written and read back, some are normalised to the written
 * form, and others must be refused. The rest cover conversion to and from QDateTime and epoch
 * microseconds, ordering, out-of-range parts and the clock behind now(). The pinned clock is the
 * one piece of shared state, and it is confined to a scope so that it does not reach other tests.
 */
#include "model/timestamp.h"
#include "test_main.h"

#include <QtTest>

namespace tst_timestamp {

using namespace folvarin;

class TestTimestamp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesIso_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("us");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("text");
        // The fraction has three digits when the microsecond part is zero and six otherwise, so
        // the first two rows differ in length.
        QTest::newRow("millis") << 123 << 0 << false << QStringLiteral("2026-12-14T09:05:07.123");
        QTest::newRow("micros") << 123 << 456 << false << QStringLiteral("2026-12-14T09:05:07.123456");
        QTest::newRow("utc") << 123 << 456 << true << QStringLiteral("2026-12-14T09:05:07.123456Z");
        QTest::newRow("zero") << 0 << 0 << false << QStringLiteral("2026-12-14T09:05:07.000");
        // Milliseconds and microseconds are separate parts, each padded to three digits: 0 and 5
        // give .000005, not .5 or .005.
        QTest::newRow("micros only") << 0 << 5 << true << QStringLiteral("2026-12-14T09:05:07.000005Z");
    }
    void writesIso()
    {
        QFETCH(int, ms);
        QFETCH(int, us);
        QFETCH(bool, utc);
        QFETCH(QString, text);
        const Timestamp t = Timestamp::fromParts(2026, 12, 14, 9, 5, 7, ms, us, utc);
        QCOMPARE(t.toIsoString(), text);
        // Reading the text back has to restore the same text, the same UTC flag and an equal
        // value, so nothing is lost on the way through ISO.
        const auto back = Timestamp::parseIso(text);
        QVERIFY(back.has_value());
        QCOMPARE(back->toIsoString(), text);
        QCOMPARE(back->isUtc(), utc);
        QVERIFY(*back == t);
    }

    void readsIsoVariants_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        // A missing time means midnight. Without a zone the value stays local, so no Z is written.
        QTest::newRow("date only") << QStringLiteral("2026-03-01") << QStringLiteral("2026-03-01T00:00:00.000");
        QTest::newRow("space") << QStringLiteral("2026-03-01 10:20") << QStringLiteral("2026-03-01T10:20:00.000");
        QTest::newRow("seconds") << QStringLiteral("2026-03-01T10:20:30") << QStringLiteral("2026-03-01T10:20:30.000");
        // The digits are a decimal fraction, not a count of milliseconds: .5 is 500 ms.
        QTest::newRow("one fraction digit") << QStringLiteral("2026-03-01T10:20:30.5")
                                            << QStringLiteral("2026-03-01T10:20:30.500");
        // Digits after the sixth are cut off, not rounded: .123456789 becomes .123456 rather than
        // .123457.
        QTest::newRow("nine fraction digits") << QStringLiteral("2026-03-01T10:20:30.123456789")
                                              << QStringLiteral("2026-03-01T10:20:30.123456");
        // An offset is subtracted and the result is held as UTC: 10:20:30 at +01:00 is 09:20:30Z.
        // The offset itself is not kept.
        QTest::newRow("offset to utc") << QStringLiteral("2026-03-01T10:20:30+01:00")
                                       << QStringLiteral("2026-03-01T09:20:30.000Z");
        // Subtracting -02:00 adds two hours, so 23:30 becomes 01:30 and the date has to move on
        // with it.
        QTest::newRow("negative offset crosses midnight") << QStringLiteral("2026-03-01T23:30:00-02:00")
                                                          << QStringLiteral("2026-03-02T01:30:00.000Z");
        QTest::newRow("lowercase z") << QStringLiteral("2026-03-01T10:20:30.000001z")
                                     << QStringLiteral("2026-03-01T10:20:30.000001Z");
    }
    void readsIsoVariants()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto t = Timestamp::parseIso(input);
        QVERIFY2(t.has_value(), qPrintable(input));
        QCOMPARE(t->toIsoString(), written);
    }

    void rejectsNonDates_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << QString();
        QTest::newRow("word") << QStringLiteral("ontem");
        QTest::newRow("slashes") << QStringLiteral("14/12/2026");
        // A readable date at the start is not enough: the whole text must fit the format.
        QTest::newRow("trailing junk") << QStringLiteral("2026-12-14Tx");
        // Outside years 1 to 9999 the epoch arithmetic would overflow: unreadable.
        QTest::newRow("year 999999") << QStringLiteral("+999999-01-01T00:00:00");
        QTest::newRow("year -999999") << QStringLiteral("-999999-12-31T23:59:59Z");
        QTest::newRow("year 10000") << QStringLiteral("10000-01-01");
        QTest::newRow("year 0") << QStringLiteral("0000-06-01");
        QTest::newRow("year -1") << QStringLiteral("-0001-06-01");
        // The year as written is in range, but two hours later in UTC it is 01:30 on 1 January
        // 10000. The limit therefore has to hold after the offset is applied, not only before.
        QTest::newRow("offset past 9999") << QStringLiteral("9999-12-31T23:30:00-02:00");
        // The same at the lower end: two hours earlier is 22:30 on 31 December of year 0.
        QTest::newRow("offset before year 1") << QStringLiteral("0001-01-01T00:30:00+02:00");
    }
    void rejectsNonDates()
    {
        QFETCH(QString, input);
        QVERIFY(!Timestamp::parseIso(input).has_value());
    }

    // The written form reads as the same text does when blanks around it send it the long way.
    void writtenFormReadsAsEveryOtherForm_data()
    {
        QTest::addColumn<QString>("input");
        // Readable and unreadable texts are mixed on purpose. The table holds no expected results,
        // because each text only has to be treated the same with and without blanks around it.
        for (const char *text : {"2026-12-14T09:05:07.123", "2026-12-14T09:05:07.123456Z", "2026-12-14T09:05:07",
                                 "2026-12-14 09:05:07.1", "2026-12-14T09:05:07,25z", "2026-12-14T09:05:07.123456789",
                                 "0001-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999999", "0000-01-01T00:00:00",
                                 "2026-02-30T10:00:00.000", "2026-13-01T25:61:61.000", "2026-12-14T09:05:07.",
                                 "2026-12-14T09:05:07.12x", "2026-12-14T09:05:07ZZ", "2026-12-14T09:05", "2026-12-14"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void writtenFormReadsAsEveryOtherForm()
    {
        QFETCH(QString, input);
        const auto direct = Timestamp::parseIso(input);
        const auto padded = Timestamp::parseIso(QStringLiteral("  ") + input + QStringLiteral(" "));
        QCOMPARE(direct.has_value(), padded.has_value());
        // When both readings fail they already agree, and there is no value to look into.
        if (direct) {
            QCOMPARE(direct->toIsoString(), padded->toIsoString());
            QCOMPARE(direct->isUtc(), padded->isUtc());
        }
    }

    void edgeYearsStillRead_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::newRow("year 1") << QStringLiteral("0001-01-01T00:00:00Z") << QStringLiteral("0001-01-01T00:00:00.000Z");
        QTest::newRow("year 9999") << QStringLiteral("9999-12-31T23:59:59.999999") << QStringLiteral("9999-12-31T23:59:59.999999");
        // A signed six-digit year is accepted as long as its value lies within 1 to 9999.
        QTest::newRow("six digits in range") << QStringLiteral("+002026-03-01") << QStringLiteral("2026-03-01T00:00:00.000");
    }
    void edgeYearsStillRead()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto t = Timestamp::parseIso(input);
        QVERIFY2(t.has_value(), qPrintable(input));
        QCOMPARE(t->toIsoString(), written);
        // Both ends order against a local time without overflowing.
        const Timestamp local = Timestamp::fromParts(2026, 1, 1);
        // One side may be UTC and the other local, so the comparison has to bring both to a common
        // scale even at the ends of the range.
        QVERIFY((*t <=> local) != 0);
        QVERIFY(t->toMicrosSinceEpoch() != local.toMicrosSinceEpoch());
    }

    void qdatetimeRoundTrip()
    {
        // The time specification of the QDateTime decides the flag: local time gives text without
        // Z, UTC gives the same digits with Z.
        const QDateTime local(QDate(2026, 7, 1), QTime(13, 45, 10, 250), Qt::LocalTime);
        const Timestamp t = Timestamp::fromQDateTime(local);
        QVERIFY(!t.isUtc());
        QCOMPARE(t.toIsoString(), QStringLiteral("2026-07-01T13:45:10.250"));
        QCOMPARE(t.toQDateTime(), local);
        const QDateTime utc(QDate(2026, 7, 1), QTime(13, 45, 10, 250), Qt::UTC);
        const Timestamp u = Timestamp::fromQDateTime(utc);
        QVERIFY(u.isUtc());
        QCOMPARE(u.toIsoString(), QStringLiteral("2026-07-01T13:45:10.250Z"));
        QCOMPARE(u.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        // Equality goes by the instant, not by the flag, so a UTC value equals its local
        // counterpart. The milliseconds since the epoch stay the same as well.
        QVERIFY(u.toLocal() == u);
        QCOMPARE(u.toLocal().toQDateTime().toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    }

    void epochMicrosKeepMicroseconds()
    {
        // The last six digits hold the fraction: 123456 splits into 123 milliseconds and 456
        // microseconds.
        const qint64 us = 1'800'000'000'123'456LL;
        const Timestamp t = Timestamp::fromMicrosSinceEpoch(us, true);
        QCOMPARE(t.toMicrosSinceEpoch(), us);
        QCOMPARE(t.microsecond(), 456);
        QCOMPARE(t.millisecond(), 123);
        // One microsecond before the epoch must round down to the previous second and leave a
        // positive fraction, .999999. Division that truncates towards zero would give second 0
        // with a negative remainder.
        QCOMPARE(Timestamp::fromMicrosSinceEpoch(-1, true).toIsoString(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
    }

    void ordering()
    {
        const Timestamp a = Timestamp::fromParts(2026, 1, 1, 10);
        // The difference is smaller than a millisecond, so an ordering based on milliseconds alone
        // would call the two equal.
        const Timestamp b = a.addMicros(1);
        QVERIFY(a < b);
        QVERIFY(b > a);
        QVERIFY(a != b);
        // January has 31 days, so the date crosses into February while the hour stays at 10.
        QCOMPARE(a.addDays(31).toIsoString(), QStringLiteral("2026-02-01T10:00:00.000"));
    }

    void fromPartsRollsOver()
    {
        // Parts outside their range carry into the next larger one: month 13 is January of the
        // following year, month 0 is December of the year before, and hour 24 is midnight of the
        // next day.
        QCOMPARE(Timestamp::fromParts(2026, 13, 1).toIsoString(), QStringLiteral("2027-01-01T00:00:00.000"));
        QCOMPARE(Timestamp::fromParts(2026, 0, 1).toIsoString(), QStringLiteral("2025-12-01T00:00:00.000"));
        QCOMPARE(Timestamp::fromParts(2026, 1, 1, 24).toIsoString(), QStringLiteral("2026-01-02T00:00:00.000"));
    }

    void clockCanBePinned()
    {
        const Timestamp fixed = Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123);
        {
            // The clock is pinned only while this object lives. The inner braces end it before the
            // real time is read below.
            ScopedClock clock(fixed);
            QCOMPARE(Timestamp::now().toIsoString(), QStringLiteral("2026-12-14T09:05:07.123"));
        }
        const Timestamp real = Timestamp::now();
        QVERIFY(!real.isUtc());
        // The two clock readings happen one after the other, so a margin of five seconds allows
        // for a slow machine.
        QVERIFY(qAbs(real.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_timestamp, TestTimestamp)

} // namespace tst_timestamp
#include "tst_timestamp.moc"
