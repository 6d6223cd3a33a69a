/*
 * Runs the two backups a user can start by hand: an export of chosen years, full or incremental,
 * and an immediate automatic backup. Both go through the same steps, each continuing in the
 * callback of the one before: build the payload, settle the password, write the file, save the new
 * time. Each kind has its own busy flag, set at the start and cleared on success or failure,
 * together with a status message and a finished signal. Callbacks hold a guarded pointer to the
 * card and stop when it has been destroyed.
 */
#include "backup/backup_export_flow.h"

#include "backup/backup_file_dialogs.h"
#include "backup/backup_file_names.h"
#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "backup/backup_paths.h"
#include "backup/backup_payload.h"
#include "backup/backup_writer.h"
#include "model/export/export_paths.h"
#include "platform/backend/backend_error_text.h"
#include "platform/ui/toast.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

// Builds the widgets without their texts, which come from retranslate(); the incremental line and
// the busy states come from refreshView(). The run-now button is created by the caller and only
// connected here.
BackupExportFlow::BackupExportFlow(const Services &services, BackupPageSettings &settings, BackupFileDialogs *dialogs,
                                   YearsFn selectedYears, QPushButton *runNow, AppLang lang, QWidget *parent)
    : BackupCard(QStringLiteral("backupExportCard"), parent)
    , m_services(services)
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_selectedYears(std::move(selectedYears))
    , m_lang(lang)
    , m_runNow(runNow)
{
    connect(m_runNow, &QPushButton::clicked, this, &BackupExportFlow::runAutoBackupNow);

    QVBoxLayout *b = body();
    m_exportText = new QLabel(this);
    m_exportText->setWordWrap(true);
    b->addWidget(m_exportText);
    m_incrementalCheck = new QCheckBox(this);
    m_incrementalCheck->setObjectName(QStringLiteral("backupIncrementalCheck"));
    b->addWidget(m_incrementalCheck);
    m_incrementalLine = hintLabel(this, QStringLiteral("backupIncrementalLine"));
    b->addWidget(m_incrementalLine);
    connect(m_incrementalCheck, &QCheckBox::toggled, this, &BackupExportFlow::setIncremental);
    m_create = actionButton(this, QStringLiteral("backupCreate"), QStyle::SP_DialogSaveButton);
    m_saveAs = actionButton(this, QStringLiteral("backupSaveAs"), QStyle::SP_FileDialogNewFolder);
    b->addLayout(leftRow({m_create, m_saveAs}));
    connect(m_create, &QPushButton::clicked, this, [this] { exportBackup(false); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { exportBackup(true); });
}

QString BackupExportFlow::t(const char *pt, const char *en) const
{
    return text(m_lang, pt, en);
}

// The incremental line is not set here, so a language change needs refreshView() as well.
void BackupExportFlow::retranslate(AppLang lang)
{
    m_lang = lang;
    m_runNow->setText(t("Executar agora", "Run now"));
    setTitle(t("Exportar", "Export"));
    m_exportText->setText(t("Cria um ficheiro .folvarin.json com os clientes e os respetivos anos selecionados.",
                            "Creates a .folvarin.json file with your clients and the selected years."));
    m_incrementalCheck->setText(t("Só alterações (incremental)", "Only changes (incremental)"));
    m_create->setText(t("Criar backup", "Create backup"));
    m_saveAs->setText(t("Guardar como...", "Save as..."));
}

void BackupExportFlow::refreshView()
{
    showBusy(m_runNow, m_runNowBusy);
    {
        // Without the blocker, setChecked() could emit toggled, and setIncremental() would then
        // emit changed() in the middle of a refresh.
        const QSignalBlocker block(m_incrementalCheck);
        m_incrementalCheck->setChecked(m_incremental);
    }
    const std::optional<Timestamp> &lastExportAt = m_settings.values().lastExportAt;
    // Shows the start time of the last export, which is also the point the next incremental one
    // counts from.
    m_incrementalLine->setText(lastExportAt ? t("Desde: ", "Since: ") + formatDt(*lastExportAt)
                                            : t("Sem backup anterior. A primeira exportação será completa.",
                                                "No previous backup. First export will be full."));
    showBusy(m_create, m_exportBusy);
    // Both buttons start the same export, so one busy flag governs them.
    m_saveAs->setEnabled(!m_exportBusy);
}

void BackupExportFlow::setIncremental(bool on)
{
    m_incremental = on;
    Q_EMIT changed();
}

// `years` empty as an optional means no choice of years, as the automatic backup passes it. `done`
// gets either the payload or an error.
void BackupExportFlow::_buildBackupPayload(const std::optional<std::set<int>> &years, bool incremental,
                                           const std::optional<Timestamp> &since,
                                           std::function<void(Result<Json>)> done)
{
    const std::optional<Session> session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        const QString why = raised(t("Sessão inválida. Faz login novamente.", "Invalid session. Please login again."));
        // The failure is delivered from the event loop, so `done` does not run before this call
        // has returned. With `this` as context, it is dropped if the card is destroyed first.
        QTimer::singleShot(0, this, [done, why] { done(Result<Json>::failure(BackendError{why, 0, {}})); });
        return;
    }
    buildClientesBackupPayload(*m_services.backend, m_settings._backupSettingsSnapshot(), *session, years, incremental, since, this,
                               std::move(done));
}

