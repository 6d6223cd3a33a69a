#include "model/export/csv_writer.h"
#include "model/timestamp.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_csv_writer {

using namespace folvarin;

class TestCsvWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escape_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << QVariant(QStringLiteral("abc")) << QStringLiteral("abc");
        QTest::newRow("semicolon") << QVariant(QStringLiteral("a;b")) << QStringLiteral("\"a;b\"");
        QTest::newRow("comma") << QVariant(QStringLiteral("1,5")) << QStringLiteral("\"1,5\"");
        QTest::newRow("line feed") << QVariant(QStringLiteral("a\nb")) << QStringLiteral("\"a\nb\"");
        QTest::newRow("carriage return") << QVariant(QStringLiteral("a\rb")) << QStringLiteral("\"a\rb\"");
        QTest::newRow("quote") << QVariant(QStringLiteral("diz \"ola\"")) << QStringLiteral("\"diz \"\"ola\"\"\"");
        QTest::newRow("double") << QVariant(1234.5) << QStringLiteral("1234.5");
        QTest::newRow("integral double") << QVariant(1000000.0) << QStringLiteral("1000000");
        QTest::newRow("small double") << QVariant(0.1) << QStringLiteral("0.1");
        QTest::newRow("integer") << QVariant(42) << QStringLiteral("42");
        QTest::newRow("negative") << QVariant(-3.25) << QStringLiteral("-3.25");
        QTest::newRow("bool") << QVariant(true) << QStringLiteral("true");
        QTest::newRow("no value") << QVariant() << QString();
        QTest::newRow("null string") << QVariant(QString()) << QString();
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QStringLiteral("NaN");
        // Text a spreadsheet would run as a formula gets a leading apostrophe; numbers do not.
        QTest::newRow("formula =") << QVariant(QStringLiteral("=HYPERLINK(\"http://x\")")) << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("formula +") << QVariant(QStringLiteral("+cmd|' /C calc'!A0")) << QStringLiteral("'+cmd|' /C calc'!A0");
        QTest::newRow("formula -") << QVariant(QStringLiteral("-2+3")) << QStringLiteral("'-2+3");
        QTest::newRow("formula @") << QVariant(QStringLiteral("@SUM(A1:A9)")) << QStringLiteral("'@SUM(A1:A9)");
        QTest::newRow("formula with separator") << QVariant(QStringLiteral("=1;2")) << QStringLiteral("\"'=1;2\"");
        QTest::newRow("tab then =") << QVariant(QStringLiteral("\t=1+1")) << QStringLiteral("'\t=1+1");
        QTest::newRow("tab then -") << QVariant(QStringLiteral("\t-2+3")) << QStringLiteral("'\t-2+3");
        QTest::newRow("carriage return then +") << QVariant(QStringLiteral("\r+cmd")) << QStringLiteral("\"'\r+cmd\"");
        QTest::newRow("tabs and returns then @") << QVariant(QStringLiteral("\t\r\t@SUM(A1)")) << QStringLiteral("\"'\t\r\t@SUM(A1)\"");
        QTest::newRow("tab then text") << QVariant(QStringLiteral("\tnota")) << QStringLiteral("\tnota");
        QTest::newRow("only a tab") << QVariant(QStringLiteral("\t")) << QStringLiteral("\t");
        QTest::newRow("dash word") << QVariant(QStringLiteral("- nota")) << QStringLiteral("'- nota");
        QTest::newRow("phone") << QVariant(QStringLiteral("+351 912 345 678")) << QStringLiteral("+351 912 345 678");
        QTest::newRow("sign inside") << QVariant(QStringLiteral("a=b")) << QStringLiteral("a=b");
        QTest::newRow("negative number") << QVariant(-12.5) << QStringLiteral("-12.5");
        QTest::newRow("negative integer") << QVariant(-3) << QStringLiteral("-3");
        QTest::newRow("negative amount text") << QVariant(QStringLiteral("-1 234,50 €")) << QStringLiteral("\"-1 234,50 €\"");
        QTest::newRow("negative percent text") << QVariant(QStringLiteral("-3,25%")) << QStringLiteral("\"-3,25%\"");
        QTest::newRow("signed decimal text") << QVariant(QStringLiteral("+10.5")) << QStringLiteral("+10.5");
        QTest::newRow("minus infinity text") << QVariant(QStringLiteral("-Infinity €")) << QStringLiteral("-Infinity €");
        QTest::newRow("lone minus") << QVariant(QStringLiteral("-")) << QStringLiteral("'-");
    }
    void escape()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        QCOMPARE(_csvEscape(value), cell);
    }

    void content()
    {
        QCOMPARE(_csvContent({QStringLiteral("a"), QStringLiteral("b")}, {}), QStringLiteral("a;b\n"));
        const QList<QVariantList> rows = {{QStringLiteral("x;y"), 1.5}, {QVariant(), 2}};
        QCOMPARE(_csvContent({QStringLiteral("Mês"), QStringLiteral("Valor")}, rows),
                 QStringLiteral("Mês;Valor\n\"x;y\";1.5\n;2\n"));
    }

    void formulaCellsInTheFile()
    {
        QTemporaryDir dir;
        const FileResult r = _writeCsv(QStringLiteral("x"), {QStringLiteral("Descrição"), QStringLiteral("Valor")},
                                       {{QStringLiteral("=2+5"), -7.0}, {QStringLiteral("@nota"), QStringLiteral("-7,00 €")}},
                                       UserFileContext{}, dir.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Descrição;Valor\n'=2+5;-7\n'@nota;\"-7,00 €\"\n"));
    }

    void writesFileInGivenFolder()
    {
        QTemporaryDir dir;
        ScopedClock clock(Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123));
        const FileResult r = _writeCsv(QStringLiteral("Plano futuro/2026"), {QStringLiteral("Mês"), QStringLiteral("€")},
                                       {{1, 10.5}}, UserFileContext{}, dir.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(QFileInfo(r.path).fileName(), QStringLiteral("Plano_futuro_2026_2026-12-14T09-05-07.123.csv"));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes), QStringLiteral("Mês;€\n1;10.5\n"));
    }

    void microsecondsInName()
    {
        QTemporaryDir dir;
        ScopedClock clock(Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6, 7));
        const FileResult r = _writeCsv(QStringLiteral("x"), {QStringLiteral("a")}, {}, UserFileContext{}, dir.path());
        QVERIFY(r.ok);
        QCOMPARE(QFileInfo(r.path).fileName(), QStringLiteral("x_2026-01-02T03-04-05.006007.csv"));
    }

    void replacesFileOfSameName()
    {
        QTemporaryDir dir;
        ScopedClock clock(Timestamp::fromParts(2026, 1, 1));
        const FileResult first = _writeCsv(QStringLiteral("x"), {QStringLiteral("old")}, {}, UserFileContext{}, dir.path());
        const FileResult second = _writeCsv(QStringLiteral("x"), {QStringLiteral("new")}, {}, UserFileContext{}, dir.path());
        QVERIFY(first.ok && second.ok);
        QCOMPARE(first.path, second.path);
        QFile f(second.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
    }

    void defaultsToExportFolder()
    {
        QTemporaryDir home;
        UserFileContext ctx;
        ctx.email = QStringLiteral("joe@x.com");
        ctx.homeDir = home.path();
        ctx.documentsDir = home.path() + QStringLiteral("/Documentos");
        const FileResult r = _writeCsv(QStringLiteral("veiculos"), {QStringLiteral("a")}, {}, ctx);
        QVERIFY(r.ok);
        QCOMPARE(QFileInfo(r.path).absolutePath(), home.path() + QStringLiteral("/Documentos/Folvarin/Exports/joe@x.com"));
    }

    void failureReachesCaller()
    {
        QTemporaryDir dir;
        const FileResult r = _writeCsv(QStringLiteral("x"), {QStringLiteral("a")}, {}, UserFileContext{},
                                       dir.filePath(QStringLiteral("missing/folder")));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_csv_writer, TestCsvWriter)

} // namespace tst_csv_writer
#include "tst_csv_writer.moc"
