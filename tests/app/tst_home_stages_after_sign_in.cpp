// Home's "Maturidade dos dados" after a sign-in: the year's load leaves each client the stage of what is
// stored for it ("Sem ano" with no year and nothing stored), on the embedded store and on the hosted
// service, whether the year is read whole (nothing kept yet) or as the summaries kept of it.
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "dashboard/charts/donut_chart.h"
#include "dashboard/home_figures.h"
#include "dashboard/home_page.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/cliente_ano_row.h"
#include "planning/pressupostos_document.h"
#include "platform/ui/ui_state.h"

#include "model_fixtures.h"
#include "screenshot.h"
#include "signed_in_backend.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

#include <array>

namespace tst_home_stages_after_sign_in {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;
constexpr int kClientes = 40;
const QString kBudget = QStringLiteral("pressupostos_por_ano");
const QString kStaff = QStringLiteral("pessoal_por_ano");
const QString kOnConflict = QStringLiteral("owner_id,cliente_id,ano");

// What is stored for client n: 32 with a budget (half of them staff too), 2 with staff alone, 2 with
// a year and nothing stored; the last 4 have their year deleted in the session: one keeps a stored
// empty budget, one a stored empty staff list, 2 have nothing stored.
enum class Kept { BudgetAndStaff, Budget, Staff, Nothing, EmptyBudget, EmptyStaff };

Kept keptFor(int n)
{
    if (n < 32)
        return n % 2 ? Kept::Budget : Kept::BudgetAndStaff;
    if (n < 34)
        return Kept::Staff;
    if (n < 36 || n >= 38)
        return Kept::Nothing;
    return n == 36 ? Kept::EmptyBudget : Kept::EmptyStaff;
}

bool yearDeleted(int n)
{
    return n >= 36;
}

QString idOf(int n)
{
    return QStringLiteral("c%1").arg(n, 2, 10, QLatin1Char('0'));
}

// "Sem ano": the 2 without a year or anything stored; "Ano criado": the 2 with a year alone and the 2
// whose stored row holds an empty list (an entry all the same).
constexpr std::array<int, 4> kStages{2, 4, 2, 32};

} // namespace

class TestHomeStagesAfterSignIn : public QObject
{
    Q_OBJECT

