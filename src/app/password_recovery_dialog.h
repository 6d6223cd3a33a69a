#pragma once

#include "model/app_lang.h"
#include "platform/services.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace folvarin {

class AuthField;

// Asks for a recovery e-mail, then opens a short session from what the e-mail brought, sets the
// new password and signs out again. Shown above the whole window; a click outside closes it.
class _PasswordRecoveryDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens the dialog over `anchor`'s window, which owns it (it outlives the form that opened it).
    static _PasswordRecoveryDialog *open(const Services &services, AppLang lang, QWidget *anchor);

    _PasswordRecoveryDialog(const Services &services, AppLang lang, QWidget *window);

    void _sendEmail();
    void _applyNewPassword();
    void closeDialog();

    bool isCodeStage() const { return m_codeStage; }
    bool isSending() const { return m_sending; }
    bool isApplying() const { return m_applying; }
    bool isClosed() const { return m_closed; }
    QString message() const { return m_message; }

    AuthField *emailField() const { return m_email; }
    QPlainTextEdit *pastedField() const { return m_pasted; }
    AuthField *passwordField() const { return m_password; }
    AuthField *confirmationField() const { return m_confirmation; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void redraw();
    void fail(const QString &errorText);
    void finishApplied();

    Services m_services;
    AppLang m_lang;
    bool m_sending = false;
    bool m_applying = false;
    bool m_codeStage = false;
    bool m_closed = false;
    QString m_message;

    QFrame *m_panel;
    QWidget *m_scroll;
    QWidget *m_content;
    AuthField *m_email;
    QPushButton *m_send;
    QWidget *m_codeBox;
    QLabel *m_pastedLabel;
    QPlainTextEdit *m_pasted;
    AuthField *m_password;
    AuthField *m_confirmation;
    QLabel *m_messageLabel;
    QPushButton *m_close;
    QPushButton *m_apply;
};

} // namespace folvarin
