#include "planning/pessoal_document.h"
#include "planning/pessoal_flush.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pessoal_logout_flow.h"

#include "staff_backend.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QtTest>

namespace tst_pessoal_flush {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

FuncionarioPtr emp(const QString &id)
{
    auto f = std::make_shared<Funcionario>();
    f->id = id;
    f->nome = QStringLiteral("Nome ") + id;
    f->funcao = QStringLiteral("-");
    f->precoBase = 900;
    return f;
}

ClientePtr cliente(const QString &id)
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = id, .anos = {2026}});
}

QString str(const Json &j)
{
    return j.is_string() ? fromStd(j.get<std::string>()) : QString();
}

// "cli/ano" of a call's filters or payload.
QString target(const StaffScriptedBackend::Call &c)
{
    if (c.payload.is_object())
        return str(c.payload["cliente_id"]) + QLatin1Char('/') + QString::number(c.payload["ano"].get<int>());
    QString cli;
    int ano = 0;
    for (const Filter &f : c.filters) {
        if (f.column == QLatin1String("cliente_id"))
            cli = str(f.value);
        if (f.column == QLatin1String("ano"))
            ano = f.value.get<int>();
    }
    return cli + QLatin1Char('/') + QString::number(ano);
}

QMessageBox *box(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *m = qobject_cast<QMessageBox *>(w);
        if (m && m->isVisible() && m->objectName() == name)
            return m;
    }
    return nullptr;
}

bool press(const QString &dialog, const QString &button)
{
    QMessageBox *m = nullptr;
    if (!staffWaitFor([&] { return (m = box(dialog)) != nullptr; }))
        return false;
    auto *b = m->findChild<QAbstractButton *>(button);
    if (!b)
        return false;
    b->click();
    return true;
}

} // namespace

// The staff flush: exactly the loaded years, one at a time, failures counted.
class TestPessoalFlush : public QObject
{
    Q_OBJECT
    std::unique_ptr<StaffStore> m_store;
    std::unique_ptr<PessoalLoadRegistry> m_registry;

    std::optional<QString> flush(const std::vector<ClientePtr> &clientes)
    {
        bool done = false;
        std::optional<QString> summary;
        QObject ctx;
        PessoalFlush::_flushPessoalAllToDbCollectErrors(&m_store->backend(), *m_registry, clientes, &ctx,
                                                        [&](std::optional<QString> s) {
                                                            summary = s;
                                                            done = true;
                                                        });
        staffWaitFor([&] { return done; }, 10000);
        return summary;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<StaffStore>();
        QVERIFY(m_store->ok());
        m_registry = std::make_unique<PessoalLoadRegistry>();
    }
    void cleanup()
    {
        m_registry.reset();
        m_store.reset();
    }

