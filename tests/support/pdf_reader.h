#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace folvarin::test {

// One word as poppler places it: its box in points from the page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
    int page = 0; // from 0
};

// A PDF as poppler's own tools read it (pdftotext, pdftotext -bbox, pdfinfo).
struct PdfRead {
    QString text;          // pdftotext -layout, UTF-8
    QString info;          // pdfinfo
    QList<QSizeF> pages;   // each page's size in points
    QList<PdfWord> words;  // in reading order

    // A field of pdfinfo ("Title", "Author", "Pages"), trimmed; empty when absent.
    QString infoField(const QString &name) const;
    // The words not inside their page less `margins` (points), as "word (x0,y0 x1,y1)".
    QStringList wordsOutside(const QMarginsF &margins) const;
    // pdftotext's lines, trimmed, the empty ones left out.
    QStringList lines() const;
};

// What a poppler tool printed run with `args`; null, with the reason in `why`, when it is missing
// or fails.
std::optional<QString> popplerOutput(const QString &tool, const QStringList &args, QString *why = nullptr);

// Whether pdftotext and pdfinfo are installed.
bool popplerInstalled();

// The file read by poppler; null, with the reason in `why`, when a tool is missing or fails.
std::optional<PdfRead> readPdfFile(const QString &path, QString *why = nullptr);
// The bytes written to a temporary file, then read as above.
std::optional<PdfRead> readPdfBytes(const QByteArray &pdf, QString *why = nullptr);

} // namespace folvarin::test
