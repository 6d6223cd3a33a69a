/*
 * Checks how values become CSV cells, how cells become lines split by semicolons, and how the text
 * is saved under a name made of a title and the time. The rule behind most cases is that typed
 * text must come back as one cell that doesn't run as a formula, while numbers stay plain numbers.
 * The expected text is checked cell by cell first, then on a saved file, which Python's CSV reader
 * also reads back. Tests that compare a file name fix the clock first, because the time is part of
 * the name.
 */
#include "model/export/csv_writer.h"
#include "model/timestamp.h"
#include "test_main.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_csv_writer {

using namespace folvarin;

namespace {

// Python's csv module reads the file with each separator a spreadsheet offers by default, and with
// the one its sniffer picks: {"<separator>": rows, ..., "sniffed": {"delimiter", "rows"}}.
const char *kPythonReader = R"(
import csv, io, json, sys
text = open(sys.argv[1], newline='', encoding='utf-8').read()
out = {}
for d in [';', ',', '\t']:
    out[d] = list(csv.reader(io.StringIO(text, newline=''), delimiter=d))
try:
    dialect = csv.Sniffer().sniff(text, delimiters=';,\t')
    out['sniffed'] = {'delimiter': dialect.delimiter,
                      'rows': list(csv.reader(io.StringIO(text, newline=''), dialect))}
except csv.Error as e:
    out['sniffed'] = {'delimiter': '', 'error': str(e), 'rows': []}
print(json.dumps(out))
)";

// Turns the reader's JSON, a list of rows that are lists of cells, into Qt lists. toArray() gives
// an empty array for a value that is missing or no array, so bad output shows as a wrong number of
// rows.
QList<QStringList> rowsOf(const QJsonValue &value)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : value.toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// What a spreadsheet runs: a cell starting with a formula sign, blanks, tabs and returns before it
// included, that is not just a number.
bool runsAsFormula(const QString &cell)
{
    // Both patterns are static so that they are compiled once and not again for each cell.
    static const QRegularExpression formula(QStringLiteral("^[ \\t\\r]*[=+\\-@]"));
    // One sign at most, then digits, points and commas up to the end: "-7" and "+10.5" are
    // numbers, "-2+3" is not. An amount such as "-7,00 €" isn't one here either, so this check is
    // stricter than the writer's own rule.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9][0-9.,]*$"));
    return formula.match(cell).hasMatch() && !number.match(cell).hasMatch();
}

} // namespace