    // Stores the clients and their rows for the signed-in user.
    static bool store(SignedInBackend &b)
    {
        const QString owner = b.userId();
        Json clientes = Json::array(), budget = Json::array(), staff = Json::array();
        const Timestamp at = Timestamp::now();
        for (int n = 0; n < kClientes; ++n) {
            ClienteYearBuilder year(kAno, idOf(n), QStringLiteral("Cliente %1").arg(n));
            const Kept kept = keptFor(n);
            if (kept == Kept::BudgetAndStaff || kept == Kept::Budget) {
                year.item(1, PressupostoTipo::receita, 1000 + n).item(3, PressupostoTipo::fse, 250.5 + n);
                const Json data = PressupostosDocument::buildData(year.build()->pressupostosPorAnoMes().value(kAno));
                budget.push_back(ClienteAnoRow::build(owner, idOf(n), kAno, data, at));
            }
            if (kept == Kept::BudgetAndStaff || kept == Kept::Staff) {
                year.funcionario(QStringLiteral("f%1").arg(n), 1100 + n);
                Json lista = Json::array();
                for (const FuncionarioPtr &f : *year.build()->pessoalPorAno().value(kAno))
                    lista.push_back(f->toJson());
                staff.push_back(ClienteAnoRow::build(owner, idOf(n), kAno, lista, at));
            }
            if (kept == Kept::EmptyBudget)
                budget.push_back(ClienteAnoRow::build(owner, idOf(n), kAno, Json::array(), at));
            if (kept == Kept::EmptyStaff)
                staff.push_back(ClienteAnoRow::build(owner, idOf(n), kAno, Json::array(), at));
            clientes.push_back(year.build()->toDb(owner));
        }
        return b.upsert(QStringLiteral("clientes"), clientes, QStringLiteral("id")).ok()
            && b.upsert(kBudget, budget, kOnConflict).ok() && b.upsert(kStaff, staff, kOnConflict).ok();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void stagesAfterTheYearIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("summaries");
        QTest::newRow("embedded, the year read whole") << QStringLiteral("embedded") << false;
        QTest::newRow("embedded, the kept summaries") << QStringLiteral("embedded") << true;
        QTest::newRow("rest, the year read whole") << QStringLiteral("rest") << false;
        QTest::newRow("rest, the kept summaries") << QStringLiteral("rest") << true;
    }
    void stagesAfterTheYearIsRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, summaries);
        SignedInBackend b(kind);
        QVERIFY(b.ok());
        QVERIFY(store(b));
        UiState ui;
        // The first sign-in reads the year whole and keeps its summaries; the next reads those.
        const int signIns = summaries ? 2 : 1;
        for (int round = 0; round < signIns; ++round) {
            QVERIFY(b.signInAs(QStringLiteral("contabilista@example.pt"), QStringLiteral("segredo-forte-123")));
            Services services;
            services.backend = &b.inner();
            services.ui = &ui;
            AppShell shell(services);
            shell.selectSection(AppShell::Clients);
            shell.resize(1400, 1000);
            shell.show();
            QTRY_COMPARE_WITH_TIMEOUT(shell.clientes().size(), std::size_t(kClientes), kWorkWaitMs);
            // The user deletes the only year of the last clients (their Years page), then opens Home.
            for (const ClientePtr &c : shell.clientes()) {
                if (yearDeleted(c->id().mid(1).toInt()))
                    ClienteAnosPage::removeAno(*c, kAno);
            }
            shell.selectSection(AppShell::Home);
            auto *home = qobject_cast<HomePage *>(shell.sectionPage());
            QVERIFY(home);
            QTRY_VERIFY_WITH_TIMEOUT(home->loadLine()->state() == ClienteAnoLoadLine::State::Done
                                         && home->figures().funcionarios == 18,
                                     kWorkWaitMs);
            const bool fromSummaries = round == 1;
            for (const ClientePtr &c : shell.clientes()) {
                const Kept kept = keptFor(c->id().mid(1).toInt());
                if (kept == Kept::BudgetAndStaff || kept == Kept::Budget || kept == Kept::EmptyBudget) {
                    // Read as asked: whole, or as its kept summary.
                    QVERIFY2(c->pressupostosResumoPorAno().contains(kAno) == fromSummaries
                                 && c->pressupostosPorAnoMes().contains(kAno) == !fromSummaries,
                             qPrintable(c->id()));
                }
            }
            const auto &stages = home->figures().stages;
            QCOMPARE(QList<int>(stages.begin(), stages.end()), QList<int>(kStages.begin(), kStages.end()));
            const QList<_DonutSeg> &segments = home->donut()->segments();
            QCOMPARE(segments.size(), 4);
            QCOMPARE(segments.at(HomeFigures::SemAno).label, QStringLiteral("Sem ano"));
            QCOMPARE(segments.at(HomeFigures::SemAno).value, double(kStages[HomeFigures::SemAno]));
            QCOMPARE(segments.at(HomeFigures::AnoCriado).value, double(kStages[HomeFigures::AnoCriado]));
            if (round + 1 == signIns)
                QVERIFY(QFile::exists(grabToPng(&shell, QStringLiteral("home_stages_%1_%2").arg(kind, summaries ? QStringLiteral("kept") : QStringLiteral("whole")))));
        }
    }
};

FOLVARIN_QTEST_MAIN(tst_home_stages_after_sign_in, TestHomeStagesAfterSignIn)

} // namespace tst_home_stages_after_sign_in
#include "tst_home_stages_after_sign_in.moc"
