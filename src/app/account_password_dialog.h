#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

namespace folvarin {

// The three fields of a password change (current, new, confirmation), hidden at first; the eye
// at the end of the first shows or hides all three. Closed only by its buttons or Escape.
class AccountPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    AccountPasswordDialog(bool isPt, QWidget *parent);

    QString currentPassword() const;
    QString newPassword() const;
    QString confirmation() const;
    bool passwordsVisible() const { return m_visible; }
    void setPasswordsVisible(bool visible);

    QLineEdit *currentField() const { return m_current; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *confirmField() const { return m_confirm; }
    QAction *visibilityToggle() const { return m_toggle; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *addField(const QString &label, const QString &name);

    bool m_isPt;
    bool m_visible = false;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QAction *m_toggle = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace folvarin
