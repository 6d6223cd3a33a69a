/*
 * Common frame of the statement pages: a title bar, a load line and a scrolling column that
 * subclasses fill with cards. Subclasses write their texts and figures in redraw, which is reached
 * through refresh. Loading starts at the first show, and its end, a language change or a theme
 * change each lead to another refresh. Theme and style changes go through a queued refresh, so a
 * burst of them costs one redraw.
 */
#include "planning/demonstracoes_page.h"

#include "planning/demonstracoes_card.h"
#include "planning/demonstracoes_style.h"
#include "planning/demonstracoes_title_bar.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace folvarin {

DemonstracoesPage::DemonstracoesPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
    , m_lang(lang)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_titleBar = new DemonstracoesTitleBar(this);
    outer->addWidget(m_titleBar);
    m_loadLine = new ClienteAnoLoadLine(m_lang, this);
    outer->addWidget(m_loadLine);
    // A load that finishes while start is still running is skipped here, because showEvent
    // refreshes right after it.
    connect(m_loadLine, &ClienteAnoLoadLine::finished, this, [this] {
        if (!m_startingLoad)
            refresh();
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("content"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(12);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, [this](AppLang l) {
            // The language must be stored before refresh, since t reads it during redraw.
            m_lang = l;
            m_loadLine->setLang(l);
            refresh();
        });
        connect(m_services.ui, &UiState::themeChanged, this, [this] { scheduleRefresh(); });
    }
}

// The flag drops a refresh asked for from within redraw, which would otherwise recurse. Without a
// client nothing is drawn.
void DemonstracoesPage::refresh()
{
    if (m_inRefresh || !m_cliente)
        return;
    m_inRefresh = true;
    redraw();
    m_inRefresh = false;
}

void DemonstracoesPage::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Runs once control is back in the event loop, and not at all if the page is gone by then. The
    // flag is cleared first, so a change during the redraw can queue another.
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

QString DemonstracoesPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// Gives for example "Name • 2025 • Cash Flow"; without a client the name part is empty.
QString DemonstracoesPage::titulo(const QString &pagina) const
{
    const QString sep = QString::fromUtf8(" • ");
    return (m_cliente ? m_cliente->nome() : QString()) + sep + QString::number(m_ano) + sep + pagina;
}

// The label starts empty and is returned for redraw to fill.
QLabel *DemonstracoesPage::addInfoCard(const QString &objectName)
{
    QVBoxLayout *inner = nullptr;
    addCard(&inner);
    auto *l = new QLabel;
    l->setObjectName(objectName);
    l->setWordWrap(true);
    l->setFont(DemonstracoesStyle::bodySmall(this));
    inner->addWidget(l);
    return l;
}

// The card goes at the end of the column, so the order of calls is the order on screen. `inner`
// may be null when the caller needs no access to the layout.
DemonstracoesCard *DemonstracoesPage::addCard(QVBoxLayout **inner, const QString &objectName)
{
    auto *card = new DemonstracoesCard;
    if (!objectName.isEmpty())
        card->setObjectName(objectName);
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(6);
    m_column->addWidget(card);
    if (inner)
        *inner = lay;
    return card;
}

QLabel *DemonstracoesPage::addSectionTitle(const QString &objectName)
{
    auto *l = new QLabel;
    l->setObjectName(objectName);
    l->setFont(DemonstracoesStyle::titleMedium(this));
    l->setContentsMargins(0, 8, 0, 0);
    m_column->addWidget(l);
    return l;
}

// Subclasses can override this to load something else or, with an empty function, to supply no
// load.
ClienteAnoLoadLine::LoadFn DemonstracoesPage::dataLoad() const
{
    return ClienteAnoLoadLine::clienteAnoComPessoal(m_services.loader, m_cliente, m_ano);
}

// Loading waits for the first show because dataLoad is virtual: called from this class's
// constructor, it would miss the subclass's override. Later shows only refresh.
void DemonstracoesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadStarted) {
        m_loadStarted = true;
        // A year already in memory answers at once, and the refresh below draws it.
        m_startingLoad = true;
        m_loadLine->start(dataLoad());
        m_startingLoad = false;
    }
    refresh();
}

// Only queues the refresh, so a redraw that itself alters the palette or style does not re-enter.
void DemonstracoesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        scheduleRefresh();
}

} // namespace folvarin
