// The comparison page: its saved row on both backends, Clear and "Repor valores padrão", the redraw
// debounce, the report actions through its top bar, and its looks in both languages and themes.
#include "await_signal.h"
#include "fake_file_actions.h"
#include "screenshot.h"
#include "signed_in_backend.h"
#include "test_theme.h"

#include "model/export/private_temp.h"
#include "platform/ui/toast.h"
#include "simulators/eni_lda_page.h"
#include "simulators/eni_lda_report_actions.h"
#include "simulators/eni_lda_saved_row.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tst_eni_lda_page {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;
using M = EniLdaModel;

namespace {

// The client id and year of the page under test. Both return in the expected attachment folder, as
// `Alfa_Lda_c1/2026`, so changing them here means changing those paths.
const QString kCliente = QStringLiteral("c1");
constexpr int kAno = 2026;

QString u(const char *s) { return QString::fromUtf8(s); }

// Everything a page needs around it: a signed-in backend of the named kind, file actions that only
// record, and a temporary folder in place of the user's documents. `services` holds the addresses
// of members and the page's context provider captures `this`, so a Harness must stay where it was
// made and outlive the pages it opens; the tests get this by declaring it first.
struct Harness {
    explicit Harness(const QString &impl)
        : fx(impl)
    {
        services.backend = &fx.backend();
        services.files = &files;
    }
    // Makes the page without waiting for its load or showing it. Tests call waitLoaded before they
    // read fields, and show() where they need a visible window. Settings in `services.config` are
    // filled in before this call, as brandingByAccount does.
    std::unique_ptr<EniVsLdaPage> open(const QString &lang = QStringLiteral("pt"))
    {
        auto page = std::make_unique<EniVsLdaPage>(services, kCliente, u("Alfa Lda"), u("Rui Costa"), u("rui@alfa.pt"),
                                                   kAno, lang);
        page->resize(1100, 900);
        // The provider looks up the session when it is called, not when it is set, so signing in
        // as someone else with the page open changes the author of the next report. Without a
        // session the email is empty. The documents folder lies inside the temporary one, so saved
        // PDFs go away with the Harness.
        page->actions()->setFileContextProvider([this] {
            UserFileContext ctx;
            const auto s = fx.inner().currentSession();
            ctx.email = s ? s->email : QString();
            ctx.documentsDir = documentsDir;
            ctx.homeDir = docs.path();
            ctx.makerAccountEmail = services.config.makerAccountEmail;
            return ctx;
        });
        return page;
    }
    // Turns to false after ten seconds, so a load that hangs fails the test instead of blocking
    // the run.
    bool waitLoaded(EniVsLdaPage &page) { return staffWaitFor([&] { return !page.loading(); }, 10000); }
    // Gives null Json when the read fails, finds nothing or finds more than one row for the
    // client. A test that reads a figure from it therefore also shows that saving replaced the row
    // instead of adding a second.
    Json storedRow()
    {
        auto r = fx.select(TableQuery(EniLdaSavedRow::table()).eq(QStringLiteral("cliente_id"), toStd(kCliente)));
        return r.ok() && r.value.size() == 1 ? r.value.front() : Json();
    }
    // Prepares a stored row through the fixture and not through the page. These writes are not in
    // the backend's call count: clearAndReset puts a row and still expects 0 upserts at its end.
    // `updatedAt` is free text, so a test can store one that is no date.
    bool putRow(const Json &data, const QString &updatedAt)
    {
        return fx.upsert(EniLdaSavedRow::table(),
                         Json{{"owner_id", toStd(fx.userId())}, {"cliente_id", toStd(kCliente)}, {"ano", kAno},
                              {"data", data}, {"updated_at", toStd(updatedAt)}},
                         EniLdaSavedRow::onConflict())
            .ok();
    }

