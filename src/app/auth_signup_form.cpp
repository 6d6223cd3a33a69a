/*
 * Builds a column of labelled inputs from a fixed table and opens an account from what they hold.
 * A click on the button or Enter in the last field leads to _signup(), which reads the fields by
 * position and lets SignupRules stop a bad form with a toast. A good form makes two backend calls
 * in turn: signUp(), then the confirmation resend. m_busy bars a second request from the first
 * call until a refusal or the resend's answer clears it, and redraw() shows that state on the
 * button. The callbacks reach the form through a QPointer because it may be destroyed before they
 * run.
 */
#include "app/auth_signup_form.h"

#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/ui/toast.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

struct FieldSpec {
    const char *label;
    const char *name;
    AuthField::Keyboard keyboard;
    bool obscure;
};

// The row order is both the screen order and the index order fields() reads by, so a row added,
// moved or removed here needs the same change there. The last row also takes the Enter key.
const FieldSpec kFields[] = {
    {"Nome completo", "signupFullName", AuthField::Keyboard::Text, false},
    {"Localidade", "signupLocality", AuthField::Keyboard::Text, false},
    {"Nome da empresa", "signupCompanyName", AuthField::Keyboard::Text, false},
    {"NIF da empresa", "signupCompanyNif", AuthField::Keyboard::Numbers, false},
    {"Contacto (telefone)", "signupPhone", AuthField::Keyboard::Text, false},
    {"Setor de atividade", "signupSector", AuthField::Keyboard::Text, false},
    {"Nº de funcionários", "signupEmployees", AuthField::Keyboard::Numbers, false},
    {"Email", "signupEmail", AuthField::Keyboard::Email, false},
    {"Palavra-passe", "signupPassword", AuthField::Keyboard::Text, true},
};

} // namespace

AuthField *AuthSignupForm::_field(const QString &label, AuthField::Keyboard keyboard, bool obscure, QWidget *parent)
{
    return new AuthField(label, keyboard, obscure, parent);
}

AuthSignupForm::AuthSignupForm(const Services &services, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_onDone(std::move(onDone))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("authSignupForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const FieldSpec &spec : kFields) {
        AuthField *f = _field(QString::fromUtf8(spec.label), spec.keyboard, spec.obscure, this);
        f->edit()->setObjectName(QString::fromLatin1(spec.name));
        m_fields.append(f);
        layout->addWidget(f);
    }
    m_button->setObjectName(QStringLiteral("signupButton"));
    m_button->setMinimumHeight(40);
    layout->addSpacing(4);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &AuthSignupForm::_signup);
    // Enter in the last field sends the form, as it does on the sign-in form.
    connect(m_fields.last()->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            _signup();
    });
    redraw();
}

SignupFields AuthSignupForm::fields() const
{
    // Positions follow kFields: index 3 is the NIF row and index 8, the last, the password.
    SignupFields f;
    f.fullName = m_fields.at(0)->text();
    f.locality = m_fields.at(1)->text();
    f.companyName = m_fields.at(2)->text();
    f.companyNif = m_fields.at(3)->text();
    f.phone = m_fields.at(4)->text();
    f.sector = m_fields.at(5)->text();
    f.employees = m_fields.at(6)->text();
    f.email = m_fields.at(7)->text();
    f.password = m_fields.at(8)->text();
    return f;
}

void AuthSignupForm::redraw()
{
    m_button->setText(m_busy ? QStringLiteral("Aguarda...") : QStringLiteral("Criar conta"));
    m_button->setEnabled(!m_busy);
}

void AuthSignupForm::_signup()
{
    if (m_busy)
        return;
    const SignupFields f = fields();
    if (const auto problem = SignupRules::firstProblem(f)) {
        showToast(this, *problem);
        return;
    }
    // Tested before m_busy is set, so a form without a backend does not stay locked.
    Backend *backend = m_services.backend;
    if (!backend)
        return;
    m_busy = true;
    redraw();

    // One trimmed copy serves both calls, so the resend goes to the very address that was signed
    // up.
    const QString email = f.email.trimmed();
    const QString redirect = m_services.config.signupConfirmUrl;
    QPointer<AuthSignupForm> self(this);
    // The backend is the context so the confirmation resend still goes out if the form has gone.
    backend->signUp(email, f.password, SignupRules::userMetadata(f), redirect, backend,
                    [self, backend, email, redirect](Result<Session> r) {
        if (!r.ok()) {
            if (self) {
                showToast(self, backendErrorText(SignupRules::refusalText(*r.error), backend));
                self->m_busy = false;
                self->redraw();
            }
            return;
        }
        // Read here and captured by value, so the inner callback can choose its message without
        // touching the backend.
        const bool readyAtOnce = backend->confirmsSignUpAtOnce();
        // The resend's result is left unnamed: the account exists by now, so the form reports
        // success whatever the answer.
        backend->resendSignUpConfirmation(email, redirect, backend, [self, readyAtOnce](Result<Unit>) {
            if (!self)
                return;
            self->m_busy = false;
            self->redraw();
            if (!self->isVisible())
                return; // the gate has moved on (a session opened at sign-up)
            // A store that confirms accounts at once sends no mail to wait for.
            showToast(self, readyAtOnce
                                ? QStringLiteral("Conta criada! Já podes entrar com o teu email e palavra-passe.")
                                : QStringLiteral("Conta criada! Confirma o email para poderes entrar."));
            // Called last, once the form is usable again; the test is needed because calling an
            // empty std::function throws.
            if (self->m_onDone)
                self->m_onDone();
        });
    });
}

} // namespace folvarin
