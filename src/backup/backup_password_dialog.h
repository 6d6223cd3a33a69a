#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace folvarin {

// The backup password prompt: a title, a message and a hidden field labelled "Password".
// A click outside it or "Cancelar" gives no answer; "OK" gives the field's text trimmed.
class BackupPasswordDialog
{
public:
    BackupPasswordDialog() = delete;

    // `done` runs only while `parent` lives.
    static void ask(QWidget *parent, bool isPt, const QString &title, const QString &message,
                    std::function<void(std::optional<QString>)> done);
};

} // namespace folvarin
