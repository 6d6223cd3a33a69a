#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace folvarin {

class AppBar;
class FlowLayout;

// One client and one year: an information card and the eleven tool cards. A card opens its
// tool above the hub with the shell's own client object.
class ClienteHubPage : public QWidget
{
    Q_OBJECT
public:
    ClienteHubPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                   QWidget *parent = nullptr);

    struct _HubItem {
        int number;
        QString title;
        int icon; // ShellIcons::Kind
        QString description;
    };
    // The eleven cards in the hub's language, in card order.
    static std::vector<_HubItem> items(AppLang lang);
    // The language code that the attachments and sole-trader pages take.
    static QString langCode(AppLang lang) { return lang == AppLang::en ? QStringLiteral("en") : QStringLiteral("pt"); }

    // Opens the tool whose title (in the hub's language) is `title`; any other title opens nothing.
    void _open(const QString &title);

    ClientePtr cliente() const { return m_cliente; }
    int ano() const { return m_ano; }

private:
    void setLang(AppLang lang);
    void rebuild();
    QWidget *_preReqBanner();
    QWidget *_hubButton(const _HubItem &item);
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientePtr m_cliente;
    int m_ano;
    AppLang m_lang;
    AppBar *m_bar = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace folvarin
