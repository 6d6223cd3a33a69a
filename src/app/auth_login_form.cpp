/*
 * Collects an e-mail and password, sends them to the backend and shows progress or an error.
 * _login() sets the busy flag and the error text, and redraw() turns those two into button states
 * and label text, so each change of either is followed by a redraw. Success shows nothing here,
 * because the session itself makes the surrounding gate swap the page. The reply can arrive after
 * this form is gone, so its handler checks for that before touching the form.
 */
#include "app/auth_login_form.h"

#include "app/app_theme.h"
#include "app/auth_field.h"
#include "app/password_recovery_dialog.h"
#include "platform/backend/backend.h"
#include "platform/ui/ui_state.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

AuthLoginForm::AuthLoginForm(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_email(new AuthField(QStringLiteral("Email"), AuthField::Keyboard::Email, false, this))
    , m_password(new AuthField(QString(), AuthField::Keyboard::Text, true, this))
    , m_errorLabel(new QLabel(this))
    , m_signIn(new QPushButton(this))
    , m_forgot(new QPushButton(this))
{
    setObjectName(QStringLiteral("authLoginForm"));
    m_email->edit()->setObjectName(QStringLiteral("loginEmail"));
    m_password->edit()->setObjectName(QStringLiteral("loginPassword"));
    m_errorLabel->setObjectName(QStringLiteral("loginError"));
    m_signIn->setObjectName(QStringLiteral("loginButton"));
    m_forgot->setObjectName(QStringLiteral("forgotPasswordButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_email);
    layout->addWidget(m_password);

    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // Plain text keeps the label from reading markup in a message.
    m_errorLabel->setTextFormat(Qt::PlainText);
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, AppTheme::errorColour(true));
    m_errorLabel->setPalette(red);
    layout->addWidget(m_errorLabel);

    m_signIn->setMinimumHeight(40);
    m_signIn->setDefault(true);
    layout->addWidget(m_signIn);
    m_forgot->setFlat(true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_forgot, 0, Qt::AlignHCenter);

    connect(m_signIn, &QPushButton::clicked, this, &AuthLoginForm::_login);
    // A default button answers Return only inside a dialog, so the password field is connected
    // separately.
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            _login();
    });
    connect(m_forgot, &QPushButton::clicked, this, &AuthLoginForm::openRecovery);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &AuthLoginForm::retranslate);
    // The password caption and both buttons are created without text and get it here, which also
    // hides the empty error label.
    retranslate();
}

QString AuthLoginForm::t(const char *pt, const char *en) const
{
    // Portuguese is the fallback when there is no UI state.
    const bool isPt = !m_services.ui || m_services.ui->isPt();
    return QString::fromUtf8(isPt ? pt : en);
}

void AuthLoginForm::retranslate()
{
    m_password->setLabel(t("Palavra-passe", "Password"));
    m_forgot->setText(t("Esqueci-me da palavra-passe", "Forgot password"));
    // An error already shown follows the language too.
    if (!m_error.isEmpty())
        m_error = t("Email ou palavra-passe incorretos.", "Invalid email or password.");
    // The sign-in button's text depends on the busy flag, so redraw() sets it rather than this
    // method.
    redraw();
}

void AuthLoginForm::redraw()
{
    m_signIn->setText(m_busy ? t("Aguarda...", "Please wait...") : t("Entrar", "Sign in"));
    m_signIn->setEnabled(!m_busy);
    m_forgot->setEnabled(!m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

void AuthLoginForm::_login()
{
    // Public callers can come here directly, so a second request is stopped here as well as by the
    // disabled button.
    if (m_busy)
        return;
    m_busy = true;
    // The old error disappears while the new attempt runs.
    m_error.clear();
    redraw();

    Backend *backend = m_services.backend;
    // With no backend the attempt fails at once, and busy is released so that the user can try
    // again.
    if (!backend) {
        m_busy = false;
        m_error = t("Email ou palavra-passe incorretos.", "Invalid email or password.");
        redraw();
        return;
    }
    // The backend is the context: the last-login write must go out even when the gate has already
    // replaced this form with the shell.
    QPointer<AuthLoginForm> self(this);
    // Spaces around the e-mail are dropped, but the password is sent exactly as typed, since a
    // space may belong to it.
    backend->signInWithPassword(m_email->text().trimmed(), m_password->text(), backend,
                                [self, backend](Result<Session> r) {
        // A profile row can be addressed only by user id, so a session without one skips the write
        // and still counts as a login.
        if (r.ok() && !r.value.userId.isEmpty()) {
            Json values = Json::object();
            // UTC with milliseconds, so the stored time does not depend on the computer's time
            // zone.
            values["last_login_at"] =
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
            backend->update(QStringLiteral("profiles"), values,
                            {Filter{Filter::Op::Eq, QStringLiteral("id"), Json(r.value.userId.toStdString())}},
                            backend, [](Result<Json>) { /* the login counts whatever this answers */ });
        }
        // From here on the form's own members are used, so a deleted form ends the handler.
        if (!self)
            return;
        // Each failed sign-in gives the same text, which is why retranslate() can rebuild it
        // without knowing the cause.
        if (!r.ok())
            self->m_error = self->t("Email ou palavra-passe incorretos.", "Invalid email or password.");
        // Busy is released after success too, in case the form stays on screen.
        self->m_busy = false;
        self->redraw();
    });
}

void AuthLoginForm::openRecovery()
{
    // The language is read at the click, so the dialog opens in the one now shown.
    const AppLang lang = m_services.ui ? m_services.ui->lang() : AppLang::pt;
    _PasswordRecoveryDialog::open(m_services, lang, this);
}

} // namespace folvarin
