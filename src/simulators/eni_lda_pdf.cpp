/*
 * Lays the comparison report out as an A4 PDF: the title, the identity lines and the report text
 * first become one flat list of flow items, already wrapped and encoded. A second step gives the
 * items a page and a top position, and the last one draws them. Drawing waits until the layout is
 * done because each footer prints the total number of pages. Heights count upward from the bottom
 * edge of the page, so moving down the page means subtracting.
 */
#include "simulators/eni_lda_pdf.h"

#include "platform/pdf/pdf_document.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace folvarin {

namespace {

constexpr float kPageWidth = 595.28f;
constexpr float kPageHeight = 841.89f;
constexpr float kMarginLeft = 32;
constexpr float kMarginTop = 36;
constexpr float kMarginRight = 32;
constexpr float kMarginBottom = 36;
constexpr float kFooterSize = 9;
// A line takes its font size times this, so a 10-point body line is 12.5 points high. The layout
// and the footer band both rely on it.
constexpr float kLineFactor = 1.25f;
// The footer's divider and its row take this much above the bottom margin.
constexpr float kFooterBand = 6 + kFooterSize * kLineFactor + 8;

// One thing in the flow: a line of text, a gap or a divider.
struct FlowItem {
    enum Type { Text, Gap, Divider } type = Gap;
    bool bold = false;
    float size = 12;
    QByteArray text;  // Windows-1252
    float height = 0; // for gaps
    float keep = 0;   // room wanted below it on the same page (a heading keeps its first line)
};

// Each text of the flow, wrapped inside the margins.
void appendText(const PdfDocument &doc, std::vector<FlowItem> &out, bool bold, float size, const QByteArray &bytes)
{
    // The usable width is 595.28 - 32 - 32 = 531.28 points. Each wrapped line becomes an item of
    // its own, so a long paragraph can continue on the next page.
    for (const QByteArray &l : doc.wrap(bytes, bold, size, kPageWidth - kMarginLeft - kMarginRight)) {
        FlowItem item;
        item.type = FlowItem::Text;
        item.bold = bold;
        item.size = size;
        item.text = l;
        out.push_back(item);
    }
}

FlowItem gap(float h)
{
    FlowItem g;
    g.type = FlowItem::Gap;
    g.height = h;
    return g;
}

FlowItem divider()
{
    FlowItem d;
    d.type = FlowItem::Divider;
    d.height = 1;
    return d;
}

float itemHeight(const FlowItem &item)
{
    return item.type == FlowItem::Text ? item.size * kLineFactor : item.height;
}

} // namespace

QString _pdfSanitize(const QString &text)
{
    // Encoding and decoding again leaves the text as the page will show it, so later checks such
    // as the blank-line test see the replaced characters too.
    return fromWinAnsi(toWinAnsi(text));
}

