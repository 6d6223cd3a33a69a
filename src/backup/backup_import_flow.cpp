/*
 * Runs an import as a chain of callbacks: choose a file, read it in the background, decrypt it if
 * needed, confirm, restore settings and perhaps move the folder, then upsert the clients. Each
 * step starts the next from its own callback, after a QPointer has shown that the card still
 * exists. m_importRunning rises in importBackupFromPath() and falls in ended(), which failed()
 * also goes through, so each way out of a started import has to reach one of these two exactly
 * once.
 */
#include "backup/backup_import_flow.h"

#include "backup/backup_envelope.h"
#include "backup/backup_file_dialogs.h"
#include "backup/backup_file_names.h"
#include "backup/backup_folder_move_panel.h"
#include "backup/backup_import_dialog.h"
#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "model/export/export_paths.h"
#include "platform/background_work.h"
#include "platform/backend/backend_error_text.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

// onReload may be empty, which upsert() allows for; dialogs is used without a null test, so it has
// to be given.
BackupImportFlow::BackupImportFlow(const Services &services, BackupPageSettings &settings,
                                   BackupFolderMovePanel &folderMove, BackupFileDialogs *dialogs, ReloadFn onReload,
                                   AppLang lang, QWidget *parent)
    : BackupCard(QStringLiteral("backupImportCard"), parent)
    , m_services(services)
    , m_settings(settings)
    , m_folderMove(folderMove)
    , m_dialogs(dialogs)
    , m_onReload(std::move(onReload))
    , m_lang(lang)
{
    m_importText = new QLabel(this);
    m_importText->setWordWrap(true);
    body()->addWidget(m_importText);
    m_import = actionButton(this, QStringLiteral("backupImport"), QStyle::SP_DialogOpenButton);
    body()->addLayout(leftRow({m_import}));
    connect(m_import, &QPushButton::clicked, this, &BackupImportFlow::importBackup);
}

QString BackupImportFlow::t(const char *pt, const char *en) const
{
    return text(m_lang, pt, en);
}

void BackupImportFlow::retranslate(AppLang lang)
{
    m_lang = lang;
    setTitle(t("Importar", "Import"));
    m_importText->setText(t("Carrega um backup e restaura/atualiza os clientes na tua conta (upsert por ID).",
                            "Load a backup and restore/update clients into your account (upsert by ID)."));
    m_import->setText(t("Importar backup", "Import backup"));
}

// The button follows the count only when this is called; neither importBackupFromPath() nor
// ended() does so.
void BackupImportFlow::refreshView()
{
    showBusy(m_import, m_importRunning > 0);
}

// The count falls before the signals go out, so a slot that answers importFinished() already finds
// this import over. The status text comes first, the end second.
void BackupImportFlow::ended(const QString &status)
{
    --m_importRunning;
    Q_EMIT statusChanged(status);
    Q_EMIT importFinished();
}

// Ends the import as well, so a caller returns right after it and must not call ended() too.
void BackupImportFlow::failed(const QString &why)
{
    ended(t("Falhou a importação: ", "Import failed: ") + backendErrorText(why, m_services.backend));
}

// Only the choice of the file happens here. The count has not risen yet, so a cancelled choice
// sends a status and no importFinished().
void BackupImportFlow::importBackup()
{
    if (m_importRunning > 0)
        return;
    const FileResult made = _ensureBackupFolder(m_settings.effectiveFolder());
    QPointer<BackupImportFlow> self(this);
    // A backup folder that could not be made does not stop the import: the file dialog just gets
    // no starting folder.
    m_dialogs->openFileDialog(this, made.ok ? made.path : QString(), m_lang == AppLang::pt,
                              [self](std::optional<QString> answer) {
        if (!self)
            return;
        if (answer && !answer->trimmed().isEmpty())
            self->importBackupFromPath(answer->trimmed());
        else
            Q_EMIT self->statusChanged(self->t("Importação cancelada.", "Import cancelled."));
    });
}

// Starts the import without the file dialog and without looking at the count. Being a count and
// not a flag, m_importRunning copes with overlapping imports: with two started, the first to end
// leaves it at 1.
void BackupImportFlow::importBackupFromPath(const QString &path)
{
    ++m_importRunning;
    Q_EMIT statusChanged(t("A abrir backup...", "Opening backup..."));
    QPointer<BackupImportFlow> self(this);
    // Reading and parsing a large file takes a while: it happens away from the window's thread.
    BackupReader::loadInBackground(path, m_lang == AppLang::pt, this, [self, path](BackupReader::Loaded loaded) {
        if (self)
            self->loaded(path, std::move(loaded));
    });
}