    void nothingInMemoryWritesNothing()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        QVERIFY(!flush({a}).has_value());
        QVERIFY(m_store->backend().calls.empty());
    }

    void writesExactlyTheLoadedYearsInOrder()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        ClientePtr b = cliente(QStringLiteral("b"));
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("A1"))};
        a->pessoalPorAno()[2024] = {emp(QStringLiteral("A2"))};
        a->pessoalPorAno()[2025] = {emp(QStringLiteral("A3"))}; // load failed or never ended: edited, not loaded
        b->pessoalPorAno()[2026] = {emp(QStringLiteral("B1"))};
        m_registry->markLoaded(b, 2026);
        m_registry->markLoaded(a, 2024);
        m_registry->markLoaded(a, 2026);
        QVERIFY(m_store->putRow(QStringLiteral("a"), 2025, PessoalDocument::buildData({emp(QStringLiteral("STORED"))})));

        QVERIFY(!flush({a, b}).has_value());
        QStringList order;
        for (const auto &c : m_store->backend().calls)
            order << target(c);
        // Clients in list order, years in the order they entered the map.
        QCOMPARE(order, QStringList({"a/2026", "a/2024", "b/2026"}));
        QCOMPARE(str(m_store->row(QStringLiteral("a"), 2024)["data"][0]["id"]), QStringLiteral("A2"));
        // The year that never loaded keeps what was stored.
        QCOMPARE(str(m_store->row(QStringLiteral("a"), 2025)["data"][0]["id"]), QStringLiteral("STORED"));
        // Memory is left as it was.
        QCOMPARE(a->pessoalPorAno().size(), std::size_t(3));
    }

    void anEmptiedYearDeletesItsRow()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        QVERIFY(m_store->putRow(QStringLiteral("a"), 2026, PessoalDocument::buildData({emp(QStringLiteral("X"))})));
        a->pessoalPorAno()[2026] = {};
        m_registry->markLoaded(a, 2026);
        QVERIFY(!flush({a}).has_value());
        QCOMPARE(m_store->backend().calls.size(), std::size_t(1));
        QCOMPARE(m_store->backend().calls[0].op, Op::Remove);
        QCOMPARE(m_store->rowCount(), 0);
    }

    void withoutUniqueKeyEachYearIsDeletedAndInserted()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        a->pessoalPorAno()[2025] = {emp(QStringLiteral("P"))};
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("Q"))};
        m_registry->markLoaded(a, 2025);
        m_registry->markLoaded(a, 2026);
        m_store->backend().noUniqueKey = true;
        QVERIFY(!flush({a}).has_value());
        QCOMPARE(m_store->backend().count(Op::Upsert), 2);
        QCOMPARE(m_store->backend().count(Op::Remove), 2);
        QCOMPARE(m_store->backend().count(Op::Insert), 2);
        QCOMPARE(m_store->rowCount(), 2);
    }

    void twoFailuresOfFiveAreReported()
    {
        std::vector<ClientePtr> list;
        for (int i = 1; i <= 5; ++i) {
            ClientePtr c = cliente(QStringLiteral("c%1").arg(i));
            c->pessoalPorAno()[2026] = {emp(QStringLiteral("E%1").arg(i))};
            m_registry->markLoaded(c, 2026);
            list.push_back(c);
        }
        // The second and the fourth upsert fail.
        int n = 0;
        QTest::ignoreMessage(QtDebugMsg, "flush pessoal failed (cliente=c2, ano=2026): timeout talking to server");
        QTest::ignoreMessage(QtDebugMsg, "flush pessoal failed (cliente=c4, ano=2026): second failure");
        // Script the failures by position: pass the first, fail the second, and so on.
        auto flushWithFailures = [&]() {
            bool done = false;
            std::optional<QString> summary;
            QObject ctx;
            // Arm failures just before the calls that should fail.
            m_store->backend().hold(Op::Upsert, true);
            PessoalFlush::_flushPessoalAllToDbCollectErrors(&m_store->backend(), *m_registry, list, &ctx,
                                                            [&](std::optional<QString> s) {
                                                                summary = s;
                                                                done = true;
                                                            });
            while (!done && staffWaitFor([&] { return done || m_store->backend().heldCount() > 0; })) {
                if (done)
                    break;
                ++n;
                if (n == 2)
                    m_store->backend().failNext(Op::Upsert, QStringLiteral("timeout talking to server"));
                if (n == 4)
                    m_store->backend().failNext(Op::Upsert, QStringLiteral("second failure"));
                m_store->backend().releaseOne();
            }
            return summary;
        };
        const std::optional<QString> summary = flushWithFailures();
        QVERIFY(summary.has_value());
        QCOMPARE(*summary, QStringLiteral("Falhou a gravação do Pessoal (2). Detalhe: timeout talking to server"));
        QCOMPARE(m_store->rowCount(), 3);
        QVERIFY(m_store->row(QStringLiteral("c2"), 2026).is_null());
        QCOMPARE(str(m_store->row(QStringLiteral("c5"), 2026)["data"][0]["id"]), QStringLiteral("E5"));
    }

    void failureTextHidesTokens()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("A"))};
        m_registry->markLoaded(a, 2026);
        const QString token = m_store->backend().currentSession()->accessToken;
        QVERIFY(!token.isEmpty());
        m_store->backend().failNext(Op::Upsert, QStringLiteral("rejected header Authorization: Bearer ") + token);
        QTest::ignoreMessage(QtDebugMsg, "flush pessoal failed (cliente=a, ano=2026): rejected header Authorization: Bearer ***");
        const std::optional<QString> summary = flush({a});
        QVERIFY(summary.has_value());
        QVERIFY(!summary->contains(token));
    }

    // The budget's part of the warning masks the session's own tokens, even without a label before them.
    void budgetFailureTextHidesTokens()
    {
        const QString token = m_store->backend().currentSession()->accessToken;
        QVERIFY(token.size() >= 8);
        const QString text = PessoalLogoutFlow::budgetSummaryText(1, QStringLiteral("echo ") + token + QStringLiteral(" x"),
                                                                  &m_store->backend());
        QVERIFY2(!text.contains(token), qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("Falhou a gravação dos Pressupostos (1). Detalhe: echo ***")));
    }

    void reloadedClientsAreNotFlushed()
    {
        ClientePtr old = cliente(QStringLiteral("a"));
        old->pessoalPorAno()[2026] = {emp(QStringLiteral("A"))};
        m_registry->markLoaded(old, 2026);
        ClientePtr fresh = cliente(QStringLiteral("a"));
        fresh->pessoalPorAno()[2026] = {};
        QVERIFY(!flush({fresh}).has_value());
        QVERIFY(m_store->backend().calls.empty());
    }

    void noUserWritesNothing()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("A"))};
        m_registry->markLoaded(a, 2026);
        m_store->signOut();
        QVERIFY(!flush({a}).has_value());
        QVERIFY(m_store->backend().calls.empty());
    }

    void waitsBehindAPageWriteOfTheSameYear()
    {
        ClientePtr a = cliente(QStringLiteral("a"));
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("OLDER"))};
        m_registry->markLoaded(a, 2026);
        m_store->backend().hold(Op::Upsert, true);
        m_registry->writes().submit(&m_store->backend(), a, 2026, PessoalDocument::buildData(a->pessoalPorAno()[2026]),
                                    PessoalDocument::EmptyYear::WriteEmptyArray, nullptr, {});
        a->pessoalPorAno()[2026] = {emp(QStringLiteral("NEWER"))};
        bool done = false;
        QObject ctx;
        PessoalFlush::_flushPessoalAllToDbCollectErrors(&m_store->backend(), *m_registry, {a}, &ctx,
                                                        [&](std::optional<QString>) { done = true; });
        QTest::qWait(30);
        QCOMPARE(m_store->backend().count(Op::Upsert), 1);
        m_store->backend().releaseOne();
        QVERIFY(staffWaitFor([&] { return m_store->backend().heldCount() == 1; }));
        m_store->backend().releaseAll();
        QVERIFY(staffWaitFor([&] { return done; }));
        QCOMPARE(str(m_store->row(QStringLiteral("a"), 2026)["data"][0]["id"]), QStringLiteral("NEWER"));
    }
};

