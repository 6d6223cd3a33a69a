#pragma once

#include "app/cliente_tile_list.h"
#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QWidget>

#include <vector>

namespace folvarin {

class AppBar;

// The years of one client (the shell's own object, changed in place). Adding or deleting a year
// emits `changed`; a tile opens the client-year hub above this page.
class ClienteAnosPage : public QWidget
{
    Q_OBJECT
public:
    ClienteAnosPage(const Services &services, ClientePtr cliente, AppLang lang,
                    QWidget *parent = nullptr);

    ClientePtr cliente() const { return m_cliente; }

    // Every year from 2025 to the current year plus 20 that the client does not have yet.
    static std::vector<int> candidateYears(const Cliente &cliente, int currentYear);
    // Removes the year's first occurrence and its staff entry; the budget and wallet maps keep it.
    static void removeAno(Cliente &cliente, int ano);

    void _addAno();
    void _deleteAno(int ano);
    void openHub(int ano);

Q_SIGNALS:
    void changed();

private:
    void setLang(AppLang lang);
    void rebuild();
    QString t(const char *pt, const char *en) const;

    Services m_services;
    ClientePtr m_cliente;
    AppLang m_lang;
    AppBar *m_bar = nullptr;
    ClienteTileList m_tiles;
};

} // namespace folvarin
