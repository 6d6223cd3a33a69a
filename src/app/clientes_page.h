#pragma once

#include "app/cliente_tile_list.h"
#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QWidget>

#include <vector>

class QAction;
class QToolButton;

namespace folvarin {

class ClientRepository;
class ElidedLabel;
class TintedCard;

// The Clients section: the shell's list, one tile per client. Creating, editing and deleting go
// through the repository; opening a client is asked of the shell with `openRequested`. A tile is
// built once, when it first comes into view (a long list opens at the cost of a screenful); a
// change of the list (a new, edited, deleted or reloaded client), of the language or of the theme
// then touches only the tiles and texts it changes.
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
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tile {
        ClientePtr cliente;
        TintedCard *card = nullptr;
        ElidedLabel *name = nullptr;
        ElidedLabel *sub = nullptr;
        QToolButton *more = nullptr;
        QAction *edit = nullptr;
        QAction *del = nullptr;
    };

    void setLang(AppLang lang);
    void retranslate();
    // Brings the tiles in line with the shell's list: tiles for new clients, none for gone ones,
    // texts set again where they changed, the order of the list.
    void sync();
    Tile makeTile(const QString &key, const ClientePtr &cliente);
    // Sizes the column for every client, builds the tiles in view (and a few around) and puts the
    // built ones in their places.
    void placeTiles();
    int tileHeight();
    void showTexts(Tile &tile);
    const QIcon &moreIcon();
    ClientePtr clienteOf(const QString &key) const;
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientRepository *m_repository;
    AppLang m_lang;
    ClienteTileList m_tiles;
    // By client id (a repeated id gets a numbered key), and the keys in the order shown.
    QHash<QString, Tile> m_tileOf;
    std::vector<QString> m_order;
    QHash<QString, ClientePtr> m_clienteOf;
    int m_tileHeight = 0;
    QIcon m_moreIcon;
    QColor m_moreIconColor;
};

} // namespace folvarin
