#include "hub_shell_fixture.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/ui/toast.h"
#include "screenshot.h"
#include "test_main.h"
#include "wallet/carteira_digital_page.h"
#include "wallet/carteira_sync.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace tst_save_now_while_loading {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kNotSaved = QStringLiteral("Não foi possível guardar agora.");

// The year's stored document: one budget item, or one wallet position.
Json storedData(const QString &table)
{
    if (table == QLatin1String("pressupostos_por_ano"))
        return Json::parse(R"([{"mes":3,"id":"guardado","tipo":"receita","descricao":"Vendas","valor":1200,
                                "criadoEm":"2026-01-05T09:00:00.000"}])");
    return Json::parse(R"({"cripto":[{"id":"guardado","simbolo":"ETH","quantidade":2,"precoCompra":1500,
                                      "precoVendaEstimado":3000,"sentimento":"bullish"}],"acoes":[]})");
}

bool yearLoading(QWidget *page)
{
    if (auto *budget = qobject_cast<PressupostosPage *>(page))
        return budget->sync()->loadState() == PressupostosSync::LoadState::Loading;
    auto *wallet = qobject_cast<CarteiraDigitalPage *>(page);
    return wallet && wallet->sync()->loadState() == CarteiraSync::LoadState::Loading;
}

// The ids of the stored document's items (budget) or crypto positions (wallet).
QStringList idsIn(const Json &data)
{
    const Json &list = data.is_object() ? data.value("cripto", Json::array()) : data;
    QStringList out;
    if (list.is_array()) {
        for (const Json &e : list)
            out << QString::fromStdString(e.value("id", std::string()));
    }
    return out;
}

// The messages `window` brings up, in order: each one its toast shows with (a message shown in
// place of another while it is up is not seen; none is up when the watch starts).
class ToastWatch : public QObject
{
public:
    explicit ToastWatch(QWidget *window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~ToastWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("toast")) {
            auto *toast = qobject_cast<QWidget *>(watched);
            if (toast && toast->window() == m_window) {
                if (auto *text = toast->findChild<QLabel *>(QStringLiteral("toastText")))
                    shown << text->text();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

// "Guardar agora" pressed while the year's stored document is still on its way: no failure is
// said for a save that did not fail; the save follows the load and the stored document survives.
class TestSaveNowWhileLoading : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<HubShellFixture> m_f;

    QString userId() const { return m_f->backend->currentSession()->userId; }

    Json storedRowData(const QString &table)
    {
        TableQuery q(table);
        q.eq(QStringLiteral("owner_id"), toStd(userId()))
            .eq(QStringLiteral("cliente_id"), toStd(HubShellFixture::clienteId()))
            .eq(QStringLiteral("ano"), HubShellFixture::kAno);
        const Result<Json> rows = m_f->backend->selectNow(q);
        if (!rows.ok() || !rows.value.is_array() || rows.value.empty())
            return Json();
        return rows.value.at(0).at("data");
    }

    int writesTo(const QString &table) const
    {
        int n = 0;
        for (const ShellStoreBackend::Write &w : m_f->backend->writes())
            n += w.kind == QLatin1String("upsert") && w.table == table;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanup() { m_f.reset(); }

    void savesOnceTheYearIsIn_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("writes"); // the load leaves something to store
        // The budget read from its row holds nothing unsaved: the stored row stays as it is.
        QTest::newRow("budget") << 2 << QStringLiteral("pressupostos_por_ano") << QStringLiteral("saveNowButton")
                                << false;
        QTest::newRow("wallet") << 5 << QStringLiteral("carteira_digital_por_ano")
                                << QStringLiteral("carteiraSaveNow") << true;
    }
    void savesOnceTheYearIsIn()
    {
        QFETCH(int, tool);
        QFETCH(QString, table);
        QFETCH(QString, button);
        QFETCH(bool, writes);
        // A slow store: the year's reads wait until released, from before the shell reads anything.
        m_f = std::make_unique<HubShellFixture>(
            m_dir.filePath(QString::number(++m_round)), AppLang::pt, [&](ShellStoreBackend &store) {
                Json row = Json::object();
                row["owner_id"] = toStd(store.currentSession()->userId);
                row["cliente_id"] = toStd(HubShellFixture::clienteId());
                row["ano"] = HubShellFixture::kAno;
                row["data"] = storedData(table);
                QVERIFY(store.upsertNow(table, row, QStringLiteral("owner_id,cliente_id,ano")).ok());
                store.holdSelects(table);
            });
        QVERIFY(m_f->ok());
        QWidget *page = m_f->openTool(tool);
        QVERIFY(page);
        // The page's own read of the year is on its way.
        QTRY_VERIFY(yearLoading(page));
        QVERIFY(m_f->backend->heldSelectCount() > 0);
        QWidget *window = m_f->shell->window();

        auto *save = page->findChild<QToolButton *>(button);
        QVERIFY(save && save->isVisible() && save->isEnabled());
        QCOMPARE(currentToastText(window), QString());
        ToastWatch toasts(window);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(yearLoading(page)); // the save waits behind the read
        QCOMPARE(writesTo(table), 0); // nothing written over the row not read yet

        // The road ends with the save's answer, once the read is in.
        m_f->backend->releaseSelects();
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(window), QStringLiteral("Guardado."), kWorkWaitMs);
        QVERIFY2(!toasts.shown.contains(kNotSaved), "a save that did not fail was reported as failed");
        QCOMPARE(toasts.shown, QStringList{QStringLiteral("Guardado.")});
        grabToPng(window, QStringLiteral("save_now_after_load_") + QString::number(tool));
        QCOMPARE(writesTo(table), writes ? 1 : 0);
        QCOMPARE(idsIn(storedRowData(table)), QStringList{QStringLiteral("guardado")});
        if (auto *budget = qobject_cast<PressupostosPage *>(page)) {
            QVERIFY(budget->sync()->acceptsEdits());
            QVERIFY(!budget->sync()->hasUnsavedChanges());
        } else {
            auto *wallet = qobject_cast<CarteiraDigitalPage *>(page);
            QVERIFY(wallet);
            QVERIFY(wallet->sync()->cloudSync());
            QVERIFY(!wallet->sync()->hasUnsavedChanges());
        }
    }
};

FOLVARIN_QTEST_MAIN(tst_save_now_while_loading, TestSaveNowWhileLoading)

} // namespace tst_save_now_while_loading
#include "tst_save_now_while_loading.moc"
