#include "backup/base_folder_move.h"

#include "backup/backup_settings_store.h"
#include "backup/client_attachments.h"
#include "platform/background_work.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <atomic>

namespace folvarin {

const QString BaseFolderMove::kPendingKey = QStringLiteral("backup_folder_move");

namespace {

std::atomic<bool> s_running{false};
std::atomic<bool> s_stop{false};

// At most this many stayed files are named one by one; the rest are counted.
constexpr int kNamedFiles = 50;

class RunningGuard
{
public:
    RunningGuard() : m_owned(!s_running.exchange(true)) {}
    ~RunningGuard()
    {
        if (m_owned)
            s_running = false;
    }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;
    bool owned() const { return m_owned; }

private:
    bool m_owned;
};

QString preferencesError(QSettings &prefs)
{
    prefs.sync();
    return prefs.status() == QSettings::NoError ? QString()
                                                : QStringLiteral("the preferences could not be written (%1)")
                                                      .arg(prefs.fileName());
}

UserFolderMove::Options withStop(UserFolderMove::Options options)
{
    if (!options.stop)
        options.stop = &s_stop;
    return options;
}

// The folders `mkpath` is about to make under `path`, deepest first, to take back on a refusal.
QStringList missingFolders(const QString &path)
{
    QStringList out;
    QString head = QDir::cleanPath(path);
    while (!head.isEmpty() && head != QLatin1String("/") && !QFileInfo::exists(head)) {
        out << head;
        head = QFileInfo(head).absolutePath();
    }
    return out;
}

BaseFolderMove::Result finish(FolderMoveJournal &journal, const QString &journalPath, const UserFolderMove::Options &options,
              bool resumed)
{
    BaseFolderMove::Result r;
    r.resumed = resumed;
    r.newSetting = journal.newSetting;
    r.journalPath = journalPath;
    r.outcome = UserFolderMove::run(journal, journalPath, withStop(options));
    if (r.outcome.stopped) {
        r.status = BaseFolderMove::Status::stopped;
        return r;
    }
    // The new setting and the end of the record in one write: a kill cannot leave one without the other.
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    prefs->setValue(BackupSettingsStore::kFolder, journal.newSetting.trimmed());
    prefs->remove(BaseFolderMove::kPendingKey);
    const QString error = preferencesError(*prefs);
    if (!error.isEmpty()) {
        r.status = BaseFolderMove::Status::notSaved;
        r.detail = error;
        return r;
    }
    if (!journalPath.isEmpty())
        QFile::remove(journalPath);
    r.status = BaseFolderMove::Status::moved;
    return r;
}

BaseFolderMove::Result resumeOwned(const UserFolderMove::Options &options)
{
    BaseFolderMove::Result r;
    const QString journalPath = Preferences::open()->value(BaseFolderMove::kPendingKey).toString();
    if (journalPath.isEmpty())
        return r;
    QString error;
    std::optional<FolderMoveJournal> journal = FolderMoveJournal::read(journalPath, &error);
    if (!journal) {
        // Nothing to go by: the setting stays, and the record goes so that the folder can be chosen
        // again; the user is told where the files that had moved are.
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        prefs->remove(BaseFolderMove::kPendingKey);
        preferencesError(*prefs);
        r.status = BaseFolderMove::Status::recordLost;
        r.resumed = true;
        r.journalPath = journalPath;
        r.detail = error;
        return r;
    }
    return finish(*journal, journalPath, options, true);
}

BaseFolderMove::Result moveOwned(const UserFileContext &context, const QString &newSetting, const UserFolderMove::Options &options)
{
    BaseFolderMove::Result r;
    r.newSetting = newSetting;
    if (!Preferences::open()->value(BaseFolderMove::kPendingKey).toString().isEmpty()) {
        // A move cut short goes first; the new one starts from where it left the setting.
        const BaseFolderMove::Result earlier = resumeOwned(options);
        if (earlier.status == BaseFolderMove::Status::stopped || earlier.status == BaseFolderMove::Status::notSaved) {
            r.status = BaseFolderMove::Status::busy;
            r.detail = earlier.detail;
            return r;
        }
    }
    UserFileContext ctx = context;
    ctx.backupFolderSetting = Preferences::open()->value(BackupSettingsStore::kFolder).toString();
    UserFolderMove::Plan plan = UserFolderMove::plan(ctx, ctx.backupFolderSetting, newSetting);
    if (plan.refusal != UserFolderMove::Refusal::none) {
        r.status = BaseFolderMove::Status::refused;
        r.outcome.refusal = plan.refusal;
        r.outcome.refusalPath = plan.refusalPath;
        r.outcome.refusalOther = plan.refusalOther;
        r.outcome.error = plan.error;
        return r;
    }
    if (plan.journal.trees.empty()) {
        // The same folders: only the setting's text changes.
        FolderMoveJournal none = plan.journal;
        return finish(none, QString(), options, false);
    }

    QStringList made;
    for (const FolderMoveJournal::Tree &t : plan.journal.trees)
        made += missingFolders(t.to);
    auto takeBack = [&made] {
        for (const QString &f : made)
            QDir().rmdir(f);
    };
    auto notWritable = [&](const QString &why) {
        takeBack();
        r.status = BaseFolderMove::Status::refused;
        r.outcome.refusal = UserFolderMove::Refusal::baseNotWritable;
        r.outcome.refusalPath = plan.base.isEmpty() ? plan.journalFolder : plan.base;
        r.outcome.error = why;
        return r;
    };
    for (const FolderMoveJournal::Tree &t : plan.journal.trees) {
        if (!QDir().mkpath(t.to) || !QFileInfo(t.to).isDir())
            return notWritable(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(t.to)));
    }
    const QString journalPath = QDir(plan.journalFolder).filePath(FolderMoveJournal::fileName());
    const FileResult written = plan.journal.write(journalPath);
    if (!written.ok)
        return notWritable(written.error);
    {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        prefs->setValue(BaseFolderMove::kPendingKey, journalPath);
        const QString error = preferencesError(*prefs);
        if (!error.isEmpty()) {
            prefs->remove(BaseFolderMove::kPendingKey);
            QFile::remove(journalPath);
            takeBack();
            r.status = BaseFolderMove::Status::notRecorded;
            r.detail = error;
            return r;
        }
    }
    return finish(plan.journal, journalPath, options, false);
}

QString fileCount(int n, bool pt)
{
    if (pt)
        return n == 1 ? QStringLiteral("1 ficheiro") : QStringLiteral("%1 ficheiros").arg(n);
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

QString reasonText(const UserFolderMove::Kept &k, bool pt)
{
    switch (k.why) {
    case UserFolderMove::KeptReason::nameTaken:
        return pt ? QStringLiteral("a nova pasta já tem um ficheiro com este nome")
                  : QStringLiteral("the new folder already has a file of this name");
    case UserFolderMove::KeptReason::notAFile:
        return pt ? QStringLiteral("não é um ficheiro comum") : QStringLiteral("not a regular file");
    case UserFolderMove::KeptReason::oldFolderLocked:
        return pt ? QStringLiteral("a pasta anterior não deixa retirá-lo")
                  : QStringLiteral("the previous folder does not let it be taken out");
    case UserFolderMove::KeptReason::changing:
        return pt ? QStringLiteral("mudou enquanto era copiado") : QStringLiteral("it changed while it was being copied");
    case UserFolderMove::KeptReason::unreadable:
        return pt ? QStringLiteral("não foi possível ler esta pasta") : QStringLiteral("this folder could not be read");
    case UserFolderMove::KeptReason::failed:
        break;
    }
    return (pt ? QStringLiteral("não foi possível copiá-lo (%1)") : QStringLiteral("it could not be copied (%1)"))
        .arg(k.detail);
}

QString nothingChanged(bool pt)
{
    return pt ? QStringLiteral(" A pasta base não mudou e nada foi movido.")
              : QStringLiteral(" The base folder did not change and nothing was moved.");
}

QString refusalText(const UserFolderMove::Outcome &o, bool pt)
{
    const QString path = QDir::toNativeSeparators(o.refusalPath);
    const QString other = QDir::toNativeSeparators(o.refusalOther);
    switch (o.refusal) {
    case UserFolderMove::Refusal::baseMissing:
        return (pt ? QStringLiteral("A pasta %1 não existe.") : QStringLiteral("The folder %1 does not exist.")).arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::baseNotWritable:
        return (pt ? QStringLiteral("Não é possível criar as pastas dos anexos e das exportações em %1.")
                   : QStringLiteral("The attachment and export folders cannot be created in %1."))
                   .arg(path)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::nested:
        return (pt ? QStringLiteral("A pasta escolhida (%1) e a pasta %2, que teria de mudar, ficam uma dentro da outra.")
                   : QStringLiteral("The chosen folder (%1) and the folder %2, which would have to move, lie inside each other."))
                   .arg(path, other)
            + nothingChanged(pt);
    case UserFolderMove::Refusal::noRoom:
        return (pt ? QStringLiteral("Não há espaço em %1: os ficheiros precisam de %2.")
                   : QStringLiteral("There is not enough room in %1: the files need %2."))
                   .arg(path, ClientAttachments::_fmtSize(o.refusalOther.toLongLong()))
            + nothingChanged(pt);
    case UserFolderMove::Refusal::none:
        break;
    }
    return {};
}

QString keptLines(const UserFolderMove::Outcome &o, bool pt)
{
    QStringList lines;
    const int named = std::min<int>(int(o.kept.size()), kNamedFiles);
    for (int i = 0; i < named; ++i) {
        const UserFolderMove::Kept &k = o.kept[size_t(i)];
        lines << QDir::toNativeSeparators(k.path) + QStringLiteral(" — ") + reasonText(k, pt);
    }
    if (int(o.kept.size()) > named)
        lines << (pt ? QStringLiteral("… e mais %1.") : QStringLiteral("… and %1 more.")).arg(int(o.kept.size()) - named);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool BaseFolderMove::running()
{
    return s_running.load();
}

bool BaseFolderMove::pending()
{
    return !Preferences::open()->value(kPendingKey).toString().isEmpty();
}

void BaseFolderMove::requestStop()
{
    s_stop = true;
}

BaseFolderMove::Result BaseFolderMove::move(const UserFileContext &ctx, const QString &newSetting, const UserFolderMove::Options &options)
{
    const RunningGuard guard;
    if (!guard.owned()) {
        BaseFolderMove::Result r;
        r.status = BaseFolderMove::Status::busy;
        r.newSetting = newSetting;
        return r;
    }
    return moveOwned(ctx, newSetting, options);
}

BaseFolderMove::Result BaseFolderMove::resumePending(const UserFolderMove::Options &options)
{
    const RunningGuard guard;
    if (!guard.owned()) {
        BaseFolderMove::Result r;
        r.status = BaseFolderMove::Status::busy;
        return r;
    }
    return resumeOwned(options);
}

void BaseFolderMove::start(const UserFileContext &ctx, const QString &newSetting, QObject *context,
                           std::function<void(const BaseFolderMove::Result &)> done, const UserFolderMove::Options &options)
{
    runInBackground(context, [ctx, newSetting, options] { return move(ctx, newSetting, options); },
                    [done = std::move(done)](const BaseFolderMove::Result &r) {
        if (done)
            done(r);
    });
}

void BaseFolderMove::startResume(QObject *context, std::function<void(const BaseFolderMove::Result &)> done)
{
    runInBackground(context, [] { return resumePending(); }, [done = std::move(done)](const BaseFolderMove::Result &r) {
        if (done)
            done(r);
    });
}

bool BaseFolderMove::isPlainSuccess(const BaseFolderMove::Result &r)
{
    return r.status == BaseFolderMove::Status::moved && r.outcome.kept.empty() && r.outcome.error.isEmpty();
}

QString BaseFolderMove::busyText(bool pt)
{
    return pt ? QStringLiteral("Já está a decorrer uma mudança de pasta. A pasta base não mudou; tenta de novo quando terminar.")
              : QStringLiteral("A folder move is already running. The base folder did not change; try again when it has finished.");
}

QString BaseFolderMove::describe(const BaseFolderMove::Result &r, bool pt)
{
    const UserFolderMove::Outcome &o = r.outcome;
    const QString resumed = r.resumed ? (pt ? QStringLiteral("A mudança de pasta interrompida foi concluída. ")
                                            : QStringLiteral("The interrupted folder move was finished. "))
                                      : QString();
    switch (r.status) {
    case BaseFolderMove::Status::nothingPending:
        return {};
    case BaseFolderMove::Status::busy:
        return busyText(pt);
    case BaseFolderMove::Status::refused:
        return refusalText(o, pt);
    case BaseFolderMove::Status::notRecorded:
        return (pt ? QStringLiteral("Não foi possível registar a mudança de pasta (%1).")
                   : QStringLiteral("The folder move could not be recorded (%1)."))
                   .arg(r.detail)
            + nothingChanged(pt);
    case BaseFolderMove::Status::recordLost:
        return (pt ? QStringLiteral("Não foi possível concluir a mudança de pasta interrompida: o registo %1 não está "
                                   "acessível (%2). A pasta base continua a ser a anterior; os "
                                   "ficheiros que já tinham passado estão na pasta desse registo.")
                  : QStringLiteral("The interrupted folder move could not be finished: its record %1 cannot be read "
                                   "(%2). The base folder is still the previous one; the "
                                   "files that had already moved are in that record's folder."))
                  .arg(QDir::toNativeSeparators(r.journalPath), r.detail);
    case BaseFolderMove::Status::stopped:
        return (pt ? QStringLiteral("A mudança de pasta parou com %1 já na nova pasta. Fica concluída no próximo arranque; até "
                                   "lá, a pasta base continua a ser a anterior.")
                  : QStringLiteral("The folder move stopped with %1 already in the new folder. It is finished at the next "
                                   "start; until then, the base folder is still the previous one."))
                  .arg(fileCount(o.moved, pt));
    case BaseFolderMove::Status::notSaved:
        return (pt ? QStringLiteral("%1 na nova pasta, mas não foi possível guardar a nova pasta base (%2). Fica guardada no "
                                   "próximo arranque.")
                  : QStringLiteral("%1 in the new folder, but the new base folder could not be saved (%2). It is saved at "
                                   "the next start."))
                  .arg(fileCount(o.moved, pt), r.detail);
    case BaseFolderMove::Status::moved:
        break;
    }
    const QString base = QDir::toNativeSeparators(r.newSetting.trimmed());
    if (o.kept.empty()) {
        if (o.moved == 0 && !r.resumed)
            return {};
        return resumed
            + (pt ? QStringLiteral("Os anexos e as exportações passaram para a nova pasta: %1.")
                  : QStringLiteral("Attachments and exports moved to the new folder: %1."))
                  .arg(fileCount(o.moved, pt));
    }
    const int stayed = int(o.kept.size());
    QString text;
    if (pt) {
        text = QStringLiteral("A pasta base passou a ser %1").arg(base);
        text += o.moved == 0 ? QStringLiteral(", mas nenhum ficheiro passou para lá. ")
            : o.moved == 1   ? QStringLiteral(" e 1 ficheiro passou para lá. ")
                             : QStringLiteral(" e %1 ficheiros passaram para lá. ").arg(o.moved);
        text += stayed == 1 ? QStringLiteral("Este ficheiro ficou na pasta anterior, onde continua:\n")
                            : QStringLiteral("Estes %1 ficheiros ficaram na pasta anterior, onde continuam:\n").arg(stayed);
    } else {
        text = QStringLiteral("The base folder is now %1").arg(base);
        text += o.moved == 0 ? QStringLiteral(", but no file moved there. ")
                             : QStringLiteral(" and %1 moved there. ").arg(fileCount(o.moved, false));
        text += stayed == 1 ? QStringLiteral("This file stayed in the previous folder, where it still is:\n")
                            : QStringLiteral("These %1 files stayed in the previous folder, where they still are:\n").arg(stayed);
    }
    return resumed + text
        + keptLines(o, pt);
}

} // namespace folvarin
