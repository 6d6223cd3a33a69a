#include "app/folvarin_app.h"

#include "app/app_theme.h"
#include "app/auth_gate.h"
#include "app/theme_cross_fade.h"
#include "platform/ui/scroll_area_accessible.h"
#include "platform/ui/ui_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

namespace folvarin {

FolvarinApp::FolvarinApp(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("folvarinApp"));
    // Before any page is read by a screen reader.
    installScrollAreaAccessibility();
    if (!m_services.ui)
        m_services.ui = new UiState(this);

    // The toolkit's own texts (standard dialogs, pickers) stay English whatever the page language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(m_services.ui->isDark());
    // Qt tells the open window of the new palette by a posted event: taken now, while this window
    // holds no pages yet, not after the shell is built, when every page would restyle again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    connect(m_services.ui, &UiState::themeChanged, this, [](bool dark) { AppTheme::apply(dark); });

    m_gate = new AuthGate(m_services, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);

    // Over the gate, outside the layout; it shows only while a change of theme fades.
    m_fade = new ThemeCrossFade(this);
    connect(m_services.ui, &UiState::themeAboutToChange, m_fade, &ThemeCrossFade::holdCurrentLook);
}

void FolvarinApp::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // A widget with a style sheet takes no palette from its parent, and Qt resolves it against the
    // window before the window has the new theme: styled anew here, parents first (a repolish
    // covers the children of each), every such widget takes the new colours.
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString sheet = w->styleSheet();
        if (!sheet.isEmpty())
            w->setStyleSheet(sheet);
    }
}

void FolvarinApp::toggleTheme()
{
    m_services.ui->setDark(!m_services.ui->isDark());
}

void FolvarinApp::setLang(AppLang lang)
{
    m_services.ui->setLang(lang);
}

} // namespace folvarin