// Settles the password and then calls `write` or `fail`. The order is: no encryption, which gives
// no password; the remembered password; the session password, only if `sessionToo` is set; and
// last a dialog. If the card is destroyed while the dialog is open, neither is called.
void BackupExportFlow::withPassword(bool sessionToo, const char *askPt, const char *askEn, const char *missingPt,
                                    const char *missingEn, FailFn fail,
                                    std::function<void(std::optional<QString>)> write)
{
    const BackupSettings &s = m_settings.values();
    if (!s.encrypt)
        return write(std::nullopt);
    const QString remembered = s.rememberedPassword();
    if (!remembered.isEmpty())
        return write(remembered);
    if (sessionToo && !m_settings.sessionPassword().trimmed().isEmpty())
        return write(m_settings.sessionPassword().trimmed());
    QPointer<BackupExportFlow> self(this);
    _askNewPasswordDialog(
        this, m_lang, t(askPt, askEn), t("Encriptação", "Encryption"),
        [self, fail, write, missingPt, missingEn](std::optional<QString> answer) {
            if (!self)
                return;
            // With encryption on, no answer or an empty one ends the backup; it does not fall back
            // to an unencrypted file.
            if (!answer || answer->isEmpty())
                return fail(raised(self->t(missingPt, missingEn)));
            // Kept for the session whichever backup asked, so a later manual export can use it
            // without asking again.
            self->m_settings.setSessionPassword(*answer);
            write(*answer);
        });
}

// Wraps one of the two failure methods so that callbacks can hold it after the card is gone;
// calling it then does nothing.
BackupExportFlow::FailFn BackupExportFlow::failure(void (BackupExportFlow::*failed)(const QString &))
{
    return [self = QPointer<BackupExportFlow>(this), failed](const QString &why) {
        if (self)
            (self->*failed)(why);
    };
}

void BackupExportFlow::exportFailed(const QString &why)
{
    // Cleared before the signals, so a slot they call directly already sees the export as ended.
    m_exportBusy = false;
    Q_EMIT statusChanged(t("Falhou o backup: ", "Backup failed: ") + backendErrorText(why, m_services.backend));
    Q_EMIT exportFinished();
}

// Counterpart of exportFailed() for the automatic backup, with its own flag and signal, so one
// kind can fail while the other is still running.
void BackupExportFlow::runNowFailed(const QString &why)
{
    m_runNowBusy = false;
    Q_EMIT statusChanged(t("Falhou o backup automático: ", "Auto backup failed: ")
                         + backendErrorText(why, m_services.backend));
    Q_EMIT runNowFinished();
}

