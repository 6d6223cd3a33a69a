#include "account_store_backend.h"
#include "app/account_export.h"
#include "app/account_export_flow.h"
#include "fake_file_actions.h"
#include "platform/services.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include "platform/preferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_account_export {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("ana.silva@example.com");
const QString kOther = QStringLiteral("rui@example.com");
const QString kEmpty = QStringLiteral("vazio@example.com");
const QString kPassword = QStringLiteral("segredo123");

Json clienteRow(const QString &id, const QString &owner, const QString &nome)
{
    return Json{{"id", toStd(id)},          {"owner_id", toStd(owner)}, {"nome", toStd(nome)},
                {"nif", "509999990"},       {"responsavel", "Ana"},     {"email", "geral@empresa.pt"},
                {"telemovel", "912345678"}, {"tipo_cliente", "empresa"}, {"idioma_preferido", "pt"},
                {"anos", Json::array({2025, 2026})}, {"lang", "pt"}};
}

Json yearRow(const QString &owner, const QString &cliente, int ano, Json data)
{
    return Json{{"owner_id", toStd(owner)}, {"cliente_id", toStd(cliente)}, {"ano", ano}, {"data", std::move(data)},
                {"updated_at", "2026-12-01T10:00:00.000"}};
}

// A row the comparison adds when it saves its report as an attachment.
Json anexoRow(const QString &owner, const QString &cliente, const QString &title)
{
    return Json{{"owner_id", toStd(owner)}, {"cliente_id", toStd(cliente)}, {"ano", 2026}, {"title", toStd(title)},
                {"mime", "application/pdf"}, {"bytes_base64", "JVBERi0xLjQK"}, {"size", 9}, {"source", "eni_lda"}};
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << fromStd(it.key());
    return keys;
}

} // namespace

class TestAccountExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_data;
    std::unique_ptr<AccountStoreBackend> m_backend;
    QString m_ownerId;
    QString m_otherId;
    QString m_emptyId;
    int m_round = 0;

    UserFileContext fileContext(const QString &home) const
    {
        UserFileContext ctx;
        ctx.email = m_backend->currentSession() ? m_backend->currentSession()->email : QString();
        ctx.homeDir = home;
        // As the desktop names it in test mode, which the shell's own flow below reads.
        ctx.documentsDir = QDir(home).filePath(QStringLiteral("Documents"));
        return ctx;
    }

    QString freshHome()
    {
        const QString path = m_home.filePath(QStringLiteral("home%1").arg(++m_round));
        QDir().mkpath(path);
        return path;
    }

    QString exportDir(const QString &home, const QString &email) const
    {
        return QDir(home).filePath(QStringLiteral("Documents/Folvarin/Exports/") + email.toLower());
    }

    AccountExport::Outcome runExport(const QString &home)
    {
        QObject context;
        std::optional<AccountExport::Outcome> out;
        AccountExport::run(*m_backend, [this, home] { return fileContext(home); }, &context,
                           [&out](AccountExport::Outcome o) { out = std::move(o); });
        if (!QTest::qWaitFor([&out] { return out.has_value(); }, folvarin::test::kWorkWaitMs))
            return {AccountExport::Status::Failed, {}, QStringLiteral("no answer")};
        return *out;
    }

    void signInAs(const QString &email)
    {
        m_backend->signOutNow();
        QString why;
        QVERIFY2(m_backend->signInNow(email, kPassword, &why), qPrintable(why));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid() && m_data.isValid());
        // The flow reads the real home and preferences: keep both inside the test's folder.
        qputenv("HOME", m_home.path().toUtf8());
        Preferences::open()->remove(QStringLiteral("backup_folder"));
        QString why;
        m_backend = AccountStoreBackend::create(m_data.path(), &why);
        QVERIFY2(m_backend, qPrintable(why));
        for (const QString &e : {kEmail, kOther, kEmpty})
            QVERIFY2(m_backend->addUser(e, kPassword, &why), qPrintable(why));

        // Another user's rows, which the export must never carry.
        QVERIFY2(m_backend->signInNow(kOther, kPassword, &why), qPrintable(why));
        m_otherId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->insertNow(QStringLiteral("clientes"), clienteRow(QStringLiteral("c-rui"), m_otherId, QStringLiteral("Rui Lda"))).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("pessoal_por_ano"), yearRow(m_otherId, QStringLiteral("c-rui"), 2026, Json::array())).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("pressupostos_por_ano"), yearRow(m_otherId, QStringLiteral("c-rui"), 2026, Json::array())).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("carteira_digital_por_ano"), yearRow(m_otherId, QStringLiteral("c-rui"), 2026, Json::object())).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("eni_lda_por_ano"), yearRow(m_otherId, QStringLiteral("c-rui"), 2026, Json::object())).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("cliente_anexos"), anexoRow(m_otherId, QStringLiteral("c-rui"), QStringLiteral("rui.pdf"))).ok());

        signInAs(kEmpty);
        m_emptyId = m_backend->currentSession()->userId;

        signInAs(kEmail);
        m_ownerId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->insertNow(QStringLiteral("clientes"), clienteRow(QStringLiteral("c-1"), m_ownerId, QStringLiteral("Padaria Sol"))).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("clientes"), clienteRow(QStringLiteral("c-2"), m_ownerId, QStringLiteral("Oficina Luz"))).ok());
        const Json staff = Json::array({Json{{"id", "f1"}, {"nome", "Joana"}, {"salarioBase", 1250.5}, {"meses", 14}}});
        QVERIFY(m_backend->insertNow(QStringLiteral("pessoal_por_ano"), yearRow(m_ownerId, QStringLiteral("c-1"), 2026, staff)).ok());
        const Json budget = Json::array({Json{{"mes", 1}, {"itens", Json::array({Json{{"id", "i1"}, {"tipo", "venda"}, {"valor", 1000.0}}})}}});
        QVERIFY(m_backend->insertNow(QStringLiteral("pressupostos_por_ano"), yearRow(m_ownerId, QStringLiteral("c-1"), 2026, budget)).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("pressupostos_por_ano"), yearRow(m_ownerId, QStringLiteral("c-2"), 2025, Json::array())).ok());
        const Json wallet = Json{{"cripto", Json::array()}, {"acoes", Json::array()}, {"valorAtualEur", 321.75}};
        QVERIFY(m_backend->insertNow(QStringLiteral("carteira_digital_por_ano"), yearRow(m_ownerId, QStringLiteral("c-1"), 2026, wallet)).ok());
        const Json comparison = Json{{"faturacaoAnual", 85000.0}, {"numSocios", 2}};
        QVERIFY(m_backend->insertNow(QStringLiteral("eni_lda_por_ano"), yearRow(m_ownerId, QStringLiteral("c-1"), 2026, comparison)).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("cliente_anexos"), anexoRow(m_ownerId, QStringLiteral("c-1"), QStringLiteral("ENI_vs_LDA_2026.pdf"))).ok());
        QVERIFY(m_backend->insertNow(QStringLiteral("cliente_anexos"), anexoRow(m_ownerId, QStringLiteral("c-2"), QStringLiteral("ENI_vs_LDA_2025.pdf"))).ok());
    }

    void init()
    {
        m_backend->clearFailures();
        m_backend->clearSelectAnswers();
        m_backend->selects.clear();
        if (!m_backend->currentSession() || m_backend->currentSession()->userId != m_ownerId)
            signInAs(kEmail);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        const QString stamp = QStringLiteral("2026-12-14T09-05-07.123");
        QTest::newRow("plain") << QStringLiteral("joe@x.pt") << QStringLiteral("folvarin_export_joe_x_pt_") + stamp + QStringLiteral(".json");
        QTest::newRow("capitals, plus and dots") << QStringLiteral("Ana.Silva+pt@Example.com")
                                                 << QStringLiteral("folvarin_export_ana_silva_pt_example_com_") + stamp + QStringLiteral(".json");
        QTest::newRow("no e-mail") << QString() << QStringLiteral("folvarin_export_user_") + stamp + QStringLiteral(".json");
    }

    void fileName()
    {
        QFETCH(QString, email);
        QFETCH(QString, expected);
        const Timestamp local = Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123);
        const QString name = AccountExport::fileName(email, local);
        QCOMPARE(name, expected);
        QVERIFY(!name.contains(QLatin1Char(':')));
    }

    void documentKeysInOrder()
    {
        const Timestamp at = Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123, 0, true);
        Json rows = Json::object();
        rows["carteira_digital_por_ano"] = Json::array({Json{{"ano", 2026}}});
        rows["clientes"] = Json::array({Json{{"id", "c"}}});
        const Json doc = AccountExport::document(at, QStringLiteral("a@b.pt"), QStringLiteral("u1"), rows);
        QCOMPARE(keysOf(doc), (QStringList{"exported_at", "email", "owner_id", "clientes", "pessoal_por_ano",
                                           "pressupostos_por_ano", "carteira_digital_por_ano", "eni_lda_por_ano",
                                           "cliente_anexos"}));
        QCOMPARE(fromStd(doc["exported_at"].get<std::string>()), QStringLiteral("2026-12-14T09:05:07.123Z"));
        QCOMPARE(doc["eni_lda_por_ano"], Json::array());
        QCOMPARE(doc["cliente_anexos"], Json::array());
        QCOMPARE(doc["pessoal_por_ano"], Json::array());
        QCOMPARE(doc["pressupostos_por_ano"], Json::array());
        QCOMPARE(doc["clientes"], rows["clientes"]);
        QCOMPARE(AccountExport::encode(doc), QByteArray::fromStdString(doc.dump()));
    }

    void exportsEveryOwnRowAndNoOtherUsers()
    {
        const Timestamp fixed = Timestamp::fromParts(2026, 12, 14, 9, 5, 7, 123);
        ScopedClock clock(fixed);
        const QString home = freshHome();
        const AccountExport::Outcome out = runExport(home);
        QCOMPARE(int(out.status), int(AccountExport::Status::Written));
        const QString expectedPath = QDir(exportDir(home, kEmail)).filePath(AccountExport::fileName(kEmail, fixed));
        QCOMPARE(out.path, expectedPath);

        // One read per table the account owns, in order, of every column filtered on the signed-in user.
        const QStringList order = {"clientes", "pessoal_por_ano", "pressupostos_por_ano", "carteira_digital_por_ano",
                                   "eni_lda_por_ano", "cliente_anexos"};
        QCOMPARE(AccountExport::tables(), order);
        QCOMPARE(m_backend->selects.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const TableQuery &q = m_backend->selects.at(i);
            QCOMPARE(q.table, order.at(i));
            QCOMPARE(q.columns, QStringLiteral("*"));
            QCOMPARE(int(q.filters.size()), 1);
            QCOMPARE(q.filters.at(0).column, QStringLiteral("owner_id"));
            QCOMPARE(q.filters.at(0).value, Json(toStd(m_ownerId)));
        }

        QFile file(out.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains('\n'), "compact");
        const Json doc = Json::parse(bytes.toStdString());
        QCOMPARE(keysOf(doc), (QStringList{"exported_at", "email", "owner_id", "clientes", "pessoal_por_ano",
                                           "pressupostos_por_ano", "carteira_digital_por_ano", "eni_lda_por_ano",
                                           "cliente_anexos"}));
        QCOMPARE(fromStd(doc["exported_at"].get<std::string>()), fixed.toUtc().toIsoString());
        QVERIFY(doc["exported_at"].get<std::string>().back() == 'Z');
        QCOMPARE(fromStd(doc["email"].get<std::string>()), kEmail);
        QCOMPARE(fromStd(doc["owner_id"].get<std::string>()), m_ownerId);

        // Each array holds the rows exactly as the store returns them, and only the owner's.
        for (const QString &table : order) {
            const Json stored = m_backend->selectNow(TableQuery(table).eq(QStringLiteral("owner_id"), toStd(m_ownerId))).value;
            QCOMPARE(doc[toStd(table)], stored);
            for (const Json &row : doc[toStd(table)])
                QCOMPARE(fromStd(row["owner_id"].get<std::string>()), m_ownerId);
        }
        QCOMPARE(doc["clientes"].size(), std::size_t(2));
        QCOMPARE(doc["pressupostos_por_ano"].size(), std::size_t(2));
        QCOMPARE(doc["pessoal_por_ano"].size(), std::size_t(1));
        QCOMPARE(doc["carteira_digital_por_ano"].size(), std::size_t(1));
        QCOMPARE(doc["eni_lda_por_ano"].size(), std::size_t(1));
        QCOMPARE(doc["eni_lda_por_ano"][0]["data"]["faturacaoAnual"].get<double>(), 85000.0);
        QCOMPARE(doc["cliente_anexos"].size(), std::size_t(2));
        QCOMPARE(fromStd(doc["cliente_anexos"][0]["title"].get<std::string>()), QStringLiteral("ENI_vs_LDA_2026.pdf"));
        // Numbers keep their kind: 1250.5 stays a real, 14 an integer.
        const Json &joana = doc["pessoal_por_ano"][0]["data"][0];
        QVERIFY(joana["meses"].is_number_integer());
        QCOMPARE(joana["salarioBase"].get<double>(), 1250.5);
        QVERIFY(!bytes.contains("c-rui"));
        QVERIFY(!bytes.contains(m_otherId.toUtf8()));
    }

    void userWithoutRowsGetsEmptyArrays()
    {
        signInAs(kEmpty);
        const AccountExport::Outcome out = runExport(freshHome());
        QCOMPARE(int(out.status), int(AccountExport::Status::Written));
        QFile file(out.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json doc = Json::parse(file.readAll().toStdString());
        for (const char *key : {"clientes", "pessoal_por_ano", "pressupostos_por_ano", "carteira_digital_por_ano",
                                "eni_lda_por_ano", "cliente_anexos"}) {
            // A missing table is a failure of this row, not a crash of the whole run.
            QVERIFY2(doc.contains(key), key);
            QCOMPARE(doc[key], Json::array());
        }
        QCOMPARE(fromStd(doc["owner_id"].get<std::string>()), m_emptyId);
    }

    void failedReadWritesNothing()
    {
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("pressupostos_por_ano"), QStringLiteral("boom"));
        const QString home = freshHome();
        const AccountExport::Outcome out = runExport(home);
        QCOMPARE(int(out.status), int(AccountExport::Status::Failed));
        // The reads stop at the failure.
        QCOMPARE(m_backend->selects.size(), 3);
        QVERIFY(QDir(exportDir(home, kEmail)).entryList(QDir::Files).isEmpty());
    }

    // A select whose answer is not a list of rows fails the export: written as an empty table it
    // would pass for an account without those rows.
    void answerThatIsNoListWritesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("answer");
        QTest::newRow("object") << "pessoal_por_ano" << R"({"data":[]})";
        QTest::newRow("null") << "clientes" << "null";
        QTest::newRow("text") << "carteira_digital_por_ano" << R"("rows")";
        QTest::newRow("the last table") << "cliente_anexos" << R"({"rows":[]})";
    }
    void answerThatIsNoListWritesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, answer);
        m_backend->setSelectAnswer(table, Json::parse(answer.toStdString()));
        const QString home = freshHome();
        const AccountExport::Outcome out = runExport(home);
        m_backend->clearSelectAnswers();
        QCOMPARE(int(out.status), int(AccountExport::Status::Failed));
        QVERIFY(out.path.isEmpty());
        QVERIFY2(out.error.contains(table), qPrintable(out.error));
        QVERIFY(QDir(exportDir(home, kEmail)).entryList(QDir::Files).isEmpty());
    }

    void folderThatCannotBeMadeFails()
    {
        // A home that is a file: no export folder can be created under it.
        const QString home = m_home.filePath(QStringLiteral("not-a-folder"));
        QFile f(home);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const AccountExport::Outcome out = runExport(home);
        QCOMPARE(int(out.status), int(AccountExport::Status::Failed));
        QVERIFY(out.path.isEmpty());
    }

    void noSessionReadsNothing()
    {
        m_backend->signOutNow();
        const AccountExport::Outcome out = runExport(freshHome());
        QCOMPARE(int(out.status), int(AccountExport::Status::NoSession));
        QVERIFY(m_backend->selects.isEmpty());
    }

    // The shell's side: messages and the file manager.
    void flowTellsTheOutcome_data()
    {
        QTest::addColumn<QString>("failSelect");
        QTest::addColumn<bool>("revealFails");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("expected"); // 0 completed, 1 completed with path, 2 failed, 3 no session
        QTest::addColumn<bool>("pt");
        QTest::newRow("shown in the file manager") << QString() << false << true << 0 << true;
        QTest::newRow("shown, English") << QString() << false << true << 0 << false;
        QTest::newRow("reveal fails: still a success, with the place") << QString() << true << true << 1 << true;
        QTest::newRow("reveal fails, English") << QString() << true << true << 1 << false;
        QTest::newRow("a read fails") << QStringLiteral("clientes") << false << true << 2 << true;
        QTest::newRow("a read fails, English") << QStringLiteral("carteira_digital_por_ano") << false << true << 2 << false;
        QTest::newRow("the comparisons' read fails") << QStringLiteral("eni_lda_por_ano") << false << true << 2 << true;
        QTest::newRow("no session") << QString() << false << false << 3 << true;
    }

    void flowTellsTheOutcome()
    {
        QFETCH(QString, failSelect);
        QFETCH(bool, revealFails);
        QFETCH(bool, signedIn);
        QFETCH(int, expected);
        QFETCH(bool, pt);
        if (!failSelect.isEmpty())
            m_backend->setFailure(QStringLiteral("select"), failSelect, QStringLiteral("refused"));
        if (!signedIn)
            m_backend->signOutNow();
        UiState ui;
        ui.setLang(pt ? AppLang::pt : AppLang::en);
        FakeFileActions files;
        files.failAll = revealFails;
        Services services;
        services.backend = m_backend.get();
        services.files = &files;
        services.ui = &ui;
        QWidget shell;
        shell.resize(600, 400);
        shell.show();
        const QString dir = exportDir(m_home.path(), kEmail);
        const int before = QDir(dir).entryList(QDir::Files).size();
        bool finished = false;
        AccountExportFlow::run(&shell, services, [&finished] { finished = true; });
        QVERIFY(QTest::qWaitFor([&finished] { return finished; }, folvarin::test::kWorkWaitMs));
        const QStringList written = QDir(dir).entryList(QDir::Files, QDir::Time);
        switch (expected) {
        case 0:
            QCOMPARE(currentToastText(&shell), AccountExportFlow::completedText(pt));
            QCOMPARE(files.count(QStringLiteral("reveal")), 1);
            QCOMPARE(written.size(), before + 1);
            QCOMPARE(files.targets(QStringLiteral("reveal")).at(0), QDir(dir).filePath(written.at(0)));
            break;
        case 1: {
            QCOMPARE(written.size(), before + 1);
            const QString path = files.targets(QStringLiteral("reveal")).at(0);
            QVERIFY(QFile::exists(path));
            QCOMPARE(currentToastText(&shell), AccountExportFlow::completedAtText(pt, path));
            QVERIFY(currentToastText(&shell).startsWith(AccountExportFlow::completedText(pt).chopped(1)));
            QVERIFY(!currentToastText(&shell).contains(pt ? QStringLiteral("Falha") : QStringLiteral("failed")));
            break;
        }
        case 2:
            QCOMPARE(currentToastText(&shell), AccountExportFlow::failedText(pt));
            QCOMPARE(written.size(), before);
            QCOMPARE(files.count(QStringLiteral("reveal")), 0);
            break;
        case 3:
            QCOMPARE(currentToastText(&shell), QStringLiteral("Sem sessão ativa."));
            QVERIFY(m_backend->selects.isEmpty());
            break;
        }
    }

    void texts()
    {
        QCOMPARE(AccountExportFlow::completedText(true), QStringLiteral("Exportação concluída."));
        QCOMPARE(AccountExportFlow::completedText(false), QStringLiteral("Export completed."));
        QCOMPARE(AccountExportFlow::failedText(true), QStringLiteral("Falha ao exportar. Tenta novamente ou contacta suporte."));
        QCOMPARE(AccountExportFlow::failedText(false), QStringLiteral("Export failed. Try again or contact support."));
        QCOMPARE(AccountExportFlow::noSessionText(false), QStringLiteral("No active session."));
    }

    void shellClosedMeanwhileWritesButSaysNothing()
    {
        FakeFileActions files;
        UiState ui;
        Services services;
        services.backend = m_backend.get();
        services.files = &files;
        services.ui = &ui;
        const QString dir = exportDir(m_home.path(), kEmail);
        const int before = QDir(dir).entryList(QDir::Files).size();
        bool finished = false;
        auto *shell = new QWidget;
        shell->show();
        AccountExportFlow::run(shell, services, [&finished] { finished = true; });
        delete shell;
        QVERIFY(QTest::qWaitFor([&] { return QDir(dir).entryList(QDir::Files).size() == before + 1; }, folvarin::test::kWorkWaitMs));
        QTest::qWait(50);
        QVERIFY(!finished);
        QCOMPARE(files.count(QStringLiteral("reveal")), 0);
    }
};

FOLVARIN_QTEST_MAIN(tst_account_export, TestAccountExport)

} // namespace tst_account_export
#include "tst_account_export.moc"