    SignedInBackend fx;
    FakeFileActions files;
    Services services;
    QTemporaryDir docs;
    // Initialised from `docs`, so it has to be declared after it: members are built in the order
    // of declaration.
    QString documentsDir = docs.filePath(QStringLiteral("Documents"));
};

// Finds an input by its object name, `field_` plus the key the model uses in the saved document,
// for example `field_eni_irs`. Renaming a document key moves these lookups with it; the label and
// help names spelled out in the tests do not follow.
QLineEdit *field(QWidget &page, M::Field f)
{
    return page.findChild<QLineEdit *>(QStringLiteral("field_") + QString::fromLatin1(M::info(f).documentKey));
}

// A missing label gives `<no name>` with the name filled in, so the comparison fails and says
// which one was looked for instead of crashing on a null pointer.
QString text(QWidget &page, const QString &name)
{
    auto *l = page.findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

// isVisibleTo asks whether the widget would be seen if the page were, so it works in the tests
// that do not call show(). A widget that is not found counts as not shown.
bool shown(QWidget &page, const QString &name)
{
    auto *w = page.findChild<QWidget *>(name);
    return w && w->isVisibleTo(&page);
}

void click(QWidget &page, const QString &name)
{
    auto *b = page.findChild<QAbstractButton *>(name);
    // QVERIFY2 returns from this helper and not from the test that called it: the failure is
    // recorded, but the caller runs on with its next line.
    QVERIFY2(b, qPrintable(name));
    b->click();
}

// Waits for the page's action to end, then gives the snack bar's text.
QString runAction(EniVsLdaPage &page, const QString &button)
{
    // The spy is made before the click so that an action which ends during the click is counted
    // too.
    QSignalSpy done(page.actions(), &EniLdaReportActions::finished);
    click(page, button);
    folvarin::test::awaitSignal(done);
    return currentToastText(&page);
}

// Looks through subfolders as well, so an empty list for the temporary folder means that no
// visible file was written anywhere below it. A folder that does not exist gives an empty list
// too.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestEniLdaPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, away from the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }
    // Runs after each test row, also one that failed halfway, so a pinned time does not reach the
    // next.
    void cleanup() { Timestamp::setClock({}); }

    void firstVisit_data() { impls(); }
    // No row is stored, so the page must end with the model's starting figures and without a
    // message: finding nothing is the normal first visit, unlike the refused read in loadFailure.
    void firstVisit()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        auto page = h.open();
        // Still loading straight after the constructor, since the answer is handled later in the
        // event loop. The stack shows index 0 meanwhile and index 1 once the load has ended.
        QVERIFY(page->loading());
        QCOMPARE(page->findChild<QStackedWidget *>(QStringLiteral("eniLdaBody"))->currentIndex(), 0);
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(page->findChild<QStackedWidget *>(QStringLiteral("eniLdaBody"))->currentIndex(), 1);
        QVERIFY(!page->message());
        QVERIFY(!page->updatedAt());
        QVERIFY(!shown(*page, QStringLiteral("messageCard")));
        QVERIFY(!shown(*page, QStringLiteral("savedLine")));
        QCOMPARE(field(*page, M::_faturacao)->text(), QStringLiteral("400000"));
        QCOMPARE(field(*page, M::_eniIrs)->text(), QStringLiteral("63449.38"));
        // Derived fields are shown in the same kind of input but disabled, so typing cannot
        // overwrite a computed value.
        QVERIFY(!field(*page, M::_eniIrs)->isEnabled());
        QVERIFY(field(*page, M::_faturacao)->isEnabled());
        QCOMPARE(text(*page, QStringLiteral("help_eni_irs")), u("Calculado automaticamente"));
        QCOMPARE(text(*page, QStringLiteral("kv_poupanca")), u("28 575,13 €"));
        QCOMPARE(text(*page, QStringLiteral("kv_lucroOperacional")), u("230 725,00 €"));
        QVERIFY(text(*page, QStringLiteral("reportPreview")).startsWith(u("Relatório Técnico\nAnálise")));
        QVERIFY(text(*page, QStringLiteral("reportPreview")).contains(u("Autor: contabilista@example.pt")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("eniLdaTitle"))->text(), u("ENI vs LDA • Alfa Lda • 2026"));
    }

