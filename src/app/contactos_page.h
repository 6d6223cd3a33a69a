#pragma once

#include "model/app_lang.h"
#include "platform/services.h"

#include <QWidget>

class QLabel;

namespace folvarin {

class ContactEmailForm;

// The Contacts section: a heading, one line and the contact form; it scrolls when the window is
// short. Built afresh each time the section is selected, so the form starts empty.
class ContactosPage : public QWidget
{
    Q_OBJECT
public:
    ContactosPage(const Services &services, AppLang lang, QWidget *parent = nullptr);

    AppLang lang() const { return m_lang; }
    void setLang(AppLang lang);
    ContactEmailForm *form() const { return m_form; }

private:
    void retranslate();

    AppLang m_lang;
    QLabel *m_heading = nullptr;
    QLabel *m_intro = nullptr;
    ContactEmailForm *m_form = nullptr;
};

} // namespace folvarin
