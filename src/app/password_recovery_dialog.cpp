/*
 * Runs password recovery in two stages on a dark scrim laid over the host window. _sendEmail asks
 * the backend for the e-mail and, on success, moves to the code stage; _applyNewPassword then
 * opens a session from the pasted text, sets the password and signs out. The steps change only
 * flags and m_message, and redraw turns these into visible widgets, button texts and panel size,
 * so a change that should be seen needs a redraw after it. m_sending and m_applying hold off a
 * second request while one runs, and m_closed keeps late answers from touching a dialog that is
 * going away.
 */
#include "app/password_recovery_dialog.h"

#include "app/auth_field.h"
#include "app/recovery_rules.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/ui/toast.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

_PasswordRecoveryDialog *_PasswordRecoveryDialog::open(const Services &services, AppLang lang, QWidget *anchor)
{
    // Without an anchor the dialog has no parent: it becomes a window of its own, follows no
    // resize and shows no final toast.
    QWidget *host = anchor ? anchor->window() : nullptr;
    auto *dialog = new _PasswordRecoveryDialog(services, lang, host);
    dialog->show();
    dialog->raise();
    dialog->m_email->edit()->setFocus();
    return dialog;
}

_PasswordRecoveryDialog::_PasswordRecoveryDialog(const Services &services, AppLang lang, QWidget *window)
    : QWidget(window)
    , m_services(services)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("passwordRecoveryDialog"));
    // close() ends the object's life, so a caller that keeps the pointer from open() must drop it
    // on closed() or hold it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the dialog itself hold the keyboard focus, so Escape reaches keyPressEvent even when no
    // field has it.
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("recoveryPanel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    // A child widget paints no background of its own by default, and the scrim would show through
    // the panel.
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedWidth(460);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(24, 20, 24, 16);
    panelLayout->setSpacing(12);

    auto *title = new QLabel(t("Recuperar palavra-passe", "Password recovery"), m_panel);
    title->setObjectName(QStringLiteral("recoveryTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    title->setFont(tf);
    panelLayout->addWidget(title);

    auto *scroll = new QScrollArea(m_panel);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_content = content;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    m_email = new AuthField(t("Email da conta", "Account email"), AuthField::Keyboard::Email, false, content);
    m_email->edit()->setObjectName(QStringLiteral("recoveryEmail"));
    m_email->edit()->setPlaceholderText(t("ex.: geral@empresa.pt", "e.g. geral@empresa.pt"));
    col->addWidget(m_email);

    m_send = new QPushButton(content);
    m_send->setObjectName(QStringLiteral("recoverySendButton"));
    col->addWidget(m_send, 0, Qt::AlignRight);

    m_codeBox = new QWidget(content);
    auto *codeCol = new QVBoxLayout(m_codeBox);
    codeCol->setContentsMargins(0, 0, 0, 0);
    codeCol->setSpacing(10);
    auto *divider = new QFrame(m_codeBox);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    codeCol->addWidget(divider);
    m_pastedLabel = new QLabel(t("Link final ou código", "Final link or code"), m_codeBox);
    QFont small = m_pastedLabel->font();
    small.setPixelSize(12);
    m_pastedLabel->setFont(small);
    codeCol->addWidget(m_pastedLabel);
    m_pasted = new QPlainTextEdit(m_codeBox);
    m_pasted->setObjectName(QStringLiteral("recoveryPasted"));
    m_pasted->setPlaceholderText(
        t("Cola o link (ou o código) recebido no email. Se clicares no link e abrir no browser, copia o URL final.",
          "Paste the link (or code) from the email. If you open the link in a browser, copy the final URL."));
    // Tab moves on to the password field instead of putting a tab character into the pasted text.
    m_pasted->setTabChangesFocus(true);
    const QFontMetrics fm(m_pasted->font());
    // Room for three lines, as links are long: with a line spacing of 17 the box is 67 pixels
    // high.
    m_pasted->setFixedHeight(fm.lineSpacing() * 3 + 16);
    m_pastedLabel->setBuddy(m_pasted);
    codeCol->addWidget(m_pasted);
    m_password = new AuthField(t("Nova palavra-passe", "New password"), AuthField::Keyboard::Text, true, m_codeBox);
    m_password->edit()->setObjectName(QStringLiteral("recoveryPassword"));
    codeCol->addWidget(m_password);
    m_confirmation =
        new AuthField(t("Confirmar palavra-passe", "Confirm password"), AuthField::Keyboard::Text, true, m_codeBox);
    m_confirmation->edit()->setObjectName(QStringLiteral("recoveryConfirmation"));
    codeCol->addWidget(m_confirmation);
    col->addWidget(m_codeBox);

    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("recoveryMessage"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    // The message can carry error text that came from the backend, which must be shown as it is
    // and not read as markup.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_messageLabel);
    col->addStretch(1);
    scroll->setWidget(content);
    panelLayout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new QPushButton(t("Fechar", "Close"), m_panel);
    m_close->setObjectName(QStringLiteral("recoveryCloseButton"));
    m_close->setFlat(true);
    actions->addWidget(m_close);
    m_apply = new QPushButton(m_panel);
    m_apply->setObjectName(QStringLiteral("recoveryApplyButton"));
    actions->addWidget(m_apply);
    panelLayout->addLayout(actions);

    connect(m_send, &QPushButton::clicked, this, &_PasswordRecoveryDialog::_sendEmail);
    connect(m_apply, &QPushButton::clicked, this, &_PasswordRecoveryDialog::_applyNewPassword);
    connect(m_close, &QPushButton::clicked, this, &_PasswordRecoveryDialog::closeDialog);

    if (window) {
        // No layout manages the dialog, so it watches the window's resizes to keep covering it.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    redraw();
}

QString _PasswordRecoveryDialog::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

bool _PasswordRecoveryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the window still handles
    // its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        redraw();
    }
    return QWidget::eventFilter(watched, event);
}

void _PasswordRecoveryDialog::mousePressEvent(QMouseEvent *event)
{
    // The scrim around the panel: a click there dismisses the dialog.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        closeDialog();
        return;
    }
    QWidget::mousePressEvent(event);
}

void _PasswordRecoveryDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void _PasswordRecoveryDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void _PasswordRecoveryDialog::closeDialog()
{
    // A click outside, Escape, the Close button and finishApplied all end here, and closed() must
    // go out only once.
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls closeDialog again returns at once.
    m_closed = true;
    Q_EMIT closed();
    close(); // deletes on close
}

void _PasswordRecoveryDialog::redraw()
{
    // The send button gives way to the code box and the apply button. The email field stays
    // visible in both stages, because the second one needs the address too.
    m_send->setVisible(!m_codeStage);
    m_send->setText(m_sending ? t("A enviar...", "Sending...") : t("Enviar email", "Send email"));
    m_send->setEnabled(!m_sending);
    m_codeBox->setVisible(m_codeStage);
    m_apply->setVisible(m_codeStage);
    m_apply->setText(m_applying ? t("A confirmar...", "Confirming...") : t("Atualizar palavra-passe", "Update password"));
    m_apply->setEnabled(!m_applying);
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());

    // Centred, at most the window's height less a margin; the content scrolls inside.
    const int want = m_panel->sizeHint().height() - m_scroll->sizeHint().height() + m_content->sizeHint().height() + 4;
    // `want` swaps the scroll area's own size hint for the full height of its content. With hints
    // of 400 for the panel, 250 for the scroll area and 380 for the content it is 534; in a window
    // 500 high the limit is 452, so the panel gets 452 and the content scrolls. The limit never
    // drops below 200, even in a very low window.
    const int h = qMin(want, qMax(200, height() - 48));
    m_panel->setFixedHeight(h);
    m_panel->move((width() - m_panel->width()) / 2, (height() - h) / 2);
}

