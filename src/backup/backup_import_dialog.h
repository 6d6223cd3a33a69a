#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace folvarin {

// The confirmation before an import: what the file holds and whether its backup settings are
// restored too (with the folder they would set). It does not close on a click outside it.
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
        QString folderToRestore;        // the base folder the settings would set
        bool folderFromBackup = false;  // false: the backup's folder is not on this computer
        QString backupFolderText;       // the folder as the backup names it
    };

    // The lines of the summary, one per entry (tests read them).
    static QStringList lines(const Summary &summary, bool isPt);

    // `done(confirmed, restoreSettings)` runs only while `parent` lives.
    static void ask(QWidget *parent, bool isPt, const Summary &summary, std::function<void(bool, bool)> done);
};

} // namespace folvarin
