#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace folvarin {

// The backup password prompt: a title, a message and a hidden field labelled "Password".
// A click outside it or "Cancelar" gives no answer; "OK" gives the field's text trimmed.
// A password being set (`twice`) is typed again in a second field, and OK refuses a mismatch:
// a typo would make every backup it enciphers unrestorable.
class BackupPasswordDialog
{
public:
    BackupPasswordDialog() = delete;

    // `done` runs only while `parent` lives.
    static void ask(QWidget *parent, bool isPt, const QString &title, const QString &message,
                    std::function<void(std::optional<QString>)> done, bool twice = false);
};

} // namespace folvarin
