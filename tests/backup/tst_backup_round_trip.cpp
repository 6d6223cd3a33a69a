// One whole journey: clients with years, budget and staff rows; an encrypted backup; the clients
// deleted; the backup imported; every row back exactly as it was.
#include "backup/backup_envelope.h"
#include "backup/backup_switch.h"
#include "await_signal.h"
#include "backup_page_fixture.h"
#include "test_main.h"

#include <QPushButton>
#include <QStandardPaths>

namespace tst_backup_round_trip {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Each row becomes its JSON text and the texts are sorted, so two reads of a table compare equal
// whatever order the store returns the rows in. A duplicated row still shows, as the list gets
// longer.
QStringList dumped(const Json &rows)
{
    QStringList out;
    for (const Json &r : rows)
        out << QString::fromStdString(r.dump());
    out.sort();
    return out;
}

// The same without the time of the last change, which the store sets on every write (a restore too).
QStringList dumpedAsRestored(const Json &rows)
{
    Json kept = Json::array();
    // The loop takes each row by value: erasing the key leaves the caller's rows as they were, and
    // a row without the key passes through unchanged.
    for (Json r : rows) {
        r.erase("updated_at");
        kept.push_back(std::move(r));
    }
    return dumped(kept);
}

} // namespace

class TestBackupRoundTrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A member, so the folder that HOME points to exists until the test object is destroyed.
    QTemporaryDir m_home;

    // Turns the callback of upsert into a plain result. True needs an answer that is ok; an error
    // is logged and gives false, and no answer within the wait gives false with no log line.
    static bool write(Backend &b, const QString &table, const Json &rows)
    {
        std::optional<Result<Json>> out;
        // Declared after `out`, so it is destroyed first, while the variable that the callback
        // writes to still exists.
        QObject ctx;
        b.upsert(table, rows, QString(), &ctx, [&](Result<Json> r) { out = std::move(r); });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, folvarin::test::kWorkWaitMs);
        if (out && !out->ok())
            qWarning("%s: %s", qPrintable(table), qPrintable(out->error->message));
        return out && out->ok();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_home.path().toUtf8());
    }

    void encryptedRoundTripRestoresEveryRow()
    {
        // Declared before the fixture, so the test preferences outlive the page and the store that
        // the fixture holds.
        ScopedTestPreferences prefs;
        BackupPageFixture fx(m_dir.filePath(QStringLiteral("store")));
        QVERIFY(fx.ok());
        const QString uid = fx.userId();
        Backend &backend = *fx.backend;

        // Three clients as the client pages store them, one with no contact details.
        std::vector<ClientePtr> made;
        // The names carry accents, an emoji and double quotes, which have to survive JSON
        // escaping, encryption and UTF-8 on the way out and back.
        const std::vector<std::pair<const char *, std::vector<int>>> specs = {
            {"Açores Têxteis, Lda", {2024, 2025, 2026}}, {"Café Ribeira 🍩", {2026}}, {"Terceiro \"Cliente\"", {2025}}};
        int n = 0;
        for (const auto &[nome, anos] : specs) {
            ClienteFields f;
            f.id = QStringLiteral("17%1000000%2").arg(n).arg(n);
            f.nome = QString::fromUtf8(nome);
            f.nif = n == 2 ? QString() : QStringLiteral("50%1123456").arg(n);
            f.responsavel = n == 2 ? QString() : QStringLiteral("João Gonçalves");
            f.email = n == 2 ? QString() : QStringLiteral("geral%1@exemplo.pt").arg(n);
            f.tipoCliente = n == 1 ? QStringLiteral("software") : QStringLiteral("consultoria");
            // The second client differs in type and language, so neither field can come back right
            // just by being given a fixed value.
            f.idiomaPreferido = n == 1 ? AppLang::en : AppLang::pt;
            f.anos = anos;
            made.push_back(std::make_shared<Cliente>(std::move(f)));
            QVERIFY(write(backend, QStringLiteral("clientes"), made.back()->toDb(uid)));
            QTest::qWait(3);
            ++n;
        }
        fx.clientes = made;
        // Budget and staff rows of some of the client-years.
        for (const ClientePtr &c : made) {
            // Every year of each client gets one row in both tables: 3 + 1 + 1 = 5 rows per table.
            for (int ano : c->anos()) {
                const Json budget{{"owner_id", toStd(uid)}, {"cliente_id", toStd(c->id())}, {"ano", ano},
                                  {"data", Json::array({Json{{"id", "p1"}, {"tipo", "receita"}, {"descricao", "Vendas é"},
                                                             {"valor", 1234.5}, {"criadoEm", "2026-01-02T03:04:05.000"}}})},
                                  {"updated_at", "2026-01-02T03:04:05.000Z"}};
                QVERIFY(write(backend, QStringLiteral("pressupostos_por_ano"), budget));
                const Json staff{{"owner_id", toStd(uid)}, {"cliente_id", toStd(c->id())}, {"ano", ano},
                                 {"data", Json::array({Json{{"id", "f1"}, {"nome", "Inês"}, {"salarioBase", 1500.0}}})},
                                 {"updated_at", "2026-01-02T03:04:05.000Z"}};
                QVERIFY(write(backend, QStringLiteral("pessoal_por_ano"), staff));
            }
        }
        // Client rows are compared without their change time. Budget and staff rows are compared
        // whole, so whatever their table holds in updated_at has to come back too.
        const QStringList clientesBefore = dumpedAsRestored(fx.storedRows());
        const QStringList budgetBefore = dumped(fx.storedRows(QStringLiteral("pressupostos_por_ano")));
        const QStringList staffBefore = dumped(fx.storedRows(QStringLiteral("pessoal_por_ano")));
        // Without the counts, two empty lists would compare equal at the end and the test would
        // pass with nothing restored.
        QCOMPARE(clientesBefore.size(), 3);
        QCOMPARE(budgetBefore.size(), 5);

        // Encrypted, with the password remembered.
        const QString password = QStringLiteral("Cópia-Segura-2026");
        Preferences::open()->setValue(BackupSettingsStore::kEncrypt, true);
        Preferences::open()->setValue(BackupSettingsStore::kRememberPassword, true);
        // Put straight into the fixture's secret store before the page opens, so the export finds
        // a password without a dialog.
        fx.secrets.values.insert(BackupSettingsStore::kSavedPassword, password);
        BackupRestorePage *page = fx.open();
        page->selectAllYears();
        QVERIFY(fx.runAndWait(&BackupRestorePage::exportFinished, [page] { page->createButton()->click(); }));
        // The message holds the path from its second line on. With no line break the path is
        // empty, the open below fails, and the message itself is printed as the reason.
        const QString file = page->statusMessage().section(QLatin1Char('\n'), 1);
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(page->statusMessage()));
        const QByteArray bytes = f.readAll();
        QVERIFY(BackupEnvelope::isEnvelope(Json::parse(bytes.toStdString())));
        // This part of the client name is plain ASCII, so it would be found in readable JSON
        // whether or not the accented letters were escaped.
        QVERIFY(!bytes.contains("Ribeira"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!prefs.fileText().contains(password));

        // The clients are deleted as the client list deletes them.
        for (const ClientePtr &c : made) {
            std::optional<Result<Json>> out;
            QObject ctx;
            backend.remove(QStringLiteral("clientes"),
                           {{Filter::Op::Eq, QStringLiteral("id"), toStd(c->id())}, {Filter::Op::Eq, QStringLiteral("owner_id"), toStd(uid)}},
                           &ctx, [&](Result<Json> r) { out = std::move(r); });
            QTRY_VERIFY(out.has_value());
            QVERIFY(out->ok());
        }
        // Shows that the client rows compared at the end were written by the import and are not
        // left over from before.
        QVERIFY(fx.storedRows().empty());

        // Imported from the history; the remembered password opens it without asking.
        QVERIFY(fx.runAndWait(&BackupRestorePage::historyRefreshed, [page] { page->_refreshHistory(); }));
        QCOMPARE(page->historyTiles().size(), 1);
        // The spy exists before the import starts, so an early end is counted too.
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(file);
        QString summary;
        QVERIFY(BackupPageFixture::answerImport(true, false, &summary));
        QVERIFY(summary.contains(QStringLiteral("Clientes no backup: 3")));
        // The years are the union over the clients: 2024, 2025, 2026 with 2026 and 2025 gives each
        // year once, in order.
        QVERIFY(summary.contains(QStringLiteral("Anos incluídos: 2024, 2025, 2026")));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(page->statusMessage(), QStringLiteral("Importação concluída. Clientes restaurados/atualizados: 3"));
        QVERIFY(!visibleDialog(QStringLiteral("backupPasswordDialog")));
        // One import asks for one reload of the client list, not one per restored client.
        QCOMPARE(fx.reloads, 1);

        QCOMPARE(dumpedAsRestored(fx.storedRows()), clientesBefore);
        QCOMPARE(dumped(fx.storedRows(QStringLiteral("pressupostos_por_ano"))), budgetBefore);
        QCOMPARE(dumped(fx.storedRows(QStringLiteral("pessoal_por_ano"))), staffBefore);
        for (const Json &row : fx.storedRows()) {
            const ClientePtr back = Cliente::fromDb(row);
            // Matched by id, since the order of the stored rows is not relied on.
            const auto it = std::find_if(made.begin(), made.end(), [&](const ClientePtr &c) { return c->id() == back->id(); });
            QVERIFY(it != made.end());
            // Both sides are written by toDb with the same user id, so this compares what the
            // model reads from a restored row, beyond the stored text checked above.
            QCOMPARE(back->toDb(uid).dump(), (*it)->toDb(uid).dump());
        }
    }
};

FOLVARIN_QTEST_MAIN(tst_backup_round_trip, TestBackupRoundTrip)

} // namespace tst_backup_round_trip
#include "tst_backup_round_trip.moc"
