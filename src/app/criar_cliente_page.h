#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace folvarin {

class AppBar;
class ClienteFormFields;

// The form of a new client. Writes nothing: a successful save emits `saved` with the client and
// the opener closes the page and hands the client on.
class CriarClientePage : public QWidget
{
    Q_OBJECT
public:
    CriarClientePage(const Services &services, AppLang lang, QWidget *parent = nullptr);

    ClienteFormFields *fields() const { return m_fields; }
    int anoAssociado() const { return m_anoAssociado; }

    // The current time in whole milliseconds since the epoch, as decimal text.
    static QString _gerarId();
    // The current year minus 4 to plus 4, ascending.
    static std::vector<int> _anosOpcoes();

Q_SIGNALS:
    void saved(folvarin::ClientePtr cliente);

private:
    void setLang(AppLang lang);
    void retranslate();
    void save();
    QString t(const char *pt, const char *en) const;

    Services m_services;
    AppLang m_lang;
    int m_anoAssociado;
    AppBar *m_bar = nullptr;
    ClienteFormFields *m_fields = nullptr;
    QLabel *m_anoLabel = nullptr;
    QComboBox *m_anoCombo = nullptr;
    QLabel *m_anoHelp = nullptr;
    QLabel *m_tipoLabel = nullptr;
    QComboBox *m_tipoCombo = nullptr;
    QLabel *m_idiomaLabel = nullptr;
    QComboBox *m_idiomaCombo = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_idNote = nullptr;
};

} // namespace folvarin
