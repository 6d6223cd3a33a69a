/*
 * Reads a PDF by running poppler's command line tools and parsing what they print. A file goes
 * through pdftotext twice, once for laid-out text and once for word boxes, and through pdfinfo
 * once; the three outputs fill one PdfRead, whose methods then search it without running anything
 * more. Bytes in memory take the same road by way of a temporary file.
 */
#include "pdf_reader.h"

#include "test_main.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace folvarin::test {

namespace {

// The pages and words of pdftotext -bbox's XHTML.
bool readBoxes(const QString &xhtml, PdfRead &out)
{
    QXmlStreamReader xml(xhtml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&a](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == QLatin1String("page")) {
            // The page is added at its opening tag, before its words are met, so the last page in
            // the list is the one a word belongs to: with three pages read, a word gets index 2.
            out.pages << QSizeF(number("width"), number("height"));
        } else if (xml.name() == QLatin1String("word")) {
            PdfWord w;
            w.box = QRectF(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            w.page = int(out.pages.size()) - 1;
            w.text = xml.readElementText();
            out.words << w;
        }
    }
    // The loop also ends on malformed XML, so this tells a complete list from one that broke off.
    return !xml.hasError();
}

} // namespace

QString PdfRead::infoField(const QString &name) const
{
    // The anchor and the colon make the name match whole: "Page" does not find "Pages: 3". Only
    // blanks and tabs are skipped after the colon, not line ends, so an empty field gives an empty
    // string rather than the next line.
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral(":[ \\t]*(.*)$"),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QStringList PdfRead::wordsOutside(const QMarginsF &margins) const
{
    QStringList out;
    for (const PdfWord &w : words) {
        // The whole box must lie inside, so a word that only partly crosses a margin is listed
        // too. On a 595 x 842 page with margins of 50 the area runs from (50,50) to (545,792), and
        // a word ending at x = 550 is reported.
        const QRectF inside = QRectF(QPointF(0, 0), pages.value(w.page)).marginsRemoved(margins);
        if (!inside.contains(w.box))
            out << QStringLiteral("%1 (%2,%3 %4,%5)")
                       .arg(w.text)
                       .arg(w.box.left())
                       .arg(w.box.top())
                       .arg(w.box.right())
                       .arg(w.box.bottom());
    }
    return out;
}

QStringList PdfRead::lines() const
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    }
    return out;
}

std::optional<QString> popplerOutput(const QString &tool, const QStringList &args, QString *why)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        if (why)
            *why = tool + QStringLiteral(" is not installed");
        return std::nullopt;
    }
    QProcess p;
    p.start(exe, args);
    // The wait also fails when the tool never started or ran out of time, so those cases end here
    // along with a crash and a non-zero exit code.
    if (!p.waitForFinished(kWorkWaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool popplerInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

std::optional<PdfRead> readPdfFile(const QString &path, QString *why)
{
    PdfRead out;
    // The final "-" sends the result to standard output, where popplerOutput() collects it;
    // without it pdftotext would write a file beside the PDF.
    const auto text = popplerOutput(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                     QStringLiteral("-")},
                                    why);
    const auto boxes = popplerOutput(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                      QStringLiteral("-")},
                                     why);
    const auto info =
        popplerOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path}, why);
    if (!text || !boxes || !info)
        return std::nullopt;
    out.text = *text;
    out.info = *info;
    if (!readBoxes(*boxes, out)) {
        if (why)
            *why = QStringLiteral("pdftotext -bbox gave no readable page list");
        return std::nullopt;
    }
    return out;
}

std::optional<PdfRead> readPdfBytes(const QByteArray &pdf, QString *why)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        if (why)
            *why = QStringLiteral("cannot write ") + path;
        return std::nullopt;
    }
    // Closing flushes the buffered bytes to disk before another process opens the path. The folder
    // is deleted on return, by which time the result holds its own copy of everything read.
    f.close();
    return readPdfFile(path, why);
}

} // namespace folvarin::test
