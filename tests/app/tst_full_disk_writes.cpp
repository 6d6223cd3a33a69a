// Every writer of user files on a full disk. Each action runs in a child process of this program:
// first as usual, so a good file of that name is there, then with the file-size limit set low and
// SIGXFSZ ignored, so every write past the limit fails (EFBIG) as on a full disk (ENOSPC), once with
// the same name and once with a new one. On the limit the action reports its own failure text (or,
// where its page has none, opens nothing), the earlier file keeps its bytes, no file is added (no
// empty, partial or temporary one) and no attachment row is inserted.
#include "analysis/diagnostico_page.h"
#include "analysis/relatorio_digital_page.h"
#include "app/account_export_flow.h"
#include "backup/backup_restore_page.h"
#include "backup/backup_settings_store.h"
#include "backup/weekly_backup_run.h"
#include "simulators/eni_lda_model.h"
#include "simulators/eni_lda_report_actions.h"

#include "await_signal.h"
#include "budget_fake_backend.h"
#include "fake_backup_file_dialogs.h"
#include "fake_file_actions.h"
#include "fake_secret_store.h"
#include "model_fixtures.h"
#include "platform/backend/embedded_backend.h"
#include "platform/files/csv_file_actions.h"
#include "platform/preferences.h"
#include "platform/secrets/file_secret_store.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"
#include "shell_store_backend.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

namespace tst_full_disk_writes {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Below any file the actions write, above nothing they need.
constexpr rlim_t kLimitBytes = 16;

// The fake session and the store's account both use this address, so a writer acts for the same
// user whichever backend it runs on.
const QString kEmail = QStringLiteral("marta@example.com");
const QString kPassword = QStringLiteral("conta-da-marta-1");

// The files a user would find, relative to the roots: the home folder without its hidden folders
// (caches, settings) and the private temporary folders; each with its size and a hash.
QStringList snapshot(const QString &home, const QString &tmp)
{
    QStringList out;
    // `only` is empty for no filter, or holds one prefix that relative paths must start with. With
    // "folvarin-" for the temporary folder, files that other programs or the toolkit leave there
    // don't count as changes.
    auto walk = [&out](const QString &root, const QString &label, const QStringList &only) {
        // Hidden and System entries are listed too, so a leftover with a dotted name, or a
        // dangling link, shows up in the comparison.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            // Only the start of the relative path is tested: ".cache/x" is skipped, while
            // "copias/.x.part" is kept, since a hidden temporary file beside a user's file is just
            // what must be noticed.
            if (rel.startsWith(QLatin1Char('.')))
                continue; // the caches and settings the toolkit keeps under home
            if (!only.isEmpty() && !rel.startsWith(only.first()))
                continue;
            QFile f(path);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
            // Each entry is path, size and hash with tabs between them; the parent takes the size
            // back out as the second field, so the order matters.
            out << label + rel + QLatin1Char('\t') + QString::number(QFileInfo(path).size()) + QLatin1Char('\t')
                    + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        }
    };
    walk(home, QStringLiteral("home/"), {});
    walk(tmp, QStringLiteral("tmp/"), {QStringLiteral("folvarin-")});
    // Directory iteration promises no order, and the parent compares two of these lists as a
    // whole, one of them made in another process.
    out.sort();
    return out;
}

// ---- the child ----------------------------------------------------------------------------------

void say(const QString &key, const QString &value)
{
    // One report is one line, because the parent splits the output at newlines. A text of two
    // lines goes out with a literal \n in it. Tabs may stay: the parent cuts at the first one
    // only, which ends the key.
    QString v = value;
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s\t%s\n", qPrintable(key), qPrintable(v));
    // Output to a pipe is buffered, so without the flush a child that dies later would take its
    // earlier reports with it. The pipe isn't a regular file, so the size limit doesn't stop these
    // lines.
    std::fflush(stdout);
}

