/*
 * Compares readers of the stored budget-year text and demands the same outcome from them.
 * reference::readDataText takes each list element as Json, picks its month and fields, drops what
 * does not belong and sorts each month by creation time; PressupostosDocument::readDataText is
 * checked against it. The helpers build texts ranging from single odd values to a full-size year,
 * and each row says whether its text is to be accepted. Accepted texts are compared month by month
 * and field by field, then once more with the reader that starts from a parsed Json value.
 */
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_document.h"

#include "model/json_text.h"
#include "synthetic_accounts.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>

namespace tst_budget_year_reader {

using namespace folvarin;

// The texts below are more than moc's reader of raw strings follows.
#ifndef Q_MOC_RUN
namespace {

// Given to the readers as the creation time of items that have none or an unreadable one. Being
// fixed, it keeps such items comparable.
const Timestamp kLoad = Timestamp::fromParts(2026, 6, 1, 12, 0, 0);

// The stored year's reader as it was before it read the text in one pass: every element built as
// JSON, then read field by field. Kept here, word for word, as the reference the one-pass reader
// must equal.
namespace reference {

// Absent and null both give no value, so the caller's default applies. Anything else that is no
// string becomes its JSON text: 7 gives "7", and a list gives its brackets and all.
std::optional<QString> textOf(const Json &element, const char *key)
{
    const auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return fromStd(it->get<std::string>());
    return fromStd(it->dump());
}

// Takes an optional sign and ASCII digits, with space around them trimmed. Digits that do not fit
// 64 bits give no value, as toLongLong reports the overflow.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<double> readDecimal(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !isReadableAmount(v))
        return std::nullopt;
    return v;
}

// A month that is missing, null or unreadable as text falls back to January, while one that reads
// as a number outside 1 to 12 drops the element. So "abc" lands in month 1, but "13" gives no
// month.
std::optional<int> mesFromJson(const Json &element)
{
    qint64 mes = 1;
    const auto it = element.find("mes");
    if (it != element.end() && !it->is_null()) {
        if (it->is_number_integer()) {
            // The cap comes before the conversion to a signed number, where a huge value could
            // turn negative. 18446744073709551615 becomes 1000 and is refused below.
            mes = it->is_number_unsigned() ? qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), 1000))
                                           : it->get<qint64>();
        } else if (it->is_number()) {
            const double d = it->get<double>();
            // Truncates toward zero: 12.9 is December and 0.5 becomes 0, which is refused. The
            // bound comes first because converting a double too large for the integer type is
            // undefined in C++.
            mes = (std::isfinite(d) && std::abs(d) < 1e9) ? qint64(std::trunc(d)) : 0;
        } else {
            const QString text = it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
            mes = wholeNumber(text).value_or(1);
        }
    }
    if (mes < 1 || mes > 12)
        return std::nullopt;
    return int(mes);
}

// Reads each field with its own fallback, so a bad field never costs the item. It expects an
// object whose month has already been accepted.
PressupostoItem itemFromJson(const Json &element, const Timestamp &loadTime)
{
    QString id = textOf(element, "id").value_or(QString());
    // An empty id counts as a missing one. The replacement comes from the clock in microseconds,
    // so two items read within the same microsecond would get the same id.
    if (id.isEmpty())
        id = QString::number(Timestamp::now().toMicrosSinceEpoch());

    // A missing type and an unknown name both end as fse.
    PressupostoTipo tipo = PressupostoTipo::fse;
    if (const auto name = textOf(element, "tipo")) {
        if (const auto t = pressupostoTipoFromName(*name))
            tipo = *t;
    }

    const QString descricao = textOf(element, "descricao").value_or(QString());

    double valor = 0;
    const auto v = element.find("valor");
    if (v != element.end() && !v->is_null()) {
        if (v->is_number()) {
            valor = isReadableAmount(v->get<double>()) ? v->get<double>() : 0.0;
        } else {
            QString text = v->is_string() ? fromStd(v->get<std::string>()) : fromStd(v->dump());
            // A decimal comma is accepted: "12,5" becomes 12.5. A text with both marks, such as
            // "1.234,5", turns into "1.234.5", fails the pattern and gives 0.
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            valor = readDecimal(text).value_or(0.0);
        }
    }

    // A bare number is tried as well: textOf turns 20260304 into text before parseIso sees it.
    // Whatever does not parse keeps the load time.
    Timestamp criadoEm = loadTime;
    if (const auto text = textOf(element, "criadoEm")) {
        if (const auto ts = Timestamp::parseIso(*text))
            criadoEm = *ts;
    }
    return PressupostoItem(id, tipo, descricao, valor, criadoEm);
}

