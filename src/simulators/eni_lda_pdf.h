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
// over as many pages as it needs, each with a "Página n/N" footer. Null when the writer fails.
std::optional<QByteArray> _styledPdfBytes(const EniLdaPdfInput &input);

// The 44 accented vowels (á à â ã ä and the rest, both cases) as their plain vowel; nothing else.
QString _pdfSanitize(const QString &text);

// The text in Windows-1252, the encoding of the standard fonts; what it lacks becomes a close
// ASCII text ("→" as "->", a non-breaking hyphen as "-") or "?", never dropped unseen.
QByteArray toWinAnsi(const QString &text);

} // namespace folvarin