// Can't be undone within the process: the hard limit is lowered along with the soft one, and
// raising it again takes privileges. That is why each writer gets a child of its own and the
// unlimited run comes first.
bool limitFileSize()
{
    // The default action of this signal ends the process, so it must be ignored before the limit
    // is set. A write of 100 bytes to a new file then stores 16 and the next write fails. Creating
    // or emptying a file still works, so a careless writer can leave an empty or cut file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimitBytes, kLimitBytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// One action of a writer: run() starts it and waits for its end; outcome() is what it told the user.
struct Writer {
    std::function<void()> run;
    std::function<QString()> outcome;
};

// Runs one writer three times in one process and prints what happened as key and value lines. The
// writer and its page are built once, before the limit, so that their setup can still write; only
// the SECOND and THIRD runs meet the limit.
class Child
{
public:
    explicit Child(const QString &sandbox) : m_sandbox(sandbox)
    {
        m_window.resize(1000, 900);
        m_layout = new QVBoxLayout(&m_window);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The session and the empty select result are in place before any page is built. Writers
        // that need real data replace this backend through store().
        m_fake.setSession(QStringLiteral("u-1"), kEmail);
        m_fake.setSelectResult(Result<Json>::success(Json::array()));
        m_services.backend = &m_fake;
        m_services.files = &m_files;
        m_services.secrets = &m_secrets;
        m_services.ui = &m_ui;
    }

    // The return value becomes the exit code: 0 when all three steps ran, 2 for an unknown writer,
    // 3 when the window never appeared, 4 when the limit could not be set. A step that fails to
    // save still counts as run; the parent judges its texts.
    int main(const QString &name)
    {
        // Shown first: a page reads what it shows once it is shown (the backup page its settings).
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window, folvarin::test::kWorkWaitMs))
            return 3;
        std::optional<Writer> w = writer(name);
        if (!w) {
            say(QStringLiteral("ERROR"), QStringLiteral("no such writer: ") + name);
            return 2;
        }
        // The clock stands still at this time for the first two steps, so a name made from the
        // time comes out the same in both.
        const Timestamp first = Timestamp::fromParts(2026, 7, 14, 10, 25, 39, 120);
        m_clock = first;
        // The lambda reads m_clock at each call, so assigning to the member moves the time without
        // installing another clock.
        ScopedClock clock([this] { return m_clock; });

        step(*w, QStringLiteral("FIRST"));
        // Taken between the first run and the limit: this is the state that the two failing runs
        // must leave untouched. The parent takes the same snapshot after the child has ended and
        // compares the two.
        say(QStringLiteral("FILES"), snapshot(home(), tmp()).join(QLatin1Char('|')));
        if (!limitFileSize()) {
            say(QStringLiteral("ERROR"), QStringLiteral("setrlimit failed"));
            return 4;
        }
        step(*w, QStringLiteral("SECOND")); // the same name: the earlier file is there
        // Two days and 61 seconds on, 14 July 10:25:39 becomes 16 July 10:26:40. Day, minute and
        // second all differ, so a name built from any of them is new.
        m_clock = first.addDays(2).addMicros(61'000'000);
        step(*w, QStringLiteral("THIRD")); // a new name: nothing is there yet
        return 0;
    }

