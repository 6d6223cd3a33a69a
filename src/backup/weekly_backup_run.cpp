/*
 * Makes the automatic backup as a chain of callbacks: load the settings, check that a backup is
 * due, build the payload, write the file, store the time, prune. Each step starts only when the
 * one before it succeeded, and a failure ends the chain with a recorded outcome. A run that stops
 * at or before the due check reports an empty outcome and records nothing.
 */
#include "backup/weekly_backup_run.h"

#include "backup/backup_file_names.h"
#include "backup/backup_payload.h"
#include "backup/backup_settings_snapshot.h"
#include "backup/backup_settings_store.h"
#include "backup/backup_writer.h"
#include "model/export/export_paths.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/secrets/secret_store.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace folvarin {

WeeklyBackupRun::WeeklyBackupRun(Backend *backend, SecretStore *secrets, FileContextFn fileContext, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_secrets(secrets)
    , m_fileContext(std::move(fileContext))
{
}

bool WeeklyBackupRun::isDue(qint64 nowMs, qint64 lastAutoMs)
{
    // Zero means no automatic backup so far, which is due at once. Exactly a week counts as due:
    // with lastAutoMs 1000, the first due moment is 604801000. A last time in the future gives a
    // negative difference and is not due.
    return lastAutoMs == 0 || nowMs - lastAutoMs >= kWeekMs;
}

void WeeklyBackupRun::record(const AutoBackupOutcome &outcome, const std::function<void(AutoBackupOutcome)> &done)
{
    // The run stays silent; this record is what the backup page shows of it.
    BackupSettingsStore::writeAutoOutcome(outcome);
    done(outcome);
}

void WeeklyBackupRun::run(std::function<void(AutoBackupOutcome)> done)
{
    // The zero timer delays the callback until control is back in the event loop, so the caller is
    // not re-entered from within run(). With this object as context, the callback is dropped if
    // the object is destroyed first.
    auto nothing = [this, done] { QTimer::singleShot(0, this, [done] { done(AutoBackupOutcome{}); }); };
    const std::optional<Session> session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty())
        return nothing();
    const UserFileContext ctx = m_fileContext ? m_fileContext() : UserFileContext{};

    // The session and file context are copied into the callbacks, so the later steps keep working
    // with the user and folders read at the start.
    BackupSettingsStore::load(m_secrets, ctx, this, [this, done, ctx, user = *session](BackupSettings settings) {
        if (!settings.autoWeekly)
            return done(AutoBackupOutcome{});
        // One clock reading serves the due check, the outcome and the stored last time, so the
        // three agree however long the backup takes.
        const Timestamp checkedAt = now();
        const qint64 nowMs = checkedAt.toMSecsSinceEpoch();
        if (!isDue(nowMs, BackupSettingsStore::storedLastAutoMs()))
            return done(AutoBackupOutcome{});

        // The snapshot placed in the payload gets the folder as set; creating, writing and pruning
        // use the effective folder resolved from it.
        const QString base = settings.folder;
        const QString folder = BackupSettingsStore::effectiveFolder(base, ctx);
        const QString password = settings.rememberedPassword();
        if (settings.encrypt && password.isEmpty()) {
            // Nothing is recorded as done, so every later check stops here until a password is remembered.
            return record({AutoBackupOutcome::Kind::SkippedNoPassword, checkedAt, QString()}, done);
        }
        auto fail = [this, done, checkedAt](const QString &why) {
            record({AutoBackupOutcome::Kind::Failed, checkedAt, why}, done);
        };

        const FileResult made = _ensureBackupFolder(folder);
        if (!made.ok)
            return fail(made.error);
        const Json block = BackupSettingsSnapshot::forWeeklyRun(base, settings, BackupSettingsStore::storedKeepLastN(), ctx);
        buildClientesBackupPayload(
            *m_backend, block, user, std::nullopt, false, std::nullopt, this,
            [this, done, fail, folder, settings, password, nowMs, checkedAt, ctx](Result<Json> payload) {
                if (!payload.ok())
                    return fail(backendErrorText(*payload.error, m_backend));
                // The name takes a fresh clock reading, so its time can be later than checkedAt.
                const QString path = folder + QDir::separator()
                    + BackupFileNames::autoName(_backupUserFolderNameForCurrentUser(ctx), now());
                const std::optional<QString> key = settings.encrypt ? std::optional<QString>(password) : std::nullopt;
                BackupWriter::write(payload.value, path, key, this,
                                    [this, done, fail, folder, nowMs, checkedAt](FileResult written) {
                    if (!written.ok)
                        return fail(written.error);
                    BackupSettingsStore::Changes recorded;
                    // Milliseconds become microseconds: 1500 ms is 1500000. The time is stored
                    // only after the file is written, so a failed write leaves the old time in
                    // place and the next check finds the backup still due.
                    recorded.lastAutoAt = Timestamp::fromMicrosSinceEpoch(nowMs * 1000);
                    BackupSettingsStore::save(recorded, nullptr, this,
                                              [this, done, fail, folder, checkedAt, path = written.path](QString error) {
                        if (!error.isEmpty())
                            return fail(error);
                        // Pruning comes last, so no old backup is removed unless the new one was
                        // written and its time saved. A folder that cannot be listed skips
                        // pruning, and the outcome is still Written.
                        if (BackupSettingsStore::storedAutoCleanup()) {
                            const int keep = BackupSettingsStore::clampKeepLastN(BackupSettingsStore::storedKeepLastN());
                            if (const auto entries = BackupHistory::list(folder))
                                BackupHistory::prune(*entries, keep, m_remover);
                        }
                        record({AutoBackupOutcome::Kind::Written, checkedAt, path}, done);
                    });
                });
            },
            m_clock);
    });
}

} // namespace folvarin
