#include "simulators/eni_lda_pdf.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <hpdf.h>

#include <memory>
#include <vector>

namespace folvarin {

namespace {

// Windows-1252 bytes 0x80-0x9F that are not Latin-1.
const QHash<char32_t, char> &winAnsiHigh()
{
    static const QHash<char32_t, char> map = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'},
        {0x2020, '\x86'}, {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'},
        {0x2039, '\x8B'}, {0x0152, '\x8C'}, {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'},
        {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'},
        {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'}, {0x0153, '\x9C'},
        {0x017E, '\x9E'}, {0x0178, '\x9F'},
    };
    return map;
}

// Close texts for characters the encoding lacks.
const QHash<char32_t, const char *> &asciiStandIns()
{
    static const QHash<char32_t, const char *> map = {
        {0x2192, "->"}, {0x2190, "<-"}, {0x2194, "<->"}, {0x21D2, "=>"}, {0x21D0, "<="}, {0x21D4, "<=>"},
        {0x2264, "<="}, {0x2265, ">="}, {0x2260, "!="}, {0x2248, "~"},  {0x2212, "-"},  {0x2010, "-"},
        {0x2011, "-"},  {0x2012, "-"},  {0x2015, "\x97"}, {0x2032, "'"}, {0x2033, "\""}, {0x2713, "v"},
        {0x2714, "v"},  {0x2717, "x"},  {0x2718, "x"},  {0x2219, "\x95"}, {0x25CF, "\x95"}, {0x25AA, "\x95"},
        {0x200B, ""},   {0x200C, ""},   {0x200D, ""},   {0x2060, ""},   {0xFEFF, ""},
    };
    return map;
}

// One code point in Windows-1252, or nothing when it has no byte there.
bool appendDirect(char32_t c, QByteArray &out)
{
    if (c == U'\t') {
        out += ' ';
        return true;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return true; // controls carry nothing to print
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out += char(c);
        return true;
    }
    const auto high = winAnsiHigh().constFind(c);
    if (high != winAnsiHigh().constEnd()) {
        out += high.value();
        return true;
    }
    return false;
}

bool isSpaceLike(char32_t c)
{
    return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct DocDeleter {
    void operator()(HPDF_Doc d) const { HPDF_Free(d); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter>;

void onError(HPDF_STATUS error, HPDF_STATUS detail, void *userData)
{
    Q_UNUSED(detail);
    auto *first = static_cast<HPDF_STATUS *>(userData);
    if (*first == HPDF_OK)
        *first = error;
}

constexpr float kPageWidth = 595.28f;
constexpr float kPageHeight = 841.89f;
constexpr float kMarginLeft = 32;
constexpr float kMarginTop = 36;
constexpr float kMarginRight = 32;
constexpr float kMarginBottom = 36;
constexpr float kFooterSize = 9;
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

class Writer
{
public:
    explicit Writer(HPDF_Doc doc)
    {
        m_regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
        m_bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    }

    bool ok() const { return m_regular && m_bold; }
    HPDF_Font font(bool bold) const { return bold ? m_bold : m_regular; }

    float width(const QByteArray &text, bool bold, float size) const
    {
        if (text.isEmpty())
            return 0;
        const HPDF_TextWidth tw = HPDF_Font_TextWidth(font(bold), reinterpret_cast<const HPDF_BYTE *>(text.constData()),
                                                      HPDF_UINT(text.size()));
        return float(tw.width) * size / 1000.0f;
    }

    // Greedy word wrap to `maxWidth`; a word wider than the line is cut where it must be.
    std::vector<QByteArray> wrap(const QByteArray &text, bool bold, float size, float maxWidth) const
    {
        std::vector<QByteArray> lines;
        QByteArray line;
        const QList<QByteArray> words = text.split(' ');
        for (const QByteArray &word : words) {
            QByteArray candidate = line.isEmpty() ? word : line + ' ' + word;
            if (width(candidate, bold, size) <= maxWidth) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.push_back(line);
            line = word;
            while (width(line, bold, size) > maxWidth && line.size() > 1) {
                qsizetype cut = line.size() - 1;
                while (cut > 1 && width(line.left(cut), bold, size) > maxWidth)
                    --cut;
                lines.push_back(line.left(cut));
                line = line.mid(cut);
            }
        }
        if (!line.isEmpty() || lines.empty())
            lines.push_back(line);
        return lines;
    }

    void appendText(std::vector<FlowItem> &out, bool bold, float size, const QByteArray &bytes) const
    {
        for (const QByteArray &l : wrap(bytes, bold, size, kPageWidth - kMarginLeft - kMarginRight)) {
            FlowItem item;
            item.type = FlowItem::Text;
            item.bold = bold;
            item.size = size;
            item.text = l;
            out.push_back(item);
        }
    }

private:
    HPDF_Font m_regular = nullptr;
    HPDF_Font m_bold = nullptr;
};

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

void drawLine(HPDF_Page page, float y)
{
    HPDF_Page_SetLineWidth(page, 0.6f);
    HPDF_Page_SetRGBStroke(page, 0.75f, 0.75f, 0.75f);
    HPDF_Page_MoveTo(page, kMarginLeft, y);
    HPDF_Page_LineTo(page, kPageWidth - kMarginRight, y);
    HPDF_Page_Stroke(page);
}

void drawText(HPDF_Page page, HPDF_Font font, float size, float x, float baseline, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, size);
    HPDF_Page_TextOut(page, x, baseline, text.constData());
    HPDF_Page_EndText(page);
}

} // namespace

QString _pdfSanitize(const QString &text)
{
    static const QHash<QChar, QChar> plain = [] {
        QHash<QChar, QChar> m;
        const struct {
            char base;
            const char *accented;
        } table[] = {{'a', "áàâãä"}, {'A', "ÁÀÂÃÄ"}, {'e', "éèêë"}, {'E', "ÉÈÊË"}, {'i', "íìîï"},
                     {'I', "ÍÌÎÏ"},  {'o', "óòôõö"}, {'O', "ÓÒÔÕÖ"}, {'u', "úùûü"}, {'U', "ÚÙÛÜ"}};
        for (const auto &row : table) {
            for (QChar c : QString::fromUtf8(row.accented))
                m.insert(c, QLatin1Char(row.base));
        }
        return m;
    }();
    QString out = text;
    for (QChar &c : out) {
        const auto it = plain.constFind(c);
        if (it != plain.constEnd())
            c = it.value();
    }
    return out;
}

QByteArray toWinAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (appendDirect(c, out))
            continue;
        const auto standIn = asciiStandIns().constFind(c);
        if (standIn != asciiStandIns().constEnd()) {
            out += standIn.value();
            continue;
        }
        if (isSpaceLike(c)) {
            out += ' ';
            continue;
        }
        // Letters with marks the encoding lacks keep their base letter (ő -> o, ﬁ -> fi).
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        QByteArray base;
        bool any = false;
        for (char32_t d : decomposed.toUcs4()) {
            if (d >= 0x0300 && d <= 0x036F)
                continue;
            QByteArray one;
            if (d != c && appendDirect(d, one) && !one.isEmpty()) {
                base += one;
                any = true;
            }
        }
        out += any ? base : QByteArray("?");
    }
    return out;
}

std::optional<QByteArray> _styledPdfBytes(const EniLdaPdfInput &in)
{
    HPDF_STATUS firstError = HPDF_OK;
    DocPtr doc(HPDF_New(&onError, &firstError));
    if (!doc)
        return std::nullopt;
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    Writer w(doc.get());
    if (!w.ok() || firstError != HPDF_OK)
        return std::nullopt;

    const QString empresa = _pdfSanitize(in.empresaNome);
    const QString cliente = _pdfSanitize(in.clienteNome);
    const QString email = _pdfSanitize(in.clienteEmail);
    const QString author = _pdfSanitize(in.authorLabel);
    const QString geradoEm = in.now.toIsoString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(16);

    QString body = in.reportText;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = body.split(QLatin1Char('\n'));

    std::vector<FlowItem> flow;
    auto add = [&](bool bold, float size, const QString &text) { w.appendText(flow, bold, size, toWinAnsi(text)); };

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

    static const QRegularExpression heading(QStringLiteral("^\\s*\\d+\\.\\s+"));
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    // The body as given; the text's own final line break leaves no block behind it.
    qsizetype count = lines.size();
    if (count > 0 && lines.last().isEmpty())
        --count;
    for (qsizetype i = 0; i < count; ++i) {
        QString line = _pdfSanitize(lines.at(i));
        line.remove(trailing);
        if (line.isEmpty()) {
            flow.push_back(gap(6));
            continue;
        }
        const bool isHeading = heading.match(line).hasMatch();
        add(isHeading, isHeading ? 11 : 10, line);
        if (isHeading)
            flow.back().keep = 4 + 10 * kLineFactor;
        flow.push_back(gap(4));
    }

    // Pages: each item goes where it fits above the footer band; a gap that does not fit ends the page.
    const float top = kPageHeight - kMarginTop;
    const float bottom = kMarginBottom + kFooterBand;
    std::vector<std::vector<std::pair<const FlowItem *, float>>> pages(1);
    float y = top;
    for (const FlowItem &item : flow) {
        const float h = itemHeight(item);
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
        HPDF_Page page = HPDF_AddPage(doc.get());
        if (!page)
            return std::nullopt;
        HPDF_Page_SetWidth(page, kPageWidth);
        HPDF_Page_SetHeight(page, kPageHeight);
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        for (const auto &[item, itemTop] : pages[size_t(n)]) {
            if (item->type == FlowItem::Text) {
                // The baseline sits one font size below the line's top.
                drawText(page, w.font(item->bold), item->size, kMarginLeft, itemTop - item->size, item->text);
            } else if (item->type == FlowItem::Divider) {
                drawLine(page, itemTop - 0.5f);
            }
        }
        const float footerBaseline = kMarginBottom + 2;
        drawLine(page, footerBaseline + kFooterSize * kLineFactor + 4);
        HPDF_Page_SetRGBFill(page, 0.35f, 0.35f, 0.35f);
        drawText(page, w.font(false), kFooterSize, kMarginLeft, footerBaseline, footerLeft);
        const QByteArray right = toWinAnsi(QString::fromUtf8("Página %1/%2").arg(n + 1).arg(total));
        drawText(page, w.font(false), kFooterSize, kPageWidth - kMarginRight - w.width(right, false, kFooterSize),
                 footerBaseline, right);
    }

    const QByteArray title = toWinAnsi(QString::fromUtf8("Relatório ENI vs LDA"));
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_TITLE, title.constData());
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, "Folvarin");
    if (firstError != HPDF_OK || HPDF_SaveToStream(doc.get()) != HPDF_OK)
        return std::nullopt;
    HPDF_UINT32 size = HPDF_GetStreamSize(doc.get());
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    HPDF_UINT32 read = size;
    const HPDF_STATUS status = HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE *>(bytes.data()), &read);
    // The whole stream read ends with the stream's end-of-data status.
    if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || read != size || size == 0)
        return std::nullopt;
    return bytes;
}

} // namespace folvarin
