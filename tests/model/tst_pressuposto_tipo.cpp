/*
 * Checks that each budget type in the table keeps its index, its name and its Portuguese and
 * English labels, and that an item record returns what it was built with. The data functions
 * supply rows, and the function of the same name without the suffix runs once for each row. The
 * label rows start from an index, fetch the type at that place and go back from it to index, name
 * and labels. Separate tests cover names that match no type and the hyphen used in one label.
 */
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"
#include "test_main.h"

#include <QtTest>

namespace tst_pressuposto_tipo {

using namespace folvarin;

class TestPressupostoTipo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
        // The name serves both as the row's tag in the test output and as the expected value. The
        // Portuguese text arrives as a QString because it holds characters outside Latin-1, while
        // the English is plain ASCII.
        auto row = [](int i, const char *name, const QString &pt, const char *en) {
            QTest::newRow(name) << i << QString::fromLatin1(name) << pt << QString::fromLatin1(en);
        };
        // The numbers fix the order of kPressupostoTipos: a type inserted in the middle would
        // shift those after it and fail their rows.
        row(0, "receita", QStringLiteral("Receita (faturação)"), "Revenue (invoiced)");
        // The hyphen is written as an escape because U+2011 looks the same as an ordinary hyphen
        // in an editor.
        row(1, "mercadorias", QStringLiteral("Mercadorias / Matérias\u2011primas (custo)"),
            "Merchandise / Raw materials (expense)");
        row(2, "fse", QStringLiteral("FSE (serviços externos)"), "External services");
        row(3, "depreciacao", QStringLiteral("Depreciação / Amortização (custo)"), "Depreciation (expense)");
        row(4, "outroProveito", QStringLiteral("Outro proveito"), "Other income");
        row(5, "outroGasto", QStringLiteral("Outro gasto"), "Other expense");
        row(6, "ativo", QStringLiteral("Aquisição de ativo (CAPEX)"), "Asset purchase (CAPEX)");
        row(7, "ativoFinanceiro", QStringLiteral("Ativo financeiro (Carteira)"), "Financial assets (Portfolio)");
        row(8, "recebimentoClientes", QStringLiteral("Recebimento de clientes (caixa +)"), "Customer receipts (cash +)");
        row(9, "recebimentoOutros", QStringLiteral("Outros recebimentos (caixa +)"), "Other receipts (cash +)");
        row(10, "pagamentoFornecedores", QStringLiteral("Pagamento a fornecedores (caixa -)"),
            "Supplier payments (cash -)");
        row(11, "pagamentoOutros", QStringLiteral("Outros pagamentos (caixa -)"), "Other payments (cash -)");
        row(12, "dividaFornecedores", QStringLiteral("Dívida a fornecedores (passivo +)"), "Supplier debt (liability +)");
        row(13, "financiamentoEntrada", QStringLiteral("Financiamento (entrada de caixa +)"), "Financing inflow (cash +)");
        row(14, "financiamentoSaida", QStringLiteral("Financiamento (saída de caixa -)"), "Financing outflow (cash -)");
    }
    void labels()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        // Row 2, for example, takes the entry at index 2, which must report index 2 and the name
        // "fse", and "fse" must lead back to the same type.
        const PressupostoTipo t = kPressupostoTipos.at(index);
        QCOMPARE(pressupostoTipoIndex(t), index);
        QCOMPARE(pressupostoTipoName(t), name);
        QCOMPARE(pressupostoTipoFromName(name), std::optional<PressupostoTipo>(t));
        QCOMPARE(_tipoLabel(t, AppLang::pt), pt);
        QCOMPARE(_tipoLabel(t, AppLang::en), en);
    }

    void nonBreakingHyphen()
    {
        // U+2011 keeps the compound word from being split at the end of a line. The minus in
        // "(caixa -)" stays an ordinary hyphen, so the replacement must not be applied to every
        // label.
        const QString label = _tipoLabel(PressupostoTipo::mercadorias, AppLang::pt);
        QVERIFY(label.contains(QChar(0x2011)));
        QVERIFY(!label.contains(QLatin1Char('-')));
        QVERIFY(_tipoLabel(PressupostoTipo::pagamentoOutros, AppLang::pt).contains(QLatin1Char('-')));
    }

    void unknownNames_data()
    {
        QTest::addColumn<QString>("name");
        // An empty name yields no type rather than a default one.
        QTest::newRow("empty") << QString();
        // Names match by exact case: "receita" is known, "Receita" is not.
        QTest::newRow("case") << QStringLiteral("Receita");
        QTest::newRow("other") << QStringLiteral("imposto");
    }
    void unknownNames()
    {
        QFETCH(QString, name);
        QVERIFY(!pressupostoTipoFromName(name).has_value());
    }

    void itemRecord()
    {
        // A fixed time keeps the comparisons independent of the clock.
        const Timestamp when = Timestamp::fromParts(2026, 3, 2, 10);
        PressupostoItem a(QStringLiteral("_AUTO_CARTEIRA_VALOR"), PressupostoTipo::ativoFinanceiro,
                          QStringLiteral("Carteira digital (valor atual)"), 1234.5, when);
        QCOMPARE(a.id(), QStringLiteral("_AUTO_CARTEIRA_VALOR"));
        QCOMPARE(a.tipo(), PressupostoTipo::ativoFinanceiro);
        QCOMPARE(a.valor(), 1234.5);
        QCOMPARE(a.criadoEm(), when);
        // Differs from the first item in id, type, description and value, so the assignment has to
        // replace all of these for the two to compare equal.
        const PressupostoItem b(QStringLiteral("x"), PressupostoTipo::fse, QString(), 1, when);
        a = b; // an edit replaces the item
        QVERIFY(a == b);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_pressuposto_tipo, TestPressupostoTipo)

} // namespace tst_pressuposto_tipo
#include "tst_pressuposto_tipo.moc"