// Sorts the reader's result into three cases: contents that are ready go to confirm(), an envelope
// text means that a password is needed, and neither of them means that the file could not be read.
void BackupImportFlow::loaded(const QString &path, BackupReader::Loaded loaded)
{
    QPointer<BackupImportFlow> self(this);
    auto fail = [self](const QString &why) {
        if (self)
            self->failed(why);
    };

    // The page's own messages come as "Exception: ..."; the parser's are its own.
    if (loaded.contents)
        return confirm(path, std::make_shared<const BackupContents>(std::move(*loaded.contents)));
    if (!loaded.envelopeText)
        return fail(loaded.parserError ? loaded.error : raised(loaded.error));

    // Shared by the remembered and the typed password. It holds its own copy of the envelope,
    // because `loaded` is gone by the time a password prompt answers.
    auto decipher = [self, fail, path, text = *loaded.envelopeText](const QString &password) {
        windowsDecryptJsonEnvelopeToPlaintext(text, password, self, [self, fail, path](BackupEnvelope::Outcome plain) {
            if (!self)
                return;
            if (!plain.ok) {
                // The cipher cannot tell a wrong password from a changed file.
                const QString why = plain.authenticationFailed
                    ? self->t("Password errada ou ficheiro danificado.", "Wrong password or damaged file.")
                    : self->t("Falha ao ler o backup desencriptado.", "Failed to read decrypted backup.");
                return fail(raised(why));
            }
            // The decrypted text is parsed away from the window's thread too, and then joins the
            // path of an unencrypted file at confirm().
            BackupReader::loadDecryptedInBackground(plain.text, self->m_lang == AppLang::pt, self,
                                                    [self, fail, path](BackupReader::Loaded inner) {
                if (!self)
                    return;
                if (!inner.contents)
                    return fail(raised(inner.error));
                self->confirm(path, std::make_shared<const BackupContents>(std::move(*inner.contents)));
            });
        });
    };
    // A remembered password is used without a prompt. If it does not open the envelope, the import
    // ends in failed().
    const QString remembered = m_settings.values().rememberedPassword();
    if (!remembered.isEmpty()) {
        decipher(remembered);
        return;
    }
    _askPasswordDialog(this, m_lang, t("Introduz a password para desencriptar.", "Enter the password to decrypt."),
                       t("Backup protegido", "Protected backup"), [self, fail, decipher](std::optional<QString> answer) {
        if (!self)
            return;
        // A closed prompt and an empty password are treated alike: the import fails with a message
        // and is not reported as cancelled.
        if (!answer || answer->isEmpty())
            return fail(raised(self->t("Password em falta.", "Missing password.")));
        decipher(*answer);
    });
}

