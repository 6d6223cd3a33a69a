/*
 * Shows the shared fields filled from an existing client and emits a new Cliente on saving.
 * m_cliente is only read: it fills the form at the start and supplies the id and years at the end.
 * A language change goes to the fields and then to the page's own title and button.
 */
#include "app/editar_cliente_page.h"

#include "platform/ui/app_bar.h"
#include "app/cliente_form_fields.h"
#include "app/cliente_form_frame.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/ui_state.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

EditarClientePage::EditarClientePage(const Services &services, ClientePtr cliente, AppLang lang,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_lang(lang)
{
    setObjectName(QStringLiteral("editarClientePage"));
    const ClienteFormFrame frame = ClienteFormFrame::build(this);
    m_bar = frame.bar;
    QWidget *body = frame.body;
    QVBoxLayout *layout = frame.layout;

    m_fields = new ClienteFormFields(true, lang, body);
    // A null client leaves the fields as constructed, and save() then does nothing.
    if (m_cliente)
        m_fields->setValues(*m_cliente);
    layout->addWidget(m_fields);

    layout->addSpacing(6);
    m_save = new FilledButton(QString(), body);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    layout->addWidget(m_save, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, &EditarClientePage::save);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &EditarClientePage::setLang);
    retranslate();
}

void EditarClientePage::setLang(AppLang lang)
{
    m_lang = lang;
    m_fields->setLang(lang);
    retranslate();
}

void EditarClientePage::retranslate()
{
    const bool pt = m_lang == AppLang::pt;
    m_bar->setTitle(pt ? QStringLiteral("Editar Cliente") : QStringLiteral("Edit Client"));
    m_save->setText(pt ? QStringLiteral("Guardar alterações") : QStringLiteral("Save changes"));
}

void EditarClientePage::save()
{
    // The client is tested first, so validate() does not run without one.
    if (!m_cliente || !m_fields->validate())
        return;
    ClienteFields f = m_fields->values();
    // The id and years come from the client being edited; every other member is as values()
    // returned it, not copied from m_cliente.
    f.id = m_cliente->id();
    f.anos = m_cliente->anos();
    Q_EMIT saved(std::make_shared<Cliente>(std::move(f)));
}

} // namespace folvarin
