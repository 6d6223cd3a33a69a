/*
 * Checks how a diagnosis becomes report text, and how that text becomes a .txt or .pdf file in the
 * folder of the signed-in account. A saving test builds a context with contextFor, hands it with a
 * name and a text to a save function, and then looks at the returned path and the files on disk.
 * The PDF writer is checked on its raw bytes, and also through the poppler tools, whose paths are
 * looked up before the tests run. Saving tests work in temporary homes, so none depends on files
 * left by another.
 */
#include "analysis/diagnostico_figures.h"
#include "analysis/diagnostico_report.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_diagnostico_report {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using R = DiagnosticoReport;

// contextFor enters this address as the maker's account. A test signs in as the maker by passing
// it as the email too.
const QString kMaker = QStringLiteral("dono@folvarin.pt");

UserFileContext contextFor(const QString &home, const QString &email)
{
    UserFileContext ctx;
    ctx.email = email;
    ctx.homeDir = home;
    // The desktop's documents folder, under another name than "Documents".
    if (!home.isEmpty())
        ctx.documentsDir = home + QStringLiteral("/Documentos");
    ctx.makerAccountEmail = kMaker;
    return ctx;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Failure is returned as text in angle brackets instead of stopping the test here. The caller's
// search for expected output then fails, and where it prints the output the message shows the
// program and its error stream.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(folvarin::test::kWorkWaitMs) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each line ends in a line feed, the last one too, so splitting the result gives count + 1 pieces
// with an empty one at the end. The PDF line limit tests rely on this.
QString lines(int count)
{
    QString s;
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral("Linha %1\n").arg(i);
    return s;
}

// Must match the report writer's closing line exactly. The byte test has to encode its ú and
// escape its parentheses, while the text read back by pdftotext shows both plain.
const QString kTruncated = QString::fromUtf8("... (conteúdo truncado; use o .txt para o texto completo)");

} // namespace

class TestDiagnosticoReport : public QObject
{
    Q_OBJECT
private:
    // These stay empty when the tool is not found, and the tests that need it skip themselves
    // then.
    QString m_pdftotext;
    QString m_pdfinfo;

