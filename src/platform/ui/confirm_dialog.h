#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace folvarin {

// A yes/no question that does not block the event loop. Escape, the window's close button or
// any other way out than the main button answers no.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    // A `destructive` question keeps Enter and the first focus on its no.
    ConfirmDialog(const QString &title, const QString &text, const QString &noText,
                  const QString &yesText, QWidget *parent, bool destructive = false);

    // Opens the dialog window-modal over `parent`; `done` runs once with the answer, only while
    // `parent` lives. Returns the dialog (it deletes itself when closed).
    static ConfirmDialog *ask(QWidget *parent, const QString &title, const QString &text,
                              const QString &noText, const QString &yesText,
                              std::function<void(bool)> done, bool destructive = false);

    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }

private:
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};

} // namespace folvarin
