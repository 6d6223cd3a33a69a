#include "analysis/diagnostico_figures.h"
#include "analysis/diagnostico_report.h"
#include "pdf_reader.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_diagnostico_report {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using R = DiagnosticoReport;

const QString kMaker = QStringLiteral("dono@folvarin.pt");

UserFileContext contextFor(const QString &home, const QString &email)
{
    UserFileContext ctx;
    ctx.email = email;
    ctx.homeDir = home;
    // The desktop's documents folder, under another name than "Documents".
    if (!home.isEmpty())
        ctx.documentsDir = home + QStringLiteral("/Documentos");
    ctx.makerAccountEmail = kMaker;
    return ctx;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString lines(int count)
{
    QString s;
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral("Linha %1\n").arg(i);
    return s;
}

const QString kTruncated = QString::fromUtf8("... (conteúdo truncado; use o .txt para o texto completo)");

// 108 characters: wider than the page in one line of 10 pt.
const QString kLongName = QString::fromUtf8("Sociedade de Construção Civil, Reabilitação e Obras Públicas do Litoral, "
                                            "Gonçalves & Antão, Unipessoal, Lda.");

// The page less the margins the text keeps: 50 points left and right, and room above and below.
const QMarginsF kTextArea(49, 30, 49, 40);

// A copy to look at, when DIAGNOSTICO_PDF_DIR names a folder.
void keepForViewing(const QString &name, const QByteArray &pdf)
{
    if (!qEnvironmentVariableIsSet("DIAGNOSTICO_PDF_DIR"))
        return;
    QFile f(qEnvironmentVariable("DIAGNOSTICO_PDF_DIR") + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf);
}

// pdftotext's rows joined again: a line the PDF wrapped reads whole.
QString joined(const PdfRead &read)
{
    return read.lines().join(QLatin1Char(' '));
}

} // namespace

class TestDiagnosticoReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accents and punctuation") << QString::fromUtf8("Café & Cia, Lda.") << kMaker
                                                 << QStringLiteral("diagnostico_Caf____Cia__Lda__2025-03.txt");
        QTest::newRow("maker keeps the product word") << QStringLiteral("Folvarin Lda") << kMaker
                                                      << QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt");
        QTest::newRow("other account") << QStringLiteral("Folvarin Lda") << QStringLiteral("ana@gabinete.pt")
                                       << QStringLiteral("diagnostico_relatorio_Lda_2025-03.txt");
        QTest::newRow("any letter case") << QStringLiteral("FOLVARIN folVarin") << QStringLiteral("ana@gabinete.pt")
                                         << QStringLiteral("diagnostico_relatorio_relatorio_2025-03.txt");
        QTest::newRow("no session") << QStringLiteral("Folvarin Lda") << QString()
                                    << QStringLiteral("diagnostico_relatorio_Lda_2025-03.txt");
    }
    void fileNames()
    {
        QFETCH(QString, nome);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        const UserFileContext ctx = contextFor(QString(), email);
        QCOMPARE(R::nameFor(R::fileName(nome, 2025, 3, QStringLiteral(".txt")), _exportIdentity(ctx)), expected);
    }

    void txtOfAnotherAccount()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documentos")));
        const UserFileContext ctx = contextFor(home.path(), QStringLiteral("Ana@Gabinete.pt"));
        const QString text = lines(80);
        const FileResult r = R::_saveTxtReport(QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt"), text, ctx);
        QVERIFY2(r.ok, qPrintable(r.error));
        // Below the shared folder, the account's own: two accounts never overwrite each other.
        QCOMPARE(r.path, home.path() + QStringLiteral("/Documentos/Folvarin/Diagnosticos/ana@gabinete.pt/"
                                                      "diagnostico_relatorio_Lda_2025-03.txt"));
        QCOMPARE(QString::fromUtf8(readAll(r.path)), QStringLiteral("Autor: Ana@Gabinete.pt\n\n") + text);
    }

    void txtOfTheMakerAndWithoutSession()
    {
        QTemporaryDir home;
        const FileResult maker = R::_saveTxtReport(QStringLiteral("diagnostico_Folvarin_Lda_2025-03.txt"),
                                                   QString::fromUtf8("Diagnóstico\n"), contextFor(home.path(), kMaker));
        QVERIFY(maker.ok);
        // The documents folder did not exist yet: it is made, and no other "Documents" appears.
        QCOMPARE(maker.path, home.path() + QStringLiteral("/Documentos/Folvarin/Diagnosticos/dono@folvarin.pt/"
                                                          "diagnostico_Folvarin_Lda_2025-03.txt"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Documentos")});
        QCOMPARE(readAll(maker.path), QByteArray("Diagn\xc3\xb3stico\n"));

        const FileResult nobody =
            R::_saveTxtReport(QStringLiteral("diagnostico_X_2025-03.txt"), QStringLiteral("x\n"), contextFor(home.path(), {}));
        QVERIFY(nobody.ok);
        QVERIFY(nobody.path.contains(QStringLiteral("/Diagnosticos/unknown_user/")));
        QCOMPARE(readAll(nobody.path), QByteArray("Autor: (n\xc3\xa3o autenticado)\n\nx\n"));

        // A desktop that names no documents folder: the home folder takes its place.
        UserFileContext bare = contextFor(home.path(), kMaker);
        bare.documentsDir.clear();
        QCOMPARE(R::_defaultExportDir(bare), home.path() + QStringLiteral("/Folvarin/Diagnosticos/dono@folvarin.pt"));
    }

    void twoAccountsKeepTheirOwnFiles()
    {
        QTemporaryDir home;
        const QString name = QStringLiteral("diagnostico_Alfa_2025-03.txt");
        const FileResult a = R::_saveTxtReport(name, QStringLiteral("A"), contextFor(home.path(), QStringLiteral("a@x.pt")));
        const FileResult b = R::_saveTxtReport(name, QStringLiteral("B"), contextFor(home.path(), QStringLiteral("b@x.pt")));
        QVERIFY(a.ok && b.ok);
        QVERIFY(a.path != b.path);
        QVERIFY(readAll(a.path).endsWith("A"));
        QVERIFY(readAll(b.path).endsWith("B"));
    }

    void savingAgainReplaces()
    {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        QTemporaryDir home;
        const UserFileContext ctx = contextFor(home.path(), kMaker);
        const QString name = QStringLiteral("diagnostico_Alfa_2025-03.pdf");
        const FileResult first = R::_savePdfReport(name, lines(70), QStringLiteral("t"), ctx);
        const FileResult second = R::_savePdfReport(name, QStringLiteral("curto\n"), QStringLiteral("t"), ctx);
        QVERIFY(first.ok && second.ok);
        QCOMPARE(second.path, first.path);
        QString why;
        const std::optional<PdfRead> read = readPdfFile(second.path, &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->lines(),
                 (QStringList{QString::fromUtf8("Folvarin — Financial Management"), QStringLiteral("curto")}));
        QCOMPARE(QDir(QFileInfo(first.path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void failedSavesLeaveNothing()
    {
        QTemporaryDir home;
        const UserFileContext ctx = contextFor(home.path(), kMaker);
        // A folder where the file should go: the write cannot happen.
        const QString dir = R::_defaultExportDir(ctx);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/diagnostico_Alfa_2025-03.txt")));
        const FileResult txt = R::_saveTxtReport(QStringLiteral("diagnostico_Alfa_2025-03.txt"), QStringLiteral("x"), ctx);
        QVERIFY(!txt.ok);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());

        // Files where the folders should be, in the documents folder and in the home folder that
        // stands for it: nothing can be created below them.
        QTemporaryDir other;
        for (const QString &name : {QStringLiteral("Documentos"), QStringLiteral("Folvarin")}) {
            QFile blocker(other.filePath(name));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const FileResult pdf = R::_savePdfReport(QStringLiteral("diagnostico_Alfa_2025-03.pdf"), QStringLiteral("x"),
                                                 QStringLiteral("t"), contextFor(other.path(), kMaker));
        QVERIFY(!pdf.ok);
        QCOMPARE(QDir(other.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Documentos"), QStringLiteral("Folvarin")}));
    }

    void pdfReadByPoppler()
    {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5);
        const QString nome = QString::fromUtf8("Construções Ção (Norte) \\ Lda.");
        const QString text = R::reportText(nome, r, at, at);
        QTemporaryDir home;
        const FileResult saved = R::_savePdfReport(QStringLiteral("diagnostico_x_2026-03.pdf"), text,
                                                   R::pdfTitle(nome, 2026, 3),
                                                   contextFor(home.path(), QStringLiteral("ana@gabinete.pt")));
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QString why;
        const std::optional<PdfRead> read = readPdfFile(saved.path, &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->infoField(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(read->pages, QList<QSizeF>{QSizeF(595, 842)});
        QCOMPARE(read->infoField(QStringLiteral("Title")),
                 QString::fromUtf8("Diagnóstico — Construções Ção (Norte) \\ Lda. — 2026-03"));
        QCOMPARE(read->infoField(QStringLiteral("Author")), QStringLiteral("ana@gabinete.pt"));
        const QString all = joined(*read);
        QVERIFY2(all.contains(QString::fromUtf8("FOLVARIN — Diagnóstico")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Cliente: ") + nome));
        QVERIFY(all.contains(QString::fromUtf8("Cobranças")));
        QVERIFY(all.contains(QString::fromUtf8("10000,00 €")));
        QVERIFY(all.contains(QString::fromUtf8("Rentabilidade saudável (margem EBITDA >= 15%).")));
        QVERIFY(all.contains(QString::fromUtf8("Score: 75/100 • OK")));
        QVERIFY(all.contains(QString::fromUtf8("Autor: ana@gabinete.pt")));
        QVERIFY(all.endsWith(QString::fromUtf8("pressupostos e pessoal registados.")));
        QCOMPARE(read->wordsOutside(kTextArea), QStringList());

        // The maker's own report is branded in its Author as in its first line.
        const FileResult maker = R::_savePdfReport(QStringLiteral("diagnostico_x_2026-03.pdf"), text, QStringLiteral("t"),
                                                   contextFor(home.path(), kMaker));
        QVERIFY(maker.ok);
        const std::optional<PdfRead> branded = readPdfFile(maker.path, &why);
        QVERIFY2(branded, qPrintable(why));
        QCOMPARE(branded->infoField(QStringLiteral("Author")), QStringLiteral("Folvarin"));
        QCOMPARE(branded->lines().value(0), QString::fromUtf8("Folvarin — Financial Management"));
        const std::optional<PdfRead> nobody = readPdfBytes(R::_simplePdfFromText(text, QStringLiteral("t"),
                                                                                 QString::fromUtf8("(não autenticado)")));
        QVERIFY(nobody);
        QCOMPARE(nobody->infoField(QStringLiteral("Author")), QString::fromUtf8("(não autenticado)"));
    }

    // A client name wider than the page is wrapped inside the margins, every word of it kept.
    void longNameStaysOnThePage()
    {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        QCOMPARE(kLongName.size(), 108);
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const Timestamp at = Timestamp::fromParts(2026, 3, 7, 9, 5);
        QTemporaryDir home;
        const FileResult saved = R::_savePdfReport(R::fileName(kLongName, 2026, 3, QStringLiteral(".pdf")),
                                                   R::reportText(kLongName, r, at, at), R::pdfTitle(kLongName, 2026, 3),
                                                   contextFor(home.path(), QStringLiteral("ana@gabinete.pt")));
        QVERIFY2(saved.ok, qPrintable(saved.error));
        keepForViewing(QStringLiteral("long_name"), readAll(saved.path));
        QString why;
        const std::optional<PdfRead> read = readPdfFile(saved.path, &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->infoField(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(read->wordsOutside(kTextArea), QStringList());
        const QString all = joined(*read);
        QVERIFY2(all.contains(QStringLiteral("Cliente: ") + kLongName), qPrintable(all));
        QVERIFY(all.contains(QString::fromUtf8("DIAGNÓSTICO — ") + kLongName));
        QCOMPARE(read->infoField(QStringLiteral("Title")),
                 QString::fromUtf8("Diagnóstico — ") + kLongName + QString::fromUtf8(" — 2026-03"));
        QCOMPARE(read->infoField(QStringLiteral("Author")), QStringLiteral("ana@gabinete.pt"));
        // The line wraps at a blank: its second row begins with a word of the name.
        QVERIFY(!read->lines().contains(QStringLiteral("Cliente: ") + kLongName));
    }

    void pdfCut_data()
    {
        QTest::addColumn<int>("textLines");   // lines before the final line feed
        QTest::addColumn<int>("repeats");     // of " ção €" after "Linha n" (25: two rows)
        QTest::addColumn<bool>("longLast");   // the last line five rows long
        QTest::addColumn<int>("lastShown");   // the last line on the page
        QTest::addColumn<bool>("truncated");
        // The empty piece after the last line feed counts as a line.
        QTest::newRow("59 + empty") << 59 << 0 << false << 59 << false;
        QTest::newRow("60 + empty") << 60 << 0 << false << 60 << true;
        QTest::newRow("100") << 100 << 0 << false << 60 << true;
        // Lines of two rows: the page holds 63 rows, so 31 lines and the note.
        QTest::newRow("wrapped past the page") << 40 << 25 << false << 31 << true;
        // 58 lines of one row, one of five and the empty one: 64 rows, one past the page.
        QTest::newRow("a long last line") << 59 << 0 << true << 58 << true;
        QTest::newRow("wrapped, still on the page") << 20 << 25 << false << 20 << false;
    }
    void pdfCut()
    {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");
        QFETCH(int, textLines);
        QFETCH(int, repeats);
        QFETCH(bool, longLast);
        QFETCH(int, lastShown);
        QFETCH(bool, truncated);
        const QString filler = QString::fromUtf8(" ção €").repeated(repeats);
        QString text;
        for (int i = 1; i <= textLines; ++i) {
            const QString tail = longLast && i == textLines ? QString::fromUtf8(" Gonçalves & Antão").repeated(24) : filler;
            text += QStringLiteral("Linha %1").arg(i) + tail + QLatin1Char('\n');
        }
        const QByteArray pdf = R::_simplePdfFromText(text, QStringLiteral("t"), QStringLiteral("a"));
        keepForViewing(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')), pdf);
        QString why;
        const std::optional<PdfRead> read = readPdfBytes(pdf, &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->infoField(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(read->wordsOutside(kTextArea), QStringList());
        QStringList shown = read->lines();
        QCOMPARE(shown.last() == kTruncated, truncated);
        if (truncated)
            shown.removeLast();
        // Whole lines only: the last one shown is complete, the next one is not there at all.
        const QString all = shown.join(QLatin1Char(' ')).simplified();
        QVERIFY2(all.endsWith(QStringLiteral("Linha %1").arg(lastShown) + filler), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("Linha %1 ").arg(lastShown + 1)), qPrintable(all));
        QVERIFY(all.startsWith(QStringLiteral("Linha 1") + filler + QStringLiteral(" Linha 2")));
    }

    void reportText()
    {
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 3, DiagnosticoTipoNegocio::comercio);
        const Timestamp pedido = Timestamp::fromParts(2026, 3, 7, 9, 5);
        const Timestamp emitido = Timestamp::fromParts(2026, 3, 7, 10, 30);
        const QString text = R::reportText(QStringLiteral("Beta Consultores"), r, pedido, emitido);
        const QStringList l = text.split(QLatin1Char('\n'));
        const QStringList head = {
            QString::fromUtf8("FOLVARIN — Diagnóstico"),
            QStringLiteral("Cliente: Beta Consultores"),
            QString::fromUtf8("Ano/Mês referência: 2026-03"),
            QString::fromUtf8("Tipo de negócio: Comércio"),
            QStringLiteral("Pedido em: 2026-03-07 09:05"),
            QStringLiteral("Emitido em: 2026-03-07 10:30"),
            QString::fromUtf8("—"),
            QString::fromUtf8("DIAGNÓSTICO — Beta Consultores"),
            QString::fromUtf8("Referência: 2026-03"),
            QString::fromUtf8("Pedido do relatório: 2026-03-07 09:05"),
            QString(),
            QString::fromUtf8("Resumo (Score: 75/100 • OK)"),
            QString::fromUtf8("- Receita: mês 10000,00 € • YTD 20500,00 €"),
            QString::fromUtf8("- EBITDA: mês 411,60 € • YTD 4266,50 € • margem 20,8%"),
            QString::fromUtf8("- Lucro aprox.: mês 211,60 € • YTD 3866,50 € • margem 18,9%"),
            QString::fromUtf8("- Cashflow op.: mês -88,40 € • YTD 866,50 €"),
            QString::fromUtf8("- Margem bruta: 75,6% • Peso pessoal: 41,1% • Funcionários: 2"),
            QStringLiteral("- Liquidez corrente: 7,38"),
            QStringLiteral("- Runway (meses): 3,1"),
            QString::fromUtf8("- Cobranças (dias AR aprox.): 23"),
            QString(),
            QString::fromUtf8("Comparação YoY (YTD vs ano anterior)"),
            QStringLiteral("- Receita YTD: 70,8%"),
            QStringLiteral("- EBITDA YTD: -56,9%"),
            QStringLiteral("- Cashflow op. YTD: 141,3%"),
            QString(),
            QString::fromUtf8("Alertas automáticos"),
            QString::fromUtf8("- ATENÇÃO: Runway < 6 meses: priorizar tesouraria e margens."),
            QString::fromUtf8("- RISCO: Peso do pessoal demasiado alto: aumentar produtividade/receita ou ajustar estrutura."),
            QString(),
            QStringLiteral("Sinais positivos"),
        };
        QCOMPARE(l.mid(0, head.size()), head);
        // The five signals, then the risks, the plan and the closing note.
        const qsizetype riscos = l.indexOf(QStringLiteral("Riscos / alertas"));
        QCOMPARE(riscos, head.size() + 5 + 1);
        const qsizetype plano = l.indexOf(QString::fromUtf8("Plano de ação (Top)"));
        QVERIFY(plano > riscos);
        QCOMPARE(l.at(plano + 1),
                 QString::fromUtf8("1) Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças. "
                                   "(Impacto ~ EBITDA: 758,84 €/mês • Alta • 30 dias)"));
        QCOMPARE(l.at(plano + 2), QString::fromUtf8("2) Aumentar produtividade/receita por FTE (ex.: +5%). "
                                                    "(Impacto ~ EBITDA: 500,00 €/mês • Alta • 60 dias)"));
        QCOMPARE(l.at(plano + 6), QString());
        QCOMPARE(l.at(l.size() - 2),
                 QString::fromUtf8("Nota: Este diagnóstico é gerado automaticamente com base nos pressupostos e pessoal registados."));
        QCOMPARE(l.last(), QString()); // the body ends with a line feed
    }

    void reportWithoutActionsListsRecommendations()
    {
        ClientePtr c = statementsEmpty();
        const DiagnosticoResultado r = DiagnosticoFigures::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        const QString body = R::_buildTextoDiagnostico(DiagnosticoFigures::planLines(r), R::alertLines(r), 2026,
                                                       QStringLiteral("Gama"), r, Timestamp::fromParts(2026, 1, 2));
        QVERIFY(body.contains(QString::fromUtf8("Plano de ação (Top)\n1) Atuar já: renegociar custos fixos, cortar "
                                                "desperdícios e ajustar pricing/mix.\n\n")));
        QVERIFY(!body.contains(QStringLiteral("Liquidez corrente:")));
        QVERIFY(!body.contains(QStringLiteral("Comparação YoY")));
        QVERIFY(body.contains(QString::fromUtf8("Alertas automáticos\n- RISCO: Margem EBITDA crítica: rever preços, CMVMC, FSE e pessoal.\n\n")));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_diagnostico_report, TestDiagnosticoReport)

} // namespace tst_diagnostico_report
#include "tst_diagnostico_report.moc"