// Elements that are no objects, months out of range and the wallet's automatic item are skipped
// without failing the whole read.
void addElement(PressupostosDoAno &year, const Json &element, const Timestamp &loadTime)
{
    if (!element.is_object())
        return;
    const auto mes = mesFromJson(element);
    if (!mes)
        return;
    PressupostoItem item = itemFromJson(element, loadTime);
    if (PressupostosCarteiraAutoItem::isAutoItem(item))
        return;
    // The month's entry is made here, after the checks, so a month whose elements were dropped
    // does not appear in the year. The comparison of keys depends on this.
    year[*mes].push_back(std::move(item));
}

// When the text is refused, the elements already added are thrown away with the local year: the
// caller gets a whole year or none.
std::optional<PressupostosDoAno> readDataText(std::string_view text, const Timestamp &loadTime)
{
    PressupostosDoAno year;
    if (!readJsonListElements(text, [&](const Json &element) { addElement(year, element, loadTime); }))
        return std::nullopt;
    for (auto &[mes, items] : year) {
        // The sort must be stable: items with equal times keep the order of the text, and those
        // that fell back to the load time all share one.
        std::stable_sort(items.begin(), items.end(), [](const PressupostoItem &a, const PressupostoItem &b) {
            return a.criadoEm() < b.criadoEm();
        });
    }
    return year;
}

} // namespace reference

// Wraps inner in that many lists: nested(2, "1") gives [[1]].
QByteArray nested(int levels, const QByteArray &inner = {})
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

// Each field given every kind of value, one element per kind.
QByteArray everyKindOf(const QByteArray &field)
{
    // Among the kinds are the largest unsigned and the smallest signed 64-bit numbers, and texts
    // that look like numbers, a date or a type name.
    const QByteArray kinds[] = {
        R"("texto")", R"("")", R"(" 7 ")", R"("12,5")", R"("2026-03-04T05:06:07.890")", R"("receita")", "0", "7", "-3",
        "18446744073709551615", "-9223372036854775808", "2.5", "-0.0", "1e300", "20260304", "true", "false", "null",
        "[]", "[1,\"a\"]", R"({"a":{"b":[null]}})", "{}", "\"\\u00e7\\u00e3o \\ud83d\\ude00 \\\"q\\\" \\\\ \\n\"",
    };
    QByteArray out = "[";
    int i = 0;
    for (const QByteArray &kind : kinds) {
        if (i)
            out += ',';
        // The field after the others, so a month or an id given by the kind takes the last word.
        out += R"({"mes":)" + QByteArray::number(1 + i % 12) + R"(,"id":"k)" + QByteArray::number(i)
            + R"(","valor":1,"criadoEm":"2026-01-01T00:00:00.000",")" + field + "\":" + kind + '}';
        ++i;
    }
    return out + ']';
}