// Describes the backup, asks, then applies the answer in a fixed order: folder check, settings,
// folder move, clients. The contents are shared and const because they outlive this call in
// several callbacks and are read by a background task.
void BackupImportFlow::confirm(const QString &path, std::shared_ptr<const BackupContents> contents)
{
    BackupImportDialog::Summary summary;
    summary.fileName = BackupFileNames::fileName(path);
    summary.exportedAt = contents->exportedAt;
    summary.mode = contents->mode;
    summary.since = contents->since;
    summary.years = contents->years;
    summary.clientCount = int(contents->clientes.size());
    summary.hasSettings = contents->settings.has_value();
    summary.currentFolder = m_settings.baseFolder();
    // Without settings the folder fields stay at their defaults, and the dialog leaves that whole
    // block out because hasSettings is false.
    if (contents->settings) {
        const BackupSettingsStore::Restored r = m_settings.restoredFrom(*contents->settings, contents->exportedAt);
        summary.folderToRestore = r.folder;
        summary.folderFromBackup = r.folderFromBackup;
        summary.backupFolderText = r.backupFolderText;
    }

    QPointer<BackupImportFlow> self(this);
    _confirmImportDialog(summary, [self, contents](BackupImportDialog::Answer answer) {
        if (!self)
            return;
        // The import has been running since the file was opened, so a cancel here goes through
        // ended() to bring the count down.
        if (!answer.confirmed)
            return self->ended(self->t("Importação cancelada.", "Import cancelled."));
        // What the folder move of this import left to say (files that stayed, a refusal) goes with its last line.
        const bool takesFolder = answer.restoreSettings && contents->settings && answer.useBackupFolder;
        if (takesFolder) {
            // upsert() adds the last move report to its closing line; an older report left in
            // place would be shown as if it belonged to this import.
            self->m_folderMove.clearReport();
            // Taking the backup's folder is checked before anything is restored.
            const BackupSettingsStore::Restored r =
                self->m_settings.restoredFrom(*contents->settings, contents->exportedAt);
            if (r.folderFromBackup) {
                // An empty text means that the folder may change. A refusal ends the import here,
                // with settings and clients still untouched.
                const QString refusal = self->m_folderMove.folderChangeRefusal(r.folder);
                if (!refusal.isEmpty())
                    return self->failed(raised(refusal));
            }
        }
        // Also the way for a backup that holds no settings. takesFolder is false on this path,
        // since it needs both the tick and the settings.
        if (!answer.restoreSettings || !contents->settings)
            return self->upsert(contents, takesFolder);
        // Restored settings stay, whatever happens to the rows afterwards.
        self->m_settings._applyBackupSettingsFromBackup(
            contents->exportedAt, contents->mode, *contents->settings, answer.useBackupFolder,
            [self, contents, takesFolder](const BackupSettingsStore::Restored &r, bool newFolder) {
                if (!self)
                    return;
                Q_EMIT self->changed();
                Q_EMIT self->historyStale();
                // Without a new folder there is no move to wait for, so the clients follow
                // directly.
                if (!newFolder)
                    return self->upsert(contents, takesFolder);
                // The import goes on once the folder has changed (or has been refused).
                self->m_folderMove.startFolderMove(r.folder, [self, contents, takesFolder](const BaseFolderMove::Result &) {
                    // The move's result is not looked at: the clients are imported either way, and
                    // what the move had to say is fetched later with lastReport().
                    if (self)
                        self->upsert(contents, takesFolder);
                });
            });
    });
}

// The card is the dialog's parent, so no answer arrives once the card is gone.
void BackupImportFlow::_confirmImportDialog(const BackupImportDialog::Summary &summary,
                                            std::function<void(BackupImportDialog::Answer)> done)
{
    BackupImportDialog::ask(this, m_lang == AppLang::pt, summary, std::move(done));
}

// Last step: prepares the rows for the signed-in user in the background, sends them to the
// backend, and reports the end after the reload.
void BackupImportFlow::upsert(std::shared_ptr<const BackupContents> contents, bool takesFolder)
{
    QPointer<BackupImportFlow> self(this);
    // A missing backend counts as no session and ends here, which is why the later callback uses
    // the backend without testing it again.
    const std::optional<Session> session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty())
        return failed(raised(t("Sessão inválida. Faz login novamente.", "Invalid session. Please login again.")));
    const QString owner = session->userId;
    // The background task captures only the contents and the owner, by value, and does not touch
    // the card; the second function gets the rows it prepared.
    runInBackground(
        this, [contents, owner] { return BackupReader::prepareRowsForRestore(contents->clientes, owner); },
        [self, takesFolder](Json rows) {
        if (!self)
            return;
        // Having no rows to send is a failure, not an import of 0 clients.
        if (rows.empty())
            return self->failed(raised(self->t("Nada para importar.", "Nothing to import.")));
        // Counts the prepared rows, not the clients in the backup: if 10 clients gave 8 rows, the
        // closing line would say 8.
        const int count = int(rows.size());
        self->m_services.backend->upsert(QStringLiteral("clientes"), rows, QString(), self,
                                         [self, count, takesFolder](Result<Json> stored) {
            if (!self)
                return;
            if (!stored.ok())
                return self->failed(stored.error->message);
            // A function of its own so that the reload can call it when it is done. Until then the
            // import still counts as running, so a given m_onReload has to call it, and only once.
            auto finish = [self, count, takesFolder] {
                if (!self)
                    return;
                Q_EMIT self->historyStale();
                // Read only when this import took the backup's folder; otherwise the report could
                // stem from an earlier move. A blank line sets it apart from the count.
                const QString moveReport = takesFolder ? self->m_folderMove.lastReport() : QString();
                self->ended(self->t("Importação concluída. Clientes restaurados/atualizados: ",
                                    "Import completed. Clients restored/updated: ")
                            + QString::number(count)
                            + (moveReport.isEmpty() ? QString() : QStringLiteral("\n\n") + moveReport));
            };
            if (self->m_onReload)
                self->m_onReload(finish);
            else
                finish();
        });
    });
}

} // namespace folvarin