// From the point where the busy flag is set, every way out while the card lives must clear it and
// emit exportFinished(); a path that forgets this blocks further exports, since the first check
// returns early.
void BackupExportFlow::exportBackup(bool saveAs)
{
    if (m_exportBusy)
        return;
    // Checked before the busy flag is set, so this return has nothing to undo.
    const std::set<int> years = m_selectedYears();
    if (years.empty()) {
        showToast(this, t("Seleciona pelo menos um ano.", "Select at least one year."));
        return;
    }
    m_exportBusy = true;
    Q_EMIT statusChanged(t("A preparar backup...", "Preparing backup..."));

    QPointer<BackupExportFlow> self(this);
    const FailFn fail = failure(&BackupExportFlow::exportFailed);

    // A local copy, so that falling back to a full backup leaves the user's check box as it was.
    // The file name and the saved mode then follow what was really made.
    bool incremental = m_incremental;
    std::optional<Timestamp> since;
    if (incremental) {
        if (m_settings.values().lastExportAt) {
            since = m_settings.values().lastExportAt;
        } else {
            showToast(this, t("Sem backup anterior: a criar backup completo.", "No previous backup: creating a full backup."));
            incremental = false;
        }
    }
    // The next incremental backup starts from before this select, so a change made while this
    // one is being written is in the next one.
    const Timestamp startedAt = Timestamp::now();

    _buildBackupPayload(years, incremental, since, [self, fail, incremental, saveAs, startedAt](Result<Json> built) {
        if (!self)
            return;
        if (!built.ok())
            return fail(built.error->message);
        const Json payload = std::move(built.value);
        // Only an incremental export stops when there are no clients; a full one is still written.
        // The last export time is not moved, so the next incremental backup counts from the same
        // point.
        if (incremental && payload.at("clientes").empty()) {
            self->m_exportBusy = false;
            Q_EMIT self->statusChanged(self->t("Sem alterações desde o último backup. Nada a exportar.",
                                               "No changes since last backup. Nothing to export."));
            Q_EMIT self->exportFinished();
            return;
        }
        const QString folder = self->m_settings.effectiveFolder();
        // The folder has to exist before the file is written, and a failure here ends the export
        // before a password is asked for.
        const FileResult made = _ensureBackupFolder(folder);
        if (!made.ok)
            return fail(made.error);
        const QString userFolder = _backupUserFolderNameForCurrentUser(self->m_settings.fileContext());
        const QString defaultPath =
            folder + QDir::separator() + BackupFileNames::manualName(userFolder, Timestamp::now(), incremental);

        // Everything after the path is known, shared by the direct export and the save dialog. The
        // payload is captured by value because the password dialog and the writing may end long
        // after this callback.
        auto withPath = [self, fail, payload, incremental, startedAt](const QString &path) {
            if (!self)
                return;
            auto write = [self, fail, payload, incremental, startedAt, path](std::optional<QString> password) {
                BackupWriter::write(payload, path, password, self, [self, fail, incremental, startedAt](FileResult written) {
                    if (!self)
                        return;
                    if (!written.ok)
                        return fail(written.error);
                    Q_EMIT self->historyStale();
                    BackupSettingsStore::Changes c;
                    // Saved only after the file has been written, so a failed export does not move
                    // the starting point. With a select begun at 10:00:00 and a file finished at
                    // 10:00:20, the saved time is 10:00:00.
                    c.lastExportAt = startedAt;
                    c.lastExportMode = incremental ? QStringLiteral("incremental") : QStringLiteral("full");
                    self->m_settings._saveBackupSettings(c);
                    // Also set in the loaded values, which the next export and the incremental
                    // line read.
                    self->m_settings.values().lastExportAt = startedAt;
                    self->m_exportBusy = false;
                    Q_EMIT self->statusChanged(self->t("Backup criado com sucesso:", "Backup created successfully:")
                                               + QLatin1Char('\n') + QDir::toNativeSeparators(written.path));
                    Q_EMIT self->exportFinished();
                });
            };
            self->withPassword(true, "Define a password para proteger o backup.", "Set a password to protect this backup.",
                               "Password não definida. Backup cancelado.", "Password not set. Backup cancelled.", fail,
                               write);
        };

        if (!saveAs)
            return withPath(defaultPath);
        self->m_dialogs->_windowsSaveFileDialog(self, defaultPath, self->m_lang == AppLang::pt,
                                                [self, withPath, defaultPath, folder](std::optional<QString> answer) {
            if (!self)
                return;
            // No path or a blank one does not end the export: the backup goes to the default path.
            // The same happens below for a path outside the folder, after a message.
            if (!answer || answer->trimmed().isEmpty())
                return withPath(defaultPath);
            // The path checked is the path written: separators, links and ".." already resolved.
            if (const std::optional<QString> inside = BackupPaths::pathInsideFolder(*answer, folder))
                return withPath(*inside);
            showToast(self, self->t("Por segurança, o backup é guardado na pasta do utilizador: ",
                                    "For safety, the backup is saved in the user folder: ")
                                + QDir::toNativeSeparators(folder));
            withPath(defaultPath);
        });
    });
}

// Makes a full backup of all years at once, whatever the year selection and the incremental box
// say. It has its own busy flag and can overlap with a manual export.
void BackupExportFlow::runAutoBackupNow()
{
    if (m_runNowBusy)
        return;
    m_runNowBusy = true;
    Q_EMIT statusChanged(t("A executar backup automático...", "Running auto backup..."));
    QPointer<BackupExportFlow> self(this);
    const FailFn fail = failure(&BackupExportFlow::runNowFailed);
    const FileResult made = _ensureBackupFolder(m_settings.effectiveFolder());
    if (!made.ok) {
        // Reported from the event loop, so runNowFinished() is not emitted while the click is
        // still being handled.
        QTimer::singleShot(0, this, [fail, why = made.error] { fail(why); });
        return;
    }
    _buildBackupPayload(std::nullopt, false, std::nullopt, [self, fail](Result<Json> built) {
        if (!self)
            return;
        if (!built.ok())
            return fail(built.error->message);
        const QString path = self->m_settings.effectiveFolder() + QDir::separator()
            + BackupFileNames::autoName(_backupUserFolderNameForCurrentUser(self->m_settings.fileContext()), Timestamp::now());
        auto write = [self, fail, payload = std::move(built.value), path](std::optional<QString> password) {
            BackupWriter::write(payload, path, password, self, [self, fail](FileResult written) {
                if (!self)
                    return;
                if (!written.ok)
                    return fail(written.error);
                const Timestamp at = Timestamp::now();
                BackupSettingsStore::Changes c;
                // Only the automatic time is saved. The last export time stays, so this backup
                // does not change where the next incremental export starts.
                c.lastAutoAt = at;
                self->m_settings._saveBackupSettings(c);
                self->m_settings.values().lastAutoAt = at;
                self->m_runNowBusy = false;
                Q_EMIT self->statusChanged(self->t("Backup automático criado:", "Auto backup created:")
                                           + QLatin1Char('\n') + QDir::toNativeSeparators(written.path));
                Q_EMIT self->historyStale();
                Q_EMIT self->runNowFinished();
            });
        };
        // Passing false skips the session password: unless one is remembered, this backup asks
        // each time, even right after a manual export that asked.
        self->withPassword(false, "Introduz a password para encriptar.", "Enter password to encrypt.",
                           "Password em falta.", "Missing password.", fail, write);
    });
}

} // namespace folvarin
