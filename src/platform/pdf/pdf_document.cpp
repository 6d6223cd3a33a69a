/*
 * Converts text to and from the one-byte encoding of the standard PDF fonts, and lays it out and
 * draws it into a PDF held in memory. Callers convert with toWinAnsi first, then measure and wrap
 * those bytes, add a page, draw on it and at the end take the file from save(). The libharu calls
 * go through a table of functions bound once per run. Drawing calls report nothing themselves: the
 * error handler notes the first failure in the document's state, and ok(), addPage() and save()
 * read it from there.
 */
#include "platform/pdf/pdf_document.h"

#include "platform/dynamic_library.h"

#include <QHash>

#include <hpdf.h>

#include <optional>

namespace folvarin {

namespace {

// Windows-1252 bytes 0x80-0x9F that are not Latin-1.
const QHash<char32_t, char> &winAnsiHighBytes()
{
    // Keyed by code point: U+20AC gives byte 0x80. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
    // entry. fromWinAnsi turns this map round, so a byte may appear here only once.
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
const QHash<char32_t, const char *> &winAnsiStandIns()
{
    // These values go to the output as they are, so they must already be Windows-1252: "\x97" is
    // the em dash and "\x95" the bullet. The empty ones let zero-width characters vanish instead
    // of turning into "?".
    static const QHash<char32_t, const char *> map = {
        {0x2192, "->"}, {0x2190, "<-"}, {0x2194, "<->"}, {0x21D2, "=>"}, {0x21D0, "<="}, {0x21D4, "<=>"},
        {0x2264, "<="}, {0x2265, ">="}, {0x2260, "!="}, {0x2248, "~"},  {0x2212, "-"},  {0x2010, "-"},
        {0x2011, "-"},  {0x2012, "-"},  {0x2015, "\x97"}, {0x2032, "'"}, {0x2033, "\""}, {0x2713, "v"},
        {0x2714, "v"},  {0x2717, "x"},  {0x2718, "x"},  {0x2219, "\x95"}, {0x25CF, "\x95"}, {0x25AA, "\x95"},
        {0x200B, ""},   {0x200C, ""},   {0x200D, ""},   {0x2060, ""},   {0xFEFF, ""},
    };
    return map;
}

// One code point in Windows-1252, or false when it has no byte there.
bool appendWinAnsi(char32_t c, QByteArray &out)
{
    if (c == U'\t') {
        out += ' ';
        return true;
    }
    // True although nothing is appended: the character counts as handled, so toWinAnsi puts no "?"
    // for it. Line feeds go this way too, so text has to be split into lines before it is
    // converted.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return true; // controls carry nothing to print
    // In these two ranges the byte equals the code point: U+00E9 becomes 0xE9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out += char(c);
        return true;
    }
    const auto high = winAnsiHighBytes().constFind(c);
    if (high != winAnsiHighBytes().constEnd()) {
        out += high.value();
        return true;
    }
    return false;
}

bool isSpaceLike(char32_t c)
{
    return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void *userData)
{
    Q_UNUSED(detail);
    // Only the first error is kept, as later ones may merely follow from it. The handler returns
    // normally, so the failed libharu call returns to its caller and the program goes on.
    auto *first = static_cast<HPDF_STATUS *>(userData);
    if (*first == HPDF_OK)
        *first = error;
}

// libharu is opened at the first document rather than at the program's start: most runs write no
// PDF. The functions the program calls, each under its own name.
struct Haru {
    decltype(&::HPDF_New) HPDF_New = nullptr;
    decltype(&::HPDF_SetCompressionMode) HPDF_SetCompressionMode = nullptr;
    decltype(&::HPDF_UseUTFEncodings) HPDF_UseUTFEncodings = nullptr;
    decltype(&::HPDF_SetCurrentEncoder) HPDF_SetCurrentEncoder = nullptr;
    decltype(&::HPDF_GetFont) HPDF_GetFont = nullptr;
    decltype(&::HPDF_Free) HPDF_Free = nullptr;
    decltype(&::HPDF_Font_TextWidth) HPDF_Font_TextWidth = nullptr;
    decltype(&::HPDF_AddPage) HPDF_AddPage = nullptr;
    decltype(&::HPDF_Page_SetWidth) HPDF_Page_SetWidth = nullptr;
    decltype(&::HPDF_Page_SetHeight) HPDF_Page_SetHeight = nullptr;
    decltype(&::HPDF_Page_SetGrayFill) HPDF_Page_SetGrayFill = nullptr;
    decltype(&::HPDF_Page_BeginText) HPDF_Page_BeginText = nullptr;
    decltype(&::HPDF_Page_SetFontAndSize) HPDF_Page_SetFontAndSize = nullptr;
    decltype(&::HPDF_Page_TextOut) HPDF_Page_TextOut = nullptr;
    decltype(&::HPDF_Page_EndText) HPDF_Page_EndText = nullptr;
    decltype(&::HPDF_Page_SetLineWidth) HPDF_Page_SetLineWidth = nullptr;
    decltype(&::HPDF_Page_SetGrayStroke) HPDF_Page_SetGrayStroke = nullptr;
    decltype(&::HPDF_Page_MoveTo) HPDF_Page_MoveTo = nullptr;
    decltype(&::HPDF_Page_LineTo) HPDF_Page_LineTo = nullptr;
    decltype(&::HPDF_Page_Stroke) HPDF_Page_Stroke = nullptr;
    decltype(&::HPDF_SetInfoAttr) HPDF_SetInfoAttr = nullptr;
    decltype(&::HPDF_SaveToStream) HPDF_SaveToStream = nullptr;
    decltype(&::HPDF_GetStreamSize) HPDF_GetStreamSize = nullptr;
    decltype(&::HPDF_ReadFromStream) HPDF_ReadFromStream = nullptr;
};

// Debian's libhpdf-dev links against this name.
constexpr const char *kLibhpdf = "libhpdf-2.3.0.so";

std::optional<Haru> openHaru()
{
    DynamicLibrary library(kLibhpdf, "libharu");
    if (!library.isOpen())
        return std::nullopt;
    Haru l;
    library.need("HPDF_New", l.HPDF_New);
    library.need("HPDF_SetCompressionMode", l.HPDF_SetCompressionMode);
    library.need("HPDF_UseUTFEncodings", l.HPDF_UseUTFEncodings);
    library.need("HPDF_SetCurrentEncoder", l.HPDF_SetCurrentEncoder);
    library.need("HPDF_GetFont", l.HPDF_GetFont);
    library.need("HPDF_Free", l.HPDF_Free);
    library.need("HPDF_Font_TextWidth", l.HPDF_Font_TextWidth);
    library.need("HPDF_AddPage", l.HPDF_AddPage);
    library.need("HPDF_Page_SetWidth", l.HPDF_Page_SetWidth);
    library.need("HPDF_Page_SetHeight", l.HPDF_Page_SetHeight);
    library.need("HPDF_Page_SetGrayFill", l.HPDF_Page_SetGrayFill);
    library.need("HPDF_Page_BeginText", l.HPDF_Page_BeginText);
    library.need("HPDF_Page_SetFontAndSize", l.HPDF_Page_SetFontAndSize);
    library.need("HPDF_Page_TextOut", l.HPDF_Page_TextOut);
    library.need("HPDF_Page_EndText", l.HPDF_Page_EndText);
    library.need("HPDF_Page_SetLineWidth", l.HPDF_Page_SetLineWidth);
    library.need("HPDF_Page_SetGrayStroke", l.HPDF_Page_SetGrayStroke);
    library.need("HPDF_Page_MoveTo", l.HPDF_Page_MoveTo);
    library.need("HPDF_Page_LineTo", l.HPDF_Page_LineTo);
    library.need("HPDF_Page_Stroke", l.HPDF_Page_Stroke);
    library.need("HPDF_SetInfoAttr", l.HPDF_SetInfoAttr);
    library.need("HPDF_SaveToStream", l.HPDF_SaveToStream);
    library.need("HPDF_GetStreamSize", l.HPDF_GetStreamSize);
    library.need("HPDF_ReadFromStream", l.HPDF_ReadFromStream);
    // A partly bound table is never handed out, so code that has a Haru calls its pointers without
    // testing each one.
    if (!library.complete())
        return std::nullopt;
    return l;
}

// Null when the library cannot be opened: no document is then made.
const Haru *haru()
{
    // Tried once per run; a failure is remembered too, and every later document is then not ok().
    static const std::optional<Haru> l = openHaru();
    return l ? &*l : nullptr;
}

} // namespace

QByteArray toWinAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (appendWinAnsi(c, out))
            continue;
        const auto standIn = winAnsiStandIns().constFind(c);
        if (standIn != winAnsiStandIns().constEnd()) {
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
        for (char32_t d : decomposed.toUcs4()) {
            // ő decomposes into o and U+030B; the mark is skipped here and o remains. A character
            // that does not decompose comes back as itself, is skipped as well, and the empty base
            // then gives "?".
            if ((d >= 0x0300 && d <= 0x036F) || d == c)
                continue;
            appendWinAnsi(d, base);
        }
        out += base.isEmpty() ? QByteArray("?") : base;
    }
    return out;
}

