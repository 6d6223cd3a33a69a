#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace folvarin {

// The platform's three file dialogs as the backup page uses them; each gives a path or no
// answer. Tests answer them without a window.
class BackupFileDialogs
{
public:
    using Answer = std::function<void(std::optional<QString>)>;

    virtual ~BackupFileDialogs() = default;
    // The base backup folder ("Escolher pasta").
    virtual void _windowsPickFolderDialog(QWidget *parent, const QString &currentFolder, bool isPt, Answer done) = 0;
    // Where "Guardar como..." writes, starting from the suggested path.
    virtual void _windowsSaveFileDialog(QWidget *parent, const QString &suggestedPath, bool isPt, Answer done) = 0;
    // The backup file to import.
    virtual void openFileDialog(QWidget *parent, const QString &folder, bool isPt, Answer done) = 0;
};

} // namespace folvarin
