#include "analysis/diagnostico_report.h"

#include "analysis/diagnostico_format.h"
#include "model/utf8.h"
#include "model/export/atomic_file.h"
#include "model/export/export_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace folvarin {

namespace {

using F = DiagnosticoFormat;

// The printable characters Windows-1252 holds between 0x80 and 0x9F.
char winAnsiHigh(char32_t cp)
{
    switch (cp) {
    case 0x20AC: return char(0x80);
    case 0x201A: return char(0x82);
    case 0x0192: return char(0x83);
    case 0x201E: return char(0x84);
    case 0x2026: return char(0x85);
    case 0x2020: return char(0x86);
    case 0x2021: return char(0x87);
    case 0x02C6: return char(0x88);
    case 0x2030: return char(0x89);
    case 0x0160: return char(0x8A);
    case 0x2039: return char(0x8B);
    case 0x0152: return char(0x8C);
    case 0x017D: return char(0x8E);
    case 0x2018: return char(0x91);
    case 0x2019: return char(0x92);
    case 0x201C: return char(0x93);
    case 0x201D: return char(0x94);
    case 0x2022: return char(0x95);
    case 0x2013: return char(0x96);
    case 0x2014: return char(0x97);
    case 0x02DC: return char(0x98);
    case 0x2122: return char(0x99);
    case 0x0161: return char(0x9A);
    case 0x203A: return char(0x9B);
    case 0x0153: return char(0x9C);
    case 0x017E: return char(0x9E);
    case 0x0178: return char(0x9F);
    default: return 0;
    }
}

// Characters the report or a client name may hold that Windows-1252 lacks, as plain ASCII.
const char *asciiFallback(char32_t cp)
{
    switch (cp) {
    case 0x2265: return ">=";
    case 0x2264: return "<=";
    case 0x2192: return "->";
    case 0x2190: return "<-";
    case 0x2260: return "!=";
    case 0x2248: return "~";
    case 0x2212: // minus sign
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
        return "-";
    case 0x2007: // figure space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
        return " ";
    default: return nullptr;
    }
}

QByteArray escapePdf(const QByteArray &line)
{
    QByteArray out = line;
    out.replace("\\", "\\\\");
    out.replace("(", "\\(");
    out.replace(")", "\\)");
    return out;
}

// The reports' own folder under a documents folder: each user has one, so accounts never share reports.
QString diagnosticosUnder(const QString &documents, const UserFileContext &ctx)
{
    return documents + QStringLiteral("/Folvarin/Diagnosticos/") + _backupUserFolderNameForCurrentUser(ctx);
}

FileResult save(const QString &fileName, const QByteArray &bytes, const UserFileContext &ctx)
{
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty())
        return FileResult::failure(QStringLiteral("empty file name"));
    // The documents folder as every export finds it (created, or what stands for it), then ours.
    const FileResult documents = _documentsFolder(ctx);
    if (!documents.ok)
        return documents;
    const FileResult dir = _ensureBackupFolder(diagnosticosUnder(documents.path, ctx));
    if (!dir.ok)
        return dir;
    return writeFileAtomically(dir.path + QLatin1Char('/') + name, bytes);
}

} // namespace

QStringList DiagnosticoReport::header(const QString &nome, const DiagnosticoResultado &r, const Timestamp &pedidoEm,
                                      const Timestamp &emitidoEm)
{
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
    for (const DiagnosticoAlerta &a : r.alertas)
        out << QStringLiteral("- ") + semaforoLabel(a.sem) + QStringLiteral(": ") + a.msg;
    return out;
}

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
    if (n.liquidez)
        line(QStringLiteral("- Liquidez corrente: ") + F::decimalComma(*n.liquidez, 2));
    if (n.runway)
        line(QStringLiteral("- Runway (meses): ") + F::decimalComma(*n.runway, 1));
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
    return header(nome, r, pedidoEm, emitidoEm).join(QLatin1Char('\n')) + QLatin1Char('\n')
        + _buildTextoDiagnostico(DiagnosticoFigures::planLines(r), alertLines(r), r.ano, nome, r, pedidoEm);
}

QString DiagnosticoReport::fileName(const QString &nome, int ano, int mes, const QString &extension)
{
    return QStringLiteral("diagnostico_") + _safeBaseName(nome) + QLatin1Char('_') + F::_fmtYM(ano, mes) + extension;
}

QString DiagnosticoReport::nameFor(const QString &fileName, const ExportIdentity &identity)
{
    if (identity.isMakerAccount)
        return fileName;
    QString out = fileName;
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
    const QString body = identity.isMakerAccount ? text : identity.authorLine() + QStringLiteral("\n\n") + text;
    return save(nameFor(fileName, identity), body.toUtf8(), ctx);
}

FileResult DiagnosticoReport::_savePdfReport(const QString &fileName, const QString &text, const UserFileContext &ctx)
{
    const ExportIdentity identity = _exportIdentity(ctx);
    const QString first = identity.isMakerAccount ? u("Folvarin — Financial Management") : identity.authorLine();
    return save(nameFor(fileName, identity), _simplePdfFromText(first + QStringLiteral("\n\n") + text), ctx);
}

QByteArray DiagnosticoReport::toWinAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        if (cp == U'\n') {
            out += '\n';
        } else if (cp < 32) {
            out += '?';
        } else if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp); // ASCII and Latin-1 keep their byte in Windows-1252
        } else if (const char high = winAnsiHigh(cp)) {
            out += high;
        } else if (const char *ascii = asciiFallback(cp)) {
            out += ascii;
        } else {
            out += '?';
        }
    }
    return out;
}

QByteArray DiagnosticoReport::_simplePdfFromText(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<QByteArray> lines = toWinAnsi(normalised).split('\n');
    if (lines.size() > kPdfMaxLines) {
        lines = lines.mid(0, kPdfMaxLines);
        lines << toWinAnsi(u("... (conteúdo truncado; use o .txt para o texto completo)"));
    }

    QByteArray stream = "BT\n/F1 10 Tf\n1 0 0 1 50 800 Tm\n12 TL\n";
    for (const QByteArray &line : lines) {
        stream += '(' + escapePdf(line) + ") Tj\n";
        stream += "T*\n";
    }
    stream += "ET\n";

    const QList<QByteArray> objects = {
        "1 0 obj<< /Type /Catalog /Pages 2 0 R >>endobj",
        "2 0 obj<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj",
        "3 0 obj<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources<< /Font<< /F1 4 0 R >> >> "
        "/Contents 5 0 R >>endobj",
        // Without an encoding a viewer reads the bytes as the font's own, and every accent goes wrong.
        "4 0 obj<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>endobj",
        "5 0 obj<< /Length " + QByteArray::number(stream.size()) + " >>stream\n" + stream + "\nendstream endobj",
    };

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray &obj : objects) {
        offsets << pdf.size();
        pdf += obj;
        pdf += '\n';
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (const qsizetype off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF";
    return pdf;
}

} // namespace folvarin