// Signing out from the top bar.
class TestPessoalLogoutFlow : public QObject
{
    Q_OBJECT
    std::unique_ptr<StaffStore> m_store;
    std::unique_ptr<PessoalLoadRegistry> m_registry;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PessoalLogoutFlow> m_flow;
    ClientePtr m_cliente;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<StaffStore>();
        QVERIFY(m_store->ok());
        m_registry = std::make_unique<PessoalLoadRegistry>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_window->show();
        m_flow = std::make_unique<PessoalLogoutFlow>(&m_store->backend(), m_registry.get());
        m_cliente = cliente(QStringLiteral("a"));
        m_cliente->pessoalPorAno()[2026] = {emp(QStringLiteral("A"))};
        m_registry->markLoaded(m_cliente, 2026);
    }
    void cleanup()
    {
        m_flow.reset();
        m_window.reset();
        m_registry.reset();
        m_store.reset();
    }

    void texts_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("yes");
        QTest::newRow("pt") << true << "Terminar sessão" << "Queres mesmo terminar sessão?" << "Cancelar" << "Sair";
        QTest::newRow("en") << false << "Sign out" << "Do you really want to sign out?" << "Cancel" << "Sign out";
    }
    void texts()
    {
        QFETCH(bool, pt);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, no);
        QFETCH(QString, yes);
        m_flow->_handleLogout(m_window.get(), pt ? AppLang::pt : AppLang::en, [this] { return std::vector<ClientePtr>{m_cliente}; });
        QMessageBox *m = nullptr;
        QVERIFY(staffWaitFor([&] { return (m = box(QStringLiteral("pessoalLogoutConfirm"))) != nullptr; }));
        QCOMPARE(m->windowTitle(), title);
        QCOMPARE(m->text(), text);
        QCOMPARE(m->findChild<QAbstractButton *>(QStringLiteral("dialogNo"))->text(), no);
        QCOMPARE(m->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), yes);
        QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogNo")));
    }

    void refusalKeepsTheSession()
    {
        std::optional<bool> result;
        QVERIFY(m_flow->_handleLogout(m_window.get(), AppLang::pt, [this] { return std::vector<ClientePtr>{m_cliente}; },
                                      [&](bool s) { result = s; }));
        QVERIFY(m_flow->logoutInProgress());
        // Escape answers no, as a click outside does.
        QMessageBox *m = nullptr;
        QVERIFY(staffWaitFor([&] { return (m = box(QStringLiteral("pessoalLogoutConfirm"))) != nullptr; }));
        QTest::keyClick(m, Qt::Key_Escape);
        QVERIFY(staffWaitFor([&] { return result.has_value(); }));
        QCOMPARE(*result, false);
        QVERIFY(!m_flow->logoutInProgress());
        QVERIFY(m_store->backend().calls.empty());
        QVERIFY(m_store->backend().currentSession().has_value());
    }

    void confirmedFlushesThenSignsOut()
    {
        std::optional<bool> result;
        m_flow->_handleLogout(m_window.get(), AppLang::en, [this] { return std::vector<ClientePtr>{m_cliente}; },
                              [&](bool s) { result = s; });
        QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogYes")));
        QVERIFY(staffWaitFor([&] { return result.has_value(); }));
        QCOMPARE(*result, true);
        QCOMPARE(m_store->backend().signOutCount, 1);
        QVERIFY(!m_store->backend().currentSession().has_value());
        QCOMPARE(m_store->backend().count(Op::Upsert), 1);
        QVERIFY(!m_flow->logoutInProgress());
    }

    void secondPressShowsNoSecondDialog()
    {
        QVERIFY(m_flow->_handleLogout(m_window.get(), AppLang::pt, {}));
        QVERIFY(!m_flow->_handleLogout(m_window.get(), AppLang::pt, {}));
        QVERIFY(staffWaitFor([] { return box(QStringLiteral("pessoalLogoutConfirm")) != nullptr; }));
        int boxes = 0;
        for (QWidget *w : QApplication::allWidgets())
            boxes += (qobject_cast<QMessageBox *>(w) && w->isVisible()) ? 1 : 0;
        QCOMPARE(boxes, 1);
        QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogNo")));
        QVERIFY(staffWaitFor([&] { return !m_flow->logoutInProgress(); }));
    }

    void failedWriteOffersSignOutAnyway_data()
    {
        QTest::addColumn<bool>("anyway");
        QTest::newRow("cancel keeps the session") << false;
        QTest::newRow("sign out anyway") << true;
    }
    void failedWriteOffersSignOutAnyway()
    {
        QFETCH(bool, anyway);
        m_store->backend().failNext(Op::Upsert, QStringLiteral("network is unreachable"));
        QTest::ignoreMessage(QtDebugMsg, "flush pessoal failed (cliente=a, ano=2026): network is unreachable");
        std::optional<bool> result;
        m_flow->_handleLogout(m_window.get(), AppLang::pt, [this] { return std::vector<ClientePtr>{m_cliente}; },
                              [&](bool s) { result = s; });
        QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogYes")));
        QMessageBox *warn = nullptr;
        QVERIFY(staffWaitFor([&] { return (warn = box(QStringLiteral("pessoalLogoutWarning"))) != nullptr; }));
        QCOMPARE(warn->windowTitle(), QStringLiteral("Aviso"));
        QCOMPARE(warn->text(), QStringLiteral("Não foi possível guardar o Pessoal no Supabase. Se saíres agora, podes perder "
                                              "alterações.\n\nFalhou a gravação do Pessoal (1). Detalhe: network is unreachable"));
        QCOMPARE(warn->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), QStringLiteral("Sair na mesma"));
        QCOMPARE(warn->findChild<QAbstractButton *>(QStringLiteral("dialogNo"))->text(), QStringLiteral("Cancelar"));
        QVERIFY(press(QStringLiteral("pessoalLogoutWarning"), anyway ? QStringLiteral("dialogYes") : QStringLiteral("dialogNo")));
        QVERIFY(staffWaitFor([&] { return result.has_value(); }));
        QCOMPARE(*result, anyway);
        QCOMPARE(m_store->backend().currentSession().has_value(), !anyway);
        QVERIFY(!m_flow->logoutInProgress());
        QCOMPARE(m_cliente->pessoalPorAno()[2026].size(), std::size_t(1));
        if (!anyway) {
            // A later logout tries again and now succeeds.
            result.reset();
            m_flow->_handleLogout(m_window.get(), AppLang::pt, [this] { return std::vector<ClientePtr>{m_cliente}; },
                                  [&](bool s) { result = s; });
            QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogYes")));
            QVERIFY(staffWaitFor([&] { return result.has_value(); }));
            QCOMPARE(*result, true);
            QCOMPARE(m_store->backend().count(Op::Upsert), 2);
            QCOMPARE(str(m_store->backend().calls.back().payload["data"][0]["id"]), QStringLiteral("A"));
            QVERIFY(!m_store->backend().currentSession().has_value());
        }
    }

    void englishWarning()
    {
        m_store->backend().failNext(Op::Upsert, QStringLiteral("boom"));
        QTest::ignoreMessage(QtDebugMsg, "flush pessoal failed (cliente=a, ano=2026): boom");
        m_flow->_handleLogout(m_window.get(), AppLang::en, [this] { return std::vector<ClientePtr>{m_cliente}; });
        QVERIFY(press(QStringLiteral("pessoalLogoutConfirm"), QStringLiteral("dialogYes")));
        QMessageBox *warn = nullptr;
        QVERIFY(staffWaitFor([&] { return (warn = box(QStringLiteral("pessoalLogoutWarning"))) != nullptr; }));
        QCOMPARE(warn->windowTitle(), QStringLiteral("Warning"));
        QVERIFY(warn->text().startsWith(QStringLiteral("Could not save Staff to Supabase. If you sign out now, you may lose changes.\n\n")));
        QVERIFY(warn->text().endsWith(QStringLiteral("Falhou a gravação do Pessoal (1). Detalhe: boom")));
        QCOMPARE(warn->findChild<QAbstractButton *>(QStringLiteral("dialogYes"))->text(), QStringLiteral("Sign out anyway"));
        QVERIFY(press(QStringLiteral("pessoalLogoutWarning"), QStringLiteral("dialogNo")));
    }
};

FOLVARIN_TEST_MAIN(tst_pessoal_flush)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPessoalFlush t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPessoalLogoutFlow t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pessoal_flush
#include "tst_pessoal_flush.moc"
