/*
 * Stores one client with figures for 2025, then holds back reads of the client table so that the
 * window opens on an empty list. In that state it checks the fallback year and the blank card. It
 * then releases the reads and waits for the year, the load line and the card to follow. The shell
 * gets plain pointers to the backend and the UI state, which are members here and so outlive the
 * local shell.
 */
#include "app/app_shell.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_page.h"
#include "planning/cliente_ano_load_line.h"
#include "platform/ui/ui_state.h"

#include "model_fixtures.h"
#include "screenshot.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "test_main.h"
#include "test_theme.h"

#include <QComboBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_dashboard_client_list_late {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2025;

} // namespace

// The Dashboard opened while a slow backend still sends the client list: once the list comes, the
// page takes its year from it and reads that year.
class TestDashboardClientListLate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the directory that holds its store is
    // removed.
    std::unique_ptr<ShellStoreBackend> m_backend;
    UiState m_ui;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }

    void theYearFollowsTheListThatCameLate()
    {
        // The clock must stand in another year than kAno. With both in 2025 the fallback year
        // would equal the year from the list, and the last checks would prove nothing.
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 10, 9, 0, 0));
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.path(), QStringLiteral("joana@contas.pt"),
                                                QStringLiteral("palavra-passe-5"), &error);
        QVERIFY2(m_backend, qPrintable(error));
        // A client followed in 2025 only, with its budget, staff and a valued wallet stored.
        using T = PressupostoTipo;
        ClienteYearBuilder b(kAno, QStringLiteral("c1"), QStringLiteral("Oficina Lopes"));
        b.item(1, T::receita, 3000).item(1, T::recebimentoClientes, 2500).funcionario(QStringLiteral("f1"), 900, 0, kAno, 1);
        const ClientePtr typed = b.build();
        const QString userId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), typed->toDb(userId), QStringLiteral("id")).ok());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        QCOMPARE(storeRow(*m_backend, QStringLiteral("carteira_digital_por_ano"), typed->id(), kAno,
                          Json::parse(R"({"cripto":[],"acoes":[],"valorAtualEur":12345.0,
                                         "valorAtualAt":"2025-12-30T10:00:00.000"})")),
                 QString());

        // Must come before the shell is built, or the list could arrive before the empty state is
        // looked at.
        m_backend->holdSelects(QStringLiteral("clientes"));
        Services services;
        services.backend = m_backend.get();
        services.ui = &m_ui;
        AppShell shell(services);
        shell.selectSection(AppShell::Dashboard);
        shell.resize(1400, 1000);
        shell.show();
        // A held read proves that the list has been asked for. Only then does the empty list below
        // mean "still waiting" and not "never requested".
        QTRY_VERIFY(m_backend->heldSelectCount() > 0);
        auto *dashboard = qobject_cast<DashboardPage *>(shell.sectionPage());
        QVERIFY(dashboard);
        QTest::qWait(50);
        QVERIFY(shell.clientes().empty());
        // Nothing to choose from yet: the clock's year, for now.
        QCOMPARE(dashboard->selectedYear(), std::optional<int>(2026));
        QCOMPARE(dashboard->kpiCard(7)->value(), QStringLiteral("—"));

        m_backend->releaseSelects();
        QTRY_COMPARE(shell.clientes().size(), std::size_t(1));
        // The year and the card change in later turns of the event loop, hence the retries. The
        // card goes from a dash to the stored valorAtualEur, 12345.0.
        QTRY_COMPARE(dashboard->selectedYear(), std::optional<int>(kAno));
        QTest::qWait(50);
        QTRY_VERIFY(dashboard->loadLine()->state() == ClienteAnoLoadLine::State::Done);
        QTRY_COMPARE(dashboard->kpiCard(7)->value(), QStringLiteral("€ 12345.00"));
        QCOMPARE(dashboard->anoBox()->currentText(), QStringLiteral("2025"));
        QCOMPARE(dashboard->figures().ytdAgg.receita, 3000.0);
        QCOMPARE(dashboard->figures().staffCount, 1);
        // A picture taken during the animation could show figures between the old and the new.
        QTRY_VERIFY(!dashboard->kpiAnimationRunning());
        grabToPng(&shell, QStringLiteral("dashboard_after_late_client_list"));
        // Falling back to 2026 and moving on to 2025 must stay pure reading, with no write on
        // record.
        QVERIFY(m_backend->writes().isEmpty());
    }
};

FOLVARIN_QTEST_MAIN(tst_dashboard_client_list_late, TestDashboardClientListLate)

} // namespace tst_dashboard_client_list_late
#include "tst_dashboard_client_list_late.moc"
