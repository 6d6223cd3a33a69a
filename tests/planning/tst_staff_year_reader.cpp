/*
 * Holds PessoalDocument::readDataText to the result of a slower reader kept here, which builds
 * each employee as JSON and passes it to Funcionario::fromJson. Every row of the data slot is one
 * JSON text, and the test slot sends it through both readers. It compares whether there is a
 * result, then the error, then the list flag and size, then each employee. No expected employee is
 * written by hand: fromJson decides what is right, so a change to its rules has to be matched by
 * the one-pass reader.
 */
#include "planning/pessoal_document.h"

#include "model/json_text.h"
#include "synthetic_accounts.h"
#include "test_main.h"

#include <QtTest>

namespace tst_staff_year_reader {

using namespace folvarin;

#ifndef Q_MOC_RUN
namespace {

// The stored staff's reader as it was before it read the text in one pass: every employee built as
// JSON, then read by the employee's own reader. Kept here as the reference the one-pass reader
// must equal.
std::optional<PessoalDocument::LoadResult> referenceReadDataText(std::string_view text)
{
    // The callback returns nothing, so a refusal is carried out through this variable. Once it is
    // set, later elements are skipped and the first message stays.
    std::optional<QString> error;
    std::vector<FuncionarioPtr> lista;
    const bool read = readJsonListElements(text, [&](const Json &element) {
        // An element that is no object is dropped without an error, so [1, {"id":"kept"}] gives
        // one employee.
        if (error || !element.is_object())
            return;
        QString why;
        std::optional<Funcionario> f = Funcionario::fromJson(element, &why);
        if (!f) {
            error = why.isEmpty() ? QStringLiteral("invalid employee in pessoal_por_ano") : why;
            return;
        }
        lista.push_back(std::make_shared<Funcionario>(std::move(*f)));
    });
    // Checked before the error: text that cannot be read gives no result at all, even if an
    // employee ahead of the break was already refused.
    if (!read)
        return std::nullopt;
    PessoalDocument::LoadResult out;
    // A refusal hands over the message alone; the employees read before it are left out of the
    // result.
    if (error) {
        out.error = BackendError{.message = *error};
        return out;
    }
    out.hasList = true;
    out.lista = std::move(lista);
    return out;
}

// nested(3) is [[[]]], three levels deep.
QByteArray nested(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

// Each member of an employee written in every kind JSON has, one employee per kind, with the
// other members as written.
QByteArray everyKindOf(const char *member)
{
    // The objects at the end are for the by-month members: good month keys stand beside malformed
    // ones such as 2026-1, 2026-13 and x, so both readers must agree on which keys count.
    const char *kinds[] = {"null", "true", "false", "0", "-0", "7", "-3", "2.5", "-0.0", "1e300", "18446744073709551615",
                           "\"\"", "\"12\"", "\" 4 \"", "\"texto\"", "\"2026-03\"", "[]", "[1,2]", "{}",
                           R"({"2026-01":1.5,"2026-1":2,"2026-13":3,"x":4,"2025-02-01":5,"-3":6,"2026-02":null})",
                           R"({"2026-06":{"precoBase":1000,"temVeiculoEmpresa":true},"2026-07":3,"2026-08":{"precoBase":"x"}})",
                           R"({"2026-06":{"temVeiculoEmpresa":1}})", R"({"2026-01":"5","2026-02":true,"2026-03":2.7})"};
    QByteArray text = "[";
    for (const char *kind : kinds) {
        if (text.size() > 1)
            text += ',';
        // The tested member comes last. For one already written before it, such as precoBase, it
        // is a repeated key, and both readers must settle on the same value.
        text += R"({"id":"f1","nome":"Ana","funcao":"Consultora","entradaAno":2025,"entradaMes":3,"precoBase":900,)"
                R"("comissoesPorMes":{"2026-01":10},")"
            + QByteArray(member) + "\":" + kind + '}';
    }
    return text + ']';
}

// The staff of a synthetic client's year as the staff page writes it.
QByteArray writtenStaff()
{
    const auto clientes = test::syntheticAccounts(1, 2026);
    return QByteArray::fromStdString(PessoalDocument::buildData(clientes.front()->pessoalPorAno().at(2026)).dump());
}

} // namespace
#endif

// The stored staff read in one pass from its text gives the very employees (or the very refusal)
// the element-by-element reader gave.
class TestStaffYearReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("[]");
        QTest::newRow("as written") << writtenStaff();
        for (const char *member : {"id", "nome", "funcao", "entradaAno", "entradaMes", "precoBase", "subsidioRefeicaoMensal",
                                   "temVeiculoEmpresa", "custoVeiculoEmpresaMensal", "outrosMensal", "fixosPorMes",
                                   "comissoesPorMes", "premiosPorMes", "faturacaoAtribuidaPorMes",
                                   "horasTrabalhadasPorMes", "projetosPorMes"})
            QTest::newRow(qPrintable(QStringLiteral("every kind of %1").arg(QLatin1String(member)))) << everyKindOf(member);
        QTest::newRow("members missing") << QByteArray(R"([{}, {"id":"a"}, {"nome":"b","premiosPorMes":{"2026-02":1}}])");
        QTest::newRow("elements that are no objects")
            << QByteArray(R"([1, "x", null, true, [], [{"id":"inner"}], {"id":"kept"}])");
        // A wrong value is followed by a good one under the same key. A reader that checks each
        // value as it passes could refuse what a reader of the finished object accepts.
        QTest::newRow("repeated keys")
            << QByteArray(R"([{"id":"a","id":"b","precoBase":"x","precoBase":5,"comissoesPorMes":{"2026-01":"x"},
                             "comissoesPorMes":{"2026-02":2,"2026-02":3},"nome":[1],"nome":"c"}])");
        QTest::newRow("the first wrong employee fails the list")
            << QByteArray(R"([{"id":"a"}, {"id":"b","premiosPorMes":{"2026-01":"x"}}, {"id":"c","precoBase":"y"}])");
        // The message must name the member fromJson checks first, whatever the order in the text.
        QTest::newRow("the first wrong member in the reader's order")
            << QByteArray(R"([{"horasTrabalhadasPorMes":{"2026-01":"x"},"outrosMensal":"y","temVeiculoEmpresa":2}])");
        // The id and precoBase inside x belong to x and must not reach the employee around it.
        QTest::newRow("unknown members of every depth")
            << QByteArray(R"([{"id":"a","x":{"id":"no","precoBase":"bad"},"y":[[["id"]]],"precoBase":2}])");
        QTest::newRow("escapes and other scripts")
            << QByteArray("[{\"id\":\"\\u0041\\u00e7\",\"nome\":\"Jo\\u00e3o \\ud83d\\ude00\",\"funcao\":\"ç\","
                          "\"comissoesPorMes\":{\"2026\\u002d01\":1,\"2026-0ç\":2}}]");
        // Counting the list and the employee, the first element reaches 255 + 2 = 257 levels and
        // the second 256 + 1 = 257. The two "too deep" rows below reach 258.
        QTest::newRow("deepest member allowed") << R"([{"id":"a","nome":)" + nested(255) + "}, " + nested(256) + "]";
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{\"id\":\"a\"}]");
        // This is 2^64, one more than the largest unsigned 64-bit number, which everyKindOf
        // covers.
        QTest::newRow("whole numbers beyond 64 bits")
            << QByteArray(R"([{"id":"a","entradaAno":18446744073709551616,"precoBase":18446744073709551616}])");
        QTest::newRow("one level too deep in a member") << R"([{"id":"a","nome":)" + nested(256) + "}]";
        QTest::newRow("one level too deep in an element") << "[" + nested(257) + "]";
        QTest::newRow("not a list") << QByteArray(R"({"id":"a"})");
        QTest::newRow("empty text") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"([{"id":"a"},{"id":)");
        QTest::newRow("broken late") << QByteArray(R"([{"id":"a"},{"id":"b","precoBase":tru}])");
    }
    void readsAsTheTreeReader()
    {
        QFETCH(QByteArray, text);
        // The view borrows from text, which lives until the slot returns.
        const std::string_view raw(text.constData(), std::size_t(text.size()));
        const std::optional<PessoalDocument::LoadResult> read = PessoalDocument::readDataText(raw);
        const std::optional<PessoalDocument::LoadResult> expected = referenceReadDataText(raw);
        // Must come first: when neither reader has a result the row ends here, as there is nothing
        // to dereference.
        QCOMPARE(read.has_value(), expected.has_value());
        if (!expected)
            return;
        QCOMPARE(read->error.has_value(), expected->error.has_value());
        if (expected->error)
            QCOMPARE(read->error->message, expected->error->message);
        QCOMPARE(read->hasList, expected->hasList);
        QCOMPARE(read->lista.size(), expected->lista.size());
        for (std::size_t i = 0; i < expected->lista.size(); ++i) {
            const Funcionario &got = *read->lista[i];
            const Funcionario &want = *expected->lista[i];
            // The two JSON texts go in through one arg call, so a percent sign inside the first is
            // not taken for a place marker.
            QVERIFY2(got == want, qPrintable(QStringLiteral("employee %1: %2 for %3")
                                                 .arg(i)
                                                 .arg(QString::fromStdString(got.toJson().dump()),
                                                      QString::fromStdString(want.toJson().dump()))));
        }
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_staff_year_reader, TestStaffYearReader)

} // namespace tst_staff_year_reader
#include "tst_staff_year_reader.moc"
