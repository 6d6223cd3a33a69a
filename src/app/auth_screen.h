#pragma once

#include "app/auth_login_form.h"
#include "app/auth_signup_form.h"
#include "platform/services.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace folvarin {

class _LangPill;

// The sign-in screen: one card holding the login form or the sign-up form, the language pill and
// the logo.
class AuthScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AuthScreen(const Services &services, QWidget *parent = nullptr);

    bool isLoginMode() const { return m_loginMode; }
    void toggleMode();

    AuthLoginForm *loginForm() const { return m_login; }
    AuthSignupForm *signupForm() const { return m_signup; }
    _LangPill *langPill() const { return m_pill; }

    // Height the logo may take in a window of `windowHeight` units (negative: unbounded).
    static int logoMaxHeight(int windowHeight);
    // The box, in device pixels, the logo is scaled to fit in such a window.
    static QSize logoBox(int windowHeight, qreal dpr);
    int shownLogoHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void retranslate();
    void buildForm();
    void updateLogo();

    Services m_services;
    bool m_loginMode = true;

    QWidget *m_card;
    _LangPill *m_pill;
    QLabel *m_logo;
    QLabel *m_product;
    QLabel *m_modeTitle;
    QVBoxLayout *m_formSlot;
    QPointer<AuthLoginForm> m_login;
    QPointer<AuthSignupForm> m_signup;
    QPushButton *m_toggle;
    int m_logoHeight = 0;
    // What the logo shown was scaled for.
    QSize m_logoBox;
    qreal m_logoDpr = 0;
};

} // namespace folvarin
