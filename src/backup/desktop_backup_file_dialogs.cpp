/*
 * Shows the folder, save and open dialogs and hands the chosen path to a callback. Each of the
 * three methods blocks in a static QFileDialog call, then passes the result through one helper.
 * The callback therefore runs before the method returns, or not at all when the parent widget is
 * null or gone.
 */
#include "backup/desktop_backup_file_dialogs.h"

#include <QFileDialog>
#include <QPointer>

namespace folvarin {

namespace {

void answer(QWidget *parent, const QString &path, const BackupFileDialogs::Answer &done)
{
    // The dialog runs its own event loop; the page may have closed meanwhile.
    if (!parent || !done)
        return;
    // QFileDialog returns an empty string when the user cancels; the callback receives nullopt for
    // that.
    done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
}

QString backupFilter(bool isPt)
{
    return (isPt ? QStringLiteral("Backups Folvarin") : QStringLiteral("Folvarin backups"))
        + QStringLiteral(" (*.folvarin.json *.folvarin.enc *.folvarin.json.enc);;")
        + (isPt ? QStringLiteral("Todos os ficheiros (*)") : QStringLiteral("All files (*)"));
}

} // namespace

void DesktopBackupFileDialogs::_windowsPickFolderDialog(QWidget *parent, const QString &currentFolder, bool isPt,
                                                        Answer done)
{
    // QPointer turns null if the parent is deleted while the dialog is open. A raw pointer would
    // dangle and still pass the null check in answer().
    QPointer<QWidget> alive(parent);
    const QString path = QFileDialog::getExistingDirectory(
        parent, isPt ? QStringLiteral("Escolher pasta de backups") : QStringLiteral("Choose backup folder"), currentFolder);
    answer(alive, path, done);
}

void DesktopBackupFileDialogs::_windowsSaveFileDialog(QWidget *parent, const QString &suggestedPath, bool isPt,
                                                      Answer done)
{
    QPointer<QWidget> alive(parent);
    const QString path = QFileDialog::getSaveFileName(
        parent, isPt ? QStringLiteral("Guardar backup como") : QStringLiteral("Save backup as"), suggestedPath,
        backupFilter(isPt));
    answer(alive, path, done);
}

void DesktopBackupFileDialogs::openFileDialog(QWidget *parent, const QString &folder, bool isPt, Answer done)
{
    QPointer<QWidget> alive(parent);
    const QString path = QFileDialog::getOpenFileName(
        parent, isPt ? QStringLiteral("Importar backup") : QStringLiteral("Import backup"), folder, backupFilter(isPt));
    answer(alive, path, done);
}

} // namespace folvarin