    // A stored document sets the fields in order; its rates make the derived fields recomputed.
    void loadsTheSavedRow_data() { impls(); }
    void loadsTheSavedRow()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        // A model serves as the source of the document, which gives the expected `_eniIrs` without
        // a literal: its text for a revenue of 500000 must appear in place of the 1.0 put into the
        // document below.
        M stored;
        stored.setText(M::_faturacao, QStringLiteral("500000"));
        Json doc = stored._toJson();
        doc["eni_irs"] = 1.0;
        doc.erase("renda");
        QVERIFY(h.putRow(doc, QStringLiteral("2026-03-01T10:15:30.123")));
        auto page = h.open();
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(field(*page, M::_faturacao)->text(), QStringLiteral("500000.0"));
        // The text tells where a value came from: `24000` is the starting text, kept because the
        // key was erased, while a stored value would read `24000.0`.
        QCOMPARE(field(*page, M::_renda)->text(), QStringLiteral("24000"));
        QCOMPARE(field(*page, M::_taxaSsEmpresaPct)->text(), QStringLiteral("23.75"));
        QCOMPARE(field(*page, M::_eniIrs)->text(), stored.text(M::_eniIrs));
        QVERIFY(shown(*page, QStringLiteral("savedLine")));
        // Seconds and fractions are cut, not shown: 10:15:30.123 becomes 10:15.
        QCOMPARE(text(*page, QStringLiteral("savedLine")), u("Guardado às 2026-03-01 10:15"));
        QVERIFY(!page->message());
    }

    void unreadableUpdatedAt_data() { impls(); }
    void unreadableUpdatedAt()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        // A date that cannot be read costs only the saved line; the figures of the same row are
        // still loaded, as `400000.0` shows.
        QVERIFY(h.putRow(M()._toJson(), QStringLiteral("não é uma data")));
        auto page = h.open();
        QVERIFY(h.waitLoaded(*page));
        QVERIFY(!page->updatedAt());
        QVERIFY(!shown(*page, QStringLiteral("savedLine")));
        QCOMPARE(field(*page, M::_faturacao)->text(), QStringLiteral("400000.0"));
    }

    void loadFailure_data() { impls(); }
    void loadFailure()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        // Set before the page is opened because the constructor starts the load, and failNext is
        // meant for that Select.
        h.fx.backend().failNext(Op::Select, QStringLiteral("permission denied for table eni_lda_por_ano"));
        auto page = h.open(QStringLiteral("EN"));
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(page->message().value_or(QString()), u("Could not load saved data. (If first time, ignore.)"));
        QVERIFY(shown(*page, QStringLiteral("messageCard")));
        QCOMPARE(text(*page, QStringLiteral("messageText")), u("Could not load saved data. (If first time, ignore.)"));
        // `400000` without `.0`: the fields stay at the starting figures and can still be used
        // after a failed load.
        QCOMPARE(field(*page, M::_faturacao)->text(), QStringLiteral("400000"));
    }

    void noSession_data() { impls(); }
    void noSession()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        // Signed out before the page exists, so the load itself already meets the missing session
        // and ends with a message.
        h.fx.signOut();
        auto page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(page->message().value_or(QString()), u("Sessão inválida. Faz login novamente."));
        QSignalSpy saved(page.get(), &EniVsLdaPage::saveFinished);
        click(*page, QStringLiteral("saveButton"));
        // The signal is there as soon as the click returns, without waiting: the missing session
        // is found before a request goes out, which the upsert count of 0 below confirms.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QCOMPARE(currentToastText(page.get()), u("Sessão inválida. Faz login novamente."));
        QCOMPARE(h.fx.backend().count(Op::Upsert), 0);
        // The message card goes with the save attempt.
        QVERIFY(!page->message());
        // Attaching needs an owner for the row and the folder, so it stops before the PDF is
        // written; the temporary folder must stay empty.
        QCOMPARE(runAction(*page, QStringLiteral("actionAttach")), u("Sessão inválida. Faz login novamente."));
        QVERIFY(filesUnder(h.docs.path()).isEmpty());
        // Copy still works, with the author "Utilizador".
        QCOMPARE(runAction(*page, QStringLiteral("actionCopy")), u("Relatório copiado."));
        QVERIFY(h.files.clipboard.contains(u("\nAutor: Utilizador\n")));
    }

    // Save, reopen: what was typed comes back, a blank assumption with the value the figures used.
    void saveAndReopen_data() { impls(); }
    void saveAndReopen()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        M::Field f = M::_faturacao;
        std::unique_ptr<EniVsLdaPage> page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to `400000`.
        field(*page, f)->selectAll();
        QTest::keyClicks(field(*page, f), QStringLiteral("450.000,5"));
        field(*page, M::_eniSsMensal)->selectAll();
        QTest::keyClick(field(*page, M::_eniSsMensal), Qt::Key_Delete);
        // The model keeps the blank as typed, while `_eniSs` is computed with the default, 12 *
        // 400 = 4800. Saving stores that 400, and this is the text seen after reopening.
        QCOMPARE(page->model().text(M::_eniSsMensal), QString());
        QCOMPARE(field(*page, M::_eniSs)->text(), QStringLiteral("4800"));
        const QString eniIrs = field(*page, M::_eniIrs)->text();
        // 450000.5 - 169275 = 280725.5, of which 27.5 % is 77199.51. The value has to differ from
        // the starting one, or finding it again after reopening would prove nothing.
        QVERIFY(eniIrs != QLatin1String("63449.38"));

        QSignalSpy saved(page.get(), &EniVsLdaPage::saveFinished);
        click(*page, QStringLiteral("saveButton"));
        QVERIFY(folvarin::test::awaitSignal(saved));
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        QCOMPARE(currentToastText(page.get()), u("Guardado."));
        QVERIFY(shown(*page, QStringLiteral("savedLine")));
        const Json row = h.storedRow();
        QCOMPARE(row["data"]["faturacao_anual"].get<double>(), 450000.5);
        QCOMPARE(row["data"]["eni_ss_mensal"].get<double>(), 400.0);
        for (const auto &call : h.fx.backend().calls) {
            // The conflict columns must name the whole key; with the year left out, saving one
            // year would replace another year of the same client.
            if (call.op == Op::Upsert)
                QCOMPARE(call.onConflict, QStringLiteral("owner_id,cliente_id,ano"));
        }
        page.reset(); // closing saves nothing more
        QCOMPARE(h.fx.backend().count(Op::Upsert), 1);

        auto again = h.open();
        QVERIFY(h.waitLoaded(*again));
        QCOMPARE(field(*again, f)->text(), QStringLiteral("450000.5"));
        QCOMPARE(field(*again, M::_eniSsMensal)->text(), QStringLiteral("400.0"));
        QCOMPARE(field(*again, M::_eniSs)->text(), QStringLiteral("4800"));
        QCOMPARE(field(*again, M::_eniIrs)->text(), eniIrs);
        QVERIFY(shown(*again, QStringLiteral("savedLine")));
    }

    // The fallback's insert fails: the stored comparison is kept and the failure reported.
    void saveFallbackKeepsTheStoredRow_data() { impls(); }
    void saveFallbackKeepsTheStoredRow()
    {
        QFETCH(QString, impl);
        Harness h(impl);
        QVERIFY(h.fx.ok());
        QVERIFY(h.putRow(M()._toJson(), QStringLiteral("2026-01-05T08:00:00")));
        auto page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        // Changed through the model instead of the keyboard; the page saves what the model holds,
        // so the way in makes no difference.
        page->model().setText(M::_faturacao, QStringLiteral("1"));
        // Stays on for both clicks, so each save has to take the fallback. The failure below is
        // for one insert, which lets the second click go through.
        h.fx.backend().noUniqueKey = true;
        h.fx.backend().failNext(Op::Insert, QStringLiteral("insert refused"));
        QSignalSpy saved(page.get(), &EniVsLdaPage::saveFinished);
        click(*page, QStringLiteral("saveButton"));
        QVERIFY(folvarin::test::awaitSignal(saved));
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QCOMPARE(currentToastText(page.get()), u("Falha ao guardar. Verifica permissões/tabela."));
        // The saved line keeps the time of the stored row, since that row is still the one in the
        // table.
        QCOMPARE(text(*page, QStringLiteral("savedLine")), u("Guardado às 2026-01-05 08:00"));
        QCOMPARE(h.storedRow()["data"]["faturacao_anual"].get<double>(), 400000.0);
        QCOMPARE(page->model().text(M::_faturacao), QStringLiteral("1")); // what was typed stays

        // The same fallback with an insert that goes through replaces the row.
        click(*page, QStringLiteral("saveButton"));
        QVERIFY(folvarin::test::awaitSignal(saved, 2));
        QCOMPARE(saved.at(1).at(0).toBool(), true);
        QCOMPARE(currentToastText(page.get()), u("Guardado."));
        QCOMPARE(h.storedRow()["data"]["faturacao_anual"].get<double>(), 1.0);
    }

    void saveWhileLoadingDoesNothing()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        // Holding the Select keeps the page in its loading state for as long as the test needs.
        // Saving now would store the starting figures over a row that has not been read yet, so
        // the click must do nothing, not even report a result.
        h.fx.backend().hold(Op::Select, true);
        auto page = h.open();
        QVERIFY(page->loading());
        QSignalSpy saved(page.get(), &EniVsLdaPage::saveFinished);
        click(*page, QStringLiteral("saveButton"));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(h.fx.backend().count(Op::Upsert), 0);
        h.fx.backend().releaseAll();
        QVERIFY(h.waitLoaded(*page));
    }

    void clearAndReset()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        QVERIFY(h.putRow(M()._toJson(), QStringLiteral("2026-01-05T08:00:00")));
        auto page = h.open();
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(field(*page, M::_taxaIrcPct)->text(), QStringLiteral("21.0"));
        click(*page, QStringLiteral("actionClear"));
        for (M::Field f : {M::_faturacao, M::_salarios14, M::_renda, M::_outros, M::_needMensal, M::_crescimento1,
                           M::_crescimento2, M::_custosCrescimentoPct})
            QVERIFY(field(*page, f)->text().isEmpty());
        // Clear leaves the assumptions alone, and `21.0` shows that the text is still the loaded
        // one. With salaries blank `_ssEmpresa` falls to 0, while `_eniSs` rests on an assumption
        // and stays 4800.
        QCOMPARE(field(*page, M::_taxaIrcPct)->text(), QStringLiteral("21.0"));
        QCOMPARE(field(*page, M::_ssEmpresa)->text(), QStringLiteral("0"));
        QCOMPARE(field(*page, M::_eniSs)->text(), QStringLiteral("4800"));
        QVERIFY(!shown(*page, QStringLiteral("savedLine")));
        QCOMPARE(field(*page, M::_custosCrescimentoPct)->placeholderText(), u("0 = custos fixos"));

        click(*page, QStringLiteral("advancedToggle"));
        QVERIFY(shown(*page, QStringLiteral("advancedBody")));
        click(*page, QStringLiteral("resetDefaults"));
        // The same rate in three texts tells the sources apart: `21.0` came from the document,
        // `21` comes from the reset.
        QCOMPARE(field(*page, M::_taxaIrcPct)->text(), QStringLiteral("21"));
        QCOMPARE(field(*page, M::_taxaSsEmpresaPct)->text(), QStringLiteral("23,75"));
        QCOMPARE(field(*page, M::_ldaGerenteFactor)->text(), QStringLiteral("1,79"));
        // Neither wrote anything.
        QCOMPARE(h.fx.backend().count(Op::Upsert), 0);
        QCOMPARE(h.storedRow()["data"]["faturacao_anual"].get<double>(), 400000.0);
    }

    // Fields follow every keystroke; the summary and the preview wait 150 ms after the last change.
    void redrawDebounce()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        auto page = h.open();
        QVERIFY(h.waitLoaded(*page));
        // Loading asks for a redraw of its own. It has to be over before the count is taken, or it
        // would be mistaken for the one the keys cause.
        QTRY_VERIFY(!page->redrawPending());
        const int before = page->redrawCount();
        QElapsedTimer sinceFirstKey;
        sinceFirstKey.start();
        QTest::keyClick(field(*page, M::_faturacao), Qt::Key_Backspace); // 40000
        QCOMPARE(field(*page, M::_faturacao)->text(), QStringLiteral("40000"));
        // The derived field follows at once: 40000 is below the costs, so the tax is 0. The
        // summary still shows the profit from before the key.
        QCOMPARE(field(*page, M::_eniIrs)->text(), QStringLiteral("0"));
        QVERIFY(page->redrawPending());
        QCOMPARE(text(*page, QStringLiteral("kv_lucroOperacional")), u("230 725,00 €"));
        // 60 + 100 = 160 ms passes the first key's 150 ms, while only 100 ms lie behind the second
        // key. A timer that did not start again would have redrawn by then.
        QTest::qWait(60);
        const qint64 secondKeyAt = sinceFirstKey.elapsed();
        QTest::keyClick(field(*page, M::_faturacao), Qt::Key_Backspace); // 4000, the timer starts again
        QTest::qWait(100);
        // More than the 150 ms after the first key, no redraw yet: the second one started the wait
        // again. Told only when neither wait can have run out (a loaded machine is slower to get here).
        const int redrawsNow = page->redrawCount();
        if (secondKeyAt < EniVsLdaPage::kRedrawDebounceMs
            && sinceFirstKey.elapsed() - secondKeyAt < EniVsLdaPage::kRedrawDebounceMs)
            QCOMPARE(redrawsNow, before);
        // One redraw for two keys. With `before + 2` the first key's wait would have run out as
        // well.
        QTRY_COMPARE_WITH_TIMEOUT(page->redrawCount(), before + 1, folvarin::test::kWorkWaitMs);
        // 4000 - 169275 = -165275: the redraw takes the latest text, not the 40000 that first set
        // the timer.
        QCOMPARE(text(*page, QStringLiteral("kv_lucroOperacional")), EniLdaModel::_eur(4000 - 169275.0));
        QVERIFY(text(*page, QStringLiteral("reportPreview")).contains(u("Faturação anual: 4 000,00 €")));

        // Writing a derived field with its own value is no change.
        page->model()._setNoNotify(M::_ssEmpresa, 23275);
        QVERIFY(!page->redrawPending());
        // A growth field redraws too, without recalculating.
        QTest::keyClicks(field(*page, M::_crescimento1), QStringLiteral("5"));
        QVERIFY(page->redrawPending());
    }

    // `en` is accepted in either case; the other codes in the table, the unknown `fr` included,
    // give Portuguese.
    void language_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << "en" << true;
        QTest::newRow("EN") << "EN" << true;
        QTest::newRow("pt") << "pt" << false;
        QTest::newRow("other") << "fr" << false;
    }
    void language()
    {
        QFETCH(QString, code);
        QFETCH(bool, english);
        Harness h(QStringLiteral("embedded"));
        auto page = h.open(code);
        QVERIFY(h.waitLoaded(*page));
        QCOMPARE(page->isPt(), !english);
        QCOMPARE(text(*page, QStringLiteral("label_faturacao_anual")), english ? u("Annual revenue") : u("Faturação anual"));
        QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("saveButton"))->text(), english ? u("Save") : u("Guardar"));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("actionAttach"))->toolTip(),
                 english ? u("Save as attachment") : u("Guardar como anexo"));
        // The Portuguese label has a non-breaking hyphen (U+2011); a plain `-` looks the same but
        // would not compare equal.
        QCOMPARE(text(*page, QStringLiteral("label_lda_custo_gerente")),
                 english ? u("Annual manager cost") : u("Custo anual sócio\u2011gerente"));
        // The report stays in Portuguese.
        QVERIFY(text(*page, QStringLiteral("reportPreview")).startsWith(u("Relatório Técnico")));
    }

    void copyPrintAndEmail()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        auto page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        // Pins the time that the report line and the file stamps are made from, for as long as
        // `clock` lives.
        ScopedClock clock(Timestamp::fromParts(2026, 3, 14, 9, 5));

        QCOMPARE(runAction(*page, QStringLiteral("actionCopy")), u("Relatório copiado."));
        QVERIFY(h.files.clipboard.startsWith(u("Relatório Técnico\n")));
        QVERIFY(h.files.clipboard.contains(u("Gerado em: 2026-03-14 09:05\n")));

        h.files.clear();
        // Emptied so that the check at the end of the print part can tell that printing does not
        // copy the report when the file opens.
        h.files.clipboard.clear();
        runAction(*page, QStringLiteral("actionPrint"));
        const QStringList opened = h.files.targets(QStringLiteral("open"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QFileInfo(opened.first()).fileName(),
                 EniLdaReport::printFileName(Timestamp::now().toMSecsSinceEpoch()));
        // The report holds a client's figures, so the print file goes into the private temporary
        // folder and not among the documents.
        QCOMPARE(QFileInfo(opened.first()).absolutePath(), privateTempDir().path);
        QFile html(opened.first());
        QVERIFY(html.open(QIODevice::ReadOnly));
        // The file is read as raw bytes, so the accents are written in UTF-8. The literal is split
        // after \xa9 because a hex escape takes in all hex digits that follow, and the `c` of
        // `cnico` is one.
        QVERIFY(html.readAll().contains("<pre>Relat\xc3\xb3rio T\xc3\xa9" "cnico\n"));
        QVERIFY(h.files.clipboard.isEmpty());

        // A print file the system cannot open goes to the clipboard.
        h.files.failAll = true;
        // failAll makes opening fail while copying still works, as the clipboard text below shows;
        // it was empty a few lines above, so the text comes from this click.
        QCOMPARE(runAction(*page, QStringLiteral("actionPrint")), u("Relatório copiado."));
        QVERIFY(h.files.clipboard.startsWith(u("Relatório Técnico\n")));

        h.files.failAll = false;
        h.files.clear();
        QCOMPARE(runAction(*page, QStringLiteral("actionEmail")), u("Email aberto. Cole o relatório (Ctrl+V)."));
        QCOMPARE(h.files.targets(QStringLiteral("clipboard")).size(), 1);
        const QString url = h.files.targets(QStringLiteral("openUrl")).value(0);
        // Subject and body are percent-encoded, with %20 for a space and not `+`. The body starts
        // with the signed-in account and two line breaks (%0A%0A); the report itself travels by
        // clipboard.
        QVERIFY(url.startsWith(u("mailto:?subject=Relat%C3%B3rio%20ENI%20vs%20LDA%20%E2%80%A2%20Alfa%20Lda%20%E2%80%A2%202026&body=contabilista%40example.pt%0A%0A")));
        h.files.failAll = true;
        QCOMPARE(runAction(*page, QStringLiteral("actionEmail")),
                 u("Não foi possível abrir o email. O relatório foi copiado."));
    }

    void pdfAndAttachment()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        auto page = h.open(QStringLiteral("en"));
        page->show();
        QVERIFY(h.waitLoaded(*page));
        // The 30 seconds must leave no trace: file name and title stop at the minute,
        // `20260314_0905` and `09:05`.
        ScopedClock clock(Timestamp::fromParts(2026, 3, 14, 9, 5, 30));
        // The folder is built from account, client name with id, and year. In the folder the
        // name's space becomes an underscore, while the file name below keeps it.
        const QString folder = h.documentsDir + u("/Folvarin/Anexos/contabilista@example.pt/Alfa_Lda_c1/2026/ENI_vs_LDA");
        const QString file = folder + u("/ENI_vs_LDA_Alfa Lda_2026_20260314_0905.pdf");

        QCOMPARE(runAction(*page, QStringLiteral("actionPdf")), u("PDF saved: ") + file);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(h.files.targets(QStringLiteral("open")), QStringList({file}));
        // The PDF button writes and opens the file but registers nothing; the row in
        // `cliente_anexos` belongs to the attach button.
        QCOMPARE(h.fx.backend().count(Op::Insert), 0);

        h.files.clear();
        // With the first PDF still there the attachment would be named ` (2)`, as
        // reportsWithinAMinuteKeepEachFile shows; removing it keeps `file` the expected path.
        QFile::remove(file);
        QCOMPARE(runAction(*page, QStringLiteral("actionAttach")), u("PDF saved in client/year Attachments."));
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(h.files.count(QStringLiteral("open")), 0);
        auto rows = h.fx.select(TableQuery(QStringLiteral("cliente_anexos")));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value.size(), size_t(1));
        const Json &row = rows.value.front();
        QCOMPARE(fromStd(row["owner_id"].get<std::string>()), h.fx.userId());
        QCOMPARE(row["cliente_id"].get<std::string>(), std::string("c1"));
        // The size counts the file's own bytes, not the longer base64 text stored beside it.
        QCOMPARE(row["size"].get<qint64>(), qint64(bytes.size()));
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(row["bytes_base64"].get<std::string>())), bytes);
        QCOMPARE(fromStd(row["title"].get<std::string>()), u("Relatório ENI vs LDA • 2026 • 2026-03-14 09:05"));

        // A register row that does not go in leaves the file, and the success text.
        QFile::remove(file);
        h.fx.backend().failNext(Op::Insert, QStringLiteral("relation \"public.cliente_anexos\" does not exist"));
        QCOMPARE(runAction(*page, QStringLiteral("actionAttach")), u("PDF saved in client/year Attachments."));
        QVERIFY(QFileInfo::exists(file));
        // Still the one row from the attachment before: the refused insert left nothing behind.
        QCOMPARE(h.fx.select(TableQuery(QStringLiteral("cliente_anexos"))).value.size(), size_t(1));

        // A folder that cannot be made: no file, no row, no success text.
        QVERIFY(QDir(folder).removeRecursively());
        // An ordinary file under the folder's name makes creating the folder fail, which needs no
        // change of permissions.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(runAction(*page, QStringLiteral("actionAttach")), u("Could not generate/save the PDF."));
        QCOMPARE(runAction(*page, QStringLiteral("actionPdf")), u("Could not generate/save the PDF."));
        QCOMPARE(h.fx.select(TableQuery(QStringLiteral("cliente_anexos"))).value.size(), size_t(1));
        // One insert that went in and one that was refused; the count includes refused ones. The
        // failed saves after them did not get as far as the register.
        QCOMPARE(h.fx.backend().count(Op::Insert), 2);
    }

    // Reports saved within the same minute share the stamped name: each later one gets a name of
    // its own, and the earlier files keep their bytes.
    void reportsWithinAMinuteKeepEachFile()
    {
        // Three reports go out under one stamp: the first PDF, a second with other figures, and an
        // attachment. They must become the plain name, ` (2)` and ` (3)`, the numbering being
        // shared by both buttons.
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        auto page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        const QString folder = h.documentsDir + u("/Folvarin/Anexos/contabilista@example.pt/Alfa_Lda_c1/2026/ENI_vs_LDA");
        const QString stem = folder + u("/ENI_vs_LDA_Alfa Lda_2026_20260314_0905");

        ScopedClock first(Timestamp::fromParts(2026, 3, 14, 9, 5, 10));
        QCOMPARE(runAction(*page, QStringLiteral("actionPdf")), u("PDF guardado: ") + stem + u(".pdf"));
        QFile file(stem + u(".pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray firstBytes = file.readAll();
        file.close();

        // Later in the same minute, with other figures: neither button writes over the first file.
        field(*page, M::_faturacao)->selectAll();
        QTest::keyClicks(field(*page, M::_faturacao), QStringLiteral("500000"));
        // Half a minute later but still 09:05, so the stamp is the same. Both clocks live to the
        // end of the test, and the one made last is the one that counts.
        ScopedClock second(Timestamp::fromParts(2026, 3, 14, 9, 5, 40));
        QCOMPARE(runAction(*page, QStringLiteral("actionPdf")), u("PDF guardado: ") + stem + u(" (2).pdf"));
        QVERIFY(QFileInfo::exists(grabToPng(page.get(), QStringLiteral("eni_lda_second_pdf_in_the_minute"))));
        QCOMPARE(runAction(*page, QStringLiteral("actionAttach")), u("PDF guardado em Anexos do cliente/ano."));
        // Two opened files for three saved ones, since attaching does not open its PDF.
        QCOMPARE(h.files.targets(QStringLiteral("open")), (QStringList{stem + u(".pdf"), stem + u(" (2).pdf")}));

        // Hidden files are listed too, so a temporary file left over from writing would make the
        // list differ. Sorted by name, the space in ` (2)` comes before the point in `.pdf`.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u("ENI_vs_LDA_Alfa Lda_2026_20260314_0905 (2).pdf"),
                              u("ENI_vs_LDA_Alfa Lda_2026_20260314_0905 (3).pdf"),
                              u("ENI_vs_LDA_Alfa Lda_2026_20260314_0905.pdf")}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), firstBytes);
        // The attachment's row carries the bytes of its own file.
        QFile attached(stem + u(" (3).pdf"));
        QVERIFY(attached.open(QIODevice::ReadOnly));
        const QByteArray attachedBytes = attached.readAll();
        // Other figures must give other bytes; without this, a row carrying the first file's
        // content would pass the comparison below.
        QVERIFY(attachedBytes != firstBytes);
        auto rows = h.fx.select(TableQuery(QStringLiteral("cliente_anexos")));
        QVERIFY(rows.ok() && rows.value.size() == 1);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(rows.value.front()["bytes_base64"].get<std::string>())),
                 attachedBytes);
    }

    // The maker's own account gets the product's branding; any other account an author line.
    void brandingByAccount()
    {
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        // Written in another case than the signed-in address, so the match with the maker's
        // account must not depend on capitals.
        h.services.config.makerAccountEmail = QStringLiteral("Contabilista@Example.pt");
        h.services.config.reportAuthorLabel = QStringLiteral("Equipa Folvarin");
        auto page = h.open();
        page->show();
        QVERIFY(h.waitLoaded(*page));
        QVERIFY(text(*page, QStringLiteral("reportPreview")).startsWith(u("FOLVARIN — Financial Management\n")));
        QVERIFY(text(*page, QStringLiteral("reportPreview")).contains(u("\nConsultor: Equipa Folvarin\n")));
        runAction(*page, QStringLiteral("actionEmail"));
        QVERIFY(h.files.targets(QStringLiteral("openUrl")).value(0).contains(u("Relat%C3%B3rio%20Folvarin%20%E2%80%A2")));
        // With the product's branding the mail body starts with the note about the copied report,
        // not with the account's address as in copyPrintAndEmail.
        QVERIFY(h.files.targets(QStringLiteral("openUrl")).value(0).contains(u("&body=Relat%C3%B3rio%20copiado")));

        // The account changes while the page stays open. The next report must carry the author
        // line of the new one, with nothing left of the branding shown before.
        QVERIFY(h.fx.signInAs(QStringLiteral("outra@example.pt"), QStringLiteral("segredo-forte-456")));
        runAction(*page, QStringLiteral("actionCopy"));
        QVERIFY(h.files.clipboard.startsWith(u("Relatório Técnico\n")));
        QVERIFY(h.files.clipboard.contains(u("\nAutor: outra@example.pt\n")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("pt dark") << "pt" << true;
        QTest::newRow("pt light") << "pt" << false;
        QTest::newRow("en dark") << "en" << true;
        QTest::newRow("en light") << "en" << false;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        // Set before the page is built, so the widgets start out in the theme of the row.
        applyTestTheme(dark);
        Harness h(QStringLiteral("embedded"));
        QVERIFY(h.fx.ok());
        QVERIFY(h.putRow(M()._toJson(), QStringLiteral("2026-03-01T10:15:30")));
        auto page = h.open(lang);
        // Much taller than the 900 that open() gives, so more of the scrolling content fits in the
        // picture.
        page->resize(1100, 2600);
        QVERIFY(h.waitLoaded(*page));
        // Opens the advanced part, whose tile gets a picture of its own. The wait after it is
        // longer than the 150 ms redraw delay, so a pending redraw can run first.
        click(*page, QStringLiteral("advancedToggle"));
        QTest::qWait(200);
        const QString name = QStringLiteral("eni_lda_%1_%2").arg(lang, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(QFileInfo::exists(grabToPng(page.get(), name)));
        QVERIFY(QFileInfo::exists(grabToPng(page->findChild<QWidget *>(QStringLiteral("eniLdaTopBar")), name + u("_bar"))));
        QVERIFY(QFileInfo::exists(grabToPng(page->findChild<QWidget *>(QStringLiteral("advancedTile")), name + u("_advanced"))));
        // Back to the dark theme that initTestCase sets for the other tests.
        applyTestTheme(true);
    }

private:
    // Declared outside the slots so that QTest does not run it as a test. The _data functions that
    // call it give their test one row per backend, and the name in the row goes straight to
    // Harness.
    void impls()
    {
        QTest::addColumn<QString>("impl");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }
};

FOLVARIN_QTEST_MAIN(tst_eni_lda_page, TestEniLdaPage)

} // namespace tst_eni_lda_page
#include "tst_eni_lda_page.moc"