QString fromWinAnsi(const QByteArray &bytes)
{
    // The reverse of winAnsiHighBytes, built on the first call.
    static const QHash<char, char32_t> high = [] {
        QHash<char, char32_t> m;
        for (auto it = winAnsiHighBytes().constBegin(); it != winAnsiHighBytes().constEnd(); ++it)
            m.insert(it.value(), it.key());
        return m;
    }();
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // Where char is signed, 0x80 reads as -128 and would miss the range test below; the map
        // lookup keeps the plain char, which is its key type.
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 0x80 && byte < 0xA0) {
            const char32_t cp = high.value(b, U'?'); // five bytes there name no character
            out += QString::fromUcs4(&cp, 1);
        } else {
            out += QChar(byte);
        }
    }
    return out;
}

struct PdfDocument::Impl {
    const Haru *h = haru();
    // libharu holds this field's address as the handler's user data, so it must not move while doc
    // lives; that is why Impl sits on the heap and the document cannot be copied.
    HPDF_STATUS firstError = HPDF_OK;
    HPDF_Doc doc = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    // Owned by doc. Null until the first addPage, and the drawing calls then do nothing.
    HPDF_Page page = nullptr;

    HPDF_Font font(bool isBold) const { return isBold ? bold : regular; }
};

PdfDocument::PdfDocument()
    : d(std::make_unique<Impl>())
{
    // Leaving here or after HPDF_New keeps doc null, which makes ok() false and gives the
    // destructor nothing to free.
    if (!d->h)
        return;
    d->doc = d->h->HPDF_New(&onHaruError, &d->firstError);
    if (!d->doc)
        return;
    d->h->HPDF_SetCompressionMode(d->doc, HPDF_COMP_ALL);
    // The document's own strings (title, author) as Unicode; the page text keeps the standard fonts.
    d->h->HPDF_UseUTFEncodings(d->doc);
    // Works only after HPDF_UseUTFEncodings, which registers the encoder named here.
    d->h->HPDF_SetCurrentEncoder(d->doc, "UTF-8");
    // A font that cannot be had stays null and is caught by ok(), not here.
    d->regular = d->h->HPDF_GetFont(d->doc, "Helvetica", "WinAnsiEncoding");
    d->bold = d->h->HPDF_GetFont(d->doc, "Helvetica-Bold", "WinAnsiEncoding");
}