private:
    // These two must match the HOME and TMPDIR that runChild() sets, or the snapshot would look
    // where the writers don't write.
    QString home() const { return m_sandbox + QStringLiteral("/home"); }
    QString tmp() const { return m_sandbox + QStringLiteral("/tmp"); }

    // Reports the outcome under `key` and the counters under `key`_INSERTS and `key`_HANDED. The
    // counters run on from the child's start, so a failing step shows the same number as the first
    // one, not zero.
    void step(const Writer &w, const QString &key)
    {
        if (m_beforeEach)
            m_beforeEach();
        // Cleared before the run, so a message from the step before can't pass for this one's.
        m_lastToast.clear();
        w.run();
        say(key, w.outcome());
        say(key + QStringLiteral("_INSERTS"), QString::number(m_fake.countOf(QStringLiteral("insert"))));
        say(key + QStringLiteral("_HANDED"), QString::number(m_files.count(QStringLiteral("open"))
                                                             + m_files.count(QStringLiteral("print"))
                                                             + m_files.count(QStringLiteral("reveal"))));
    }

    QString toast() const { return currentToastText(const_cast<QWidget *>(&m_window)); }
    // The window is already on screen by now, so the new child is shown explicitly to be visible
    // at once.
    void add(QWidget *w)
    {
        m_layout->addWidget(w);
        w->show();
    }
    // Runs the event loop for a moment. Used where an action gives no signal of its end, and after
    // a dialog or page opens, so that queued work is done before the next step looks at the
    // result.
    static void settle(int ms = 50) { QTest::qWait(ms); }

    // Built at the first call and shared afterwards. It also changes m_services.backend and the
    // preferences, so it has to be called before a page or run that depends on them is made.
    ShellStoreBackend *store()
    {
        if (!m_store) {
            QString error;
            m_store = ShellStoreBackend::signedIn(m_sandbox + QStringLiteral("/store"), kEmail, kPassword, &error);
            if (!m_store)
                say(QStringLiteral("ERROR"), error);
            // The same client as in m_clientes of backupPage(), with the same id, name and years;
            // keep the two in step. The owner is the signed-in user, whose id is known only after
            // the sign-in.
            Json row{{"id", "c1"}, {"owner_id", toStd(m_store->currentSession()->userId)}, {"nome", "Alfa Lda"},
                     {"anos", {2025, 2026}}};
            bool done = false;
            QObject ctx;
            m_store->inner()->upsert(QStringLiteral("clientes"), row, QStringLiteral("id"), &ctx,
                                     [&](Result<Json>) { done = true; });
            (void)QTest::qWaitFor([&] { return done; }, folvarin::test::kWorkWaitMs);
            m_services.backend = m_store.get();
            auto prefs = Preferences::open();
            // The backup folder lies under home() and has no leading dot, so the snapshot sees the
            // backups and whatever a failed one leaves.
            prefs->setValue(BackupSettingsStore::kFolder, home() + QStringLiteral("/copias"));
            prefs->setValue(BackupSettingsStore::kAutoWeekly, true);
        }
        return m_store.get();
    }

    // Returns a page ready to export: settings read, history shown and all years selected. Both
    // backup writers that work through the page start here.
    BackupRestorePage *backupPage()
    {
        store();
        // Filled before the page is built, because the page gets a function that returns a
        // reference to this member, not a copy of the list.
        m_clientes = {std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa Lda"),
                                                              .anos = {2025, 2026}})};
        auto *page = new BackupRestorePage(
            m_services, [this]() -> const std::vector<ClientePtr> & { return m_clientes; }, AppLang::pt,
            [](std::function<void()> done) { done(); }, &m_window);
        page->setFileDialogs(&m_dialogs);
        // The spy exists before add() shows the page, since showing it is what starts the reading;
        // one made afterwards could miss the refresh and wait in vain.
        QSignalSpy history(page, &BackupRestorePage::historyRefreshed);
        add(page);
        if (!QTest::qWaitFor([&] { return page->settingsLoaded() && history.count() > 0; }, folvarin::test::kWorkWaitMs))
            say(QStringLiteral("ERROR"), QStringLiteral("the backup page did not read its settings"));
        // Done only after the wait, when the page has its settings and history.
        page->selectAllYears();
        return page;
    }

    template<typename Sender, typename Signal>
    static void runAndWait(Sender *sender, Signal signal, const std::function<void()> &start)
    {
        // Listening begins before start(), because an action may emit its signal before start()
        // returns.
        QSignalSpy spy(sender, signal);
        start();
        folvarin::test::awaitSignal(spy);
    }

    // Turns a name from the parent's table into something step() can run again and again. Names
    // must match that table exactly; an unknown one gives nullopt, and main() then ends with 2.
    // Widgets made here outlive the call because the window or its layout takes them over.
    std::optional<Writer> writer(const QString &name)
    {
        const QStringList header{QStringLiteral("Ano"), QStringLiteral("Receita")};
        // The header and both rows come to 10 + 11 + 11 = 32 characters even without separators,
        // so the CSV is longer than the 16 bytes allowed. A shorter table could be written whole
        // under the limit and the case would prove nothing.
        const QList<QVariantList> rows{{2026, QStringLiteral("1234,50")}, {2027, QStringLiteral("2000,00")}};
        if (name == QLatin1String("csv export")) {
            // Header and rows are captured by value: they are locals of writer(), which has
            // returned by the time run() is called.
            return Writer{[=, this] {
                              CsvFileActions::exportAndReveal(&m_window, m_services, AppLang::pt,
                                                              QStringLiteral("projetar_futuro_Alfa_2026"), header, rows);
                              settle();
                          },
                          [this] { return toast(); }};
        }
        if (name == QLatin1String("csv print")) {
            return Writer{[=, this] {
                              CsvFileActions::print(&m_window, m_services, AppLang::pt,
                                                    QStringLiteral("simulador_veiculos_Alfa_2026_print"), header, rows);
                              settle();
                          },
                          [this] { return toast(); }};
        }
        if (name.startsWith(QLatin1String("diagnosis"))) {
            // One page serves all three runs, so the later ones also show that a failed save
            // leaves it able to try again and report again.
            auto *page = new DiagnosticoPage(m_services, statementsFixture(), 2026, AppLang::pt);
            add(page);
            settle();
            if (name == QLatin1String("diagnosis print")) {
                return Writer{[page] {
                                  page->_print();
                                  settle();
                              },
                              [this] { return toast(); }};
            }
            const QString button = name == QLatin1String("diagnosis txt") ? QStringLiteral("exportTxt")
                                                                           : QStringLiteral("exportPdf");
            return Writer{[page, button] {
                              // The dialog is opened anew in each run, and its button is found by
                              // object name once the dialog has settled. Without a dialog or
                              // button nothing is clicked, no file is written, and the parent's
                              // check for written files fails.
                              QDialog *d = page->_exportDialog();
                              settle();
                              if (auto *b = d ? d->findChild<QPushButton *>(button) : nullptr)
                                  b->click();
                              settle();
                          },
                          [this] { return toast(); }};
        }
        if (name.startsWith(QLatin1String("comparison"))) {
            auto *actions = new EniLdaReportActions(
                m_services, EniLdaCliente{QStringLiteral("c1"), QStringLiteral("Alfa Lda"), QStringLiteral("Rui Costa"),
                                          QStringLiteral("rui@alfa.pt"), 2026},
                &m_model, &m_window);
            // These actions report through a signal, so the text is kept in m_lastToast, where the
            // outcome reads it.
            QObject::connect(actions, &EniLdaReportActions::message, &m_window,
                             [this](const QString &text) { m_lastToast = text; });
            // Saving locally is the default; the attachment and print names replace it below. All
            // three share the same finished signal, so one Writer fits them all.
            void (EniLdaReportActions::*action)() = &EniLdaReportActions::_savePdfLocal;
            if (name == QLatin1String("comparison attachment"))
                action = &EniLdaReportActions::_savePdfAsAttachment;
            else if (name == QLatin1String("comparison print"))
                action = &EniLdaReportActions::_printReport;
            return Writer{[actions, action] { runAndWait(actions, &EniLdaReportActions::finished, [&] { (actions->*action)(); }); },
                          [this] { return m_lastToast; }};
        }
        if (name == QLatin1String("digital report print")) {
            auto *page = new RelatorioDigitalPage(m_services, statementsFixture(), 2026, AppLang::pt);
            add(page);
            settle();
            return Writer{[page] {
                              page->_imprimir();
                              settle();
                          },
                          [this] { return toast(); }};
        }
        if (name == QLatin1String("account export")) {
            // The end is known from the callback. The short settle after it gives the toast time
            // to appear.
            return Writer{[this] {
                              bool done = false;
                              AccountExportFlow::run(&m_window, m_services, [&] { done = true; });
                              (void)QTest::qWaitFor([&] { return done; }, folvarin::test::kWorkWaitMs);
                              settle();
                          },
                          [this] { return toast(); }};
        }
        if (name == QLatin1String("manual backup")) {
            BackupRestorePage *page = backupPage();
            return Writer{[page] { runAndWait(page, &BackupRestorePage::exportFinished, [page] { page->createButton()->click(); }); },
                          [page] {
                              // The recorded time is added after " | last: ", a separator the
                              // parent splits at. After a failed export it must still be the time
                              // of the first run.
                              const auto at = page->settings().lastExportAt;
                              return page->statusMessage() + QStringLiteral(" | last: ")
                                  + (at ? at->toIsoString() : QStringLiteral("none"));
                          }};
        }
        if (name == QLatin1String("run-now backup")) {
            BackupRestorePage *page = backupPage();
            return Writer{[page] { runAndWait(page, &BackupRestorePage::runNowFinished, [page] { page->_runAutoBackupNow(); }); },
                          [page] { return page->statusMessage(); }};
        }
        if (name == QLatin1String("weekly backup")) {
            // This run needs no page, only the store with its client and the preferences that
            // store() sets.
            store();
            auto *run = new WeeklyBackupRun(m_store.get(), &m_secrets, [this] { return currentUserFileContext(m_services); },
                                            &m_window);
            // Due every time: the run that follows a written backup would otherwise wait a week.
            m_beforeEach = [] { Preferences::open()->setValue(BackupSettingsStore::kLastAutoMs, 0); };
            // Shared by both closures, which outlive this call: run() fills it and outcome() reads
            // it later.
            auto outcome = std::make_shared<AutoBackupOutcome>();
            return Writer{[run, outcome] {
                              bool done = false;
                              run->run([&](AutoBackupOutcome o) {
                                  *outcome = o;
                                  done = true;
                              });
                              (void)QTest::qWaitFor([&] { return done; }, folvarin::test::kWorkWaitMs);
                          },
                          [outcome] {
                              return AutoBackupOutcome::kindName(outcome->kind) + QStringLiteral(": ") + outcome->detail
                                  + QStringLiteral(" | last: ")
                                  + QString::number(BackupSettingsStore::storedLastAutoMs());
                          }};
        }
        if (name == QLatin1String("remembered secrets")) {
            // The path doesn't depend on the clock, so here both limited runs rewrite the file of
            // the first run, and none meets a new name.
            auto *secrets = new FileSecretStore(home() + QStringLiteral("/segredos/secrets.json"), &m_window);
            // The first run stores one secret; later runs would add another, and every secret stored
            // before must survive a failed write.
            auto runs = std::make_shared<int>(0);
            auto said = std::make_shared<QString>();
            return Writer{[secrets, runs, said] {
                              // The counter goes up before use and also when a write fails: the
                              // runs store password-1, then try password-2 and password-3. Each
                              // reads password-1 back, so the second says "error: ..." followed by
                              // "| first: palavra-passe-longa-1", or "lost" if the failed write
                              // harmed it.
                              const QString key = QStringLiteral("backup/password-%1").arg(++*runs);
                              const QString error = secrets->writeNow(key, QStringLiteral("palavra-passe-longa-%1").arg(*runs));
                              const auto first = secrets->readNow(QStringLiteral("backup/password-1"));
                              *said = (error.isEmpty() ? QStringLiteral("stored") : QStringLiteral("error: ") + error)
                                  + QStringLiteral(" | first: ") + first.value_or(QStringLiteral("lost"));
                          },
                          [said] { return *said; }};
        }
        return std::nullopt;
    }

    QString m_sandbox;
    QWidget m_window;
    QVBoxLayout *m_layout = nullptr;
    Timestamp m_clock;
    BudgetFakeBackend m_fake;
    std::unique_ptr<ShellStoreBackend> m_store;
    FakeFileActions m_files;
    FakeSecretStore m_secrets;
    FakeBackupFileDialogs m_dialogs;
    UiState m_ui;
    // Holds bare pointers to the members above, and its backend changes from m_fake to m_store
    // once store() has run.
    Services m_services;
    EniLdaModel m_model;
    std::vector<ClientePtr> m_clientes;
    QString m_lastToast;
    // Empty for every writer but the weekly one, which uses it to make its run due again.
    std::function<void()> m_beforeEach;
};

