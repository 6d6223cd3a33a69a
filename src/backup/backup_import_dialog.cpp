/*
 * Words what a backup holds and asks whether to import it, with optional choices about its
 * settings and its folder. ask() builds the dialog from a Summary, using lines() for the text
 * block, and returns at once; the choices come back later as one Answer passed to the callback.
 * Nothing is imported or changed here. The checkboxes exist only when the summary gives a reason
 * for them, and a missing one counts as unticked.
 */
#include "backup/backup_import_dialog.h"

#include "backup/backup_file_names.h"
#include "platform/ui/dialog_buttons.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

// Gives six lines, or five when the "since" line does not apply, in a fixed order.
QStringList BackupImportDialog::lines(const Summary &s, bool isPt)
{
    auto t = [isPt](const char *pt, const char *en) { return QString::fromUtf8(isPt ? pt : en); };
    QStringList out;
    // A name may hold a line break; it must not split its line.
    out << t("Ficheiro: ", "File: ") + BackupFileNames::visibleName(s.fileName);
    out << t("Data de exportação: ", "Exported at: ")
            + (s.exportedAt.isEmpty() ? t("desconhecida", "unknown") : s.exportedAt);
    // A backup that names no mode is shown as "full"; another mode is shown as the backup writes
    // it, untranslated.
    const QString mode = s.mode.isEmpty() ? QStringLiteral("full") : s.mode;
    out << t("Modo: ", "Mode: ") + mode;
    // A part of the word is enough, in either case, so "incremental" and "INC" both match. A
    // "since" value in a full backup is not shown.
    if (mode.contains(QLatin1String("inc"), Qt::CaseInsensitive) && !s.since.trimmed().isEmpty())
        out << t("Desde: ", "Since: ") + s.since;
    QStringList years;
    for (int y : s.years)
        years << QString::number(y);
    // The years 2023 and 2024 give "2023, 2024"; no years give a dash, so the line is not left
    // blank.
    out << t("Anos incluídos: ", "Years included: ") + (years.isEmpty() ? QStringLiteral("—") : years.join(QStringLiteral(", ")));
    out << t("Clientes no backup: ", "Clients in backup: ") + QString::number(s.clientCount);
    return out;
}

