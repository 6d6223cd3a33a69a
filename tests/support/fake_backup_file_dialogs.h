#pragma once

#include "backup/backup_file_dialogs.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace folvarin::test {

// The backup page's file dialogs answered by the test: each gives the answer set for it (none
// by default) on the next turn of the event loop, and records what it was asked.
// Header-only: only the backup tests, which link the backup layer, include it.
class FakeBackupFileDialogs : public BackupFileDialogs
{
public:
    std::optional<QString> folderAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    QStringList asked; // "folder:<start>", "save:<suggested>", "open:<folder>"

    void _windowsPickFolderDialog(QWidget *parent, const QString &currentFolder, bool, Answer done) override
    {
        asked << QStringLiteral("folder:") + currentFolder;
        later(parent, folderAnswer, std::move(done));
    }
    void _windowsSaveFileDialog(QWidget *parent, const QString &suggestedPath, bool, Answer done) override
    {
        asked << QStringLiteral("save:") + suggestedPath;
        later(parent, saveAnswer, std::move(done));
    }
    void openFileDialog(QWidget *parent, const QString &folder, bool, Answer done) override
    {
        asked << QStringLiteral("open:") + folder;
        later(parent, openAnswer, std::move(done));
    }

private:
    static void later(QWidget *parent, std::optional<QString> answer, Answer done)
    {
        QTimer::singleShot(0, parent, [answer, done] { done(answer); });
    }
};

} // namespace folvarin::test