// The largest year the readers' limits allow: a thousand items a month, more distinct descriptions
// than the reader shares, creation times out of order, a member nested as deep as a document may.
QByteArray largestYear()
{
    QByteArray out = "[";
    for (int m = 1; m <= 12; ++m) {
        for (int i = 0; i < 1000; ++i) {
            // Just the opening bracket is there before the first element, so a longer text means
            // that a comma is needed.
            if (out.size() > 1)
                out += ',';
            // Scatters the days within 1 to 28, which January always has: for month 1 the first
            // three items get days 2, 25 and 20. A thousand items on 28 days also give many equal
            // times, which tests the stable order.
            const int day = 1 + (i * 7919 + m) % 28;
            // Seventeen significant digits are enough for a double to read back exactly, which the
            // bitwise comparison needs. The descriptions repeat after a hundred.
            out += R"({"mes":)" + QByteArray::number(m) + R"(,"id":"i)" + QByteArray::number(m) + '-'
                + QByteArray::number(i) + R"(","tipo":"receita","descricao":"Linha )" + QByteArray::number(i % 100)
                + R"( à vista","valor":)" + QByteArray::number(i * 10.25, 'g', 17) + R"(,"criadoEm":"2026-01-)"
                + QByteArray(day < 10 ? "0" : "") + QByteArray::number(day) + R"(T09:00:00.000"})";
        }
    }
    // One more item in May, which brings the year to 12001.
    out += R"(,{"mes":5,"id":"deep","descricao":)" + nested(255) + "}";
    return out + ']';
}

// Takes a generated account's year through the program's own buildData, so one row has the form in
// which data is really stored.
QByteArray writtenYear()
{
    const std::vector<ClientePtr> clientes = test::syntheticAccounts(1, 2026);
    return QByteArray::fromStdString(
        PressupostosDocument::buildData(clientes.front()->pressupostosPorAnoMes().value(2026)).dump());
}

} // namespace
#endif

