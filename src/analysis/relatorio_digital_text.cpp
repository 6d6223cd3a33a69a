/*
 * Turns the figures of one client-year and month into text: opinions, a plain-text report, an
 * e-mail draft, and a print page with its file name. _buildReportText obtains the figures once,
 * writes the numbered sections from them and passes the same figures to feedback, so opinions and
 * numbers agree. The finished text then goes into printHtml as an argument, while email carries
 * only a note to paste it. No state is kept between calls, and the request and issue times come in
 * as arguments. The small formatters at the top settle how missing values, signs, ratios and dates
 * look throughout.
 */
#include "analysis/relatorio_digital_text.h"

#include "analysis/relatorio_digital_figures.h"
#include "model/cliente.h"
#include "model/formats.h"

#include <QUrl>

#include <cmath>

namespace folvarin {

// Infinity and NaN, as a division by zero can give, become the dash before fmtEur is reached.
// Callers can therefore pass a computed amount without testing it first.
QString RelatorioDigitalTexto::_eur(double x)
{
    return std::isfinite(x) ? fmtEur(x) : RelatorioDigitalTexto::dash();
}

// Adds an explicit plus for zero and above, so 0 also shows as a gain; for a negative amount the
// sign is left to the formatter. NaN fails the comparison and comes out as the bare dash, without
// a plus.
QString RelatorioDigitalTexto::_deltaEur(double x)
{
    return x >= 0 ? QLatin1Char('+') + _eur(x) : _eur(x);
}

// Keeps the sign rule of _deltaEur, so a change in percent and one in euros read alike side by
// side.
QString RelatorioDigitalTexto::_deltaPct(double x)
{
    return x >= 0 ? QLatin1Char('+') + _pct(x) : _pct(x);
}

QString RelatorioDigitalTexto::razao(double x)
{
    // Negative zero also compares equal to 0, so this assignment swaps it for plain zero and drops
    // its sign before formatting.
    if (x == 0)
        x = 0;
    return QString::number(x, 'f', 2);
}

// Shows the time in the local zone, to the minute. With an ISO form such as 2024-03-05T14:07:09
// the T becomes a space and the first 16 characters remain: 2024-03-05 14:07.
QString RelatorioDigitalTexto::_dt(const Timestamp &t)
{
    QString iso = t.toLocal().toIsoString();
    const qsizetype tPos = iso.indexOf(QLatin1Char('T'));
    // indexOf gives -1 when there is no T, and writing at that index would be out of range.
    if (tPos >= 0)
        iso[tPos] = QLatin1Char(' ');
    return iso.left(16);
}

// Pads to two digits in base 10: 3 gives 03 and 12 stays 12, so the month fits a year-month
// reference.
QString RelatorioDigitalTexto::mes2(int mes)
{
    return QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0'));
}

// Each block tests one indicator and adds to up to two of the three lists, so the order of the
// blocks is the order the reader sees. Values between two thresholds, or without a base to judge
// them on, add nothing. The limits are repeated inside the wording, in both languages; change a
// number here and the sentences must follow.
RelatorioDigitalFeedback RelatorioDigitalTexto::feedback(const RelatorioDigitalFigures &f, AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    // The literals hold accents and signs such as ≥, so they are decoded as UTF-8. Both languages
    // stand in the same call, which keeps a pair from drifting apart.
    auto t = [pt](const char *p, const char *e) { return QString::fromUtf8(pt ? p : e); };
    RelatorioDigitalFeedback o;

    // A ratio of exactly 1.2 counts as comfortable, and 1.1 gives a warning plus a recommendation.
    // Zero or less gives no opinion at all.
    if (f.liquidezCorrente >= 1.2) {
        o.positivos << t("Liquidez corrente confortável (≥ 1,2).", "Comfortable current ratio (≥ 1.2).");
    } else if (f.liquidezCorrente > 0) {
        o.negativos << t("Liquidez corrente baixa (< 1,2) — risco de aperto de caixa.",
                         "Low current ratio (< 1.2) — cash pressure risk.");
        o.recomendacoes << t("Acelerar recebimentos, renegociar prazos com fornecedores e rever despesas fixas.",
                             "Accelerate collections, renegotiate payables, review fixed costs.");
    }

    // The margin is in percent points, so 8 means 8%. A margin of zero or below is only commented
    // on when there is revenue for the year to date; a client-year with no sales yet gets no
    // urgent warning.
    if (f.margemLiquidaYtd >= 8) {
        o.positivos << t("Margem líquida saudável (≥ 8%).", "Healthy net margin (≥ 8%).");
    } else if (f.margemLiquidaYtd > 0) {
        o.negativos << t("Margem líquida apertada — pouca folga para imprevistos.", "Tight net margin — little buffer.");
        o.recomendacoes << t("Rever preço/mix, reduzir CMVMC e controlar FSE.",
                             "Review pricing/mix, reduce COGS and control OPEX.");
    } else if (f.receitaYtd > 0) {
        o.negativos << t("Resultado líquido aproximado negativo — atenção urgente.",
                         "Approximate net result negative — urgent attention.");
        o.recomendacoes << t("Atacar custos fixos e procurar margem (subir preço, reduzir variáveis, melhorar produtividade).",
                             "Attack fixed costs and improve margin (pricing, variable costs, productivity).");
    }

    // Low turnover yields advice but no entry among the negatives, and only if there are assets to
    // turn over.
    if (f.giroAtivo >= 1) {
        o.positivos << t("Giro do ativo bom (≥ 1,0): ativos a gerar vendas.",
                         "Good asset turnover (≥ 1.0): assets generating sales.");
    } else if (f.ativoTotal > 0) {
        o.recomendacoes << t("Giro do ativo baixo: avaliar ativos imobilizados e acelerar rotação (vendas/stock/serviço).",
                             "Low asset turnover: review fixed assets and increase turnover.");
    }

    // Collections have a silent middle band: 60 days or more with money still owed is slow, under
    // 45 is fast, and 50 adds nothing. Zero days is not praised as fast, since it may simply mean
    // there is nothing to collect.
    if (f.arDias >= 60 && f.contasReceber > 0) {
        const QString d = QString::number(f.arDias, 'f', 0);
        o.negativos << t("Recebimentos lentos (AR ~", "Slow collections (AR ~") + d
                + t(" dias) — pressão na tesouraria.", " days) — treasury pressure.");
        o.recomendacoes << t("Definir política de cobrança (prazo, lembretes, penalizações) e priorizar clientes em atraso.",
                             "Set a collections policy (terms, reminders, penalties) and prioritize overdue customers.");
    } else if (f.arDias > 0 && f.arDias < 45) {
        o.positivos << t("Cobrança rápida (< 45 dias).", "Fast collections (< 45 days).");
    }

    // The higher limit is tested first, because 55 would also pass the test for 35. Exactly 50
    // falls to the second branch, matching its 35–50% wording. Both branches need revenue in the
    // month, as the weight is a share of it.
    if (f.pesoPessoalMes > 50 && f.receitaMes > 0) {
        o.negativos << t("Peso de pessoal elevado no mês (> 50% da receita).",
                         "High payroll weight this month (> 50% of revenue).");
        o.recomendacoes << t("Rever escalas/horas extra, otimizar equipa e garantir que a receita acompanha o crescimento de custos.",
                             "Review schedules/overtime, optimize the team, and ensure revenue keeps up with cost growth.");
    } else if (f.pesoPessoalMes > 35 && f.receitaMes > 0) {
        o.negativos << t("Peso de pessoal acima do ideal (35–50%).", "Payroll weight above ideal (35–50%).");
    }

    if (f.pesoCmvmcMes > 70 && f.receitaMes > 0) {
        o.negativos << t("CMVMC muito alto no mês (> 70%) — margem bruta em risco.",
                         "COGS very high this month (> 70%) — gross margin at risk.");
        o.recomendacoes << t("Renegociar compras, reduzir desperdício e rever preços/mix de produto.",
                             "Renegotiate purchases, reduce waste, review pricing/product mix.");
    }

    // A middling score, such as 40, is left unmentioned: only above 50 or up to 25 is it worth a
    // line.
    const QString score = QString::number(f.riscoScore);
    if (f.riscoScore > 50)
        o.negativos << t("Risco global elevado (score ", "High overall risk (score ") + score + QStringLiteral("/100).");
    else if (f.riscoScore <= 25)
        o.positivos << t("Risco global baixo (score ", "Low overall risk (score ") + score + QStringLiteral("/100).");

    // A burn of exactly zero counts as not burning cash, so this indicator normally leaves a line
    // in one list or the other.
    if (f.burn > 0) {
        o.negativos << t("Cash burn (média 3 meses) ≈ ", "Cash burn (3-month avg) ≈ ") + _eur(f.burn)
                + t("/mês.", "/month.");
        o.recomendacoes << t("Garantir runway: reduzir burn ou reforçar caixa (financiamento/receita).",
                             "Secure runway: reduce burn or raise cash.");
    } else {
        o.positivos << t("Caixa operacional não está a queimar (média recente ≥ 0).", "No cash burn recently (avg ≥ 0).");
    }
    return o;
}

// Returns the whole report as lines joined by line breaks, with an empty line closing each
// section. The dates are only printed; the figures depend on the client, year and month.
QString RelatorioDigitalTexto::_buildReportText(const Cliente &cliente, int ano, int mes, AppLang lang,
                                                const Timestamp &pedidoEm, const Timestamp &agora)
{
    const bool pt = lang == AppLang::pt;
    auto t = [pt](const char *p, const char *e) { return QString::fromUtf8(pt ? p : e); };
    const RelatorioDigitalFigures f = RelatorioDigitalFigures::calcular(cliente, ano, mes);
    const QString sep = QStringLiteral(" • ");
    // The printed month is the one the figures carry, not the argument, so the label cannot differ
    // from the numbers under it. Year 2024 with month 3 reads 2024-03 in the heading.
    const QString m2 = mes2(f.mes);
    const QString anoTxt = QString::number(ano);

    QStringList l;
    // The product name leads the text for every account: only file names keep it out.
    l << QStringLiteral("FOLVARIN — ") + t("RELATÓRIO DIGITAL", "DIGITAL REPORT");
    l << cliente.nome() + QStringLiteral(" • NIF ") + cliente.nif() + sep + t("Ano", "Year") + QLatin1Char(' ') + anoTxt
            + sep + t("Referência", "Reference") + QLatin1Char(' ') + anoTxt + QLatin1Char('-') + m2;
    l << t("Pedido do relatório", "Report requested") + QStringLiteral(": ") + _dt(pedidoEm);
    l << t("Emitido em", "Generated at") + QStringLiteral(": ") + _dt(agora);
    l << QString();

    const QString mesLbl = t("Mês", "Month") + QLatin1Char(' ');
    const QString acumLbl = t("Acum.", "YTD") + QLatin1Char(' ');
    l << QStringLiteral("0) ") + t("Resumo executivo", "Executive summary");
    l << QStringLiteral("- ") + t("Receita", "Revenue") + QStringLiteral(": ") + mesLbl + _eur(f.receitaMes)
            + QStringLiteral(" | ") + acumLbl + _eur(f.receitaYtd);
    l << QStringLiteral("- EBITDA: ") + mesLbl + _eur(f.ebitdaMes) + QStringLiteral(" (") + _pct(f.margemEbitdaMes)
            + QStringLiteral(") | ") + acumLbl + _eur(f.ebitdaYtd) + QStringLiteral(" (") + _pct(f.margemEbitdaYtd)
            + QLatin1Char(')');
    l << QStringLiteral("- ") + t("Lucro", "Profit") + QStringLiteral(": ") + mesLbl + _eur(f.lucroMes)
            + QStringLiteral(" (") + _pct(f.margemLiquidaMes) + QStringLiteral(") | ") + acumLbl + _eur(f.lucroYtd)
            + QStringLiteral(" (") + _pct(f.margemLiquidaYtd) + QLatin1Char(')');
    l << QStringLiteral("- Cashflow: ") + mesLbl + _eur(f.cashflowMes) + QStringLiteral(" | ") + t("Caixa", "Cash")
            + QStringLiteral(" (YTD) ") + _eur(f.caixaYtd);
    // A count of zero is shown as the dash, so it reads as no data and not as a measured zero.
    l << QStringLiteral("- ") + t("Funcionários ativos", "Active employees") + QStringLiteral(": ")
            + (f.headcount == 0 ? RelatorioDigitalTexto::dash() : QString::number(f.headcount));
    l << QStringLiteral("- ") + t("Pesos (mês)", "Weights (month)") + QStringLiteral(": CMVMC ") + _pct(f.pesoCmvmcMes)
            + QStringLiteral(" | FSE ") + _pct(f.pesoFseMes) + QStringLiteral(" | ") + t("Pessoal", "Payroll")
            + QLatin1Char(' ') + _pct(f.pesoPessoalMes);
    l << QString();

    l << QStringLiteral("1) ") + t("Análise de Causa", "Cause Analysis");
    // This entry, like those on aging and bank reconciliation below, has fixed wording and uses no
    // figure. Its place in the list is the same for each client.
    l << QStringLiteral("- ") + t("Variação Orçamental", "Budget vs Actual") + QStringLiteral(": ")
            + t("Neste momento não existe “realizado” (lançamentos reais). O sistema assume Pressupostos como plano.",
                "No “actuals” ledger yet. The system uses Assumptions as the plan.");
    l << QStringLiteral("- ") + t("Receita vs Recebimentos", "Revenue vs Cash Receipts") + QStringLiteral(": ")
            + t("AR (aprox.)", "AR (approx.)") + QStringLiteral(" = ") + _eur(f.contasReceber);
    l << QStringLiteral("- ") + t("Aging de Contas a Receber", "AR aging") + QStringLiteral(": ")
            + t("Requer faturas por cliente (não disponível nesta versão).",
                "Requires invoice-by-customer data (not available).");
    l << QStringLiteral("- ") + t("Necessidade de Capital de Giro (NCG)", "Working Capital Need") + QStringLiteral(": ")
            + _eur(f.arMenosAp) + QLatin1Char(' ') + t("(aprox. sem stock)", "(approx. without inventory)");
    l << QStringLiteral("- ") + t("Custos Fixos vs Variáveis", "Fixed vs Variable Costs") + QStringLiteral(": ")
            + t("Fixos (aprox.)", "Fixed (approx.)") + QLatin1Char(' ') + _eur(f.custosFixosYtd) + QStringLiteral(" | ")
            + t("Variáveis (CMVMC)", "Variable (COGS)") + QLatin1Char(' ') + _eur(f.cmvmcYtd);
    l << QStringLiteral("- ") + t("Conciliação Bancária", "Bank reconciliation") + QStringLiteral(": ")
            + t("Requer saldo de extrato bancário para comparar (não disponível nesta versão).",
                "Requires bank statement balance to compare (not available).");
    l << QString();

    l << QStringLiteral("2) ") + t("Análise de Consequência", "Consequence Analysis");
    // A break-even that cannot be reached as a finite amount prints as the dash, through _eur.
    l << QStringLiteral("- ") + t("Ponto de Equilíbrio", "Break-even") + QStringLiteral(": ") + _eur(f.breakEvenTexto());
    l << QStringLiteral("- ") + t("Lucro Líquido Real", "Net Profit (approx.)") + QStringLiteral(": ") + _eur(f.lucroYtd);
    // The contribution ratio is a fraction, unlike the margins, which are already in percent
    // points. Hence the factor: 0.35 becomes 35 before formatting.
    l << QStringLiteral("- ") + t("Margem de Contribuição", "Contribution Margin") + QStringLiteral(": ")
            + _pct(f.razaoContribuicao * 100);
    // Zero burn shows the dash, and the runway is added only for a positive burn, as months of
    // cash left have no meaning when none is being used up.
    QString burnLine = QStringLiteral("- Cash Burn Rate: ")
        + (f.burn == 0 ? RelatorioDigitalTexto::dash() : _eur(f.burn)) + QLatin1Char(' ');
    if (f.burn > 0)
        burnLine += QStringLiteral("| Runway ≈ ") + QString::number(f.runway, 'f', 1) + t(" meses", " months");
    l << burnLine;
    l << QStringLiteral("- Forecast (6 ") + t("meses", "months") + QStringLiteral("): ")
            + t("média dos últimos 3 meses =", "3-month average =") + QLatin1Char(' ') + _eur(f.mediaCashflow3m);
    l << QString();

    l << QStringLiteral("3) ") + t("Operação e Eficiência", "Operations & Efficiency");
    l << QStringLiteral("- ") + t("Giro do Ativo", "Asset Turnover") + QStringLiteral(": ") + razao(f.giroAtivo);
    l << QStringLiteral("- ") + t("Liquidez Corrente", "Current Ratio") + QStringLiteral(": ") + razao(f.liquidezCorrente);
    l << QStringLiteral("- ") + t("Capital de Giro", "Working Capital") + QStringLiteral(": ") + _eur(f.capitalGiro);
    l << QString();

    l << QStringLiteral("4) ") + t("Resultado e Valor", "Result & Value");
    l << QStringLiteral("- ") + t("Receita", "Revenue") + QStringLiteral(": ") + _eur(f.receitaYtd);
    l << QStringLiteral("- ") + t("EBITDA (aprox.)", "EBITDA (approx.)") + QStringLiteral(": ") + _eur(f.ebitdaYtd);
    l << QStringLiteral("- ") + t("Margem Bruta", "Gross Margin") + QStringLiteral(": ") + _pct(f.margemBrutaYtd);
    l << QStringLiteral("- ") + t("Margem Líquida", "Net Margin") + QStringLiteral(": ") + _pct(f.margemLiquidaYtd);
    // The return on equity is optional, so it is read only when present; otherwise the dash takes
    // its place.
    l << QStringLiteral("- ") + t("ROE (aprox.)", "ROE (approx.)") + QStringLiteral(": ")
            + (f.roe ? _pct(*f.roe) : RelatorioDigitalTexto::dash());
    l << QStringLiteral("- ") + t("Dívida/Capital Próprio", "Debt/Equity") + QStringLiteral(": ") + razao(f.debtEquity);
    l << QString();

    l << QStringLiteral("5) ") + t("Resumo e Feedback", "Summary & Feedback");
    // Uses the figures already at hand instead of computing them again, so an opinion cannot
    // contradict a number printed above it.
    const RelatorioDigitalFeedback fb = feedback(f, lang);
    // Appends to the report's own list, so the calls below set the order. An empty list drops its
    // title too, leaving no heading without entries.
    auto lista = [&l](const QString &titulo, const QStringList &textos) {
        if (textos.isEmpty())
            return;
        l << titulo;
        for (const QString &s : textos)
            l << QStringLiteral("  • ") + s;
    };
    lista(t("Pontos positivos:", "Positives:"), fb.positivos);
    lista(t("Pontos negativos / riscos:", "Negatives / risks:"), fb.negativos);
    lista(t("Recomendações práticas:", "Practical recommendations:"), fb.recomendacoes);
    l << QString();
    l << t("Nota: indicadores “aprox.” são estimativas baseadas nos Pressupostos e nos mapas atuais do Folvarin. Para análises como Aging por cliente ou Conciliação Bancária, é necessário registo de faturas/extratos.",
           "Note: “approx.” indicators are estimates based on Assumptions and current Folvarin statements. AR aging and bank reconciliation require invoice/bank data.");

    // The closing line break is relied on by printHtml, which sets its end tag directly after the
    // text.
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Makes text fit for a value inside a mailto link. An ampersand in a client name becomes %26, so
// it cannot cut the subject short, and a line break becomes %0A. Accented letters are encoded byte
// by byte from UTF-8 (ó gives %C3%B3), so the result is pure ASCII and the Latin-1 conversion
// loses nothing.
QString RelatorioDigitalTexto::encodeUriComponent(const QString &text)
{
    // Beside letters, digits and "-._~", which are never encoded, RFC 2396 keeps "!*'()".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

// The body asks the reader to paste the report and does not contain it. Nothing here touches the
// clipboard, so the caller must put the text there for the note to hold true.
RelatorioDigitalEmail RelatorioDigitalTexto::email(const ExportIdentity &id, const QString &nome, int ano, AppLang lang)
{
    RelatorioDigitalEmail e;
    e.subject = (id.isMakerAccount ? QStringLiteral("Relatório Folvarin") : QStringLiteral("Relatório"))
        + QStringLiteral(" • ") + nome + QStringLiteral(" • ") + QString::number(ano);
    // Other accounts sign the message with their author line ahead of the note. The note is
    // appended, not assigned, so that this line survives.
    if (!id.isMakerAccount)
        e.body = id.authorLine() + QStringLiteral("\n\n");
    e.body += lang == AppLang::pt
        ? QStringLiteral("Relatório copiado para a área de transferência. Cole no corpo do email (Ctrl+V).")
        : QStringLiteral("Report copied to clipboard. Paste into the email body (Ctrl+V).");
    // Built last, since it encodes the finished subject and body. Only the two values are encoded;
    // the separators of the link must stay as they are.
    e.url = QStringLiteral("mailto:?subject=") + encodeUriComponent(e.subject) + QStringLiteral("&body=")
        + encodeUriComponent(e.body);
    return e;
}

// Wraps the report in a self-contained page that opens the print dialog once loaded. The labels
// here are Portuguese, while the text keeps the language it was built in. Names, author line and
// report pass through esc, so a client called A & B <Lda> prints as written and does not become
// markup.
QString RelatorioDigitalTexto::printHtml(const QString &text, const QString &nome, int ano, const ExportIdentity &id,
                                         const Timestamp &pedidoEm, const Timestamp &agora, const QByteArray &logoPng)
{
    const QString titulo = id.isMakerAccount ? QStringLiteral("Relatório Folvarin") : QStringLiteral("Relatório");
    auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QStringList l;
    l << QStringLiteral("<!doctype html>");
    l << QStringLiteral("<html lang=\"pt-PT\">");
    l << QStringLiteral("<head>");
    l << QStringLiteral("<meta charset=\"utf-8\">");
    l << QStringLiteral("<title>") + esc(titulo) + QStringLiteral("</title>");
    l << QStringLiteral("<style>");
    l << QStringLiteral("body{font-family:Arial, sans-serif; padding:24px;}");
    l << QStringLiteral("h1,h2{margin:0 0 8px 0;}");
    // Keeps the report's line breaks and leading spaces, yet lets long lines wrap to the paper
    // width instead of running off it.
    l << QStringLiteral("pre{white-space:pre-wrap; font-size:12px; line-height:1.35;}");
    l << QStringLiteral(".small{color:#555; font-size:12px;}");
    l << QStringLiteral("</style>");
    l << QStringLiteral("</head>");
    l << QStringLiteral("<body onload=\"window.print()\">");
    // The logo needs both the maker account and actual image bytes. It is embedded as base64, so
    // the page needs no second file beside it; without it an empty line takes its place and the
    // lines after it keep their positions.
    if (id.isMakerAccount && !logoPng.isEmpty()) {
        l << QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(logoPng.toBase64())
                + QStringLiteral("\" style=\"height:56px; margin-bottom:10px;\"/>");
    } else {
        l << QString();
    }
    l << QStringLiteral("<h1>") + esc(titulo) + QStringLiteral("</h1>");
    l << QStringLiteral("<div class=\"small\">") + esc(nome) + QStringLiteral(" • ") + QString::number(ano)
            + QStringLiteral(" • ") + esc(id.authorLine()) + QStringLiteral(" • Pedido: ") + esc(_dt(pedidoEm))
            + QStringLiteral(" • Impresso: ") + esc(_dt(agora)) + QStringLiteral("</div>");
    l << QStringLiteral("<hr/>");
    // The text's own last line break closes the block.
    l << QStringLiteral("<pre>") + esc(text) + QStringLiteral("</pre>");
    l << QStringLiteral("</body>");
    l << QStringLiteral("</html>");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The plus binds tighter than the conditional, so the author tag joins only the second name. With
// 1700000000000 the maker account gets folvarin_relatorio_1700000000000.html. The milliseconds
// keep prints made at different moments apart. The tag goes in as it comes, so it must already
// suit a file name.
QString RelatorioDigitalTexto::printFileName(const ExportIdentity &id, qint64 msSinceEpoch)
{
    const QString base = id.isMakerAccount ? QStringLiteral("folvarin_relatorio")
                                           : QStringLiteral("relatorio_") + id.authorTag();
    return base + QLatin1Char('_') + QString::number(msSinceEpoch) + QStringLiteral(".html");
}

} // namespace folvarin