// The callback gets an Answer for a cancel or Escape as well, with confirmed false. If the parent
// is destroyed first, the dialog goes with it and the callback is not run.
void BackupImportDialog::ask(QWidget *parent, bool isPt, const Summary &s, std::function<void(Answer)> done)
{
    auto t = [isPt](const char *pt, const char *en) { return QString::fromUtf8(isPt ? pt : en); };
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("backupImportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t("Confirmar importação", "Confirm import"));
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    auto *col = new QVBoxLayout(dialog);
    auto *heading = new QLabel(t("Confirmar importação", "Confirm import"), dialog);
    QFont hf = heading->font();
    hf.setWeight(QFont::Bold);
    hf.setPointSizeF(hf.pointSizeF() * 1.15);
    heading->setFont(hf);
    col->addWidget(heading);
    auto *summary = new QLabel(lines(s, isPt).join(QLatin1Char('\n')), dialog);
    summary->setObjectName(QStringLiteral("backupImportSummary"));
    // The text includes values read from the backup. Plain text shows them literally and also
    // keeps the line breaks that join the lines.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(summary);
    col->addSpacing(4);
    auto *note = new QLabel(t("Ao importar, os clientes serão restaurados/atualizados por ID (upsert).",
                              "Import will restore/update clients by ID (upsert)."),
                            dialog);
    note->setWordWrap(true);
    col->addWidget(note);

    // Both stay null when their choice is not offered; the finished handler tests for that.
    QCheckBox *restore = nullptr;
    QCheckBox *useBackupFolder = nullptr;
    if (s.hasSettings) {
        restore = new QCheckBox(t("Restaurar definições de backup", "Restore backup settings"), dialog);
        restore->setObjectName(QStringLiteral("backupImportRestoreSettings"));
        restore->setChecked(true);
        col->addWidget(restore);
        auto *what = new QLabel(t("Pasta, auto-backup, limpeza e encriptação.", "Folder, auto-backup, cleanup and encryption."),
                                dialog);
        what->setWordWrap(true);
        what->setForegroundRole(QPalette::PlaceholderText);
        col->addWidget(what);
        // A folder as the user may have typed it: plain text, wrapped.
        auto folderLine = [dialog, col](const QString &text, const QString &name) {
            auto *line = new QLabel(text, dialog);
            line->setObjectName(name);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            col->addWidget(line);
            return line;
        };
        // Both folders are shown: the base folder also places the attachments and the exports.
        QLabel *folder = folderLine(t("Pasta de backups atual: ", "Current backup folder: ")
                                        + QDir::toNativeSeparators(s.currentFolder),
                                    QStringLiteral("backupImportFolder"));
        // The backup's folder is offered only when it was found here and differs from the current
        // one. cleanPath() makes "C:/Backups/" and "C:/Backups" equal, so a trailing slash alone
        // does not raise the question.
        const bool offered = s.folderFromBackup && !s.folderToRestore.isEmpty()
            && QDir::cleanPath(s.folderToRestore) != QDir::cleanPath(s.currentFolder);
        if (offered) {
            QLabel *theirs = folderLine(t("Pasta do backup: ", "The backup's folder: ")
                                            + QDir::toNativeSeparators(s.folderToRestore),
                                        QStringLiteral("backupImportBackupFolder"));
            useBackupFolder = new QCheckBox(t("Usar a pasta do backup (os anexos e as exportações mudam com ela)",
                                              "Use the backup's folder (attachments and exports move along)"),
                                            dialog);
            useBackupFolder->setObjectName(QStringLiteral("backupImportUseBackupFolder"));
            // Starts unticked, so restoring the settings does not by itself replace the base
            // folder.
            useBackupFolder->setChecked(false);
            col->addWidget(useBackupFolder);
            // Unticking the restore greys these out but does not clear the folder's tick, so the
            // answer below has to combine both boxes.
            QObject::connect(restore, &QCheckBox::toggled, theirs, &QWidget::setEnabled);
            QObject::connect(restore, &QCheckBox::toggled, useBackupFolder, &QWidget::setEnabled);
        } else if (!s.backupFolderText.isEmpty() && !s.folderFromBackup) {
            folderLine(t("A pasta do backup, ", "The backup's folder, ") + s.backupFolderText
                           + t(", não existe neste computador: a atual fica.",
                               ", does not exist on this computer: the current one stays."),
                       QStringLiteral("backupImportBackupFolder"));
        }
        QObject::connect(restore, &QCheckBox::toggled, folder, &QWidget::setEnabled);
    }

    QDialogButtonBox *buttons = makeDialogButtons(
        dialog,
        {{QStringLiteral("backupImportCancel"), t("Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("backupImportConfirm"), t("Importar", "Import"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("backupImportConfirm"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("backupImportCancel"));
    QPushButton *confirm = dialogButton(buttons, QStringLiteral("backupImportConfirm"));
    col->addWidget(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<QWidget> alive(parent);
    // The handler reads the checkboxes, which are children of the dialog. They still exist here,
    // because finished is sent before the deferred deletion of WA_DeleteOnClose takes place.
    QObject::connect(dialog, &QDialog::finished, dialog, [alive, restore, useBackupFolder, done](int result) {
        Answer answer;
        answer.confirmed = result == QDialog::Accepted;
        // Filled in on a cancel too, so the receiver has to look at confirmed before the other
        // two.
        answer.restoreSettings = restore && restore->isChecked();
        // A folder tick left behind a greyed-out box does not count.
        answer.useBackupFolder = answer.restoreSettings && useBackupFolder && useBackupFolder->isChecked();
        if (alive && done)
            done(answer);
    });
    dialog->open();
}

} // namespace folvarin