PdfDocument::~PdfDocument()
{
    if (d->doc)
        d->h->HPDF_Free(d->doc);
}

bool PdfDocument::ok() const
{
    // firstError is never set back, so a document that failed once stays failed.
    return d->doc && d->regular && d->bold && d->firstError == HPDF_OK;
}

float PdfDocument::width(const QByteArray &winAnsi, bool bold, float size) const
{
    // With a failed document every text measures 0, so wrap() finds that all fits and still ends.
    if (winAnsi.isEmpty() || !ok())
        return 0;
    const HPDF_TextWidth tw = d->h->HPDF_Font_TextWidth(d->font(bold), reinterpret_cast<const HPDF_BYTE *>(winAnsi.constData()),
                                                  HPDF_UINT(winAnsi.size()));
    // libharu sums the glyph widths in thousandths of the font size: a sum of 5000 at size 12
    // gives 5000 * 12 / 1000 = 60 points.
    return float(tw.width) * size / 1000.0f;
}

std::vector<QByteArray> PdfDocument::wrap(const QByteArray &winAnsi, bool bold, float size, float maxWidth) const
{
    std::vector<QByteArray> lines;
    QByteArray line;
    // Two spaces in a row yield an empty word, which keeps the second space inside a line; leading
    // spaces are lost, since an empty line takes its word without one. The non-breaking space 0xA0
    // does not split.
    for (const QByteArray &word : winAnsi.split(' ')) {
        const QByteArray candidate = line.isEmpty() ? word : line + ' ' + word;
        if (width(candidate, bold, size) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines.push_back(line);
        line = word;
        // Each pass cuts off the longest start that fits but at least one byte, so the loop ends
        // even when no character fits: "abc" at width 0 gives "a", "b", "c". One byte is one
        // character here, so a cut never splits one. The rest stays in line, and following words
        // may join it.
        while (width(line, bold, size) > maxWidth && line.size() > 1) {
            qsizetype cut = line.size() - 1;
            while (cut > 1 && width(line.left(cut), bold, size) > maxWidth)
                --cut;
            lines.push_back(line.left(cut));
            line = line.mid(cut);
        }
    }
    // An empty text gives one empty line, so the result is never an empty list.
    if (!line.isEmpty() || lines.empty())
        lines.push_back(line);
    return lines;
}

bool PdfDocument::addPage(float width, float height)
{
    if (!ok())
        return false;
    d->page = d->h->HPDF_AddPage(d->doc);
    if (!d->page)
        return false;
    d->h->HPDF_Page_SetWidth(d->page, width);
    d->h->HPDF_Page_SetHeight(d->page, height);
    // The setters' results are not read; a size libharu refuses reaches firstError through the
    // handler and shows here.
    return ok();
}

void PdfDocument::drawText(float x, float baseline, const QByteArray &winAnsi, bool bold, float size, float gray)
{
    if (winAnsi.isEmpty() || !d->page)
        return;
    // Set on each call, because the gray stays in force on the page after the text ends.
    d->h->HPDF_Page_SetGrayFill(d->page, gray);
    d->h->HPDF_Page_BeginText(d->page);
    d->h->HPDF_Page_SetFontAndSize(d->page, d->font(bold), size);
    // libharu reads up to the first zero byte; toWinAnsi leaves none, as it drops control
    // characters. Coordinates count from the page's lower left corner.
    d->h->HPDF_Page_TextOut(d->page, x, baseline, winAnsi.constData());
    d->h->HPDF_Page_EndText(d->page);
}

void PdfDocument::drawRule(float x1, float x2, float y, float lineWidth, float gray)
{
    if (!d->page)
        return;
    // Width and gray come before MoveTo: that call opens a path, within which libharu refuses such
    // settings until Stroke closes it.
    d->h->HPDF_Page_SetLineWidth(d->page, lineWidth);
    d->h->HPDF_Page_SetGrayStroke(d->page, gray);
    d->h->HPDF_Page_MoveTo(d->page, x1, y);
    d->h->HPDF_Page_LineTo(d->page, x2, y);
    d->h->HPDF_Page_Stroke(d->page);
}

void PdfDocument::setInfo(const QString &title, const QString &author)
{
    if (!d->doc)
        return;
    d->h->HPDF_SetInfoAttr(d->doc, HPDF_INFO_TITLE, title.toUtf8().constData());
    d->h->HPDF_SetInfoAttr(d->doc, HPDF_INFO_AUTHOR, author.toUtf8().constData());
    d->h->HPDF_SetInfoAttr(d->doc, HPDF_INFO_CREATOR, "Folvarin");
}

std::optional<QByteArray> PdfDocument::save()
{
    // firstError is read again after ok() because writing the stream can itself fail. An error in
    // any earlier drawing call also ends here, with no bytes.
    if (!ok() || d->h->HPDF_SaveToStream(d->doc) != HPDF_OK || d->firstError != HPDF_OK)
        return std::nullopt;
    const HPDF_UINT32 size = d->h->HPDF_GetStreamSize(d->doc);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the bytes copied, so a short read can be
    // told below.
    HPDF_UINT32 read = size;
    const HPDF_STATUS status = d->h->HPDF_ReadFromStream(d->doc, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &read);
    // The whole stream read ends with the stream's end-of-data status.
    if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || read != size || size == 0)
        return std::nullopt;
    return bytes;
}

} // namespace folvarin