    QString pdfText(const QByteArray &pdf, QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("x.pdf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
            return QStringLiteral("<cannot write>");
        // Closing flushes the buffered bytes, so the other process reads the whole PDF.
        f.close();
        return run(m_pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        // Each character that is not kept becomes its own underscore and runs are not merged: é,
        // space, & and space give four, and the final full stop adds one before the separator,
        // giving Lda__2025-03.
        QTest::newRow("accents and punctuation") << QString::fromUtf8("Café & Cia, Lda.") << kMaker
                                                 << QStringLiteral("diagnostico_Caf____Cia__Lda__2025-03.txt");
        QTest::newRow("maker keeps the product word") << QStringLiteral("Folvarin Lda") << kMaker
                                                      << QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt");
        QTest::newRow("other account") << QStringLiteral("Folvarin Lda") << QStringLiteral("ana@gabinete.pt")
                                       << QStringLiteral("diagnostico_relatorio_Lda_2025-03.txt");
        QTest::newRow("any letter case") << QStringLiteral("FOLVARIN folVarin") << QStringLiteral("ana@gabinete.pt")
                                         << QStringLiteral("diagnostico_relatorio_relatorio_2025-03.txt");
        QTest::newRow("no session") << QStringLiteral("Folvarin Lda") << QString()
                                    << QStringLiteral("diagnostico_relatorio_Lda_2025-03.txt");
    }
    void fileNames()
    {
        QFETCH(QString, nome);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        const UserFileContext ctx = contextFor(QString(), email);
        // The name is made in two steps: fileName builds it from client, year, month and
        // extension, padding month 3 to 03, and nameFor then adapts it to the account's identity.
        QCOMPARE(R::nameFor(R::fileName(nome, 2025, 3, QStringLiteral(".txt")), _exportIdentity(ctx)), expected);
    }

    void txtOfAnotherAccount()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documentos")));
        // The mixed case matters: the folder below uses the address in lower case, while the
        // author line keeps it as it was given.
        const UserFileContext ctx = contextFor(home.path(), QStringLiteral("Ana@Gabinete.pt"));
        const QString text = lines(80);
        // The name goes in with the product word still in it, so the replacement must happen
        // inside the save. The 80 lines are more than the PDF writer would show, and the .txt must
        // keep them all.
        const FileResult r = R::_saveTxtReport(QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt"), text, ctx);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Below the shared folder, the account's own: two accounts never overwrite each other.
        QCOMPARE(r.path, home.path() + QStringLiteral("/Documentos/Folvarin/Diagnosticos/ana@gabinete.pt/"
                                                      "diagnostico_relatorio_Lda_2025-03.txt"));
        QCOMPARE(QString::fromUtf8(readAll(r.path)), QStringLiteral("Autor: Ana@Gabinete.pt\n\n") + text);
    }

    void txtOfTheMakerAndWithoutSession()
    {
        QTemporaryDir home;
        const FileResult maker = R::_saveTxtReport(QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt"),
                                                   QString::fromUtf8("Diagnóstico\n"), contextFor(home.path(), kMaker));
        QVERIFY(maker.ok);
        // The documents folder did not exist yet: it is made, and no other "Documents" appears.
        QCOMPARE(maker.path, home.path() + QStringLiteral("/Documentos/Folvarin/Diagnosticos/dono@folvarin.pt/"
                                                          "diagnostico_Folvarin_Lda_2025-03.txt"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Documentos")});
        // The maker's file holds the text alone, with no author line, as UTF-8 without a byte
        // order mark: ó is the two bytes c3 b3.
        QCOMPARE(readAll(maker.path), QByteArray("Diagn\xc3\xb3stico\n"));

        const FileResult nobody =
            R::_saveTxtReport(QStringLiteral("diagnostico_X_2025-03.txt"), QStringLiteral("x\n"), contextFor(home.path(), {}));
        QVERIFY(nobody.ok);
        QVERIFY(nobody.path.contains(QStringLiteral("/Diagnosticos/unknown_user/")));
        QCOMPARE(readAll(nobody.path), QByteArray("Autor: (n\xc3\xa3o autenticado)\n\nx\n"));

        // A desktop that names no documents folder: the home folder takes its place.
        UserFileContext bare = contextFor(home.path(), kMaker);
        bare.documentsDir.clear();
        QCOMPARE(R::_defaultExportDir(bare), home.path() + QStringLiteral("/Folvarin/Diagnosticos/dono@folvarin.pt"));
    }

    void twoAccountsKeepTheirOwnFiles()
    {
        QTemporaryDir home;
        const QString name = QStringLiteral("diagnostico_Alfa_2025-03.txt");
        const FileResult a = R::_saveTxtReport(name, QStringLiteral("A"), contextFor(home.path(), QStringLiteral("a@x.pt")));
        const FileResult b = R::_saveTxtReport(name, QStringLiteral("B"), contextFor(home.path(), QStringLiteral("b@x.pt")));
        QVERIFY(a.ok && b.ok);
        QVERIFY(a.path != b.path);
        QVERIFY(readAll(a.path).endsWith("A"));
        QVERIFY(readAll(b.path).endsWith("B"));
    }

    void savingAgainReplaces()
    {
        QTemporaryDir home;
        const UserFileContext ctx = contextFor(home.path(), kMaker);
        const QString name = QStringLiteral("diagnostico_Alfa_2025-03.pdf");
        // The first PDF is longer than the second. If the second save wrote over the start without
        // cutting the file, old bytes would remain and the comparison below would fail.
        const FileResult first = R::_savePdfReport(name, lines(70), ctx);
        const FileResult second = R::_savePdfReport(name, QStringLiteral("curto\n"), ctx);
        QVERIFY(first.ok && second.ok);
        QCOMPARE(second.path, first.path);
        // The maker's PDF starts with a product heading instead of an author line. Comparing whole
        // files works because the same text gives the same bytes; a creation time in the PDF, for
        // instance, would break this.
        QCOMPARE(readAll(second.path), R::_simplePdfFromText(QString::fromUtf8("Folvarin — Financial Management\n\ncurto\n")));
        QCOMPARE(QDir(QFileInfo(first.path).path()).entryList(QDir::Files), QStringList{name});
    }

    void failedSavesLeaveNothing()
    {
        QTemporaryDir home;
        const UserFileContext ctx = contextFor(home.path(), kMaker);
        // A folder where the file should go: the write cannot happen.
        const QString dir = R::_defaultExportDir(ctx);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/diagnostico_Alfa_2025-03.txt")));
        const FileResult txt = R::_saveTxtReport(QStringLiteral("diagnostico_Alfa_2025-03.txt"), QStringLiteral("x"), ctx);
        QVERIFY(!txt.ok);
        // Hidden files are listed too, so a temporary file left by the failed write would show up.
        // The blocking folder itself is not listed, since the filter asks for files.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Files where the folders should be, in the documents folder and in the home folder that
        // stands for it: nothing can be created below them.
        QTemporaryDir other;
        for (const QString &name : {QStringLiteral("Documentos"), QStringLiteral("Folvarin")}) {
            QFile blocker(other.filePath(name));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const FileResult pdf = R::_savePdfReport(QStringLiteral("diagnostico_Alfa_2025-03.pdf"), QStringLiteral("x"),
                                                 contextFor(other.path(), kMaker));
        QVERIFY(!pdf.ok);
        QCOMPARE(QDir(other.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Documentos"), QStringLiteral("Folvarin")}));
    }

    void winAnsi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("accents stay") << QString::fromUtf8("ção ÁÉÍ ü") << QByteArray("\xe7\xe3o \xc1\xc9\xcd \xfc");
        QTest::newRow("euro, dashes, bullet") << QString::fromUtf8("5 € – — •") << QByteArray("5 \x80 \x96 \x97 \x95");
        // The literals are split because a hex escape takes in every hex digit that follows: \x93
        // directly before the letter a would be read as one longer number.
        QTest::newRow("curly quotes") << QString::fromUtf8("“a” ‘b’") << QByteArray("\x93" "a\x94 \x91" "b\x92");
        QTest::newRow("ASCII stand-ins") << QString::fromUtf8("≥ 6 ≤ 45 → x") << QByteArray(">= 6 <= 45 -> x");
        QTest::newRow("nothing close") << QString::fromUtf8("日本") << QByteArray("??");
        QTest::newRow("surrogate pair is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
        QTest::newRow("controls but the line feed") << QStringLiteral("a\tb\nc\x01") << QByteArray("a?b\nc?");
        // U+0080 must not pass through as byte 80, which is the euro sign in WinAnsi, as the
        // second row shows.
        QTest::newRow("C1 controls are not letters") << QString(QChar(0x80)) << QByteArray("?");
    }
    void winAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(R::toWinAnsi(text), expected);
    }

    void pdfStructure()
    {
        // Three lines come out of this text: CR LF counts as one break and a lone CR as another.
        // Parentheses and backslashes have a meaning inside PDF strings, so the writer must put a
        // backslash before each.
        const QByteArray pdf = R::_simplePdfFromText(QStringLiteral("Cliente (A) \\ B\r\nfim\rx"));
        QVERIFY(pdf.startsWith("%PDF-1.4\n"));
        QVERIFY(pdf.endsWith("%%EOF"));
        QVERIFY(pdf.contains("4 0 obj<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>endobj"));
        QVERIFY(pdf.contains("(Cliente \\(A\\) \\\\ B) Tj\nT*\n(fim) Tj\nT*\n(x) Tj\nT*\nET\n"));

        // /Length is the exact byte count between "stream" LF and the LF before "endstream".
        const QRegularExpression lengthRe(QStringLiteral("/Length (\\d+) >>stream\n"));
        // Latin-1 maps each byte to one character, so a match position in this string is also a
        // byte position in the PDF. Decoding as UTF-8 could shift the positions.
        const QString latin = QString::fromLatin1(pdf);
        const QRegularExpressionMatch m = lengthRe.match(latin);
        QVERIFY(m.hasMatch());
        const qsizetype start = m.capturedEnd();
        const qsizetype end = pdf.indexOf("\nendstream");
        QCOMPARE(end - start, m.captured(1).toLongLong());
        // Text starts at height 800 and goes down 12 for each line. For a text cut at the limit,
        // which shows 61 lines, the last sits at 800 - 60 x 12 = 80.
        QVERIFY(pdf.mid(start, end - start).startsWith("BT\n/F1 10 Tf\n1 0 0 1 50 800 Tm\n12 TL\n"));

        // Every cross-reference offset points at its object, startxref at the table.
        const qsizetype xref = pdf.indexOf("xref\n0 6\n");
        QVERIFY(pdf.endsWith("startxref\n" + QByteArray::number(xref) + "\n%%EOF"));
        // Row 0 is the word xref and row 1 the range 0 6, so object 0 is row 2 and object i is row
        // 2 + i.
        const QList<QByteArray> rows = pdf.mid(xref).split('\n');
        QCOMPARE(rows.at(2), QByteArray("0000000000 65535 f "));
        for (int i = 1; i <= 5; ++i) {
            const QByteArray row = rows.at(2 + i);
            // A table entry takes 20 bytes in PDF. Without the line feed removed by the split, 19
            // remain: ten offset digits, a space, five generation digits, a space, n and a space.
            QCOMPARE(row.size(), 19);
            QVERIFY(row.endsWith(" 00000 n "));
            const qsizetype off = row.left(10).toLongLong();
            QVERIFY(pdf.mid(off).startsWith(QByteArray::number(i) + " 0 obj<<"));
        }
    }

    void pdfLineLimit_data()
    {
        QTest::addColumn<int>("textLines"); // lines before the final line feed
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("truncated");
        // The empty piece after the last line feed counts as a line.
        QTest::newRow("59 + empty") << 59 << 60 << false;
        QTest::newRow("60 + empty") << 60 << 61 << true;
        QTest::newRow("100") << 100 << 61 << true;
    }
    void pdfLineLimit()
    {
        QFETCH(int, textLines);
        QFETCH(int, shown);
        QFETCH(bool, truncated);
        const QByteArray pdf = R::_simplePdfFromText(lines(textLines));
        QCOMPARE(int(pdf.count(") Tj\n")), shown);
        // Encoding and escaping repeat what the writer does to a line. The ET at the end of the
        // expected bytes makes sure that the notice is the last text drawn, not just somewhere in
        // the page.
        QByteArray escaped = R::toWinAnsi(kTruncated);
        escaped.replace("(", "\\(").replace(")", "\\)");
        const QByteArray last = "(" + escaped + ") Tj\nT*\nET\n";
        QCOMPARE(pdf.contains(last), truncated);
    }

    void pdfReadByPoppler()
    {
        if (m_pdftotext.isEmpty() || m_pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5);
        const QString text = R::reportText(QString::fromUtf8("Construções Ção, Lda."), r, at, at);
        QTemporaryDir home;
        const FileResult saved = R::_savePdfReport(QStringLiteral("diagnostico_x_2026-03.pdf"), text,
                                                   contextFor(home.path(), QStringLiteral("ana@gabinete.pt")));
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const QString info = run(m_pdfinfo, {saved.path});
        // The line feed in the pattern keeps a count such as 10 from matching.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("PDF version:\\s+1\\.4"))));
        // The accents, the euro sign and the bullet come back right only if the bytes written
        // agree with the encoding that the font declares.
        const QString extracted = run(m_pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), saved.path,
                                                    QStringLiteral("-")});
        QVERIFY2(extracted.contains(QString::fromUtf8("FOLVARIN — Diagnóstico")), qPrintable(extracted));
        QVERIFY(extracted.contains(QString::fromUtf8("Construções Ção, Lda.")));
        QVERIFY(extracted.contains(QString::fromUtf8("Cobranças")));
        QVERIFY(extracted.contains(QString::fromUtf8("10000,00 €")));
        QVERIFY(extracted.contains(QString::fromUtf8("Rentabilidade saudável (margem EBITDA >= 15%).")));
        QVERIFY(extracted.contains(QString::fromUtf8("Score: 75/100 • OK")));
        QVERIFY(extracted.contains(QString::fromUtf8("Autor: ana@gabinete.pt")));
    }

    void longPdfEndsWithTruncationLine()
    {
        if (m_pdftotext.isEmpty())
            QSKIP("poppler-utils (pdftotext) not installed");
        QTemporaryDir dir;
        QString text;
        for (int i = 1; i <= 75; ++i)
            text += QString::fromUtf8("Linha %1 — ç €\n").arg(i);
        const QString extracted = pdfText(R::_simplePdfFromText(text), dir);
        // pdftotext ends a page with a form feed, which would otherwise be the last piece. It
        // counts as white space, so the loop below drops it.
        QStringList shown = extracted.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!shown.isEmpty() && shown.last().trimmed().isEmpty())
            shown.removeLast();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().trimmed(), kTruncated);
        QCOMPARE(shown.at(shown.size() - 2).trimmed(), QString::fromUtf8("Linha 60 — ç €"));
    }

    void reportText()
    {
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 3, DiagnosticoTipoNegocio::comercio);
        // The two times differ so that a mix-up shows: the request time is expected twice in the
        // lines compared, the issue time once.
        const Timestamp pedido = Timestamp::fromParts(2026, 3, 7, 9, 5);
        const Timestamp emitido = Timestamp::fromParts(2026, 3, 7, 10, 30);
        const QString text = R::reportText(QStringLiteral("Beta Consultores"), r, pedido, emitido);
        const QStringList l = text.split(QLatin1Char('\n'));
        // The margins are taken on the year to date, not on the month: 4266,50 / 20500,00 = 20,8%
        // and 3866,50 / 20500,00 = 18,9%. The first alert follows from the runway of 3,1 months,
        // which is below 6.
        const QStringList head = {
            QString::fromUtf8("FOLVARIN — Diagnóstico"),
            QStringLiteral("Cliente: Beta Consultores"),
            QString::fromUtf8("Ano/Mês referência: 2026-03"),
            QString::fromUtf8("Tipo de negócio: Comércio"),
            QStringLiteral("Pedido em: 2026-03-07 09:05"),
            QStringLiteral("Emitido em: 2026-03-07 10:30"),
            QString::fromUtf8("—"),
            QString::fromUtf8("DIAGNÓSTICO — Beta Consultores"),
            QString::fromUtf8("Referência: 2026-03"),
            QString::fromUtf8("Pedido do relatório: 2026-03-07 09:05"),
            QString(),
            QString::fromUtf8("Resumo (Score: 75/100 • OK)"),
            QString::fromUtf8("- Receita: mês 10000,00 € • YTD 20500,00 €"),
            QString::fromUtf8("- EBITDA: mês 411,60 € • YTD 4266,50 € • margem 20,8%"),
            QString::fromUtf8("- Lucro aprox.: mês 211,60 € • YTD 3866,50 € • margem 18,9%"),
            QString::fromUtf8("- Cashflow op.: mês -88,40 € • YTD 866,50 €"),
            QString::fromUtf8("- Margem bruta: 75,6% • Peso pessoal: 41,1% • Funcionários: 2"),
            QStringLiteral("- Liquidez corrente: 7,38"),
            QStringLiteral("- Runway (meses): 3,1"),
            QString::fromUtf8("- Cobranças (dias AR aprox.): 23"),
            QString(),
            QString::fromUtf8("Comparação YoY (YTD vs ano anterior)"),
            QStringLiteral("- Receita YTD: 70,8%"),
            QStringLiteral("- EBITDA YTD: -56,9%"),
            QStringLiteral("- Cashflow op. YTD: 141,3%"),
            QString(),
            QString::fromUtf8("Alertas automáticos"),
            QString::fromUtf8("- ATENÇÃO: Runway < 6 meses: priorizar tesouraria e margens."),
            QString::fromUtf8("- RISCO: Peso do pessoal demasiado alto: aumentar produtividade/receita ou ajustar estrutura."),
            QString(),
            QStringLiteral("Sinais positivos"),
        };
        QCOMPARE(l.mid(0, head.size()), head);
        // The five signals, then the risks, the plan and the closing note.
        const qsizetype riscos = l.indexOf(QStringLiteral("Riscos / alertas"));
        // The head list ends with the heading of the signals. Five signals and one empty line
        // follow, so with 31 lines in the head this heading is at index 37.
        QCOMPARE(riscos, head.size() + 5 + 1);
        const qsizetype plano = l.indexOf(QString::fromUtf8("Plano de ação (Top)"));
        QVERIFY(plano > riscos);
        QCOMPARE(l.at(plano + 1),
                 QString::fromUtf8("1) Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças. "
                                   "(Impacto ~ EBITDA: 758,84 €/mês • Alta • 30 dias)"));
        QCOMPARE(l.at(plano + 2), QString::fromUtf8("2) Aumentar produtividade/receita por FTE (ex.: +5%). "
                                                    "(Impacto ~ EBITDA: 500,00 €/mês • Alta • 60 dias)"));
        // An empty line at plano + 6 leaves room for five plan lines.
        QCOMPARE(l.at(plano + 6), QString());
        QCOMPARE(l.at(l.size() - 2),
                 QString::fromUtf8("Nota: Este diagnóstico é gerado automaticamente com base nos pressupostos e pessoal registados."));
        QCOMPARE(l.last(), QString()); // the body ends with a line feed
    }

    // A client without figures gives no actions with an amount, so the plan falls back to a plain
    // recommendation. The body is built directly from planLines and alertLines, without the head
    // that reportText puts before it.
    void reportWithoutActionsListsRecommendations()
    {
        ClientePtr c = statementsEmpty();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        const QString body = R::_buildTextoDiagnostico(DiagnosticoFigures::planLines(r), R::alertLines(r), 2026,
                                                       QStringLiteral("Gama"), r, Timestamp::fromParts(2026, 1, 2));
        QVERIFY(body.contains(QString::fromUtf8("Plano de ação (Top)\n1) Atuar já: renegociar custos fixos, cortar "
                                                "desperdícios e ajustar pricing/mix.\n\n")));
        // With no figures, the liquidity line and the comparison with the year before are left
        // out, not printed as zero.
        QVERIFY(!body.contains(QStringLiteral("Liquidez corrente:")));
        QVERIFY(!body.contains(QStringLiteral("Comparação YoY")));
        QVERIFY(body.contains(QString::fromUtf8("Alertas automáticos\n- RISCO: Margem EBITDA crítica: rever preços, CMVMC, FSE e pessoal.\n\n")));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_diagnostico_report, TestDiagnosticoReport)

} // namespace tst_diagnostico_report
#include "tst_diagnostico_report.moc"
