/*
 * Checks how an ExportIdentity is derived from a user's context and which author texts it yields.
 * A UserFileContext holding the session email and the maker account email goes into
 * _exportIdentity, and the result is compared field by field. The author texts are checked on
 * identities built by hand, so a fault in the derivation cannot hide there. Qt Test fills the
 * arguments of a test from the slot of the same name ending in _data.
 */
#include "model/export/export_identity.h"
#include "test_main.h"

#include <QtTest>

namespace tst_export_identity {

using namespace folvarin;

class TestExportIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identity_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("isMaker");
        QTest::newRow("user") << QStringLiteral(" Ana@X.pt ") << QStringLiteral("geral@folvarin.pt")
                              << QStringLiteral("Ana@X.pt") << false;
        QTest::newRow("maker any case") << QStringLiteral("Geral@Folvarin.PT") << QStringLiteral("geral@folvarin.pt")
                                        << QStringLiteral("Geral@Folvarin.PT") << true;
        // Two empty emails are equal as text, yet without a session nobody counts as the maker.
        QTest::newRow("no session, no maker setting") << QString() << QString() << QString() << false;
        QTest::newRow("no session") << QString() << QStringLiteral("geral@folvarin.pt") << QString() << false;
    }
    void identity()
    {
        QFETCH(QString, email);
        QFETCH(QString, maker);
        QFETCH(QString, kept);
        QFETCH(bool, isMaker);
        UserFileContext ctx;
        ctx.email = email;
        ctx.makerAccountEmail = maker;
        const ExportIdentity id = _exportIdentity(ctx);
        QCOMPARE(id.email, kept);
        QCOMPARE(id.isMakerAccount, isMaker);
    }

    void authorLine()
    {
        QCOMPARE(ExportIdentity{}.authorLine(), QStringLiteral("Autor: (não autenticado)"));
        QCOMPARE((ExportIdentity{.email = QStringLiteral("Ana@x.pt")}).authorLine(), QStringLiteral("Autor: Ana@x.pt"));
    }

    void authorTag_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("tag");
        QTest::newRow("simple") << QStringLiteral("Ana.Silva@Empresa.PT") << QStringLiteral("ana_silva_at_empresa_pt");
        QTest::newRow("plus") << QStringLiteral("joe+news@x.com") << QStringLiteral("joe_news_at_x_com");
        QTest::newRow("run of others") << QStringLiteral("a+-+b@x.com") << QStringLiteral("a_b_at_x_com");
        QTest::newRow("empty") << QString() << QStringLiteral("autor_desconhecido");
    }
    void authorTag()
    {
        QFETCH(QString, email);
        QFETCH(QString, tag);
        QCOMPARE((ExportIdentity{.email = email}).authorTag(), tag);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_export_identity, TestExportIdentity)

} // namespace tst_export_identity
#include "tst_export_identity.moc"
