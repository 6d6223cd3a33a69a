#pragma once

#include "model/timestamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace folvarin {

// What the comparison's PDF shows besides the report text.
struct EniLdaPdfInput {
    int ano = 0;
    QString authorLabel;
    QString clienteEmail;
    QString empresaNome;
    QString clienteNome;
    bool isMakerAccount = false;
    QString reportText;
    Timestamp now;
};

// The report as an A4 PDF in the standard Helvetica fonts (not embedded, WinAnsiEncoding), flowing
// over as many pages as it needs, each with a "Página n/N" footer; its Author is the author label.
// Null when the writer fails.
std::optional<QByteArray> _styledPdfBytes(const EniLdaPdfInput &input);

// The text as the PDF's fonts can show it: every letter their encoding holds stays (ã, ç, é, ó, €,
// the dashes and curly quotes); only what it lacks is replaced by a close text ("→" as "->") or "?".
QString _pdfSanitize(const QString &text);

} // namespace folvarin