// ---- the parent ---------------------------------------------------------------------------------

struct Run {
    QMap<QString, QString> said;
    QString errors;
    // Stays -1 unless the child ended within its time, so the parent's test for 0 also catches one
    // that hung.
    int exitCode = -1;
};

// Starts this same program again in child mode, inside `sandbox`, and collects what it printed. It
// blocks until the child ends or its time is up.
Run runChild(const QString &writer, const QString &sandbox)
{
    // Only home and tmp are part of the snapshot. Settings, caches and the store lie beside them,
    // so their changes don't count as files added for the user.
    for (const char *dir : {"home", "tmp", "config", "cache", "data", "store"})
        QDir().mkpath(sandbox + QLatin1Char('/') + QLatin1String(dir));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), sandbox + QStringLiteral("/home"));
    env.insert(QStringLiteral("TMPDIR"), sandbox + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), sandbox + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox + QStringLiteral("/data"));
    // Lets the child open its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(test::selfArguments() << QStringLiteral("--full-disk") << writer << sandbox);
    p.start();
    Run r;
    // Three minutes for all three runs. After a kill the child is waited for once more, so that it
    // is gone before the QProcess is destroyed.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished(folvarin::test::kWorkWaitMs);
        r.errors = QStringLiteral("the child did not finish");
        return r;
    }
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Lines without a tab, such as stray output or the empty piece after the last newline, are
        // dropped. The cut is at the first tab, so the tabs inside the FILES entries stay in the
        // value.
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            r.said.insert(line.left(tab), line.mid(tab + 1));
    }
    return r;
}

} // namespace