void _PasswordRecoveryDialog::_sendEmail()
{
    if (m_sending)
        return;
    const QString email = m_email->text().trimmed();
    if (const auto problem = RecoveryRules::emailProblem(email, m_lang == AppLang::pt)) {
        m_message = *problem;
        redraw();
        return;
    }
    // Checked before m_sending is set, since without a backend no answer would come to enable the
    // button again.
    Backend *backend = m_services.backend;
    if (!backend)
        return;
    m_sending = true;
    m_message.clear();
    redraw();
    backend->resetPasswordForEmail(email, this, [this](Result<Unit> r) {
        // Closing only schedules the deletion, so an answer can still find the dialog alive but
        // already closed.
        if (m_closed)
            return;
        // Only a success moves to the code stage, and nothing moves back from it. After a failure
        // the send button is enabled again and the user can retry with the same or another
        // address.
        if (r.ok()) {
            m_codeStage = true;
            m_message = t("Enviámos um email de recuperação. Abre o email e cola aqui o link final (ou o código, se "
                          "receberes um).",
                          "We sent a recovery email. Open it and paste here the final link (or the code, if you "
                          "receive one).");
        } else {
            m_message = t("Erro ao enviar: ", "Failed to send: ") + backendErrorText(*r.error, m_services.backend);
        }
        m_sending = false;
        redraw();
        // Comes after redraw, because the box that holds this field is hidden until then.
        if (m_codeStage)
            m_pasted->setFocus();
    });
}