std::optional<QByteArray> _styledPdfBytes(const EniLdaPdfInput &in)
{
    PdfDocument doc;
    if (!doc.ok())
        return std::nullopt;

    // These copies are for drawing on the page; the document's Author property takes the label as
    // it came in.
    const QString empresa = _pdfSanitize(in.empresaNome);
    const QString cliente = _pdfSanitize(in.clienteNome);
    const QString email = _pdfSanitize(in.clienteEmail);
    const QString author = _pdfSanitize(in.authorLabel);
    const QString geradoEm = in.now.toIsoString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(16);

    QString body = in.reportText;
    // The pair goes first: replacing lone "\r" before it would turn each "\r\n" into two breaks
    // and add a blank line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = body.split(QLatin1Char('\n'));

    std::vector<FlowItem> flow;
    auto add = [&](bool bold, float size, const QString &text) { appendText(doc, flow, bold, size, toWinAnsi(text)); };

    add(true, 18, in.isMakerAccount ? QString::fromUtf8("FOLVARIN - Relatório ENI vs LDA")
                                    : QString::fromUtf8("Relatório ENI vs LDA"));
    flow.push_back(gap(6));
    add(false, 12, QStringLiteral("Empresa: ") + empresa);
    if (!cliente.trimmed().isEmpty())
        add(false, 12, QStringLiteral("Cliente: ") + cliente);
    if (!email.trimmed().isEmpty())
        add(false, 12, QStringLiteral("Email: ") + email);
    add(false, 12, (in.isMakerAccount ? QStringLiteral("Consultor") : QStringLiteral("Autor")) + QStringLiteral(": ")
                       + author);
    add(false, 12, QStringLiteral("Ano: ") + QString::number(in.ano));
    add(false, 12, QStringLiteral("Gerado em: ") + geradoEm);
    flow.push_back(gap(12));
    flow.push_back(divider());
    flow.push_back(gap(8));

    // A heading is a number, a dot and white space: "1. Objetivo" matches, while "Ano 1" and an
    // amount such as "1.234" do not. The section titles of the report text depend on this form to
    // come out bold.
    static const QRegularExpression heading(QStringLiteral("^\\s*\\d+\\.\\s+"));
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    // The body as given; the text's own final line break leaves no block behind it.
    qsizetype count = lines.size();
    if (count > 0 && lines.last().isEmpty())
        --count;
    for (qsizetype i = 0; i < count; ++i) {
        QString line = _pdfSanitize(lines.at(i));
        // Stripping the end first makes a line of spaces count as blank, which adds a 6-point gap
        // instead of text.
        line.remove(trailing);
        if (line.isEmpty()) {
            flow.push_back(gap(6));
            continue;
        }
        const bool isHeading = heading.match(line).hasMatch();
        // When a heading wraps, its last line carries the keep: the 4-point gap plus one
        // 12.5-point body line, 16.5 in all.
        add(isHeading, isHeading ? 11 : 10, line);
        if (isHeading)
            flow.back().keep = 4 + 10 * kLineFactor;
        flow.push_back(gap(4));
    }

    // Pages: each item goes where it fits above the footer band; a gap that does not fit ends the page.
    const float top = kPageHeight - kMarginTop;
    // 36 + 25.25 = 61.25, the lowest point an item may reach.
    const float bottom = kMarginBottom + kFooterBand;
    // The pages point into flow, so nothing may be added to flow from here on: a reallocation
    // would leave the pointers dangling.
    std::vector<std::vector<std::pair<const FlowItem *, float>>> pages(1);
    float y = top;
    for (const FlowItem &item : flow) {
        const float h = itemHeight(item);
        // An 11-point heading needs 13.75 + 16.5 = 30.25 points: at y = 90 it would end at 59.75,
        // under 61.25, so it moves to the next page.
        if (y - h - item.keep < bottom) {
            pages.emplace_back();
            y = top;
            if (item.type == FlowItem::Gap)
                continue;
        }
        pages.back().push_back({&item, y});
        y -= h;
    }

    const QByteArray footerLeft = toWinAnsi(in.isMakerAccount ? QStringLiteral("FOLVARIN")
                                                              : QString::fromUtf8("Relatório Técnico"));
    const int total = int(pages.size());
    for (int n = 0; n < total; ++n) {
        if (!doc.addPage(kPageWidth, kPageHeight))
            return std::nullopt;
        for (const auto &[item, itemTop] : pages[size_t(n)]) {
            if (item->type == FlowItem::Text) {
                // The baseline sits one font size below the line's top.
                doc.drawText(kMarginLeft, itemTop - item->size, item->text, item->bold, item->size);
            } else if (item->type == FlowItem::Divider) {
                doc.drawRule(kMarginLeft, kPageWidth - kMarginRight, itemTop - 0.5f, 0.6f, 0.75f);
            }
        }
        const float footerBaseline = kMarginBottom + 2;
        // 38 + 11.25 + 4 = 53.25, which leaves 8 points between the rule and the lowest flow item.
        const float footerRule = footerBaseline + kFooterSize * kLineFactor + 4;
        doc.drawRule(kMarginLeft, kPageWidth - kMarginRight, footerRule, 0.6f, 0.75f);
        doc.drawText(kMarginLeft, footerBaseline, footerLeft, false, kFooterSize, 0.35f);
        const QByteArray right = toWinAnsi(QString::fromUtf8("Página %1/%2").arg(n + 1).arg(total));
        // Right-aligned by measuring the text first, so the start moves left as the page numbers
        // get longer.
        doc.drawText(kPageWidth - kMarginRight - doc.width(right, false, kFooterSize), footerBaseline, right, false,
                     kFooterSize, 0.35f);
    }

    // The author as the report's author line names it.
    doc.setInfo(QString::fromUtf8("Relatório ENI vs LDA"), in.authorLabel);
    return doc.save();
}

} // namespace folvarin
