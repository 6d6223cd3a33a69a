#pragma once

#include "model/app_lang.h"
#include "platform/services.h"

#include <QWidget>

namespace folvarin {

class AuthGate;
class ThemeCrossFade;

// The root of the window's content below the update gate: owns the theme and the language (every
// start is dark and Portuguese) and shows the authentication gate.
class FolvarinApp : public QWidget
{
    Q_OBJECT
public:
    // `services.ui` may be null: the application then keeps a state of its own.
    explicit FolvarinApp(const Services &services, QWidget *parent = nullptr);

    void toggleTheme();
    void setLang(AppLang lang);

    UiState *uiState() const { return m_services.ui; }
    AuthGate *authGate() const { return m_gate; }
    ThemeCrossFade *themeFade() const { return m_fade; }

protected:
    void changeEvent(QEvent *event) override;

private:
    Services m_services;
    AuthGate *m_gate;
    ThemeCrossFade *m_fade;
};

} // namespace folvarin
