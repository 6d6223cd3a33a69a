/*
 * Turns the model's figures and the client-year into the Portuguese report text, and wraps that
 * text or its PDF for the ways it leaves the program: file names, an attachment row, a print page
 * and a mail link. The functions keep no state and take the time as a parameter, so a caller that
 * passes one timestamp throughout gets the same minute in the text, the file name and the row. The
 * report text is plain lines, and its numbered titles are what the PDF layout recognises as
 * headings.
 */
#include "simulators/eni_lda_report.h"

#include "model/export/export_identity.h"
#include "model/utf8.h"
#include "simulators/eni_lda_model.h"

#include <QRegularExpression>
#include <QUrl>

namespace folvarin {

namespace {

// Pads to two digits, 5 to "05", so stamps keep a fixed width and sort by time as text.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

bool EniLdaReport::isMakerAccount(const std::optional<Session> &user, const QString &makerAccountEmail)
{
    // Just the two e-mails are filled in, and with nobody signed in the first stays empty. The
    // comparison itself is left to _exportIdentity, so the report follows the same rule as its
    // other callers.
    UserFileContext ctx;
    ctx.email = user ? user->email : QString();
    ctx.makerAccountEmail = makerAccountEmail;
    return _exportIdentity(ctx).isMakerAccount;
}

QString EniLdaReport::_authorLabel(const std::optional<Session> &user, bool isMaker, const QString &makerAuthorLabel)
{
    // This test comes first because the lines below read the user.
    if (!user)
        return QStringLiteral("Utilizador");
    if (isMaker)
        return makerAuthorLabel;
    const QString email = user->email.trimmed();
    return email.isEmpty() ? user->userId : email;
}

QString EniLdaReport::authorLine(const QString &authorLabel, bool isMaker)
{
    return (isMaker ? QStringLiteral("Consultor") : QStringLiteral("Autor")) + QStringLiteral(": ") + authorLabel;
}

QString EniLdaReport::generationTime(const Timestamp &now)
{
    // The ISO text is cut after the minutes: 16 characters hold "2026-03-14 09:05", and the
    // seconds and whatever follows them drop off.
    return now.toIsoString().replace(QLatin1Char('T'), QLatin1Char(' ')).left(16);
}

QString EniLdaReport::fileStamp(const Timestamp &now)
{
    // The year is padded to four digits on its own; the other four parts then fill %2 to %5 in one
    // pass.
    return QStringLiteral("%1%2%3_%4%5")
        .arg(now.year(), 4, 10, QLatin1Char('0'))
        .arg(two(now.month()), two(now.day()), two(now.hour()), two(now.minute()));
}

QString EniLdaReport::_buildReportText(const EniLdaModel &m, const EniLdaCliente &c, const QString &authorLabel,
                                       bool isMaker, const Timestamp &now)
{
    using M = EniLdaModel;
    // One entry is one line of the report, and an empty entry is a blank line, which the PDF turns
    // into a small gap. Titles must keep the "number, dot, space" start or they lose their heading
    // style there.
    QStringList l;
    auto eur = [](double v) { return M::_eur(v); };
    if (isMaker)
        l << u("FOLVARIN — Financial Management");
    l << u("Relatório Técnico");
    l << u("Análise de Transição de Empresário em Nome Individual para Sociedade por Quotas");
    l << QStringLiteral("Empresa: ") + c.empresaNome;
    // One client line at most: the contact's name, else the e-mail, and no line when both are
    // blank. The PDF's own header differs, as it lists the name and the e-mail separately.
    if (!c.clienteNome.trimmed().isEmpty())
        l << QStringLiteral("Cliente: ") + c.clienteNome;
    else if (!c.clienteEmail.trimmed().isEmpty())
        l << QStringLiteral("Cliente (email): ") + c.clienteEmail;
    l << authorLine(authorLabel, isMaker);
    l << QStringLiteral("Ano: ") + QString::number(c.ano);
    l << QStringLiteral("Gerado em: ") + generationTime(now);
    l << QString();
    l << u("1. Objetivo");
    l << u("Avaliar, de forma indicativa, o impacto fiscal e financeiro da transição de ENI para LDA, com base nos "
           "pressupostos inseridos.");
    l << QString();
    l << u("2. Enquadramento económico e pressupostos");
    // The figures are read from the model as the text is built, so the report reflects the inputs
    // at that moment and must be built again after an edit.
    l << u("Faturação anual: ") + eur(m._faturacaoAnual());
    l << u("Salários (14 meses): ") + eur(m._salariosAnuais());
    l << u("Contribuições SS (empresa): ") + eur(m._ssEmp());
    l << u("Renda: ") + eur(m._rendaAnual());
    l << u("Outros gastos operacionais: ") + eur(m._outrosAnual());
    l << u("Total de gastos operacionais: ") + eur(m._totalGastosOperacionais());
    l << u("Lucro operacional estimado: ") + eur(m._lucroOperacional());
    l << QString();
    l << u("Necessidade líquida mensal do sócio: ") + eur(m._needMensalVal());
    l << u("Necessidade anual do sócio: ") + eur(m._needAnual());
    l << QString();
    l << u("3. Cenário ENI");
    l << u("IRS (estimado): ") + eur(m._eniIrsVal());
    l << u("Segurança Social (titular): ") + eur(m._eniSsVal());
    l << u("Total encargos ENI: ") + eur(m._eniEncargos());
    l << u("Resultado líquido estimado (após encargos): ") + eur(m._eniResultadoLiquido());
    l << u("Capital potencialmente acumulado (após tributação): ") + eur(m._eniCapitalAcum());
    l << QString();
    l << u("4. Cenário LDA");
    l << u("Custo anual remuneração sócio-gerente: ") + eur(m._ldaCustoGerenteVal());
    l << u("Lucro tributável estimado: ") + eur(m._ldaLucroTributavel());
    l << u("IRC (estimado): ") + eur(m._ldaIrcVal());
    l << u("IRS pessoal (estimado): ") + eur(m._ldaIrsPessoalVal());
    l << u("Total impostos (sociedade + sócio): ") + eur(m._ldaImpostosTotais());
    l << u("Capital anual retido na sociedade (estimado): ") + eur(m._ldaLucroRetido());
    l << QString();
    l << u("5. Comparação direta ENI vs LDA");
    // This section calls the same model functions as sections 3 and 4, so its amounts match the
    // ones printed above. A change of source for one of them has to be made in both places.
    l << u("Encargos anuais ENI: ") + eur(m._eniEncargos());
    l << u("Encargos anuais LDA: ") + eur(m._ldaImpostosTotais());
    l << u("Diferença anual (poupança): ") + eur(m._poupanca());
    l << u("Capital anual disponível para acumulação (ENI): ") + eur(m._eniCapitalAcum());
    l << u("Capital anual disponível para acumulação (LDA): ") + eur(m._ldaLucroRetido());
    l << QString();
    l << u("6. Projeção patrimonial a 5 anos (indicativa)");
    // One line for each projection entry the model returns; the titles say 5 years in fixed text,
    // so the two must agree.
    for (const M::ProjectionLine &p : m.projection())
        l << u("Ano %1 — ENI: %2 | LDA: %3").arg(p.ano).arg(eur(p.eni), eur(p.lda));
    l << u("Diferença acumulada ao fim de 5 anos: ") + eur(m.diferencaCincoAnos());
    l << QString();
    l << u("7. Cenários de crescimento (indicativos)");
    l << u("Assume-se crescimento de faturação e variação de custos operacionais conforme o parâmetro "
           "“Custos no crescimento”.");
    // The first arg fills %1 and leaves the percent sign after it as text, giving for example "10%
    // → Faturação: ...". The two amounts then go in together, so neither is searched for
    // placeholders.
    for (const M::GrowthLine &g : m.growthLines())
        l << u("%1% → Faturação: %2 | Lucro estimado: %3").arg(g.pctRounded).arg(eur(g.faturacao), eur(g.lucroEstimado));
    l << QString();
    l << u("8. Nota técnica");
    l << u("Os cálculos apresentados são estimativos e dependem de enquadramento fiscal, derramas, benefícios, "
           "retenções e decisões contabilísticas. Recomenda-se validação com contabilista.");
    l << QString();
    l << u("Nota de confidencialidade: documento destinado exclusivamente ao cliente identificado.");

    QString text;
    // The last line gets a line break as well; the PDF layout drops the empty piece this leaves
    // when it splits the text.
    for (const QString &line : std::as_const(l))
        text += line + QLatin1Char('\n');
    return text;
}

QString EniLdaReport::_safeFileName(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // "A/B   Lda" becomes "A_B Lda": the slash is replaced, then the three spaces shrink to one.
    // Trimming comes last and touches just the ends.
    QString s = name;
    s.replace(bad, QStringLiteral("_"));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

QString EniLdaReport::pdfFileName(const EniLdaCliente &c, const Timestamp &now)
{
    // The whole name is cleaned after joining, so a company name holding a slash cannot add a
    // folder level to the path. The stamp stops at the minute, so two PDFs of one client-year can
    // ask for the same name.
    return _safeFileName(QStringLiteral("ENI_vs_LDA_") + c.empresaNome + QLatin1Char('_') + QString::number(c.ano)
                         + QLatin1Char('_') + fileStamp(now) + QStringLiteral(".pdf"));
}

Json EniLdaReport::anexoRow(const QString &ownerId, const EniLdaCliente &c, const QByteArray &pdf, const Timestamp &now)
{
    // The title shows the minute of creation, while created_at below keeps the full ISO time. The
    // year column is the client-year, which may differ from the year of creation.
    const QString when = QStringLiteral("%1-%2-%3 %4:%5")
                             .arg(now.year(), 4, 10, QLatin1Char('0'))
                             .arg(two(now.month()), two(now.day()), two(now.hour()), two(now.minute()));
    Json row = Json::object();
    row["owner_id"] = toStd(ownerId);
    row["cliente_id"] = toStd(c.clienteId);
    row["ano"] = c.ano;
    row["title"] = toStd(u("Relatório ENI vs LDA • ") + QString::number(c.ano) + u(" • ") + when);
    row["mime"] = "application/pdf";
    row["bytes_base64"] = pdf.toBase64().toStdString();
    // The size counts the PDF's own bytes, not the base64 text, which is about a third longer:
    // 3000 bytes are stored as 4000 characters.
    row["size"] = qint64(pdf.size());
    row["source"] = "eni_lda";
    row["created_at"] = toStd(now.toIsoString());
    return row;
}

QString EniLdaReport::printFileName(qint64 msSinceEpoch)
{
    return QStringLiteral("folvarin_eni_lda_") + QString::number(msSinceEpoch) + QStringLiteral(".html");
}

QByteArray EniLdaReport::printHtml(const QString &reportText)
{
    // The pre element keeps the report's line breaks, and pre-wrap still folds long lines to the
    // paper width. Escaping turns a "<" or "&" in a company name into text instead of markup. The
    // declared charset must match the UTF-8 bytes returned below.
    const QString html = u("<!doctype html>\n"
                           "<html lang=\"pt-PT\">\n"
                           "<head>\n"
                           "<meta charset=\"utf-8\">\n"
                           "<title>Relatório ENI vs LDA</title>\n"
                           "<style>\n"
                           "body{font-family:Arial,sans-serif;padding:24px;}\n"
                           "pre{white-space:pre-wrap;font-size:12px;line-height:1.35;}\n"
                           "</style>\n"
                           "</head>\n"
                           "<body onload=\"window.print()\">\n"
                           "<h1>Relatório ENI vs LDA</h1>\n"
                           "<pre>")
                         + reportText.toHtmlEscaped() + u("</pre>\n</body>\n</html>\n");
    return html.toUtf8();
}

QString EniLdaReport::emailSubject(const EniLdaCliente &c, bool isMaker)
{
    return (isMaker ? u("Relatório Folvarin • ENI vs LDA") : u("Relatório ENI vs LDA")) + u(" • ") + c.empresaNome
           + u(" • ") + QString::number(c.ano);
}

QString EniLdaReport::emailBody(bool pt, bool isMaker, const QString &authorLabel)
{
    // The body holds just this instruction, in the page's language; the report itself travels by
    // clipboard, so the caller must copy it first.
    const QString sentence = pt ? u("Relatório copiado para a área de transferência. Cole no corpo do email (Ctrl+V).")
                                : u("Report copied to clipboard. Paste into the email body (Ctrl+V).");
    if (!isMaker && !authorLabel.isEmpty())
        return authorLabel + QStringLiteral("\n\n") + sentence;
    return sentence;
}

QString EniLdaReport::encodeUriComponent(const QString &text)
{
    // The listed characters stay as they are besides letters, digits and "-", ".", "_"; the rest
    // is encoded byte by byte, "ç" as %C3%A7. The result is plain ASCII, so reading it as Latin-1
    // loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString EniLdaReport::mailtoUrl(const QString &subject, const QString &body)
{
    // Both parts must be encoded before joining: a raw "&" in a company name would end the subject
    // early, whereas "A & B" goes in as A%20%26%20B. No recipient is set, so the user picks one in
    // the mail program.
    return QStringLiteral("mailto:?subject=") + encodeUriComponent(subject) + QStringLiteral("&body=")
           + encodeUriComponent(body);
}

} // namespace folvarin
