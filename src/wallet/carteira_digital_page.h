#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "platform/services.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace folvarin {

class CarteiraRefresh;
class CarteiraSync;
class QuoteService;
struct AcaoPosicao;
struct CarteiraDigitalAno;
struct CryptoPosicao;

// One client-year's digital wallet: the crypto and share positions with their live euro prices,
// values, gains, tax estimates, sentiment and manual indicators; positions are added from the
// symbol picker, edited in their forms and deleted. The record lives in the client object; a
// CarteiraSync loads and saves it, a CarteiraRefresh prices it (first once the load has ended,
// then every 60 s while the page is open). Edits wait for the load.
class CarteiraDigitalPage : public QWidget
{
    Q_OBJECT
public:
    CarteiraDigitalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);
    ~CarteiraDigitalPage() override;

    const ClientePtr &cliente() const { return m_cliente; }
    int ano() const { return m_ano; }
    AppLang lang() const { return m_lang; }
    CarteiraSync *sync() const { return m_sync; }
    CarteiraRefresh *refresh() const { return m_refresh; }
    // The year's record in the client object.
    CarteiraDigitalAno &_carteira();
    bool editsAllowed() const;

    // 0: crypto, 1: shares.
    int currentTab() const;
    void setTab(int index);
    void setLang(AppLang lang);

    void _addAcao();
    void _addCripto();
    void _editAcao(const AcaoPosicao &posicao);
    void _editCripto(const CryptoPosicao &posicao);
    void _deleteAcao(const AcaoPosicao &posicao);
    void _deleteCripto(const CryptoPosicao &posicao);
    void saveNow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void buildStatic();
    void applyStyle();
    void redraw();
    // A position was added, edited or deleted: revalue, redraw and save.
    void positionsChanged();
    void redrawBar();
    void redrawList(bool cripto);
    QWidget *positionCard(bool cripto, int index, QWidget *parent);
    QWidget *_kpiChip(const QString &label, std::optional<double> value, QWidget *parent);
    QWidget *_chipSentimento(int sentimento, QWidget *parent);
    void onAdd();
    void onLoadEnded();
    void placeFab();
    void shutDown();

    Services m_services;
    ClientePtr m_cliente;
    int m_ano;
    AppLang m_lang;
    CarteiraSync *m_sync = nullptr;
    CarteiraRefresh *m_refresh = nullptr;
    bool m_loadRequested = false;
    bool m_refreshStarted = false;
    bool m_closed = false;
    QSet<QString> m_expanded;

    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_status = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_listScroll[2] = {nullptr, nullptr}; // crypto, shares
    QPushButton *m_fab = nullptr;
};

} // namespace folvarin
