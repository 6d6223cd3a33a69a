#pragma once

#include "app/cliente_tile_list.h"
#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QWidget>

namespace folvarin {

class ClientRepository;

// The Clients section: the shell's list, one tile per client. Creating, editing and deleting go
// through the repository; opening a client is asked of the shell with `openRequested`.
class ClientesPage : public QWidget
{
    Q_OBJECT
public:
    ClientesPage(const Services &services, ClientRepository *repository, AppLang lang,
                 QWidget *parent = nullptr);

    // The subtitle of a client's tile (two lines).
    static QString tileSubtitle(const Cliente &cliente, AppLang lang);

    // The actions of a tile's menu, as the tile's menu entries run them.
    void openCreate();
    void openEdit(const ClientePtr &cliente);
    void askDelete(const ClientePtr &cliente);

Q_SIGNALS:
    void openRequested(folvarin::ClientePtr cliente);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLang(AppLang lang);
    void rebuild();
    QWidget *makeTile(const ClientePtr &cliente);
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientRepository *m_repository;
    AppLang m_lang;
    ClienteTileList m_tiles;
};

} // namespace folvarin
