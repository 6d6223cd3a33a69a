#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace folvarin {

struct Services;

// The shell's side of the account data export: runs it, tells the user the outcome and shows the
// file in the file manager. Nothing is shown once `shell` has closed.
class AccountExportFlow
{
public:
    AccountExportFlow() = delete;

    // `done` runs when the export has ended (not at all when the shell has closed meanwhile).
    static void run(QWidget *shell, const Services &services, std::function<void()> done = {});

    static QString noSessionText(bool isPt);
    static QString completedText(bool isPt);
    // The file was written but could not be shown: where it is.
    static QString completedAtText(bool isPt, const QString &path);
    static QString failedText(bool isPt);
};

} // namespace folvarin
