#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "planning/cliente_ano_load_line.h"
#include "platform/services.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace folvarin {

class DemonstracoesCard;
class DemonstracoesTitleBar;

// Frame shared by the overview and the statement pages: a title bar over a scrolling column.
// The page keeps the caller's client object and recomputes everything from it in refresh(), which
// runs whenever the page is shown, its language or theme changes, its own state changes, or the
// client-year's stored data, read when the page first shows, has arrived.
class DemonstracoesPage : public QWidget
{
    Q_OBJECT
public:
    DemonstracoesPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent);

    AppLang lang() const { return m_lang; }
    int ano() const { return m_ano; }
    const ClientePtr &cliente() const { return m_cliente; }
    // Shown while the client-year's stored data is being read, and when that failed.
    ClienteAnoLoadLine *loadLine() const { return m_loadLine; }

public Q_SLOTS:
    // Recomputes the figures from the client object and rewrites every text.
    void refresh();

protected:
    virtual void redraw() = 0;
    // What the figures read and must be in memory first: the page's client-year by default.
    virtual ClienteAnoLoadLine::LoadFn dataLoad() const;
    // Folded into the next event-loop turn, so a click handler can rebuild what it sits in.
    void scheduleRefresh();

    QString t(const char *pt, const char *en) const;
    // "<nome> • <ano> • <titulo>"
    QString titulo(const QString &pagina) const;

    DemonstracoesTitleBar *titleBar() const { return m_titleBar; }
    QVBoxLayout *column() const { return m_column; }
    // A card holding one small text; returns the text's label.
    QLabel *addInfoCard(const QString &objectName);
    DemonstracoesCard *addCard(QVBoxLayout **inner, const QString &objectName = QString());
    QLabel *addSectionTitle(const QString &objectName);

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    Services m_services;
    ClientePtr m_cliente;
    int m_ano;
    AppLang m_lang;

private:
    DemonstracoesTitleBar *m_titleBar = nullptr;
    ClienteAnoLoadLine *m_loadLine = nullptr;
    bool m_loadStarted = false;
    bool m_startingLoad = false;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    bool m_refreshQueued = false;
    bool m_inRefresh = false;
};

} // namespace folvarin
