// The reports' PDF layer: the text in the standard fonts' encoding, the word wrap and the
// document's own properties, read back by poppler.
#include "pdf_reader.h"
#include "platform/pdf/pdf_document.h"
#include "test_main.h"

#include <QtTest>

#include <dlfcn.h>

namespace tst_pdf_document {

using namespace folvarin;
using namespace folvarin::test;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestPdfDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // libharu is not part of the program's start: the first document opens it. First here, before
    // any other test makes a document.
    void libharuIsOpenedByTheFirstDocument()
    {
        // With RTLD_NOLOAD, dlopen answers only for a library already in the process, so asking
        // does not load it. A handle that is found still counts as a reference and is closed
        // again.
        const auto mapped = [] {
            void *handle = dlopen("libhpdf-2.3.0.so", RTLD_NOW | RTLD_NOLOAD);
            if (handle)
                dlclose(handle);
            return handle != nullptr;
        };
        QVERIFY(!mapped());
        PdfDocument doc;
        QVERIFY(doc.ok());
        QVERIFY(mapped());
        // 595 by 842 points is A4, rounded to whole points.
        QVERIFY(doc.addPage(595, 842));
        doc.drawText(72, 770, QByteArrayLiteral("Folvarin"), false, 12, 0);
        const std::optional<QByteArray> bytes = doc.save();
        QVERIFY(bytes && bytes->startsWith("%PDF-"));
    }

    void winAnsi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << u("Ano 5 | LDA") << QByteArray("Ano 5 | LDA");
        // Letters of Latin-1 keep their Unicode number as their byte: ó is 0xF3, ç is 0xE7 and ã
        // is 0xE3.
        QTest::newRow("accents stay") << u("Relatório ção ÁÉÍ ü") << QByteArray("Relat\xf3rio \xe7\xe3o \xc1\xc9\xcd \xfc");
        // These lie outside Latin-1, and Windows-1252 puts them between 0x80 and 0x9F: the euro,
        // U+20AC, becomes the byte 0x80.
        QTest::newRow("euro, dashes, bullet") << u("5 € – — •") << QByteArray("5 \x80 \x96 \x97 \x95");
        QTest::newRow("curly quotes") << u("“x” ‘y’") << QByteArray("\x93x\x94 \x91y\x92");
        QTest::newRow("arrow") << u("20% → Faturação") << QByteArray("20% -> Fatura\xe7\xe3o");
        // The literal is in two parts because a hex escape takes every hex digit that follows:
        // written as one, the c of "cio" would be read as part of the number.
        QTest::newRow("non-breaking hyphen") << u("sócio\u2011gerente") << QByteArray("s\xf3" "cio-gerente");
        QTest::newRow("comparisons") << u("≤ ≥ ≠") << QByteArray("<= >= !=");
        // ř has no byte in the encoding and falls back to its base letter r, while á has one and
        // stays as 0xE1.
        QTest::newRow("mark outside latin-1") << u("Dvořák ő") << QByteArray("Dvor\xe1k o");
        QTest::newRow("ligature") << u("ﬁm") << QByteArray("fim");
        QTest::newRow("no close text") << u("中") << QByteArray("?");
        // The emoji is two UTF-16 units; a single question mark shows that the pair is replaced as
        // a whole.
        QTest::newRow("surrogate pair is one character") << u("a😀b") << QByteArray("a?b");
        // The tab turns into a blank, and the control 0x01 leaves nothing behind.
        QTest::newRow("tab and controls") << u("a\tb\x01" "c") << QByteArray("a bc");
        // U+0080 is a control as a character and is dropped, although the byte 0x80 stands for the
        // euro in the result.
        QTest::newRow("C1 controls are not letters") << QString(QChar(0x80)) << QByteArray();
        QTest::newRow("narrow space") << u("1\u202f000") << QByteArray("1 000");
    }
    void winAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toWinAnsi(text), bytes);
    }

    // What the encoding holds comes back as it was; only the rest is replaced.
    void backFromWinAnsi()
    {
        const QString held = u("Conceição Faturação Relatório Técnico Análise Cenário ÀÉÎÕÜ ñ ß € — – • “x” ‘y’ … ™ Œ ž");
        QCOMPARE(fromWinAnsi(toWinAnsi(held)), held);
        QCOMPARE(fromWinAnsi(toWinAnsi(u("a → b ≥ c ő 中"))), u("a -> b >= c o ?"));
        QCOMPARE(fromWinAnsi(QByteArray("\x81\x8d")), u("??")); // bytes that name no character
    }

    void wrapKeepsEveryWordInsideTheWidth()
    {
        PdfDocument doc;
        QVERIFY(doc.ok());
        // The repeated phrase has blanks to break at. The 300 W's after it have none and are far
        // wider than one line of 300 at size 10, so they have to be cut.
        const QByteArray text = toWinAnsi(u("Gonçalves & Antão, Unipessoal — ")).repeated(8) + QByteArray(300, 'W');
        const float width = 300;
        const std::vector<QByteArray> rows = doc.wrap(text, false, 10, width);
        QVERIFY(rows.size() > 3);
        QByteArray joined;
        for (const QByteArray &row : rows) {
            QVERIFY2(doc.width(row, false, 10) <= width, row.constData());
            // Blanks are taken out of both sides before the comparison below, since a break may
            // use one up and this line adds one. What is left shows that no letter was lost,
            // doubled or moved.
            joined += row + ' ';
        }
        // Rows break at blanks, and a word wider than the line is cut into pieces.
        QCOMPARE(joined.simplified().replace(" ", ""), text.simplified().replace(" ", ""));
        // Empty text gives one empty row, not an empty list of rows.
        QCOMPARE(doc.wrap(QByteArray(), false, 10, width), std::vector<QByteArray>{QByteArray()});
    }

    void propertiesInUnicode()
    {
        // The result is read back with poppler's command line tools, so a computer without them
        // skips the test and does not fail it.
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        PdfDocument doc;
        QVERIFY(doc.addPage(595, 842));
        doc.drawText(50, 800, toWinAnsi(u("Conceição €")), false, 10);
        doc.drawText(50, 780, toWinAnsi(u("Negrito")), true, 12, 0.5f);
        doc.drawRule(50, 545, 770, 0.6f, 0.75f);
        // The properties are given as Unicode strings, while the drawn text has to go through
        // toWinAnsi first. Both must read back with their accents, dash and euro.
        doc.setInfo(u("Diagnóstico — Gonçalves & Antão • 2026 € “x”"), u("ana.conceição@exemplo.pt"));
        const std::optional<QByteArray> pdf = doc.save();
        QVERIFY(pdf);
        QString why;
        // On failure nothing is returned and the reason is left in why, which the next check
        // prints.
        const std::optional<PdfRead> read = readPdfBytes(*pdf, &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->infoField(u("Title")), u("Diagnóstico — Gonçalves & Antão • 2026 € “x”"));
        QCOMPARE(read->infoField(u("Author")), u("ana.conceição@exemplo.pt"));
        QCOMPARE(read->infoField(u("Creator")), u("Folvarin"));
        QVERIFY2(read->text.contains(u("Conceição €")), qPrintable(read->text));
        QVERIFY(read->text.contains(u("Negrito")));
        QCOMPARE(read->pages, QList<QSizeF>{QSizeF(595, 842)});
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_pdf_document, TestPdfDocument)

} // namespace tst_pdf_document
#include "tst_pdf_document.moc"
