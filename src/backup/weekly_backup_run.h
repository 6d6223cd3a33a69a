#pragma once

#include "backup/auto_backup_outcome.h"
#include "backup/backup_history.h"
#include "model/export/user_file_context.h"
#include "model/timestamp.h"

#include <QObject>

#include <functional>

namespace folvarin {

class Backend;
class SecretStore;

// The weekly automatic backup: when the switch is on and seven days have passed since the last
// automatic backup, a full backup of every client of the user goes into the effective folder,
// the time is recorded and old backups are pruned. It shows nothing; what it did is recorded in
// the preferences for the backup page to show.
class WeeklyBackupRun : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kWeekMs = 604800000;

    using FileContextFn = std::function<UserFileContext()>;

    WeeklyBackupRun(Backend *backend, SecretStore *secrets, FileContextFn fileContext, QObject *parent = nullptr);

    // The clock the run reads (the system clock unless a test sets another).
    void setClock(Timestamp::Clock clock) { m_clock = std::move(clock); }
    // How pruning deletes a file (tests make one refuse).
    void setRemover(BackupHistory::Remover remover) { m_remover = std::move(remover); }

    static bool isDue(qint64 nowMs, qint64 lastAutoMs);

    // Checks and, when a backup is due, makes it. `done` always runs (with Kind::None when the
    // run stopped before a backup was due), unless this object went away first.
    void run(std::function<void(AutoBackupOutcome)> done);

private:
    void record(const AutoBackupOutcome &outcome, const std::function<void(AutoBackupOutcome)> &done);
    Timestamp now() const { return m_clock ? m_clock() : Timestamp::now(); }

    Backend *m_backend;
    SecretStore *m_secrets;
    FileContextFn m_fileContext;
    Timestamp::Clock m_clock;
    BackupHistory::Remover m_remover;
};

} // namespace folvarin
