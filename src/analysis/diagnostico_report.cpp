/*
 * Turns one computed diagnosis into Portuguese plain text and writes that text as a UTF-8 file or
 * a one-page PDF. reportText joins the header to the body, taking plan lines from
 * DiagnosticoFigures and alert lines formatted here. The two save methods take finished text, look
 * up the export identity, and let it decide the opening line and the file name before both end in
 * the same save helper. The class holds no state, so text, file name and user context are passed
 * in on every call. Failures come back as a FileResult, and PDF building signals its own with an
 * empty byte array.
 */
#include "analysis/diagnostico_report.h"

#include "analysis/diagnostico_format.h"
#include "model/utf8.h"
#include "model/export/atomic_file.h"
#include "model/export/export_paths.h"
#include "platform/pdf/pdf_document.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace folvarin {

namespace {

using F = DiagnosticoFormat;

// The one page: A4, text from x = 50 and the first baseline at y = 800, 10 pt on 12 pt, the lines
// wrapped at the same margin on the right and kept above the same margin at the bottom.
constexpr float kPageWidth = 595;
constexpr float kPageHeight = 842;
constexpr float kMargin = 50;
constexpr float kFirstBaseline = 800;
constexpr float kFontSize = 10;
constexpr float kLeading = 12;
// The first row needs no leading, hence the + 1: 750 / 12 is 62.5, cut to 62, so 63 rows fit. The
// last baseline is 800 - 62 * 12 = 56, still above the margin of 50; a 64th row would fall to 44.
constexpr int kPageRows = int((kFirstBaseline - kMargin) / kLeading) + 1;

// The reports' own folder under a documents folder: each user has one, so accounts never share reports.
QString diagnosticosUnder(const QString &documents, const UserFileContext &ctx)
{
    return documents + QStringLiteral("/Folvarin/Diagnosticos/") + _backupUserFolderNameForCurrentUser(ctx);
}

FileResult save(const QString &fileName, const QByteArray &bytes, const UserFileContext &ctx)
{
    // A directory part is dropped, so the file lands in the user's report folder: "a/b.txt"
    // becomes "b.txt". A name ending in a slash leaves nothing and fails here, before a folder is
    // created.
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty())
        return FileResult::failure(QStringLiteral("empty file name"));
    // The documents folder as every export finds it (created, or what stands for it), then ours.
    const FileResult documents = _documentsFolder(ctx);
    if (!documents.ok)
        return documents;
    // Each step hands back its own failure, so the write is reached only once the folder has been
    // reported ready.
    const FileResult dir = _ensureBackupFolder(diagnosticosUnder(documents.path, ctx));
    if (!dir.ok)
        return dir;
    return writeFileAtomically(dir.path + QLatin1Char('/') + name, bytes);
}

} // namespace

QStringList DiagnosticoReport::header(const QString &nome, const DiagnosticoResultado &r, const Timestamp &pedidoEm,
                                      const Timestamp &emitidoEm)
{
    // Year and month come from the result, not from the timestamps: a report issued in June can
    // refer to March.
    return {
        u("FOLVARIN — Diagnóstico"),
        QStringLiteral("Cliente: ") + nome,
        u("Ano/Mês referência: ") + F::_fmtYM(r.ano, r.n.mes),
        u("Tipo de negócio: ") + diagnosticoTipoNegocioLabel(r.tipo),
        QStringLiteral("Pedido em: ") + F::_fmtDateTime(pedidoEm),
        QStringLiteral("Emitido em: ") + F::_fmtDateTime(emitidoEm),
        u("—"),
    };
}

QStringList DiagnosticoReport::alertLines(const DiagnosticoResultado &r)
{
    QStringList out;
    // The dash is already part of the line, so the body prints alert lines as they come and must
    // not add another.
    for (const DiagnosticoAlerta &a : r.alertas)
        out << QStringLiteral("- ") + semaforoLabel(a.sem) + QStringLiteral(": ") + a.msg;
    return out;
}

