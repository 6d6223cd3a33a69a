#pragma once

#include "app/auth_field.h"
#include "app/signup_rules.h"
#include "platform/services.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace folvarin {

// Creates an account with the person's and the company's details; Portuguese only.
class AuthSignupForm : public QWidget
{
    Q_OBJECT
public:
    AuthSignupForm(const Services &services, std::function<void()> onDone, QWidget *parent = nullptr);

    void _signup();
    bool isBusy() const { return m_busy; }
    SignupFields fields() const;

    // The fields in screen order.
    QList<AuthField *> fieldWidgets() const { return m_fields; }

    static AuthField *_field(const QString &label, AuthField::Keyboard keyboard = AuthField::Keyboard::Text,
                             bool obscure = false, QWidget *parent = nullptr);

private:
    void redraw();

    Services m_services;
    std::function<void()> m_onDone;
    bool m_busy = false;
    QList<AuthField *> m_fields;
    QPushButton *m_button;
};

} // namespace folvarin
