/*
 * Builds a scrolling column of heading, intro line and form. The two labels are created empty and
 * take their texts from retranslate(), which the constructor calls last and setLang() calls again
 * after a language change. The form is told of the language separately.
 */
#include "app/contactos_page.h"

#include "app/account_contact_email_form.h"
#include "platform/ui/ui_state.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kMaxFormWidth = 760;

} // namespace

ContactosPage::ContactosPage(const Services &services, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("contactosPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contactosScroll"));
    // Lets the content follow the viewport's width, so the intro wraps to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(12);
    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("contactosHeading"));
    QFont hf = m_heading->font();
    // Relative to the inherited size: 10 pt becomes 18 pt.
    hf.setPointSizeF(hf.pointSizeF() * 1.8);
    hf.setWeight(QFont::Black);
    m_heading->setFont(hf);
    col->addWidget(m_heading);
    m_intro = new QLabel(content);
    m_intro->setObjectName(QStringLiteral("contactosIntro"));
    m_intro->setWordWrap(true);
    col->addWidget(m_intro);
    col->addSpacing(4);
    m_form = new ContactEmailForm(services, lang, content);
    m_form->setMaximumWidth(kMaxFormWidth);
    col->addWidget(m_form);
    // Takes the spare height, so a tall window keeps the column at the top.
    col->addStretch(1);
    scroll->setWidget(content);

    // Without a UiState the page keeps the language it was given until setLang() is called
    // directly.
    if (services.ui)
        connect(services.ui, &UiState::langChanged, this, &ContactosPage::setLang);
    retranslate();
}

void ContactosPage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    // Set before retranslate(), which reads m_lang.
    m_lang = lang;
    m_form->setLang(lang);
    retranslate();
}

void ContactosPage::retranslate()
{
    const bool pt = m_lang == AppLang::pt;
    m_heading->setText(pt ? QStringLiteral("Contactos") : QStringLiteral("Contacts"));
    m_intro->setText(pt ? QStringLiteral("Envie-nos uma mensagem sem revelar o seu email pessoal.")
                        : QStringLiteral("Send us a message without revealing your personal email."));
}

} // namespace folvarin