class TestFullDiskWrites : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFullDiskIsAFailedSave_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("failure");    // the text the user gets (a prefix); empty: none at all
        QTest::addColumn<int>("inserts");        // attachment rows once the first run is done
        QTest::addColumn<bool>("handsTheFile");  // the first run opens, prints or reveals the file
        // A failure text that ends in ": " promises a reason after it. For these rows the test
        // also looks for "too large", from the system's wording of EFBIG.
        QTest::newRow("csv export") << "csv export" << "Não foi possível exportar o CSV: " << 0 << true;
        QTest::newRow("csv print") << "csv print" << "Não foi possível preparar a impressão: " << 0 << true;
        QTest::newRow("diagnosis txt") << "diagnosis txt" << "Não foi possível guardar." << 0 << false;
        QTest::newRow("diagnosis pdf") << "diagnosis pdf" << "Não foi possível guardar PDF." << 0 << false;
        QTest::newRow("diagnosis print") << "diagnosis print" << "Não foi possível gerar PDF." << 0 << true;
        QTest::newRow("comparison pdf") << "comparison pdf" << "Não foi possível gerar/guardar o PDF." << 0 << true;
        // The only row with an insert: the good run adds one attachment row, and the count must
        // still be 1 after both failed runs.
        QTest::newRow("comparison attachment")
            << "comparison attachment" << "Não foi possível gerar/guardar o PDF." << 1 << false;
        // The print pages say nothing when their file cannot be written: nothing is opened.
        QTest::newRow("comparison print") << "comparison print" << "" << 0 << true;
        QTest::newRow("digital report print") << "digital report print" << "" << 0 << true;
        QTest::newRow("account export")
            << "account export" << "Falha ao exportar. Tenta novamente ou contacta suporte." << 0 << true;
        QTest::newRow("manual backup") << "manual backup" << "Falhou o backup: " << 0 << false;
        QTest::newRow("run-now backup") << "run-now backup" << "Falhou o backup automático: " << 0 << false;
        // Here the prefix is the name of the outcome's kind, and in the next row the child's own
        // word; neither is a text shown on a page.
        QTest::newRow("weekly backup") << "weekly backup" << "failed: " << 0 << false;
        QTest::newRow("remembered secrets") << "remembered secrets" << "error: " << 0 << false;
    }
    void aFullDiskIsAFailedSave()
    {
        QFETCH(QString, writer);
        QFETCH(QString, failure);
        QFETCH(int, inserts);
        QFETCH(bool, handsTheFile);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run r = runChild(writer, dir.path());
        // The exit code isn't enough: some helpers report ERROR and let the child go on, so it may
        // still end with 0.
        QVERIFY2(r.exitCode == 0 && !r.said.contains(QStringLiteral("ERROR")),
                 qPrintable(r.said.value(QStringLiteral("ERROR")) + QLatin1Char('\n') + r.errors.right(3000)));

        // Without the limit the action writes its file as usual.
        const QString first = r.said.value(QStringLiteral("FIRST"));
        // Every string starts with an empty prefix, so a writer without a failure text is left out
        // of this test.
        QVERIFY2(failure.isEmpty() || !first.startsWith(failure), qPrintable(first));
        // Without SkipEmptyParts an empty report would become a list of one empty string and pass
        // the next check.
        const QStringList written = r.said.value(QStringLiteral("FILES")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QVERIFY2(!written.isEmpty(), qPrintable(first));
        // A file of 16 bytes or less would be written whole under the limit, and the failing runs
        // would not be failing at all.
        for (const QString &f : written)
            QVERIFY2(f.section(QLatin1Char('\t'), 1, 1).toLongLong() > qint64(kLimitBytes), qPrintable(f));
        QCOMPARE(r.said.value(QStringLiteral("FIRST_INSERTS")).toInt(), inserts);
        const int handed = r.said.value(QStringLiteral("FIRST_HANDED")).toInt();
        QCOMPARE(handed > 0, handsTheFile);

        // On a full disk: the failure text, the same name and a new one alike.
        for (const QString &key : {QStringLiteral("SECOND"), QStringLiteral("THIRD")}) {
            // A writer without a failure text must say just what it said after the good run; there
            // the unchanged counts and files show that the save failed.
            const QString said = r.said.value(key);
            if (failure.isEmpty())
                QVERIFY2(said == first, qPrintable(key + QStringLiteral(": ") + said));
            else
                QVERIFY2(said.startsWith(failure), qPrintable(key + QStringLiteral(": ") + said));
            // The write's own reason reaches the texts that carry one.
            if (failure.endsWith(QLatin1String(": ")))
                QVERIFY2(said.contains(QLatin1String("too large"), Qt::CaseInsensitive), qPrintable(said));
            // The counts are running totals, so equal to the first run's means nothing was
            // inserted, opened, printed or revealed since.
            QCOMPARE(r.said.value(key + QStringLiteral("_INSERTS")).toInt(), inserts);
            QCOMPARE(r.said.value(key + QStringLiteral("_HANDED")).toInt(), handed);
        }
        // No backup time recorded: the manual one stays the first run's, the weekly one stays unset.
        const QString lastAfter = r.said.value(QStringLiteral("THIRD")).section(QStringLiteral(" | last: "), 1);
        // The third run is the one to look at: its clock is two days on, so a time wrongly
        // recorded for the manual backup would differ from the first. The weekly writer sets its
        // time to 0 before each run, so 0 means the failed run stored none. For writers without
        // this part both sides are empty.
        if (writer == QLatin1String("weekly backup"))
            QCOMPARE(lastAfter, QStringLiteral("0"));
        else
            QCOMPARE(lastAfter, first.section(QStringLiteral(" | last: "), 1));
        // Beyond the unchanged file, the open store itself must still give back the first secret
        // after two failed writes.
        if (writer == QLatin1String("remembered secrets"))
            QVERIFY2(r.said.value(QStringLiteral("THIRD")).endsWith(QLatin1String(" | first: palavra-passe-longa-1")),
                     qPrintable(r.said.value(QStringLiteral("THIRD"))));

        // The earlier file keeps its bytes and nothing was added: no empty, partial or temporary file.
        QCOMPARE(snapshot(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("tmp"))), written);
    }
};

FOLVARIN_TEST_MAIN(tst_full_disk_writes)
{
    // Child mode takes the writer's name and then the sandbox, in the order runChild() passes
    // them; any other arguments go to the test framework.
    if (argc == 4 && qstrcmp(argv[1], "--full-disk") == 0) {
        // Must exist before Child, which holds a widget as a member, and is destroyed after it.
        QApplication app(argc, argv);
        Child child(QString::fromLocal8Bit(argv[3]));
        return child.main(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestFullDiskWrites t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_full_disk_writes
#include "tst_full_disk_writes.moc"