// Sections are appended in a fixed order, and each optional one ends with its own blank line, so a
// skipped section leaves no gap. The plan and the alerts arrive as ready lines, while signs and
// risks are read from r. The month is taken from r.n but the year from the argument; reportText
// passes r.ano, which keeps header and body in agreement.
QString DiagnosticoReport::_buildTextoDiagnostico(const QStringList &planLines, const QStringList &alertLines, int ano,
                                                  const QString &nome, const DiagnosticoResultado &r,
                                                  const Timestamp &pedidoEm)
{
    const DiagnosticoNumeros &n = r.n;
    QString s;
    const auto line = [&s](const QString &text) {
        s += text;
        s += QLatin1Char('\n');
    };
    line(u("DIAGNÓSTICO — ") + nome);
    line(u("Referência: ") + F::_fmtYM(ano, n.mes));
    line(u("Pedido do relatório: ") + F::_fmtDateTime(pedidoEm));
    line(QString());
    line(QStringLiteral("Resumo (Score: ") + QString::number(r.score) + u("/100 • ") + semaforoLabel(r.semGlobal)
         + QLatin1Char(')'));
    line(u("- Receita: mês ") + F::_money(n.receitaMes) + u(" • YTD ") + F::_money(n.receitaYtd));
    line(u("- EBITDA: mês ") + F::_money(n.ebitdaMes) + u(" • YTD ") + F::_money(n.ebitdaYtd) + u(" • margem ")
         + F::_pct(n.margemEbitda));
    line(u("- Lucro aprox.: mês ") + F::_money(n.lucroMes) + u(" • YTD ") + F::_money(n.lucroYtd) + u(" • margem ")
         + F::_pct(n.margemLiquida));
    line(u("- Cashflow op.: mês ") + F::_money(n.cashOpMes) + u(" • YTD ") + F::_money(n.cashOpYtd));
    line(QStringLiteral("- Margem bruta: ") + F::_pct(n.margemBruta) + u(" • Peso pessoal: ") + F::_pct(n.pesoPessoal)
         + u(" • Funcionários: ") + QString::number(n.fte));
    // Liquidity, runway and receivable days are optional: a missing value drops its line, where a
    // printed zero would read as a real figure.
    if (n.liquidez)
        line(QStringLiteral("- Liquidez corrente: ") + F::decimalComma(*n.liquidez, 2));
    if (n.runway)
        line(QStringLiteral("- Runway (meses): ") + F::decimalComma(*n.runway, 1));
    // Rounded to the nearest whole day, halves away from zero: 44.5 prints as 45.
    if (n.arDias)
        line(u("- Cobranças (dias AR aprox.): ") + QString::number(std::llround(*n.arDias)));
    line(QString());
    if (r.yoy) {
        line(u("Comparação YoY (YTD vs ano anterior)"));
        line(QStringLiteral("- Receita YTD: ") + F::_pct(r.yoy->receita));
        line(QStringLiteral("- EBITDA YTD: ") + F::_pct(r.yoy->ebitda));
        line(QStringLiteral("- Cashflow op. YTD: ") + F::_pct(r.yoy->cashOp));
        line(QString());
    }
    if (!alertLines.isEmpty()) {
        line(u("Alertas automáticos"));
        for (const QString &a : alertLines)
            line(a);
        line(QString());
    }
    if (!r.sinais.isEmpty()) {
        line(QStringLiteral("Sinais positivos"));
        // The first five are kept in the order of the result; mid simply stops early on a shorter
        // list. The risks below work the same way with six.
        for (const QString &x : r.sinais.mid(0, 5))
            line(QStringLiteral("- ") + x);
        line(QString());
    }
    if (!r.riscos.isEmpty()) {
        line(QStringLiteral("Riscos / alertas"));
        for (const QString &x : r.riscos.mid(0, 6))
            line(QStringLiteral("- ") + x);
        line(QString());
    }
    if (!planLines.isEmpty()) {
        line(u("Plano de ação (Top)"));
        for (qsizetype i = 0; i < planLines.size(); ++i)
            line(QString::number(i + 1) + QStringLiteral(") ") + planLines.at(i));
        line(QString());
    }
    line(u("Nota: Este diagnóstico é gerado automaticamente com base nos pressupostos e pessoal registados."));
    return s;
}

QString DiagnosticoReport::reportText(const QString &nome, const DiagnosticoResultado &r, const Timestamp &pedidoEm,
                                      const Timestamp &emitidoEm)
{
    // join puts no break after the last header line, so the one added here starts the body's title
    // directly under the "—".
    return header(nome, r, pedidoEm, emitidoEm).join(QLatin1Char('\n')) + QLatin1Char('\n')
        + _buildTextoDiagnostico(DiagnosticoFigures::planLines(r), alertLines(r), r.ano, nome, r, pedidoEm);
}

QString DiagnosticoReport::fileName(const QString &nome, int ano, int mes, const QString &extension)
{
    // The request time is not part of the name: exporting the same client, month and extension
    // again gives the same name, and the new file replaces the earlier one.
    return QStringLiteral("diagnostico_") + _safeBaseName(nome) + QLatin1Char('_') + F::_fmtYM(ano, mes) + extension;
}

QString DiagnosticoReport::nameFor(const QString &fileName, const ExportIdentity &identity)
{
    if (identity.isMakerAccount)
        return fileName;
    QString out = fileName;
    // The replacement covers the whole name, the client's part included:
    // "diagnostico_FOLVARIN_2024-05.txt" becomes "diagnostico_relatorio_2024-05.txt". The folder
    // path is added later and keeps the word.
    out.replace(QStringLiteral("folvarin"), QStringLiteral("relatorio"), Qt::CaseInsensitive);
    return out;
}