// The stored year read in one pass from its text gives the very items the element-by-element reader
// gave: the same months in the same order, and each item equal field for field.
class TestBudgetYearReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("list");
        QTest::newRow("empty") << QByteArray("[]") << true;
        QTest::newRow("as written") << writtenYear() << true;
        // One row per known field, so a failure names the field at once.
        for (const char *field : {"mes", "id", "tipo", "descricao", "valor", "criadoEm"})
            QTest::newRow(qPrintable(QStringLiteral("every kind of %1").arg(QLatin1String(field)))) << everyKindOf(field) << true;
        QTest::newRow("fields missing")
            << QByteArray(R"([{}, {"mes":2}, {"id":"a"}, {"mes":3,"tipo":"ativo"}, {"mes":4,"valor":12.5},
                             {"mes":4,"descricao":"só"}, {"mes":4,"criadoEm":"2026-04-01T00:00:00.000Z"}])") << true;
        // Objects inside a list element are not looked into; the one element kept is the object
        // directly in the outer list.
        QTest::newRow("elements that are no objects")
            << QByteArray(R"([1, "x", null, true, [], [{"mes":1,"id":"inner"}], [[{"id":"x"}]], {"mes":1,"id":"kept"}])") << true;
        QTest::newRow("months out of range and the wallet's item")
            << QByteArray(R"([{"mes":0,"id":"a"}, {"mes":13,"id":"b"}, {"mes":"13","id":"c"}, {"mes":-1,"id":"d"},
                             {"mes":0.5,"id":"e"}, {"mes":12.9,"id":"f"}, {"mes":1,"id":"_AUTO_CARTEIRA_VALOR","valor":5},
                             {"mes":2,"id":"_AUTO_CARTEIRA_VALOR ","valor":6}])") << true;
        // The last value of a repeated key counts, even when it is null or empty. The first
        // element ends in month 2 with id b and value 3; the third loses its time to the load time
        // and its id to the clock.
        QTest::newRow("repeated keys")
            << QByteArray(R"([{"mes":1,"id":"a","mes":2,"valor":1,"valor":"3","id":"b"},
                             {"descricao":[1],"descricao":"texto","tipo":"receita","tipo":{"x":1}},
                             {"criadoEm":"2026-01-02T00:00:00.000","criadoEm":null,"id":"c","id":""}])") << true;
        // The mes and id inside x and y are not the element's own and must not replace them.
        QTest::newRow("unknown members of every depth")
            << QByteArray(R"([{"mes":1,"x":{"mes":9,"id":"no","a":[{"mes":3}]},"id":"a","y":[[["id"]]],"valor":2}])") << true;
        QTest::newRow("escapes and other scripts")
            << QByteArray("[{\"mes\":1,\"id\":\"\\u0041\\u00e7\",\"descricao\":\"Ação \\ud83d\\ude00 \\t\\\"\\/\","
                          "\"tipo\":\"rec\\u0065ita\",\"criadoEm\":\"2026\\u002d01-02T03:04:05.000\"},"
                          "{\"mes\":1,\"id\":\"ç\",\"criadoEm\":\"2026-01-02T03:04:05.000ç\"}]") << true;
        QTest::newRow("odd creation times")
            << QByteArray(R"([{"mes":2,"id":"a","criadoEm":"+999999-01-01T00:00:00"}, {"mes":2,"id":"b","criadoEm":" 2026-02-03"},
                             {"mes":2,"id":"c","criadoEm":"2026-02-03T04:05:06+01:00"}, {"mes":2,"id":"d","criadoEm":20260203},
                             {"mes":2,"id":"e","criadoEm":"2026-02-03T04:05:06.1234567890123456789012345678901234567890Z"},
                             {"mes":2,"id":"f","criadoEm":"2026-02-30T00:00:00.000"}, {"mes":2,"id":"g","criadoEm":"2026-02-03T04:05"}])") << true;
        // An element may be 256 levels deep: nested(255) inside the element's own object reaches
        // that, and so does nested(256) as an element by itself. The refused rows further down go
        // one level beyond.
        QTest::newRow("deepest member allowed") << R"([{"mes":1,"id":"a","descricao":)" + nested(255) + R"(,"x":)"
                + nested(255) + "}, " + nested(256) + "]" << true;
        QTest::newRow("largest year") << largestYear() << true;
        // Texts simdjson leaves to the library's reader, which takes them.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{\"mes\":1,\"id\":\"a\"}]") << true;
        // As a month, 18446744073709551616 is a double of about 1.8e19, beyond the bound in
        // mesFromJson, so that element is dropped.
        QTest::newRow("whole numbers beyond 64 bits")
            << QByteArray(R"([{"mes":1,"id":"a","valor":18446744073709551616}, {"mes":18446744073709551616,"id":"b"},
                             {"mes":2,"id":-9223372036854775809,"descricao":[18446744073709551616]}])") << true;
        // The length is given because the text has a zero byte inside, at which a plain C string
        // would end. The 20 bytes before it are the list.
        QTest::newRow("nothing after a zero byte") << QByteArray("[{\"mes\":1,\"id\":\"a\"}]\0 x", 23) << true;
        // The sign of a zero value matters because values are compared by their bits. As months,
        // "-0" and -0.9 both come to 0 and are dropped.
        QTest::newRow("zeros of every sign")
            << QByteArray(R"([{"mes":1,"id":"a","valor":-0}, {"mes":1,"id":"b","valor":-0.0}, {"mes":1,"id":"c","valor":0e5},
                             {"mes":"-0","id":"d"}, {"mes":1,"id":-0,"descricao":[-0,-0.0,0]}, {"mes":-0.9,"id":"e"}])") << true;
        QTest::newRow("zero characters in texts") << QByteArray(R"([{"mes":1,"id":"a\u0000b","descricao":"\u0000"}])") << true;
        // Texts the readers refuse whole.
        QTest::newRow("one level too deep in a member") << R"([{"mes":1,"descricao":)" + nested(256) + "}]" << false;
        QTest::newRow("one level too deep in an element") << "[" + nested(257) + "]" << false;
        QTest::newRow("one level too deep elsewhere") << R"([{"mes":1,"x":)" + nested(256) + "}]" << false;
        QTest::newRow("not a list") << QByteArray(R"({"mes":1,"id":"a"})") << false;
        QTest::newRow("a text") << QByteArray(R"("[]")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("empty text") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray(R"([{"mes":1,"id":"a"},{"mes":)") << false;
        QTest::newRow("trailing text") << QByteArray(R"([{"mes":1,"id":"a"}] x)") << false;
        // The first element is good and has been read by the time the error shows, yet the whole
        // text is refused.
        QTest::newRow("broken late") << QByteArray(R"([{"mes":1,"id":"a"},{"mes":2,"id":"b","valor":tru}])") << false;
        QTest::newRow("bad escape") << QByteArray(R"([{"mes":1,"id":"\x"}])") << false;
    }
    void readsAsTheTreeReader()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, list);
        // An item without its id takes one from the clock.
        const ScopedClock clock(Timestamp::fromParts(2026, 6, 2, 8, 0, 0, 0, 1));
        // The view takes the length from the QByteArray, so a zero byte stays part of the text.
        const std::string_view raw(text.constData(), std::size_t(text.size()));
        const std::optional<PressupostosDoAno> read = PressupostosDocument::readDataText(raw, kLoad);
        const std::optional<PressupostosDoAno> expected = reference::readDataText(raw, kLoad);
        // The reference is held to the row's expectation too; otherwise two readers wrong in the
        // same way would pass.
        QCOMPARE(expected.has_value(), list);
        QCOMPARE(read.has_value(), list);
        // Refused texts end here, so below this point both results hold a year and the text can be
        // parsed.
        if (!expected)
            return;
        // With the same months on both sides, read->at(mes) below finds each one.
        QCOMPARE(read->keys(), expected->keys());
        int items = 0;
        for (const auto &[mes, want] : *expected) {
            const std::vector<PressupostoItem> &got = read->at(mes);
            QCOMPARE(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i, ++items) {
                const QByteArray where = "month " + QByteArray::number(mes) + " item " + QByteArray::number(qulonglong(i));
                // Names the place and field and gives both values, since a bare failure inside the
                // loop would not say which item differed.
                const auto fails = [&where](const char *field, const QString &read, const QString &wanted) {
                    return QByteArray(where + ": " + field + ' ' + read.toUtf8() + " for " + wanted.toUtf8());
                };
                QVERIFY2(got[i].id() == want[i].id(), fails("id", got[i].id(), want[i].id()).constData());
                QVERIFY2(got[i].tipo() == want[i].tipo(),
                         fails("tipo", pressupostoTipoName(got[i].tipo()), pressupostoTipoName(want[i].tipo())).constData());
                QVERIFY2(got[i].descricao() == want[i].descricao(),
                         fails("descricao", got[i].descricao(), want[i].descricao()).constData());
                // Bit for bit: -0.0 and 0.0 differ.
                QVERIFY2(std::bit_cast<quint64>(got[i].valor()) == std::bit_cast<quint64>(want[i].valor()),
                         fails("valor", QString::number(got[i].valor()), QString::number(want[i].valor())).constData());
                QVERIFY2(got[i].criadoEm() == want[i].criadoEm(),
                         fails("criadoEm", got[i].criadoEm().toIsoString(), want[i].criadoEm().toIsoString()).constData());
            }
        }
        // The value's reader agrees with both on every text both take.
        const PressupostosDoAno viaValue = PressupostosDocument::readData(Json::parse(raw), kLoad);
        QVERIFY(viaValue == *expected);
        // Twelve months of a thousand items and the deep one. The count shows that the largest
        // text really was read in full and not dropped alike by both readers.
        if (QByteArray(QTest::currentDataTag()) == "largest year")
            QCOMPARE(items, 12001);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_budget_year_reader, TestBudgetYearReader)

} // namespace tst_budget_year_reader
#include "tst_budget_year_reader.moc"
