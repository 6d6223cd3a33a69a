/*
 * Implements the backup dialog interface with modal Qt dialogs, so each call blocks until the user
 * has finished and runs its callback, if at all, before returning.
 */
#pragma once

#include "backup/backup_file_dialogs.h"

namespace folvarin {

// The dialogs of the desktop (QFileDialog).
class DesktopBackupFileDialogs : public BackupFileDialogs
{
public:
    void _windowsPickFolderDialog(QWidget *parent, const QString &currentFolder, bool isPt, Answer done) override;
    void _windowsSaveFileDialog(QWidget *parent, const QString &suggestedPath, bool isPt, Answer done) override;
    void openFileDialog(QWidget *parent, const QString &folder, bool isPt, Answer done) override;
};

} // namespace folvarin
