#pragma once

#include "model/app_lang.h"

#include <QObject>

namespace folvarin {

// The root application's language and theme; pages follow its signals and keep their state.
class UiState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    AppLang lang() const { return m_lang; }
    bool isPt() const { return m_lang == AppLang::pt; }
    bool isDark() const { return m_dark; }

    void setLang(AppLang lang)
    {
        if (lang == m_lang)
            return;
        m_lang = lang;
        Q_EMIT langChanged(lang);
    }
    void setDark(bool dark)
    {
        if (dark == m_dark)
            return;
        Q_EMIT themeAboutToChange(dark);
        m_dark = dark;
        Q_EMIT themeChanged(dark);
    }

Q_SIGNALS:
    void langChanged(folvarin::AppLang lang);
    // Still in the old colours: the root application takes its picture for the fade here.
    void themeAboutToChange(bool dark);
    void themeChanged(bool dark);

private:
    AppLang m_lang = AppLang::pt;
    bool m_dark = true;
};

} // namespace folvarin