QString DiagnosticoReport::_defaultExportDir(const UserFileContext &ctx)
{
    // The documents folder every export uses; saving creates it when missing.
    return diagnosticosUnder(_documentsFolderPath(ctx), ctx);
}

FileResult DiagnosticoReport::_saveTxtReport(const QString &fileName, const QString &text, const UserFileContext &ctx)
{
    const ExportIdentity identity = _exportIdentity(ctx);
    // The author line goes in before encoding, so an accented name is written as UTF-8 like the
    // rest.
    const QString body = identity.isMakerAccount ? text : identity.authorLine() + QStringLiteral("\n\n") + text;
    return save(nameFor(fileName, identity), body.toUtf8(), ctx);
}

QString DiagnosticoReport::pdfTitle(const QString &nome, int ano, int mes)
{
    return u("Diagnóstico — ") + nome + QStringLiteral(" — ") + F::_fmtYM(ano, mes);
}

FileResult DiagnosticoReport::_savePdfReport(const QString &fileName, const QString &text, const QString &title,
                                             const UserFileContext &ctx)
{
    const ExportIdentity identity = _exportIdentity(ctx);
    const QString first = identity.isMakerAccount ? u("Folvarin — Financial Management") : identity.authorLine();
    // The maker's report carries the product's branding where others carry their author line.
    const QString author = identity.isMakerAccount ? QStringLiteral("Folvarin") : identity.author();
    // The opening line and the empty one after it count towards the page's line limit: with a
    // one-line opening, 58 of the 60 lines are left for the report.
    const QByteArray pdf = _simplePdfFromText(first + QStringLiteral("\n\n") + text, title, author);
    // Checked before save, so a failed PDF neither creates a file nor replaces an existing one.
    if (pdf.isEmpty())
        return FileResult::failure(QStringLiteral("the PDF could not be made"));
    return save(nameFor(fileName, identity), pdf, ctx);
}

QByteArray DiagnosticoReport::_simplePdfFromText(const QString &text, const QString &title, const QString &author)
{
    QString normalised = text;
    // Pairs go first: replacing the single "\r" before them would turn each "\r\n" into two breaks
    // and add empty lines.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    bool truncated = false;
    // This limit counts source lines, before wrapping. Text that ends in a line feed splits into
    // one more, empty line, and that counts too.
    if (lines.size() > kPdfMaxLines) {
        lines = lines.mid(0, kPdfMaxLines);
        truncated = true;
    }

    PdfDocument doc;
    if (!doc.ok())
        return {};
    const float width = kPageWidth - 2 * kMargin;
    // Text is converted to WinAnsi before wrapping, so the rows measured here are the same bytes
    // drawn later. The width is 595 - 2 * 50 = 495 points.
    const auto rowsOf = [&](const QString &line) { return doc.wrap(toWinAnsi(line), false, kFontSize, width); };
    std::vector<std::vector<QByteArray>> wrapped;
    qsizetype rows = 0;
    for (const QString &line : lines) {
        wrapped.push_back(rowsOf(line));
        rows += qsizetype(wrapped.back().size());
    }
    // Wrapped lines can need more rows than the page holds: whole lines go while the note fits below.
    const std::vector<QByteArray> note = rowsOf(u("... (conteúdo truncado; use o .txt para o texto completo)"));
    const qsizetype noteRows = qsizetype(note.size());
    // When lines were already cut, the note is certain to be added and its rows are set aside:
    // with a one-row note the limit is 62 rows instead of 63.
    if (rows > kPageRows - (truncated ? noteRows : 0)) {
        truncated = true;
        rows = 0;
        size_t kept = 0;
        // Counting restarts from the first line and stops at the first one that does not fit
        // together with the note. With a one-row note, 60 rows kept and a next line of three rows,
        // 60 + 3 + 1 exceeds 63, so that line and all after it go.
        while (kept < wrapped.size() && rows + qsizetype(wrapped[kept].size()) + noteRows <= kPageRows)
            rows += qsizetype(wrapped[kept++].size());
        wrapped.resize(kept);
    }
    if (truncated)
        wrapped.push_back(note);

    if (!doc.addPage(kPageWidth, kPageHeight))
        return {};
    // PDF coordinates grow upwards, so the baseline shrinks by one leading per wrapped row, not
    // per source line.
    float baseline = kFirstBaseline;
    for (const std::vector<QByteArray> &line : wrapped) {
        for (const QByteArray &row : line) {
            doc.drawText(kMargin, baseline, row, false, kFontSize);
            baseline -= kLeading;
        }
    }
    doc.setInfo(title, author);
    // A save without a value becomes empty bytes, the same signal as the early returns above.
    return doc.save().value_or(QByteArray());
}

} // namespace folvarin