// The tests hand _writeCsv a temporary folder and an empty user context, except
// defaultsToExportFolder, where the folder has to come from the context.
class TestCsvWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escape_data()
    {
        // The column holds a QVariant because the type matters as well as the text: a double of
        // -3.25 stays as it is, while text starting with a minus may get an apostrophe.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << QVariant(QStringLiteral("abc")) << QStringLiteral("abc");
        QTest::newRow("semicolon") << QVariant(QStringLiteral("a;b")) << QStringLiteral("\"a;b\"");
        // Commas are quoted although the file is split on semicolons: a program that splits on
        // commas would otherwise read two cells, 1 and 5.
        QTest::newRow("comma") << QVariant(QStringLiteral("1,5")) << QStringLiteral("\"1,5\"");
        QTest::newRow("line feed") << QVariant(QStringLiteral("a\nb")) << QStringLiteral("\"a\nb\"");
        QTest::newRow("carriage return") << QVariant(QStringLiteral("a\rb")) << QStringLiteral("\"a\rb\"");
        // Quotes inside are doubled and the whole cell is enclosed, so each quote of the text
        // appears twice between the outer ones.
        QTest::newRow("quote") << QVariant(QStringLiteral("diz \"ola\"")) << QStringLiteral("\"diz \"\"ola\"\"\"");
        QTest::newRow("double") << QVariant(1234.5) << QStringLiteral("1234.5");
        // Qt's default format has six significant digits and would write 1e+06; the cell must show
        // the digits in full, with no decimal part.
        QTest::newRow("integral double") << QVariant(1000000.0) << QStringLiteral("1000000");
        // The shortest text that gives the same double is expected, not its long binary expansion.
        QTest::newRow("small double") << QVariant(0.1) << QStringLiteral("0.1");
        QTest::newRow("integer") << QVariant(42) << QStringLiteral("42");
        QTest::newRow("negative") << QVariant(-3.25) << QStringLiteral("-3.25");
        QTest::newRow("bool") << QVariant(true) << QStringLiteral("true");
        // An invalid value and a null string both leave the cell empty, without quotes.
        QTest::newRow("no value") << QVariant() << QString();
        QTest::newRow("null string") << QVariant(QString()) << QString();
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QStringLiteral("NaN");
        // Text a spreadsheet would run as a formula gets a leading apostrophe; numbers do not.
        QTest::newRow("formula =") << QVariant(QStringLiteral("=HYPERLINK(\"http://x\")")) << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"");
        // Nothing in this text needs quotes, so the apostrophe is the only change.
        QTest::newRow("formula +") << QVariant(QStringLiteral("+cmd|' /C calc'!A0")) << QStringLiteral("'+cmd|' /C calc'!A0");
        QTest::newRow("formula -") << QVariant(QStringLiteral("-2+3")) << QStringLiteral("'-2+3");
        QTest::newRow("formula @") << QVariant(QStringLiteral("@SUM(A1:A9)")) << QStringLiteral("'@SUM(A1:A9)");
        // The apostrophe goes inside the quotes. Once a reader has taken the quotes off, the cell
        // starts with the apostrophe and not with "=".
        QTest::newRow("formula with separator") << QVariant(QStringLiteral("=1;2")) << QStringLiteral("\"'=1;2\"");
        // A tab in front doesn't hide the formula. The apostrophe goes before the tab, at the very
        // start of the cell, and the tab makes the quotes necessary.
        QTest::newRow("tab then =") << QVariant(QStringLiteral("\t=1+1")) << QStringLiteral("\"'\t=1+1\"");
        QTest::newRow("tab then -") << QVariant(QStringLiteral("\t-2+3")) << QStringLiteral("\"'\t-2+3\"");
        QTest::newRow("carriage return then +") << QVariant(QStringLiteral("\r+cmd")) << QStringLiteral("\"'\r+cmd\"");
        QTest::newRow("tabs and returns then @") << QVariant(QStringLiteral("\t\r\t@SUM(A1)")) << QStringLiteral("\"'\t\r\t@SUM(A1)\"");
        // After the tab comes plain text, so the cell is quoted for the tab but gets no
        // apostrophe.
        QTest::newRow("tab then text") << QVariant(QStringLiteral("\tnota")) << QStringLiteral("\"\tnota\"");
        // A tab inside: split there, the rest would be a cell of its own, and a live formula.
        QTest::newRow("tab inside") << QVariant(QStringLiteral("nota\t=1+1")) << QStringLiteral("\"nota\t=1+1\"");
        QTest::newRow("only a tab") << QVariant(QStringLiteral("\t")) << QStringLiteral("\"\t\"");
        // A blank is no separator a spreadsheet splits on by default.
        QTest::newRow("blanks") << QVariant(QStringLiteral("Receita total")) << QStringLiteral("Receita total");
        // A minus with words after it is no number, so it is marked even though the user meant a
        // dash.
        QTest::newRow("dash word") << QVariant(QStringLiteral("- nota")) << QStringLiteral("'- nota");
        // A sign followed by digits and blanks counts as a number. An apostrophe here would change
        // each telephone number with a country code.
        QTest::newRow("phone") << QVariant(QStringLiteral("+351 912 345 678")) << QStringLiteral("+351 912 345 678");
        // Only a sign at the start matters; inside the text it is left alone.
        QTest::newRow("sign inside") << QVariant(QStringLiteral("a=b")) << QStringLiteral("a=b");
        QTest::newRow("negative number") << QVariant(-12.5) << QStringLiteral("-12.5");
        QTest::newRow("negative integer") << QVariant(-3) << QStringLiteral("-3");
        // Blanks between digits, a decimal comma and a currency sign still make an amount, so
        // there is no apostrophe; the comma alone brings the quotes.
        QTest::newRow("negative amount text") << QVariant(QStringLiteral("-1 234,50 €")) << QStringLiteral("\"-1 234,50 €\"");
        QTest::newRow("negative percent text") << QVariant(QStringLiteral("-3,25%")) << QStringLiteral("\"-3,25%\"");
        QTest::newRow("signed decimal text") << QVariant(QStringLiteral("+10.5")) << QStringLiteral("+10.5");
        // An amount that isn't finite is text without digits, yet it is accepted like the other
        // amounts.
        QTest::newRow("minus infinity text") << QVariant(QStringLiteral("-Infinity €")) << QStringLiteral("-Infinity €");
        // With nothing after it, a minus is no number and is marked like a formula.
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
        // A table without rows still has its heading line, and that line ends in a line feed as
        // well.
        QCOMPARE(_csvContent({QStringLiteral("a"), QStringLiteral("b")}, {}), QStringLiteral("a;b\n"));
        // The missing value leaves an empty cell in front of its separator, as in ";2", so the
        // next value stays in its own column.
        const QList<QVariantList> rows = {{QStringLiteral("x;y"), 1.5}, {QVariant(), 2}};
        QCOMPARE(_csvContent({QStringLiteral("Mês"), QStringLiteral("Valor")}, rows),
                 QStringLiteral("Mês;Valor\n\"x;y\";1.5\n;2\n"));
    }

    // Puts both kinds of minus in one column: the number -7.0 is written as -7, and the text
    // "-7,00 €" gets quotes for its comma but no apostrophe. Comparing the whole file also shows
    // that nothing is added around the table.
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

    // Read back by a real CSV reader with the separators spreadsheets split on by default, each cell
    // typed with a separator inside stays one text cell, and no cell runs as a formula.
    void readBackByPython()
    {
        // The result is empty when python3 isn't found on the path; the test is then skipped and
        // doesn't fail.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 not installed");
        // What the user typed, and the one text cell it must read back as.
        const QList<std::pair<QString, QString>> typed = {
            {QStringLiteral("\t=1+1"), QStringLiteral("'\t=1+1")},
            {QStringLiteral("nota\t=1+1"), QStringLiteral("nota\t=1+1")},
            {QStringLiteral("a;=2+3"), QStringLiteral("a;=2+3")},
            {QStringLiteral("b,=2+3"), QStringLiteral("b,=2+3")},
            {QStringLiteral("c\n=2+3"), QStringLiteral("c\n=2+3")},
            {QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("'=HYPERLINK(\"http://x\")")},
            {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
            {QStringLiteral("\r+cmd"), QStringLiteral("'\r+cmd")},
            {QStringLiteral("\t\t-2+3"), QStringLiteral("'\t\t-2+3")},
            {QStringLiteral("Receita total"), QStringLiteral("Receita total")},
        };
        QList<QVariantList> rows;
        // A number follows each typed text, so a text that was split would put extra cells between
        // itself and the 10.5.
        for (const auto &[text, cell] : typed)
            rows << QVariantList{text, 10.5};
        QTemporaryDir dir;
        const FileResult r = _writeCsv(QStringLiteral("x"), {QStringLiteral("Descrição"), QStringLiteral("Valor")}, rows,
                                       UserFileContext{}, dir.path());
        QVERIFY2(r.ok, qPrintable(r.error));

        QProcess p;
        // The arguments go to the program as a list and not through a shell, so the quotes and
        // line breaks of the script need no escaping. The answer comes back as JSON, which carries
        // tabs and line feeds inside cells intact.
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kPythonReader), r.path});
        // This is false on a timeout and also when the program couldn't start, so the exit code
        // below is looked at only after it has ended.
        QVERIFY(p.waitForFinished(folvarin::test::kWorkWaitMs));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject read = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // If the sniffer gives up, the script reports an empty delimiter and no rows, which fails
        // the first comparison made for "sniffed".
        const QJsonObject sniffed = read.value(QStringLiteral("sniffed")).toObject();

        for (const QString &how : {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("sniffed")}) {
            if (how == QLatin1String("sniffed"))
                QCOMPARE(sniffed.value(QStringLiteral("delimiter")).toString(), QStringLiteral(";"));
            // Rows for a fixed separator sit directly under that separator; the sniffed ones are a
            // level deeper, next to the delimiter that was found.
            const QList<QStringList> back = rowsOf(how == QLatin1String("sniffed") ? sniffed.value(QStringLiteral("rows"))
                                                                                   : read.value(how));
            // The extra row is the heading. The count also shows that the line feed inside
            // "c\n=2+3" didn't start a new row.
            QCOMPARE(back.size(), typed.size() + 1);
            for (qsizetype i = 0; i < typed.size(); ++i) {
                const QStringList &cells = back.at(i + 1);
                // Put together before the checks so that a failure names the separator, the row
                // and the cells read. A tab is written as a word because it would be invisible in
                // the message.
                const QString where = QStringLiteral("split on %1, row %2: [%3]")
                                          .arg(how == QLatin1String("\t") ? QStringLiteral("tab") : how)
                                          .arg(i + 1)
                                          .arg(cells.join(QStringLiteral("] [")));
                // The expected text is what a reader sees: the quotes are gone, the apostrophe is
                // still there. Split on commas, "b,=2+3" stays whole because of its quotes, and
                // ;10.5 is then attached to it.
                const QString &cell = typed.at(i).second;
                // Split on another separator, the row is one cell: the text cell, then what follows it.
                if (how == QLatin1String(";") || how == QLatin1String("sniffed"))
                    QVERIFY2(cells == (QStringList{cell, QStringLiteral("10.5")}), qPrintable(where));
                else
                    QVERIFY2(cells == QStringList{cell + QStringLiteral(";10.5")}, qPrintable(where));
                // This doesn't rely on the expected texts: if one of those listed above were
                // itself a live formula, the comparison would pass and this check would fail.
                for (const QString &c : cells)
                    QVERIFY2(!runsAsFormula(c), qPrintable(where));
            }
        }
    }

    void writesFileInGivenFolder()
    {
        QTemporaryDir dir;
        // The last argument is 123 milliseconds, which appears in the name as .123.
        ScopedClock clock(Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123));
        const FileResult r = _writeCsv(QStringLiteral("Plano futuro/2026"), {QStringLiteral("Mês"), QStringLiteral("€")},
                                       {{1, 10.5}}, UserFileContext{}, dir.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        // The slash and the blank of the title become "_", since a slash would name a subfolder.
        // The time has "-" where colons would stand, because Windows doesn't allow colons in file
        // names.
        QCOMPARE(QFileInfo(r.path).fileName(), QStringLiteral("Plano_futuro_2026_2026-12-14T09-05-07.123.csv"));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Looked for in the raw bytes, because fromUtf8 skips a byte order mark and the text
        // comparison below wouldn't notice one.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes), QStringLiteral("Mês;€\n1;10.5\n"));
    }

    void microsecondsInName()
    {
        QTemporaryDir dir;
        // 6 milliseconds and 7 microseconds make the six digits 006007. The zeros have to be kept,
        // or the fraction would stand for another time.
        ScopedClock clock(Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6, 7));
        const FileResult r = _writeCsv(QStringLiteral("x"), {QStringLiteral("a")}, {}, UserFileContext{}, dir.path());
        QVERIFY(r.ok);
        QCOMPARE(QFileInfo(r.path).fileName(), QStringLiteral("x_2026-01-02T03-04-05.006007.csv"));
    }

    // With the clock fixed both writes arrive at the same name, and the second takes the place of
    // the first. writeNewFileAtomically, in contrast, would give it a number.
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

    // Leaves the folder out, so it is built from the context: documents, then Folvarin/Exports and
    // the user's address. Only the home folder exists beforehand, so the levels below it have to
    // be created on the way.
    void defaultsToExportFolder()
    {
        QTemporaryDir home;
        UserFileContext ctx;
        ctx.email = QStringLiteral("joe@x.com");
        ctx.homeDir = home.path();
        ctx.documentsDir = home.path() + QStringLiteral("/Documentos");
        const FileResult r = _writeCsv(QStringLiteral("veiculos"), {QStringLiteral("a")}, {}, ctx);
        QVERIFY(r.ok);
        // Only the folder is compared; the file name holds the current time, which isn't fixed
        // here.
        QCOMPARE(QFileInfo(r.path).absolutePath(), home.path() + QStringLiteral("/Documentos/Folvarin/Exports/joe@x.com"));
    }

    // A folder that the caller names isn't created when it is missing, unlike the default one; the
    // write fails and says why.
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
