/*
 * Checks the text report, its file names, its e-mail link, its printable HTML, its attachment row
 * and its PDF against exact expected strings. The tests start from the same client and the same
 * fixed time, so dates and figures in the output are repeatable, and each test changes only the
 * fields it is about. Report text is built first and then fed to the HTML and PDF writers, as
 * their input is that finished text. PDF bytes are written to a file and read back as text,
 * document info and font list, so the PDF assertions look at what a reader extracts rather than at
 * raw bytes.
 */
#include "pdf_reader.h"
#include "simulators/eni_lda_model.h"
#include "simulators/eni_lda_pdf.h"
#include "simulators/eni_lda_report.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace tst_eni_lda_report {

using namespace folvarin;

namespace {

// Values are given by position, so their order must follow the struct's members; swapping two text
// members there would still compile and put the wrong text in the report. Callers get their own
// copy and may overwrite fields.
EniLdaCliente alfa()
{
    return {QStringLiteral("c1"), QStringLiteral("Alfa Lda"), QStringLiteral("Rui Costa"), QStringLiteral("rui@alfa.pt"),
            2026};
}

// The seconds are non-zero on purpose of the formats checked: "2026-03-14 09:05" and
// "20260314_0905" drop the 7, while the attachment row's created_at keeps it as "09:05:07.000".
Timestamp when() { return Timestamp::fromParts(2026, 3, 14, 9, 5, 7); }

// Sets only the id and the e-mail, the two values the author label is chosen from; other members
// keep their defaults.
Session user(const QString &id, const QString &email)
{
    Session s;
    s.userId = id;
    s.email = email;
    return s;
}

// Decodes the literal as UTF-8, so "€", "→" and accented letters compare as whole characters and
// not as separate bytes.
QString u(const char *s) { return QString::fromUtf8(s); }

// What the PDF tools gave back for one file. A member holds the failure reason in place of output
// when its tool failed, so it must be searched for expected content and not merely tested for
// being non-empty.
struct PdfText {
    QString text;
    QString info;
    QString fonts;
};

// Writes the bytes to disk because the readers take a path. The caller's QTemporaryDir has to
// outlive the call, as its destructor deletes the folder.
PdfText readPdf(const QByteArray &bytes, QTemporaryDir &dir, const QString &name)
{
    // With ENI_LDA_PDF_DIR set, the PDFs land in that folder and stay there after the run for
    // viewing. The folder must already exist, since opening a QFile does not create it. Callers
    // pass different names so that one test does not overwrite another's PDF.
    const QString path = qEnvironmentVariableIsSet("ENI_LDA_PDF_DIR") ? qEnvironmentVariable("ENI_LDA_PDF_DIR") + QLatin1Char('/') + name : dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closing flushes the buffered bytes; without it the tools could read a truncated file.
    f.close();
    // What could not be read reads as why, so a failed assertion shows it.
    QString why;
    const std::optional<test::PdfRead> read = test::readPdfFile(path, &why);
    // Copied before the next call, which is handed the same string and may replace the text and
    // info reason with its own.
    const QString readWhy = why;
    const std::optional<QString> fonts = test::popplerOutput(QStringLiteral("pdffonts"), {path}, &why);
    return {read ? read->text : readWhy, read ? read->info : readWhy, fonts.value_or(why)};
}

// Takes the digits after "Pages:" in the info text. When that line is absent, as when info holds a
// failure reason, the result is -1, which fails the callers' checks on the page count.
int pageCount(const QString &info)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The maker flag and the author label change together here, and tests build the report text with
// the same label, so header, document info and body agree on the author. The text is passed in
// unchanged.
EniLdaPdfInput pdfInput(bool maker, const QString &text)
{
    EniLdaPdfInput in;
    in.ano = 2026;
    in.authorLabel = maker ? u("Equipa Folvarin") : u("ana@example.pt");
    in.clienteEmail = u("rui@alfa.pt");
    in.empresaNome = u("Alfa Lda");
    in.clienteNome = u("Rui Costa");
    in.isMakerAccount = maker;
    in.reportText = text;
    in.now = when();
    return in;
}

} // namespace

class TestEniLdaReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportForAnotherAccount()
    {
        // The model is left at its defaults, so the amounts below follow from them; changing a
        // default means recalculating these lines.
        EniLdaModel m;
        const QString text = EniLdaReport::_buildReportText(m, alfa(), u("ana@example.pt"), false, when());
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The header is checked by index because its order matters: seven lines, an empty one at
        // 7, then the first section at 8.
        QCOMPARE(lines.at(0), u("Relatório Técnico"));
        QCOMPARE(lines.at(1), u("Análise de Transição de Empresário em Nome Individual para Sociedade por Quotas"));
        QCOMPARE(lines.at(2), u("Empresa: Alfa Lda"));
        QCOMPARE(lines.at(3), u("Cliente: Rui Costa"));
        QCOMPARE(lines.at(4), u("Autor: ana@example.pt"));
        QCOMPARE(lines.at(5), u("Ano: 2026"));
        QCOMPARE(lines.at(6), u("Gerado em: 2026-03-14 09:05"));
        QCOMPARE(lines.at(7), QString());
        QCOMPARE(lines.at(8), u("1. Objetivo"));
        QVERIFY(lines.contains(u("Faturação anual: 400 000,00 €")));
        QVERIFY(lines.contains(u("Contribuições SS (empresa): 23 275,00 €")));
        QVERIFY(lines.contains(u("Total de gastos operacionais: 169 275,00 €")));
        QVERIFY(lines.contains(u("Necessidade anual do sócio: 30 000,00 €")));
        QVERIFY(lines.contains(u("IRS (estimado): 63 449,38 €")));
        QVERIFY(lines.contains(u("Custo anual remuneração sócio-gerente: 53 700,00 €")));
        QVERIFY(lines.contains(u("Diferença anual (poupança): 28 575,13 €")));
        QVERIFY(lines.contains(u("Ano 1 — ENI: 132 475,62 € | LDA: 139 849,75 €")));
        // Year 5 is five times year 1, with no growth: 5 × 132 475,62 = 662 378,10 and 5 × 139
        // 849,75 = 699 248,75. The accumulated difference below is their gap, 36 870,65.
        QVERIFY(lines.contains(u("Ano 5 — ENI: 662 378,10 € | LDA: 699 248,75 €")));
        QVERIFY(lines.contains(u("Diferença acumulada ao fim de 5 anos: 36 870,65 €")));
        // Costs stay fixed in these growth lines: 400 000 plus 20% is 480 000, less 169 275 gives
        // 310 725. At 40% it is 560 000 − 169 275 = 390 725.
        QVERIFY(lines.contains(u("20% → Faturação: 480 000,00 € | Lucro estimado: 310 725,00 €")));
        QVERIFY(lines.contains(u("40% → Faturação: 560 000,00 € | Lucro estimado: 390 725,00 €")));
        QVERIFY(lines.contains(u("Assume-se crescimento de faturação e variação de custos operacionais conforme o "
                                 "parâmetro “Custos no crescimento”.")));
        // The text ends with a line break, so split() yields an empty last item and the final real
        // line is the one before it.
        QCOMPARE(lines.at(lines.size() - 2),
                 u("Nota de confidencialidade: documento destinado exclusivamente ao cliente identificado."));
        QCOMPARE(lines.size(), 63); // 62 lines, each ending with a line break
        QVERIFY(!text.contains(u("FOLVARIN")));
    }

    void reportForTheMaker()
    {
        EniLdaModel m;
        const QString text = EniLdaReport::_buildReportText(m, alfa(), u("Equipa Folvarin"), true, when());
        QVERIFY(text.startsWith(u("FOLVARIN — Financial Management\nRelatório Técnico\n")));
        QVERIFY(text.contains(u("\nConsultor: Equipa Folvarin\n")));
        QVERIFY(!text.contains(u("Autor:")));
    }

    // A name or e-mail made only of spaces counts as missing, which the second and third rows rely
    // on.
    void clienteLine_data()
    {
        QTest::addColumn<QString>("contacto");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("line");
        QTest::newRow("contact person") << "Rui" << "rui@alfa.pt" << "Cliente: Rui";
        QTest::newRow("e-mail only") << "  " << "rui@alfa.pt" << "Cliente (email): rui@alfa.pt";
        QTest::newRow("neither") << "" << " " << "";
    }
    void clienteLine()
    {
        QFETCH(QString, contacto);
        QFETCH(QString, email);
        QFETCH(QString, line);
        EniLdaCliente c = alfa();
        c.clienteNome = contacto;
        c.clienteEmail = email;
        EniLdaModel m;
        const QStringList lines = EniLdaReport::_buildReportText(m, c, u("x"), false, when()).split(QLatin1Char('\n'));
        // With neither value the client line is left out rather than printed empty, so the author
        // line moves up from index 4 to index 3.
        QCOMPARE(lines.at(3), line.isEmpty() ? u("Autor: x") : line);
    }

    // The maker is recognised with surrounding spaces and letter case ignored. In the last row
    // both addresses are empty, and that must not count as a match, or an account without an
    // e-mail would pass as the maker.
    void authorLabel_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("isMaker");
        QTest::addColumn<QString>("label");
        QTest::newRow("nobody") << false << "" << "dono@folvarin.pt" << false << "Utilizador";
        QTest::newRow("another account") << true << "ana@example.pt" << "dono@folvarin.pt" << false << "ana@example.pt";
        QTest::newRow("no e-mail gives the id") << true << "" << "dono@folvarin.pt" << false << "user-7";
        QTest::newRow("maker, any case") << true << " Dono@Folvarin.PT " << "dono@folvarin.pt" << true << "Equipa Folvarin";
        QTest::newRow("no maker set, no e-mail") << true << "" << "" << false << "user-7";
    }
    void authorLabel()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, email);
        QFETCH(QString, maker);
        QFETCH(bool, isMaker);
        QFETCH(QString, label);
        const std::optional<Session> s = signedIn ? std::optional<Session>(user(u("user-7"), email)) : std::nullopt;
        QCOMPARE(EniLdaReport::isMakerAccount(s, maker), isMaker);
        // The expected flag is passed on, and it equals the computed one by now, because a failed
        // QCOMPARE leaves the function. The label falls back from the maker's name to the e-mail,
        // then the user id, then "Utilizador" when no session exists.
        QCOMPARE(EniLdaReport::_authorLabel(s, isMaker, u("Equipa Folvarin")), label);
    }

    void fileNames()
    {
        EniLdaCliente c = alfa();
        c.empresaNome = u("A/B: Lda");
        // Slash and colon become underscores one for one while the space stays, so "A/B: Lda"
        // turns into "A_B_ Lda".
        QCOMPARE(EniLdaReport::pdfFileName(c, when()), u("ENI_vs_LDA_A_B_ Lda_2026_20260314_0905.pdf"));
        // Each forbidden character becomes one underscore, the run of spaces and tab between h and
        // i shrinks to one space, and the ends are trimmed.
        QCOMPARE(EniLdaReport::_safeFileName(u("  a\\b*c?d\"e<f>g|h  \t i  ")), u("a_b_c_d_e_f_g_h i"));
        QCOMPARE(EniLdaReport::printFileName(1700000000123), u("folvarin_eni_lda_1700000000123.html"));
        QCOMPARE(EniLdaReport::generationTime(Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6)), u("2026-01-02 03:04"));
        QCOMPARE(EniLdaReport::fileStamp(Timestamp::fromParts(2026, 1, 2, 3, 4)), u("20260102_0304"));
    }

    void mailto()
    {
        EniLdaCliente c = alfa();
        c.empresaNome = u("Sousa & Filhos, Lda!");
        const QString subject = EniLdaReport::emailSubject(c, false);
        QCOMPARE(subject, u("Relatório ENI vs LDA • Sousa & Filhos, Lda! • 2026"));
        QCOMPARE(EniLdaReport::emailSubject(c, true), u("Relatório Folvarin • ENI vs LDA • Sousa & Filhos, Lda! • 2026"));
        // Both flags differ between the two calls: the first gives the label, an empty line and
        // the Portuguese sentence, the second the English sentence alone.
        const QString body = EniLdaReport::emailBody(true, false, u("ana@example.pt"));
        QCOMPARE(body, u("ana@example.pt\n\nRelatório copiado para a área de transferência. Cole no corpo do email (Ctrl+V)."));
        QCOMPARE(EniLdaReport::emailBody(false, true, u("Equipa")),
                 u("Report copied to clipboard. Paste into the email body (Ctrl+V)."));

        const QString url = EniLdaReport::mailtoUrl(subject, body);
        QVERIFY(url.startsWith(u("mailto:?subject=Relat%C3%B3rio%20ENI%20vs%20LDA%20%E2%80%A2%20Sousa%20%26%20Filhos%2C%20Lda!%20")));
        QVERIFY(url.contains(u("&body=ana%40example.pt%0A%0ARelat%C3%B3rio")));
        QVERIFY(url.contains(u("(Ctrl%2BV).")));
        // The only bare ampersand is the one separating subject from body. The one in the company
        // name has to be "%26", or a mail program would end the subject at "Sousa ".
        QCOMPARE(url.count(QLatin1Char('&')), 1);
        QVERIFY(!url.contains(QLatin1Char(' ')));
        const QString query = url.mid(url.indexOf(QLatin1Char('?')) + 1);
        const QStringList parts = query.split(QLatin1Char('&'));
        // Skips "subject=", 8 characters, and "body=", 5 characters, on the next line; decoding
        // the rest must return the original strings.
        QCOMPARE(QUrl::fromPercentEncoding(parts.at(0).mid(8).toLatin1()), subject);
        QCOMPARE(QUrl::fromPercentEncoding(parts.at(1).mid(5).toLatin1()), body);
        // The punctuation that JavaScript's encodeURIComponent leaves alone stays as it is; space,
        // slash and the two UTF-8 bytes of "é" are percent-encoded.
        QCOMPARE(EniLdaReport::encodeUriComponent(u("a-_.!~*'()b c/é")), u("a-_.!~*'()b%20c%2F%C3%A9"));
    }

    void printHtmlEscapes()
    {
        EniLdaCliente c = alfa();
        c.empresaNome = u("<script>alert(1)</script> & \"Sócios\"");
        EniLdaModel m;
        const QString report = EniLdaReport::_buildReportText(m, c, u("a<b>@x.pt"), false, when());
        const QString html = QString::fromUtf8(EniLdaReport::printHtml(report));
        QVERIFY(html.startsWith(u("<!doctype html>\n<html lang=\"pt-PT\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>Relatório ENI vs LDA</title>\n<style>\n"
                                  "body{font-family:Arial,sans-serif;padding:24px;}\n"
                                  "pre{white-space:pre-wrap;font-size:12px;line-height:1.35;}\n</style>\n</head>\n"
                                  "<body onload=\"window.print()\">\n<h1>Relatório ENI vs LDA</h1>\n<pre>Relatório Técnico\n")));
        QVERIFY(html.endsWith(u("identificado.\n</pre>\n</body>\n</html>\n")));
        // These exact forms also fix the order of replacement: escaping "&" after "<" would turn
        // "&lt;" into "&amp;lt;".
        QVERIFY(html.contains(u("Empresa: &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Sócios&quot;")));
        QVERIFY(html.contains(u("Autor: a&lt;b&gt;@x.pt")));
        QVERIFY(!html.contains(u("<script>")));
        QCOMPARE(html.count(u("<pre>")), 1);
    }

    void anexoRow()
    {
        const QByteArray pdf("%PDF-1.4 fake\n");
        const Json row = EniLdaReport::anexoRow(u("owner-1"), alfa(), pdf, when());
        std::vector<std::string> keys;
        for (auto it = row.begin(); it != row.end(); ++it)
            keys.push_back(it.key());
        // Iteration must give the keys in insertion order. An alphabetically sorted JSON object
        // would begin with "ano" and fail here.
        QCOMPARE(keys, std::vector<std::string>({"owner_id", "cliente_id", "ano", "title", "mime", "bytes_base64", "size",
                                                 "source", "created_at"}));
        QCOMPARE(fromStd(row["title"].get<std::string>()), u("Relatório ENI vs LDA • 2026 • 2026-03-14 09:05"));
        QCOMPARE(row["ano"].get<int>(), 2026);
        QVERIFY(row["size"].is_number_integer());
        // The size is that of the raw PDF, 14 bytes here, not of its base64 text, which is 20
        // characters long.
        QCOMPARE(row["size"].get<int>(), int(pdf.size()));
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(row["bytes_base64"].get<std::string>())), pdf);
        QCOMPARE(row["bytes_base64"].get<std::string>(), pdf.toBase64().toStdString());
        QCOMPARE(row["mime"].get<std::string>(), std::string("application/pdf"));
        QCOMPARE(row["source"].get<std::string>(), std::string("eni_lda"));
        QCOMPARE(row["created_at"].get<std::string>(), std::string("2026-03-14T09:05:07.000"));
    }

    // Every letter the fonts' encoding holds stays; only what it lacks is replaced.
    void pdfSanitize()
    {
        const QString held = u("Conceição Faturação Relatório Técnico Análise Cenário àâãä ÁÀÂÃÄ éèêë ÉÈÊË íìîï "
                               "ÍÌÎÏ óòôõö ÓÒÔÕÖ úùûü ÚÙÛÜ ç Ç ñ € — • “x”");
        // "€", "—", "•" and the curly quotes lie outside Latin-1 but inside WinAnsi, so a filter
        // that stopped at Latin-1 would fail this line.
        QCOMPARE(_pdfSanitize(held), held);
        // Shows the fallbacks: "→" and "≥" get ASCII spellings, "ř" loses its accent while the "á"
        // beside it stays, and a character with no substitute becomes "?".
        QCOMPARE(_pdfSanitize(u("20% → Faturação ≥ 3 Dvořák 中")), u("20% -> Faturação >= 3 Dvorák ?"));
    }

    void pdfForAnotherAccount()
    {
        QTemporaryDir dir;
        EniLdaModel m;
        const QString report = EniLdaReport::_buildReportText(m, alfa(), u("ana@example.pt"), false, when());
        const std::optional<QByteArray> pdf = _styledPdfBytes(pdfInput(false, report));
        // QVERIFY leaves the test on failure, so the optional is dereferenced only when it holds
        // bytes.
        QVERIFY(pdf);
        QVERIFY(pdf->startsWith("%PDF-"));
        const PdfText out = readPdf(*pdf, dir, u("other.pdf"));
        const int pages = pageCount(out.info);
        QVERIFY2(pages >= 1, qPrintable(out.info));
        // The run of spaces is pdfinfo's column padding and is part of the match.
        QVERIFY(out.info.contains(u("Title:           Relatório ENI vs LDA")));
        // The author as the report's author line names it.
        QVERIFY2(out.info.contains(u("Author:          ana@example.pt\n")), qPrintable(out.info));
        QVERIFY(out.info.contains(u("Page size:       595.28 x 841.89 pts (A4)")));
        const QString &t = out.text;
        QVERIFY2(t.contains(u("Relatório ENI vs LDA")), qPrintable(t));
        QVERIFY(!t.contains(u("FOLVARIN")));
        QVERIFY(t.contains(u("Empresa: Alfa Lda")));
        QVERIFY(t.contains(u("Cliente: Rui Costa")));
        QVERIFY(t.contains(u("Email: rui@alfa.pt")));
        QVERIFY(t.contains(u("Autor: ana@example.pt")));
        QVERIFY(t.contains(u("Gerado em: 2026-03-14 09:05")));
        // The body with every accented letter, the cedilla, the euro sign and the dashes.
        QVERIFY(t.contains(u("Análise de Transição de Empresário em Nome Individual")));
        QVERIFY(t.contains(u("3. Cenário ENI")));
        QVERIFY(t.contains(u("Faturação anual: 400 000,00 €")));
        QVERIFY(t.contains(u("Contribuições SS (empresa): 23 275,00 €")));
        QVERIFY(t.contains(u("Custo anual remuneração sócio-gerente: 53 700,00 €")));
        QVERIFY(t.contains(u("Ano 5 — ENI: 662 378,10 € | LDA: 699 248,75 €")));
        // The report text has "→" here; the PDF shows "->" because that arrow is not in the fonts'
        // encoding.
        QVERIFY(t.contains(u("20% -> Faturação: 480 000,00 € | Lucro estimado: 310 725,00 €")));
        // The quoted phrase is checked in two pieces, as line wrapping can put a break between
        // "no" and "crescimento".
        QVERIFY(t.contains(u("“Custos no")));
        QVERIFY(t.contains(u("crescimento”.")));
        // Spellings with an accent lost, including "Transiçao", which keeps the cedilla and loses
        // only the tilde.
        for (const char *stripped : {"Analise", "Cenario", "Transiçao", "Faturaçao", "Relatorio", "Tecnico"})
            QVERIFY2(!t.contains(u(stripped)), stripped);
        for (int n = 1; n <= pages; ++n)
            QVERIFY2(t.contains(u("Página %1/%2").arg(n).arg(pages)), qPrintable(t));
        QCOMPARE(t.count(u("Relatório Técnico")), pages + 1); // the footers and the body's first line
        // The whitespace after "Helvetica" keeps the bold font from satisfying this pattern. The
        // "no" is pdffonts' embedded column: the PDF relies on the reader's own standard fonts.
        QVERIFY2(out.fonts.contains(QRegularExpression(u("Helvetica\\s+Type 1\\s+WinAnsi\\s+no"))), qPrintable(out.fonts));
        QVERIFY(out.fonts.contains(QRegularExpression(u("Helvetica-Bold\\s+Type 1\\s+WinAnsi\\s+no"))));
    }

    void pdfForTheMakerFlowsOverPages()
    {
        QTemporaryDir dir;
        EniLdaModel m;
        QString report = EniLdaReport::_buildReportText(m, alfa(), u("Equipa Folvarin"), true, when());
        // A long report, and a line longer than the page is wide, flow on and wrap.
        for (int i = 0; i < 40; ++i)
            report += u("Linha extra %1 do relatório.\n").arg(i);
        // Sixty words of eight characters with their space make a 480-character line. Counting 60
        // whole words afterwards shows that wrapping neither dropped one nor split one.
        report += QString(u("palavra ")).repeated(60) + QLatin1Char('\n');
        const std::optional<QByteArray> pdf = _styledPdfBytes(pdfInput(true, report));
        QVERIFY(pdf);
        const PdfText out = readPdf(*pdf, dir, u("maker.pdf"));
        const int pages = pageCount(out.info);
        QVERIFY2(pages >= 2, qPrintable(out.info));
        const QString &t = out.text;
        QVERIFY(t.contains(u("FOLVARIN - Relatório ENI vs LDA")));
        QVERIFY(t.contains(u("Consultor: Equipa Folvarin")));
        QVERIFY(t.contains(u("FOLVARIN — Financial Management")));
        QVERIFY(t.contains(u("Linha extra 39 do relatório.")));
        QVERIFY2(out.info.contains(u("Author:          Equipa Folvarin\n")), qPrintable(out.info));
        QCOMPARE(t.count(u("palavra")), 60);
        for (int n = 1; n <= pages; ++n)
            QVERIFY(t.contains(u("Página %1/%2").arg(n).arg(pages)));
        // No footer may number a page past the last one; with 3 pages, "Página 4/" must be absent.
        QVERIFY(!t.contains(u("Página %1/").arg(pages + 1)));
        // Outside the body only the footers name the product.
        int footers = 0;
        for (const QString &line : t.split(QLatin1Char('\n')))
            footers += line.trimmed().startsWith(u("FOLVARIN ")) && line.contains(u("Página ")) ? 1 : 0;
        QCOMPARE(footers, pages);
    }

    void pdfHeaderLinesOnlyWhenGiven()
    {
        QTemporaryDir dir;
        // The body is cut to one heading so that "Cliente:" or "Email:" in the output could come
        // only from the PDF's header.
        EniLdaPdfInput in = pdfInput(false, u("1. Objetivo\n"));
        // Spaces only and a null string are the two kinds of missing value tried; either must drop
        // its whole line, label included.
        in.clienteNome = u("  ");
        in.clienteEmail = QString();
        in.empresaNome = u("Café Só, Lda");
        const std::optional<QByteArray> pdf = _styledPdfBytes(in);
        QVERIFY(pdf);
        const PdfText out = readPdf(*pdf, dir, u("short.pdf"));
        QCOMPARE(pageCount(out.info), 1);
        QVERIFY(!out.text.contains(u("Cliente:")));
        QVERIFY(!out.text.contains(u("Email:")));
        QVERIFY(out.text.contains(u("Empresa: Café Só, Lda")));
        QVERIFY(out.text.contains(u("Página 1/1")));
    }
};

// The generated .moc file is included after the class because it needs the full definition;
// Q_OBJECT in a .cpp file will not link without it. Qt Test finds the private slots through that
// data and pairs a slot with the one of the same name ending in "_data".
FOLVARIN_QTEST_GUILESS_MAIN(tst_eni_lda_report, TestEniLdaReport)

} // namespace tst_eni_lda_report
#include "tst_eni_lda_report.moc"
