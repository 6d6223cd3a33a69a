/*
 * Checks a client record and its way to and from a database row. fromDb is given JSON, often
 * incomplete or of the wrong type, and the accessors show what it made of it; toDb is checked for
 * its keys, its types and its nulls. The last test sends one record through both. Staff, budget
 * and wallet maps are no part of the row, so a client that was just read has them empty. A row
 * with no usable year takes the current one, which is why one test fixes the clock.
 */
#include "model/cliente.h"
#include "model/timestamp.h"
#include "test_main.h"

#include <QtTest>

namespace tst_cliente {

using namespace folvarin;

class TestCliente : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The accessors must give the record's own lists and maps, not copies: what is added through
    // them has to be there on the next call. Writing with [] creates the year, and the month, on
    // first use; reading with at() throws if they aren't there.
    void defaultsAndMaps()
    {
        // Category and language are left out so that their defaults show.
        Cliente c(ClienteFields{.id = QStringLiteral("c1"),
                                .nif = QString(),
                                .nome = QStringLiteral("Alfa"),
                                .responsavel = QString(),
                                .email = QString(),
                                .telemovel = QString(),
                                .anos = {2026}});
        QCOMPARE(c.tipoCliente(), QStringLiteral("consultoria"));
        QCOMPARE(c.idiomaPreferido(), AppLang::pt);
        QVERIFY(c.pessoalPorAno().empty());
        QVERIFY(c.pressupostosPorAnoMes().empty());
        QVERIFY(c.carteiraPorAno().empty());
        // Staff are held through shared pointers, while budget items and wallets are reached
        // directly as values.
        c.pessoalPorAno()[2026].push_back(std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("f")}));
        c.pressupostosPorAnoMes()[2026][1].push_back(
            PressupostoItem(QStringLiteral("i"), PressupostoTipo::receita, QString(), 10, Timestamp()));
        c.carteiraPorAno()[2026].valorAtualEur = 5;
        c.anos().push_back(2027);
        QCOMPARE(c.pessoalPorAno().at(2026).size(), std::size_t(1));
        QCOMPARE(c.pressupostosPorAnoMes().at(2026).at(1).front().valor(), 10.0);
        QCOMPARE(*c.carteiraPorAno().at(2026).valorAtualEur, 5.0);
        QCOMPARE(c.anos(), (std::vector<int>{2026, 2027}));
    }

    void toDbRow()
    {
        const Cliente c(ClienteFields{.id = QStringLiteral("c1"),
                                      .nif = QString(),
                                      .nome = QString(),
                                      .responsavel = QStringLiteral("Ana"),
                                      .email = QString(),
                                      .telemovel = QStringLiteral("91"),
                                      .tipoCliente = QStringLiteral("software"),
                                      .idiomaPreferido = AppLang::en,
                                      .anos = {2025, 2026}});
        const Json row = c.toDb(QStringLiteral("owner-1"));
        QStringList keys;
        for (const auto &[k, v] : row.items())
            keys << fromStd(k);
        // The order counts as well as the names: a JSON object that sorted its keys would begin
        // with "anos".
        QCOMPARE(keys, (QStringList{"id", "owner_id", "nome", "nif", "responsavel", "email", "telemovel",
                                    "tipo_cliente", "idioma_preferido", "anos"}));
        QCOMPARE(row["owner_id"], Json("owner-1"));
        QVERIFY(row["nome"].is_string());
        // An empty name stays empty text, while an empty nif or email goes out as null.
        QCOMPARE(row["nome"], Json(""));
        QVERIFY(row["nif"].is_null());
        QVERIFY(row["email"].is_null());
        QCOMPARE(row["responsavel"], Json("Ana"));
        QCOMPARE(row["telemovel"], Json("91"));
        QCOMPARE(row["tipo_cliente"], Json("software"));
        QCOMPARE(row["idioma_preferido"], Json("en"));
        QCOMPARE(row["anos"], Json::parse("[2025,2026]"));
        // JSON numbers compare by value, so 2025.0 would pass the line above; this makes sure the
        // years are written as integers.
        QVERIFY(row["anos"][0].is_number_integer());
    }

    void language_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("english");
        // The language code is matched without regard to case.
        QTest::newRow("EN capitals") << R"({"idioma_preferido":"EN"})" << true;
        // A language other than the two known ones falls back to Portuguese.
        QTest::newRow("es") << R"({"idioma_preferido":"es"})" << false;
        QTest::newRow("lang fallback") << R"({"lang":"en"})" << true;
        // A null counts as missing, so "lang" is looked at next.
        QTest::newRow("null then lang") << R"({"idioma_preferido":null,"lang":"en"})" << true;
        // Once the first key holds text the second isn't asked, even though "pt" is also the
        // default.
        QTest::newRow("idioma wins over lang") << R"({"idioma_preferido":"pt","lang":"en"})" << false;
        QTest::newRow("neither") << R"({})" << false;
        // A value of the wrong type gives the default and must not throw.
        QTest::newRow("number") << R"({"idioma_preferido":1})" << false;
    }
    void language()
    {
        QFETCH(QString, row);
        QFETCH(bool, english);
        const ClientePtr c = Cliente::fromDb(Json::parse(row.toStdString()));
        QCOMPARE(c->idiomaPreferido(), english ? AppLang::en : AppLang::pt);
    }

    void years_data()
    {
        // The year expected where a row holds no usable one; currentYearFollowsTheClock checks the
        // same rule with a fixed date.
        const int now = Timestamp::now().year();
        QTest::addColumn<QString>("row");
        QTest::addColumn<QList<int>>("years");
        // "2025" is text but reads as a number and is kept; "x" can't be read, and 0 and -1 are
        // not positive, so two years remain.
        QTest::newRow("mixed") << R"({"anos":["2025",2026,"x",0,-1]})" << QList<int>{2025, 2026};
        // The list is neither sorted nor freed of duplicates; the order in the row is kept.
        QTest::newRow("duplicates kept") << R"({"anos":[2026,2025,2026]})" << QList<int>{2026, 2025, 2026};
        QTest::newRow("missing") << R"({})" << QList<int>{now};
        // A year counts as text only inside a list; alone it is the wrong type and is ignored.
        QTest::newRow("not a list") << R"({"anos":"2025"})" << QList<int>{now};
        // Once the unusable entries are dropped nothing is left, and an emptied list is treated
        // like a missing one, so the client still has a year.
        QTest::newRow("only non-positive") << R"({"anos":[0,-3,"0"]})" << QList<int>{now};
        QTest::newRow("null") << R"({"anos":null})" << QList<int>{now};
    }
    void years()
    {
        QFETCH(QString, row);
        QFETCH(QList<int>, years);
        const ClientePtr c = Cliente::fromDb(Json::parse(row.toStdString()));
        // The years are copied into a QList so that they can be compared with the test's column.
        QCOMPARE(QList<int>(c->anos().begin(), c->anos().end()), years);
    }

    void currentYearFollowsTheClock()
    {
        // With the time fixed in 2031, the expected year can be written out and doesn't depend on
        // the day the test runs.
        ScopedClock clock(Timestamp::fromParts(2031, 6, 1));
        QCOMPARE(Cliente::fromDb(Json::object())->anos(), (std::vector<int>{2031}));
    }

    void textFields()
    {
        // Shows two conversions: a null nif becomes an empty string, and a telephone stored as a
        // number becomes its digits as text.
        const ClientePtr c = Cliente::fromDb(Json::parse(
            R"({"id":"abc","owner_id":"o","nome":"Beta","nif":null,"responsavel":"Rui","email":"b@b.pt",
                "telemovel":912345678,"tipo_cliente":"outro","anos":[2026],"created_at":"2026-01-01"})"));
        QCOMPARE(c->id(), QStringLiteral("abc"));
        QCOMPARE(c->nome(), QStringLiteral("Beta"));
        QCOMPARE(c->nif(), QString());
        QCOMPARE(c->responsavel(), QStringLiteral("Rui"));
        QCOMPARE(c->email(), QStringLiteral("b@b.pt"));
        QCOMPARE(c->telemovel(), QStringLiteral("912345678"));
        QCOMPARE(c->tipoCliente(), QStringLiteral("outro")); // not checked against the two categories
        QVERIFY(c->pessoalPorAno().empty());
        QVERIFY(c->pressupostosPorAnoMes().empty());
        QVERIFY(c->carteiraPorAno().empty());
        // An empty nif goes back as null.
        QVERIFY(c->toDb(QStringLiteral("o"))["nif"].is_null());
    }

    void missingValues()
    {
        const ClientePtr c = Cliente::fromDb(Json::object());
        QCOMPARE(c->id(), QString());
        QCOMPARE(c->nome(), QString());
        QCOMPARE(c->tipoCliente(), QStringLiteral("consultoria"));
        // An array has no keys to look up. It must give the same defaults as an empty object
        // rather than throw.
        const ClientePtr notAnObject = Cliente::fromDb(Json::array());
        QCOMPARE(notAnObject->id(), QString());
        // Only the number of years is checked, since the year itself depends on the clock, which
        // isn't fixed here.
        QCOMPARE(notAnObject->anos().size(), std::size_t(1));
    }

    // Rows are compared rather than records. Category, language and years differ from their
    // defaults, so a field lost on the way can't be covered by a default. The empty responsavel
    // goes out as null, comes back empty and goes out as null again.
    void roundTrip()
    {
        const Cliente c(ClienteFields{.id = QStringLiteral("x"),
                                      .nif = QStringLiteral("500"),
                                      .nome = QStringLiteral("Gama"),
                                      .responsavel = QString(),
                                      .email = QStringLiteral("g@g.pt"),
                                      .telemovel = QString(),
                                      .tipoCliente = QStringLiteral("software"),
                                      .idiomaPreferido = AppLang::en,
                                      .anos = {2024, 2026}});
        const ClientePtr back = Cliente::fromDb(c.toDb(QStringLiteral("o")));
        QCOMPARE(back->toDb(QStringLiteral("o")), c.toDb(QStringLiteral("o")));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_cliente, TestCliente)

} // namespace tst_cliente
#include "tst_cliente.moc"
