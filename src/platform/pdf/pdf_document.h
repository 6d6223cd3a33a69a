#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace folvarin {

// The text in Windows-1252, the encoding of the standard PDF fonts. What it lacks becomes a close
// text ("→" as "->", "ő" as "o", a non-breaking hyphen as "-") or "?", never dropped unseen; a tab
// becomes a space and the other control characters carry nothing.
QByteArray toWinAnsi(const QString &text);

// The text as the standard fonts show it: every character Windows-1252 holds stays (ã, ç, é, €,
// the dashes, the curly quotes), the rest is replaced as toWinAnsi does.
QString fromWinAnsi(const QByteArray &bytes);

// A PDF in the standard Helvetica fonts (regular and bold, WinAnsiEncoding, not embedded), made
// with libharu. Texts are drawn and measured as toWinAnsi gives them.
class PdfDocument
{
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // False once the library failed; such a document gives no bytes.
    bool ok() const;

    // The width in points of the text set in the font.
    float width(const QByteArray &winAnsi, bool bold, float size) const;
    // Greedy word wrap to `maxWidth`; a word wider than the line is cut where it must be.
    std::vector<QByteArray> wrap(const QByteArray &winAnsi, bool bold, float size, float maxWidth) const;

    // A new page of that size (points); the drawing calls go to it.
    bool addPage(float width, float height);
    // `gray` from 0 (black) to 1 (white).
    void drawText(float x, float baseline, const QByteArray &winAnsi, bool bold, float size, float gray = 0);
    void drawRule(float x1, float x2, float y, float lineWidth, float gray);

    // The document's Title and Author, in full Unicode (written as UTF-16 text strings, so an
    // accent or a "€" reads right in a viewer's properties), and "Folvarin" as its Creator.
    void setInfo(const QString &title, const QString &author);

    // The whole file; null when the library failed at any step.
    std::optional<QByteArray> save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace folvarin
