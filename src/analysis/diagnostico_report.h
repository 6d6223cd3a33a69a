#pragma once

#include "analysis/diagnostico_figures.h"
#include "model/export/export_identity.h"
#include "model/export/file_result.h"
#include "model/export/user_file_context.h"
#include "model/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace folvarin {

// The diagnosis as a Portuguese plain-text report, and its .txt and one-page PDF files.
class DiagnosticoReport
{
public:
    // The seven header lines, from "FOLVARIN — Diagnóstico" to "—".
    static QStringList header(const QString &nome, const DiagnosticoResultado &r, const Timestamp &pedidoEm,
                              const Timestamp &emitidoEm);
    // The body, every line ended by a line feed.
    static QString _buildTextoDiagnostico(const QStringList &planLines, const QStringList &alertLines, int ano,
                                          const QString &nome, const DiagnosticoResultado &r,
                                          const Timestamp &pedidoEm);
    // Header lines, a line feed, then the body.
    static QString reportText(const QString &nome, const DiagnosticoResultado &r, const Timestamp &pedidoEm,
                              const Timestamp &emitidoEm);
    // "- RISCO: <msg>" per alert
    static QStringList alertLines(const DiagnosticoResultado &r);

    // diagnostico_<safe name>_<YYYY-MM><extension>
    static QString fileName(const QString &nome, int ano, int mes, const QString &extension);
    // Other accounts keep the product word out of the name: every "folvarin", any case, becomes "relatorio".
    static QString nameFor(const QString &fileName, const ExportIdentity &identity);

    // The documents folder, then Folvarin/Diagnosticos and the user's own folder, so accounts never
    // share reports.
    static QString _defaultExportDir(const UserFileContext &ctx);

    // Write into the export folder (created when missing), replacing a file of the same name,
    // whole or not at all. Other accounts' files begin with the author line and an empty line.
    static FileResult _saveTxtReport(const QString &fileName, const QString &text, const UserFileContext &ctx);
    // The PDF's Author is the author line's e-mail, or "Folvarin" for the maker's own account.
    static FileResult _savePdfReport(const QString &fileName, const QString &text, const QString &title,
                                     const UserFileContext &ctx);
    // "Diagnóstico — <nome> — <YYYY-MM>", the PDF's Title.
    static QString pdfTitle(const QString &nome, int ano, int mes);

    // A one-page A4 PDF of the text in Helvetica 10 pt (WinAnsi: accents, "€", dashes and bullets
    // as they are), every line wrapped inside the margins: at most 60 lines, and fewer when their
    // wrapped rows would not fit the page, then the truncation line. Empty when the writer fails.
    static QByteArray _simplePdfFromText(const QString &text, const QString &title, const QString &author);

    static constexpr int kPdfMaxLines = 60;
};

} // namespace folvarin