// Common end of every failed step of _applyNewPassword: it frees the apply button and leaves the
// fields filled in for another try. It touches widgets, so callers first make sure that the dialog
// is still open.
void _PasswordRecoveryDialog::fail(const QString &errorText)
{
    m_applying = false;
    m_message = t("Não foi possível recuperar: ", "Recovery failed: ") + backendErrorText(errorText, m_services.backend);
    redraw();
}

void _PasswordRecoveryDialog::_applyNewPassword()
{
    if (m_applying)
        return;
    const QString email = m_email->text().trimmed();
    const QString pasted = m_pasted->toPlainText().trimmed();
    const QString password = m_password->text();
    // The address is checked again because its field can still be edited after the e-mail was
    // sent.
    if (const auto problem = RecoveryRules::applyProblem(email, pasted, password, m_confirmation->text(),
                                                         m_lang == AppLang::pt)) {
        m_message = *problem;
        redraw();
        return;
    }
    Backend *backend = m_services.backend;
    if (!backend)
        return;
    m_applying = true;
    m_message.clear();
    redraw();

    // Once a session is open the chain runs to its sign-out even if the dialog is closed meanwhile,
    // so the backend is the context; the dialog is only touched while it is still open.
    QPointer<_PasswordRecoveryDialog> self(this);
    // Gives the dialog only while it can be used: QPointer covers the time after its deletion,
    // m_closed the gap between closing and deletion. Each callback must ask anew, as the answer
    // can change between two steps.
    auto open = [self]() -> _PasswordRecoveryDialog * {
        return (self && !self->m_closed) ? self.data() : nullptr;
    };
    // Built from the address as it is now. The field stays editable during the requests, and both
    // the comparison and this message must keep to the address that was submitted.
    const QString wrongAccount = t("o link colado pertence a outra conta, não a ", "the pasted link belongs to another "
                                                                                 "account, not ")
        + email + QStringLiteral(".");

    // Both ways of opening a session continue here. The password is captured by value, since the
    // field it came from may be gone when the session opens. Signing out waits for the update to
    // succeed, because the update needs the open session.
    auto setPassword = [backend, password, open](const Session &) {
        backend->updatePassword(password, backend, [backend, open](Result<Unit> upd) {
            if (!upd.ok()) {
                // The session stays open and the password unchanged: the message says why.
                if (auto *d = open())
                    d->fail(upd.error->message);
                return;
            }
            backend->signOut(backend, [open](Result<Unit> out) {
                auto *d = open();
                if (!d)
                    return;
                if (!out.ok()) {
                    d->fail(out.error->message);
                    return;
                }
                d->finishApplied();
            });
        });
    };

    // The pasted text decides the way in: a link ending in "#refresh_token=abc" adopts that
    // session, while a bare "123456" is sent for verification together with the address.
    const RecoveryRules::SessionSource source = RecoveryRules::sessionSource(pasted);
    if (!source.refreshToken.isEmpty()) {
        backend->setSessionFromRefreshToken(source.refreshToken, backend,
                                            [backend, email, wrongAccount, open, setPassword](Result<Session> r) {
            if (!r.ok()) {
                if (auto *d = open())
                    d->fail(r.error->message);
                return;
            }
            // A token pasted from somewhere else must not change another account's password.
            if (!RecoveryRules::sessionMatchesEmail(r.value.email, email)) {
                // Never left open, whatever the server says.
                backend->dropSession(backend, [open, wrongAccount](Result<Unit>) {
                    if (auto *d = open())
                        d->fail(wrongAccount);
                });
                return;
            }
            // Reached only when the session's address equals the submitted one, so the password is
            // set on the account the user named.
            setPassword(r.value);
        });
    } else {
        backend->verifyRecoveryCodeWithHash(email, source.code, source.tokenHash, backend,
                                            [open, setPassword](Result<Session> r) {
            if (!r.ok()) {
                if (auto *d = open())
                    d->fail(r.error->message);
                return;
            }
            setPassword(r.value);
        });
    }
}

// Runs after the sign-out succeeded and while the dialog is still open. Host and text are taken
// before closing, so nothing is read from the dialog afterwards, and the toast belongs to the host
// because it has to outlast the dialog.
void _PasswordRecoveryDialog::finishApplied()
{
    m_applying = false;
    QWidget *host = parentWidget();
    const QString done = t("Palavra-passe atualizada. Já podes entrar com a nova palavra-passe.",
                           "Password updated. You can now sign in with the new password.");
    closeDialog();
    if (host)
        showToast(host, done);
}

} // namespace folvarin
