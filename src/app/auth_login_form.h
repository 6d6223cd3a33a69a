/*
 * Holds the sign-in form's state, a busy flag and an error text, beside the child widgets that
 * display it.
 */
#pragma once

#include "platform/services.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace folvarin {

class AuthField;

// E-mail and password sign-in; the authentication gate reacts to the session it opens.
class AuthLoginForm : public QWidget
{
    Q_OBJECT
public:
    explicit AuthLoginForm(const Services &services, QWidget *parent = nullptr);

    // Does nothing while an earlier request is still running.
    void _login();
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

    AuthField *emailField() const { return m_email; }
    AuthField *passwordField() const { return m_password; }

private:
    QString t(const char *pt, const char *en) const;
    void retranslate();
    void redraw();
    void openRecovery();

    Services m_services;
    // True from the start of a request until its reply is handled.
    bool m_busy = false;
    // Empty means no error, and the label is then hidden.
    QString m_error;

    AuthField *m_email;
    AuthField *m_password;
    QLabel *m_errorLabel;
    QPushButton *m_signIn;
    QPushButton *m_forgot;
};

} // namespace folvarin
