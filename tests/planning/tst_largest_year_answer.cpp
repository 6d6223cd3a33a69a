// The largest answer the hosted backend gives in normal use: the year's select of every client's
// budget that Home and the Dashboard send, here for 2 000 clients with a consultant's full year each
// (15 items a month), read through the REST client from the local emulator. It passes whole, with
// four times its size of room under the ceiling on answers.
#include "planning/pressupostos_document.h"

#include "backend_rest_emulator.h"
#include "budget_await.h"
#include "fake_secret_store.h"
#include "platform/backend/rest_backend.h"
#include "synthetic_accounts.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_largest_year_answer {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;
constexpr int kClients = 2000;
constexpr int kItemsPerMonth = 15;
const QString kEmail = QStringLiteral("contabilista@example.pt");
const QString kPassword = QStringLiteral("segredo-forte-123");

} // namespace

class TestLargestYearAnswer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aYearOfTwoThousandClientsIsReadWhole()
    {
        QTemporaryDir dir;
        BackendRestEmulator emulator(dir.filePath(QStringLiteral("server")));
        QVERIFY(emulator.start());
        FakeSecretStore secrets;
        // A slow, sanitised machine: the verdict is the answer, not its time.
        RestBackend::Options o = emulator.clientOptions(600000);
        RestBackend backend(o, &secrets);
        auto up = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signUp(kEmail, kPassword, Json::object(), QString(), c, cb);
        });
        QVERIFY(up && up->ok());
        auto in = budgetAwait<Result<Session>>([&](QObject *c, std::function<void(Result<Session>)> cb) {
            backend.signInWithPassword(kEmail, kPassword, c, cb);
        });
        QVERIFY(in && in->ok());
        const QString owner = in->value.userId;

        // Every client's row as the emulator's store gives it, each with the year the budget page
        // stores: built as text, since storing and selecting 2 000 such rows costs minutes under the
        // sanitisers (measured so: 45 435 183 bytes for 2 000 distinct clients).
        const ClientePtr sample = syntheticAccounts(1, kAno, kItemsPerMonth).front();
        const QByteArray data = QByteArray::fromStdString(
            PressupostosDocument::buildData(sample->pressupostosPorAnoMes().value(kAno)).dump());
        QByteArray body = "[";
        for (int i = 0; i < kClients; ++i)
            body += (i ? ",{" : "{") + QByteArray("\"cliente_id\":\"c") + QByteArray::number(i) + "\",\"data\":" + data + '}';
        body += ']';
        emulator.server().enqueue(FakeHttpResponse::json(200, body));

        TableQuery q(PressupostosDocument::table());
        q.select(QStringLiteral("cliente_id,data")).eq(QStringLiteral("owner_id"), toStd(owner)).eq(QStringLiteral("ano"), kAno);
        auto rows = budgetAwait<Result<Json>>([&](QObject *c, std::function<void(Result<Json>)> cb) { backend.select(q, c, cb); },
                                              600000);
        QVERIFY(rows);
        QVERIFY2(rows->ok(), qPrintable(rows->error ? rows->error->message : QString()));
        QCOMPARE(rows->value.size(), std::size_t(kClients));
        QCOMPARE(rows->value.back().at("cliente_id").get<std::string>(), "c" + std::to_string(kClients - 1));
        QCOMPARE(rows->value.back().at("data").size(), std::size_t(12 * kItemsPerMonth));
        QCOMPARE(emulator.server().lastRequest().path, QStringLiteral("/rest/v1/pressupostos_por_ano"));
        qInfo("the year's budget answer for %d clients: %lld bytes, %.1f MiB", kClients, qint64(body.size()),
              body.size() / 1048576.0);
        QVERIFY2(4 * qint64(body.size()) <= RestBackend::kMaxDataAnswerBytes, qPrintable(QString::number(body.size())));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_largest_year_answer, TestLargestYearAnswer)

} // namespace tst_largest_year_answer
#include "tst_largest_year_answer.moc"
