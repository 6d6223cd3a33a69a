#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QWidget>

class QPushButton;

namespace folvarin {

class AppBar;
class ClienteFormFields;

// Changes the five contact texts of a client. Writes nothing: `saved` carries a client with the
// edited client's id and years and the five texts; the opener applies them.
class EditarClientePage : public QWidget
{
    Q_OBJECT
public:
    EditarClientePage(const Services &services, ClientePtr cliente, AppLang lang,
                      QWidget *parent = nullptr);

    ClienteFormFields *fields() const { return m_fields; }
    ClientePtr cliente() const { return m_cliente; }

Q_SIGNALS:
    void saved(folvarin::ClientePtr result);

private:
    void setLang(AppLang lang);
    void retranslate();
    void save();

    Services m_services;
    ClientePtr m_cliente;
    AppLang m_lang;
    AppBar *m_bar = nullptr;
    ClienteFormFields *m_fields = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace folvarin
