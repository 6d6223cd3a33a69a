#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace folvarin {

// The confirmation before an import: what the file holds and whether its backup settings are
// restored too. The base folder (which also places the attachments and exports) stays as it is
// unless the user picks the backup's, both shown. It does not close on a click outside it.
class BackupImportDialog
{
public:
    BackupImportDialog() = delete;

    struct Summary {
        QString fileName;
        QString exportedAt;
        QString mode;
        QString since;
        std::vector<int> years;
        int clientCount = 0;
        bool hasSettings = false;
        QString currentFolder;          // the base folder now, which the import keeps unless told
        QString folderToRestore;        // the backup's base folder, when it is on this computer
        bool folderFromBackup = false;  // false: the backup's folder is not on this computer
        QString backupFolderText;       // the folder as the backup names it
    };

    struct Answer {
        bool confirmed = false;
        bool restoreSettings = false;
        bool useBackupFolder = false; // the backup's base folder replaces the current one
    };

    // The lines of the summary, one per entry (tests read them).
    static QStringList lines(const Summary &summary, bool isPt);

    // `done` runs only while `parent` lives.
    static void ask(QWidget *parent, bool isPt, const Summary &summary, std::function<void(Answer)> done);
};

} // namespace folvarin
