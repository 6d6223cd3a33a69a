#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace folvarin {

// The yes/no questions of the staff pages and of signing out. They never block the event loop,
// and any way out but the main button (Escape, the close button) answers no.
class PessoalDialogs
{
public:
    // The main button is named "dialogYes", the other "dialogNo". `answer` runs once, while the
    // dialog's parent lives. Returns the dialog (it deletes itself when closed).
    static QMessageBox *ask(QWidget *parent, const QString &objectName, const QString &title, const QString &text,
                            const QString &noText, const QString &yesText, std::function<void(bool)> answer,
                            bool destructive = false);
};

} // namespace folvarin
