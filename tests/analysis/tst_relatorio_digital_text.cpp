/*
 * Checks the texts made for a digital report: the plain report in Portuguese and English, its
 * feedback lists, the mail draft and the print page. The report tests build a small client year
 * and render it directly, or first calculate its figures and turn those into feedback; the mail
 * and print tests start from plain strings and an identity. Both times are passed in as constants,
 * so the expected output does not depend on the clock. Many checks address a line by its index, so
 * adding or removing a report or page line shifts the ones after it. Each test builds its own data
 * and needs no other test to run first.
 */
#include "analysis/relatorio_digital_figures.h"
#include "analysis/relatorio_digital_text.h"
#include "model/aggregations.h"
#include "model/cliente.h"
#include "model/export/export_identity.h"
#include "model/timestamp.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QUrl>
#include <QtTest>

namespace tst_relatorio_digital_text {

using namespace folvarin;
using namespace folvarin::test;
using T = PressupostoTipo;
using Txt = RelatorioDigitalTexto;

namespace {

constexpr int kAno = 2026;
// The seconds are there to show truncation: 09:07:41 has to print as 09:07, where rounding would
// give 09:08.
const Timestamp kPedido = Timestamp::fromParts(2026, 3, 5, 9, 7, 41);
const Timestamp kAgora = Timestamp::fromParts(2026, 3, 5, 9, 30, 2);

// Splits a text so that a list index equals the zero-based line number.
QStringList linhas(const QString &text)
{
    // split() keeps empty parts by default, so blank separator lines count too. In the report this
    // puts the first blank line at index 4 and the cash burn line at 25.
    QStringList l = text.split(QLatin1Char('\n'));
    return l;
}

// An empty e-mail stands for nobody signed in. The maker flag is passed separately and is not
// worked out from the address.
ExportIdentity identidade(const QString &email, bool maker = false)
{
    return ExportIdentity{email, maker};
}

// The query value of `key` in a mailto address, decoded.
QString mailtoValue(const QString &url, const QString &key)
{
    // Takes all that follows the first question mark, then cuts at each ampersand. That only works
    // while ampersands inside a value are encoded: a name holding "&" must arrive as "%26" or its
    // value would be cut short.
    const QString query = url.section(QLatin1Char('?'), 1);
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        // Including the equals sign makes the whole key match, not just a prefix of a longer one.
        // fromPercentEncoding() decodes only percent sequences, so a space written as a plus sign
        // would come back as a plus and fail the comparison.
        if (pair.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(pair.mid(key.size() + 1).toLatin1());
    }
    // A visible marker keeps an absent key apart from a key whose value is empty.
    return QStringLiteral("<missing>");
}

} // namespace

class TestRelatorioDigitalText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pins the whole report for a client without items, where every ratio has a zero denominator
    // or nothing to measure. Such values must print as 0.0%, 0.00 or a dash, and the lists of
    // negatives and recommendations disappear along with their headings.
    void emptyClientYearInPortuguese()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).build();
        const QString text = Txt::_buildReportText(*c, kAno, 3, AppLang::pt, kPedido, kAgora);
        // Compared character for character. Amounts use a decimal comma while percentages and
        // ratios use a point, and the cash burn line ends in a space after its dash.
        const QString expected = QString::fromUtf8(
            "FOLVARIN — RELATÓRIO DIGITAL\n"
            "Alfa Lda • NIF 509999990 • Ano 2026 • Referência 2026-03\n"
            "Pedido do relatório: 2026-03-05 09:07\n"
            "Emitido em: 2026-03-05 09:30\n"
            "\n"
            "0) Resumo executivo\n"
            "- Receita: Mês 0,00 € | Acum. 0,00 €\n"
            "- EBITDA: Mês 0,00 € (0.0%) | Acum. 0,00 € (0.0%)\n"
            "- Lucro: Mês 0,00 € (0.0%) | Acum. 0,00 € (0.0%)\n"
            "- Cashflow: Mês 0,00 € | Caixa (YTD) 0,00 €\n"
            "- Funcionários ativos: —\n"
            "- Pesos (mês): CMVMC 0.0% | FSE 0.0% | Pessoal 0.0%\n"
            "\n"
            "1) Análise de Causa\n"
            "- Variação Orçamental: Neste momento não existe “realizado” (lançamentos reais). O sistema assume Pressupostos como plano.\n"
            "- Receita vs Recebimentos: AR (aprox.) = 0,00 €\n"
            "- Aging de Contas a Receber: Requer faturas por cliente (não disponível nesta versão).\n"
            "- Necessidade de Capital de Giro (NCG): 0,00 € (aprox. sem stock)\n"
            "- Custos Fixos vs Variáveis: Fixos (aprox.) 0,00 € | Variáveis (CMVMC) 0,00 €\n"
            "- Conciliação Bancária: Requer saldo de extrato bancário para comparar (não disponível nesta versão).\n"
            "\n"
            "2) Análise de Consequência\n"
            "- Ponto de Equilíbrio: 0,00 €\n"
            "- Lucro Líquido Real: 0,00 €\n"
            "- Margem de Contribuição: 0.0%\n"
            "- Cash Burn Rate: — \n"
            "- Forecast (6 meses): média dos últimos 3 meses = 0,00 €\n"
            "\n"
            "3) Operação e Eficiência\n"
            "- Giro do Ativo: 0.00\n"
            "- Liquidez Corrente: 0.00\n"
            "- Capital de Giro: 0,00 €\n"
            "\n"
            "4) Resultado e Valor\n"
            "- Receita: 0,00 €\n"
            "- EBITDA (aprox.): 0,00 €\n"
            "- Margem Bruta: 0.0%\n"
            "- Margem Líquida: 0.0%\n"
            "- ROE (aprox.): —\n"
            "- Dívida/Capital Próprio: 0.00\n"
            "\n"
            "5) Resumo e Feedback\n"
            "Pontos positivos:\n"
            "  • Risco global baixo (score 12/100).\n"
            "  • Caixa operacional não está a queimar (média recente ≥ 0).\n"
            "\n"
            "Nota: indicadores “aprox.” são estimativas baseadas nos Pressupostos e nos mapas atuais do Folvarin. "
            "Para análises como Aging por cliente ou Conciliação Bancária, é necessário registo de faturas/extratos.\n");
        QCOMPARE(text, expected);
    }

    // Uses the same empty client as the Portuguese test, so the line positions are the same and
    // only the labels differ. Codes such as CMVMC and FSE stay untranslated.
    void englishKeepsItsFixedLabels()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).build();
        const QStringList l = linhas(Txt::_buildReportText(*c, kAno, 3, AppLang::en, kPedido, kAgora));
        QCOMPARE(l.at(0), QStringLiteral("FOLVARIN — DIGITAL REPORT"));
        QCOMPARE(l.at(1), QStringLiteral("Alfa Lda • NIF 509999990 • Year 2026 • Reference 2026-03"));
        QCOMPARE(l.at(2), QStringLiteral("Report requested: 2026-03-05 09:07"));
        QCOMPARE(l.at(10), QStringLiteral("- Active employees: —"));
        QCOMPARE(l.at(11), QStringLiteral("- Weights (month): CMVMC 0.0% | FSE 0.0% | Payroll 0.0%"));
        // The trailing space after the dash belongs to the expected text here too.
        QCOMPARE(l.at(25), QStringLiteral("- Cash Burn Rate: — "));
        QCOMPARE(l.at(38), QStringLiteral("- ROE (approx.): —"));
        QCOMPARE(l.at(42), QStringLiteral("Positives:"));
        QCOMPARE(l.at(43), QStringLiteral("  • Low overall risk (score 12/100)."));
    }

    // Revenue alone brings in no cash: 1000 is invoiced with no recebimentoClientes item, and 1000
    // is paid out, so the burn is the full 1000. With no cash to cover it the runway must read
    // 0.0, not a negative number or the dash used when nothing burns.
    void burningWithNoCash()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(2, T::receita, 1000).item(2, T::pagamentoOutros, 1000).build();
        // Only the words change with the language. Amounts keep the comma and the euro sign after
        // the number in English as well.
        for (AppLang lang : {AppLang::pt, AppLang::en}) {
            const QString text = Txt::_buildReportText(*c, kAno, 2, lang, kPedido, kAgora);
            const QStringList l = linhas(text);
            QCOMPARE(l.at(25), lang == AppLang::pt ? QStringLiteral("- Cash Burn Rate: 1 000,00 € | Runway ≈ 0.0 meses")
                                                   : QStringLiteral("- Cash Burn Rate: 1 000,00 € | Runway ≈ 0.0 months"));
            QVERIFY(l.contains(lang == AppLang::pt ? QStringLiteral("  • Cash burn (média 3 meses) ≈ 1 000,00 €/mês.")
                                                   : QStringLiteral("  • Cash burn (3-month avg) ≈ 1 000,00 €/month.")));
        }
    }

    void feedbackLists()
    {
        // Comfortable liquidity and margin, slow asset turnover, fast collections.
        ClienteYearBuilder b(kAno);
        // Of 3000 invoiced, 2500 is collected, leaving 500 open. That is about 5 days of a 30-day
        // month, well under the 45-day limit for fast collections.
        b.item(1, T::receita, 3000)
            .item(1, T::mercadorias, 1000)
            .item(1, T::recebimentoClientes, 2500)
            .item(1, T::financiamentoEntrada, 1000)
            .item(1, T::ativo, 2900);
        const ClientePtr c = b.build();
        const RelatorioDigitalFigures f = RelatorioDigitalFigures::calcular(*c, kAno, 1);
        // The lists are compared whole, so both the order of the entries and the absence of extra
        // ones matter.
        const RelatorioDigitalFeedback fb = Txt::feedback(f, AppLang::pt);
        QCOMPARE(fb.positivos,
                 (QStringList{QStringLiteral("Margem líquida saudável (≥ 8%)."), QStringLiteral("Cobrança rápida (< 45 dias)."),
                              QStringLiteral("Risco global baixo (score 15/100)."),
                              QStringLiteral("Caixa operacional não está a queimar (média recente ≥ 0).")}));
        QCOMPARE(fb.negativos, QStringList{QStringLiteral("Liquidez corrente baixa (< 1,2) — risco de aperto de caixa.")});
        // The first recommendation goes with the liquidity risk. The second, on asset turnover,
        // comes without an entry of its own among the negatives, so the two lists need not have
        // the same length.
        QCOMPARE(fb.recomendacoes,
                 (QStringList{QStringLiteral("Acelerar recebimentos, renegociar prazos com fornecedores e rever despesas fixas."),
                              QStringLiteral("Giro do ativo baixo: avaliar ativos imobilizados e acelerar rotação (vendas/stock/serviço).")}));
        const QStringList l = linhas(Txt::_buildReportText(*c, kAno, 1, AppLang::pt, kPedido, kAgora));
        // indexOf() returns -1 for a heading that is not found. A missing risks or recommendations
        // heading therefore fails the order checks below, before the index rec + 1 is used.
        const qsizetype neg = l.indexOf(QStringLiteral("Pontos negativos / riscos:"));
        const qsizetype rec = l.indexOf(QStringLiteral("Recomendações práticas:"));
        QVERIFY(neg > l.indexOf(QStringLiteral("Pontos positivos:")));
        QVERIFY(rec > neg);
        QCOMPARE(l.at(rec + 1), QStringLiteral("  • ") + fb.recomendacoes.at(0));
    }

    // QtTest pairs this with feedbackBands() by name and runs that slot once per row. The streamed
    // values must have exactly the column types, hence 1000.0 and not 1000.
    void feedbackBands_data()
    {
        QTest::addColumn<double>("receita");
        QTest::addColumn<double>("recebimentos");
        QTest::addColumn<double>("pessoalPeso"); // staff as a share of the month's revenue; 0: none
        QTest::addColumn<double>("cmvmc");
        QTest::addColumn<QString>("negativo");
        // Two months of 1000 with nothing collected leave 2000 open, which is 60 days at 1000 per
        // month.
        QTest::newRow("slow collections")
            << 1000.0 << 0.0 << 0.0 << 0.0 << QStringLiteral("Recebimentos lentos (AR ~60 dias) — pressão na tesouraria.");
        QTest::newRow("payroll above ideal")
            << 1000.0 << 1000.0 << 0.4 << 0.0 << QStringLiteral("Peso de pessoal acima do ideal (35–50%).");
        QTest::newRow("payroll high")
            << 1000.0 << 1000.0 << 0.55 << 0.0 << QStringLiteral("Peso de pessoal elevado no mês (> 50% da receita).");
        // Goods of 750 against revenue of 1000 give 75%, just past the 70% limit.
        QTest::newRow("COGS very high")
            << 1000.0 << 1000.0 << 0.0 << 750.0 << QStringLiteral("CMVMC muito alto no mês (> 70%) — margem bruta em risco.");
    }
    void feedbackBands()
    {
        QFETCH(double, receita);
        QFETCH(double, recebimentos);
        QFETCH(double, pessoalPeso);
        QFETCH(double, cmvmc);
        QFETCH(QString, negativo);
        ClienteYearBuilder b(kAno);
        b.funcionario(QStringLiteral("f1"), 1000, 0, kAno, 2);
        ClientePtr c = b.build();
        // The difference between two running totals gives February's staff cost alone. Measuring
        // it spares the test from assuming what is added to the base salary of 1000.
        const double pessoalMes = _pessoalYTD(*c, kAno, 2) - _pessoalYTD(*c, kAno, 1);
        // Clearing the staff keeps payroll out of the rows about collections and goods. It has to
        // come after the measurement above, which needs the employee.
        if (pessoalPeso == 0)
            c->pessoalPorAno().clear();
        // Works back from the wanted share to the revenue: a staff cost of 1200 and a share of 0.4
        // would give 3000. In the payroll rows the receita column is therefore not used.
        const double receitaMes = pessoalPeso == 0 ? receita : pessoalMes / pessoalPeso;
        // These items are added after build(), so the test relies on the builder still writing to
        // the client that c points to. The revenue could not be set earlier, because it depends on
        // the staff cost measured from that client.
        b.item(1, T::receita, receitaMes).item(2, T::receita, receitaMes).item(2, T::mercadorias, cmvmc);
        // The column acts as a switch, not as an amount. When it is positive, both months are
        // collected in full, so nothing stays open and slow collections cannot be the reported
        // problem.
        if (recebimentos > 0)
            b.item(2, T::recebimentoClientes, 2 * receitaMes);
        const RelatorioDigitalFigures f = RelatorioDigitalFigures::calcular(*c, kAno, 2);
        // Looks for the one message under test, because the same figures may raise other
        // negatives. On failure the full list is printed.
        QVERIFY2(Txt::feedback(f, AppLang::pt).negativos.contains(negativo),
                 qPrintable(Txt::feedback(f, AppLang::pt).negativos.join(QLatin1Char('|'))));
    }

    void numberTexts()
    {
        QCOMPARE(Txt::_eur(1234.56), QStringLiteral("1 234,56 €"));
        // Infinity and NaN must become a dash, so a failed division never reaches the reader as
        // "inf" or "nan".
        QCOMPARE(Txt::_eur(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
        QCOMPARE(Txt::_eur(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
        QCOMPARE(Txt::_deltaEur(500), QStringLiteral("+500,00 €"));
        // Zero takes the plus sign, so a change always shows a sign.
        QCOMPARE(Txt::_deltaEur(0), QStringLiteral("+0,00 €"));
        QCOMPARE(Txt::_deltaEur(-200), QStringLiteral("-200,00 €"));
        // The argument is already in percentage points: -20 prints as -20.0% and is not multiplied
        // by 100.
        QCOMPARE(Txt::_deltaPct(-20), QStringLiteral("-20.0%"));
        QCOMPARE(Txt::_deltaPct(12.5), QStringLiteral("+12.5%"));
        QCOMPARE(Txt::razao(1.2), QStringLiteral("1.20"));
        QCOMPARE(Txt::_dt(Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123)), QStringLiteral("2026-12-14 09:05"));
    }

    // Each value must survive the round trip: encoded into the address, then decoded back to
    // exactly the subject and body.
    void mailtoEncodesSubjectAndBody()
    {
        const ExportIdentity id = identidade(QStringLiteral("Ana.Sousa@Exemplo.PT"));
        const RelatorioDigitalEmail e = Txt::email(id, QStringLiteral("Café & Filhos, Lda"), kAno, AppLang::pt);
        QCOMPARE(e.subject, QStringLiteral("Relatório • Café & Filhos, Lda • 2026"));
        QCOMPARE(e.body, QStringLiteral("Autor: Ana.Sousa@Exemplo.PT\n\nRelatório copiado para a área de transferência. "
                                        "Cole no corpo do email (Ctrl+V)."));
        // Non-ASCII characters are encoded as their UTF-8 bytes, so "é" becomes %C3%A9 and the
        // bullet %E2%80%A2. Only the start of the body is pinned here; the decoding checks below
        // cover the rest.
        QVERIFY(e.url.startsWith(QStringLiteral(
            "mailto:?subject=Relat%C3%B3rio%20%E2%80%A2%20Caf%C3%A9%20%26%20Filhos%2C%20Lda%20%E2%80%A2%202026&body=Autor%3A%20Ana.Sousa%40Exemplo.PT%0A%0ARelat%C3%B3rio%20copiado")));
        QVERIFY(!e.url.contains(QLatin1Char(' ')));
        // The single ampersand is the one between subject and body. The one in the client's name
        // must not appear raw, or mail programs would take it as the start of a new field.
        QCOMPARE(e.url.count(QLatin1Char('&')), 1);
        QCOMPARE(mailtoValue(e.url, QStringLiteral("subject")), e.subject);
        QCOMPARE(mailtoValue(e.url, QStringLiteral("body")), e.body);
        // RFC 2396's marks stay as they are.
        QCOMPARE(Txt::encodeUriComponent(QStringLiteral("O'Neil (Lda)!*~-_.")), QStringLiteral("O'Neil%20(Lda)!*~-_."));
        // Characters with a role in a query are encoded, the plus included, since some readers
        // turn a bare plus into a space.
        QCOMPARE(Txt::encodeUriComponent(QStringLiteral("a+b=c?d#e/f")), QStringLiteral("a%2Bb%3Dc%3Fd%23e%2Ff"));
    }

    void mailtoByAccount()
    {
        const RelatorioDigitalEmail anon = Txt::email(identidade(QString()), QStringLiteral("Alfa"), kAno, AppLang::en);
        QCOMPARE(anon.subject, QStringLiteral("Relatório • Alfa • 2026")); // Portuguese whatever the page
        // The author line stays Portuguese as well; only the paste instruction follows the
        // language.
        QCOMPARE(anon.body, QStringLiteral("Autor: (não autenticado)\n\nReport copied to clipboard. Paste into the email body (Ctrl+V)."));
        const RelatorioDigitalEmail maker =
            Txt::email(identidade(QStringLiteral("maker@folvarin.pt"), true), QStringLiteral("Alfa"), kAno, AppLang::pt);
        QCOMPARE(maker.subject, QStringLiteral("Relatório Folvarin • Alfa • 2026"));
        // For the maker the body has no author line, and the subject carries the product name
        // instead.
        QCOMPARE(maker.body, QStringLiteral("Relatório copiado para a área de transferência. Cole no corpo do email (Ctrl+V)."));
    }

    void printHtmlEscapesEveryValue()
    {
        const QString nome = QStringLiteral("<script>alert(1)</script> A & \"B\"");
        const ExportIdentity id = identidade(QStringLiteral("joe<b>@x.pt"));
        const QString html = Txt::printHtml(QStringLiteral("linha A<B & C>D\nfim\n"), nome, kAno, id, kPedido, kAgora);
        // This check can cover the entire page because the page prints through the onload
        // attribute of its body and has no script element of its own. Likewise the template has no
        // <b> tag, so one could only come from the e-mail.
        QVERIFY(!html.contains(QStringLiteral("<script>")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        // Each character is escaped once: "<" gives &lt; and not &amp;lt;, which would show the
        // entity as text.
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; A &amp; &quot;B&quot;")));
        QVERIFY(html.contains(QStringLiteral("Autor: joe&lt;b&gt;@x.pt")));
        // Line breaks pass through unchanged, because the pre element depends on them for the
        // layout of the report.
        QVERIFY(html.contains(QStringLiteral("<pre>linha A&lt;B &amp; C&gt;D\nfim\n</pre>\n")));
    }

    void printHtmlLayout()
    {
        const QString html = Txt::printHtml(QStringLiteral("texto\n"), QStringLiteral("Alfa"), kAno,
                                            identidade(QStringLiteral("ana@alfa.pt")), kPedido, kAgora);
        const QStringList l = html.split(QLatin1Char('\n'));
        // The empty entry after the body tag is the place kept for the logo. The last one comes
        // from the final line break, and the break at the end of the report puts the closing pre
        // tag on its own line.
        const QStringList expected{
            QStringLiteral("<!doctype html>"),
            QStringLiteral("<html lang=\"pt-PT\">"),
            QStringLiteral("<head>"),
            QStringLiteral("<meta charset=\"utf-8\">"),
            QStringLiteral("<title>Relatório</title>"),
            QStringLiteral("<style>"),
            QStringLiteral("body{font-family:Arial, sans-serif; padding:24px;}"),
            QStringLiteral("h1,h2{margin:0 0 8px 0;}"),
            QStringLiteral("pre{white-space:pre-wrap; font-size:12px; line-height:1.35;}"),
            QStringLiteral(".small{color:#555; font-size:12px;}"),
            QStringLiteral("</style>"),
            QStringLiteral("</head>"),
            QStringLiteral("<body onload=\"window.print()\">"),
            QString(),
            QStringLiteral("<h1>Relatório</h1>"),
            QStringLiteral("<div class=\"small\">Alfa • 2026 • Autor: ana@alfa.pt • Pedido: 2026-03-05 09:07 • Impresso: 2026-03-05 09:30</div>"),
            QStringLiteral("<hr/>"),
            QStringLiteral("<pre>texto"),
            QStringLiteral("</pre>"),
            QStringLiteral("</body>"),
            QStringLiteral("</html>"),
            QString(),
        };
        QCOMPARE(l, expected);
    }

    void printHtmlOfTheMaker()
    {
        const ExportIdentity maker = identidade(QStringLiteral("maker@folvarin.pt"), true);
        // The bytes are only turned into Base64 and compared, so they need not form an image that
        // can be decoded.
        const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nfake");
        QString html = Txt::printHtml(QStringLiteral("x\n"), QStringLiteral("Alfa"), kAno, maker, kPedido, kAgora, png);
        QStringList l = html.split(QLatin1Char('\n'));
        QCOMPARE(l.at(4), QStringLiteral("<title>Relatório Folvarin</title>"));
        QCOMPARE(l.at(13), QStringLiteral("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64())
                               + QStringLiteral("\" style=\"height:56px; margin-bottom:10px;\"/>"));
        QCOMPARE(l.at(14), QStringLiteral("<h1>Relatório Folvarin</h1>"));
        // Unlike the mail body, the printed page does name the maker as author.
        QVERIFY(l.at(15).contains(QStringLiteral(" • Autor: maker@folvarin.pt • ")));
        // Without the asset there is no image; other accounts never get the logo.
        l = Txt::printHtml(QStringLiteral("x\n"), QStringLiteral("Alfa"), kAno, maker, kPedido, kAgora).split(QLatin1Char('\n'));
        // The line stays in place but empty, so the heading keeps index 14 with or without a logo.
        QCOMPARE(l.at(13), QString());
        l = Txt::printHtml(QStringLiteral("x\n"), QStringLiteral("Alfa"), kAno, identidade(QString()), kPedido, kAgora, png)
                .split(QLatin1Char('\n'));
        QCOMPARE(l.at(13), QString());
    }

    // The address is lowercased, "@" becomes "_at_" and each dot an underscore, which leaves no
    // special characters from it in the name. The maker gets a fixed prefix in place of the
    // address, and an empty address gets a fixed author text.
    void printFileNames_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("maker");
        QTest::addColumn<QString>("name");
        QTest::newRow("nobody signed in") << QString() << false
                                          << QStringLiteral("relatorio_autor_desconhecido_1767225600000.html");
        QTest::newRow("tagged e-mail") << QStringLiteral("Ana.Sousa@Exemplo.PT") << false
                                       << QStringLiteral("relatorio_ana_sousa_at_exemplo_pt_1767225600000.html");
        QTest::newRow("maker") << QStringLiteral("maker@folvarin.pt") << true
                               << QStringLiteral("folvarin_relatorio_1767225600000.html");
    }
    void printFileNames()
    {
        QFETCH(QString, email);
        QFETCH(bool, maker);
        QFETCH(QString, name);
        // The number is passed in, not read from the clock, and must appear in the name unchanged.
        QCOMPARE(Txt::printFileName(identidade(email, maker), 1767225600000), name);
    }
};

// The class is named without its namespace, so this line has to stay inside it. The moc include
// below must come after the class, because the meta-object code for a Q_OBJECT class defined in a
// .cpp file needs the full definition.
FOLVARIN_QTEST_GUILESS_MAIN(tst_relatorio_digital_text, TestRelatorioDigitalText)

} // namespace tst_relatorio_digital_text
#include "tst_relatorio_digital_text.moc"
