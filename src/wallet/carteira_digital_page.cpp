/*
 * Shows one client's wallet for one year as two lists of cards, crypto and stocks, and lets the
 * user add, edit and delete positions. The constructor builds the fixed frame once; redraw then
 * refills the texts, icons and cards from the client's record whenever data, language, theme or
 * prices change. The first show queues the load through m_sync, and only when that load has ended
 * does m_refresh start pricing. An edit changes the record in place and then goes through
 * positionsChanged, which revalues, redraws and schedules the save. After shutDown, m_closed
 * blocks edits and late redraws.
 */
#include "wallet/carteira_digital_page.h"

#include "platform/ui/dialog_buttons.h"

#include "platform/ui/elided_label.h"

#include "model/carteira.h"
#include "model/gerar_id.h"
#include "planning/pessoal_icons.h"
#include "platform/backend/backend.h"
#include "platform/quotes/quote_service.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "wallet/carteira_form.h"
#include "wallet/carteira_icons.h"
#include "wallet/carteira_indicadores.h"
#include "wallet/carteira_posicao_dialog.h"
#include "wallet/carteira_quotes.h"
#include "wallet/carteira_refresh.h"
#include "wallet/carteira_symbol_picker.h"
#include "wallet/carteira_symbols.h"
#include "wallet/carteira_sync.h"
#include "wallet/carteira_texts.h"
#include "wallet/carteira_valuation.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace folvarin {

namespace {


// Judges by the palette actually in use rather than by a theme setting. Lightness runs from 0 to
// 255, so a window colour of #202020 gives 32 and counts as dark, while exactly 128 counts as
// light.
bool isDark(const QPalette &p)
{
    return p.color(QPalette::Window).lightness() < 128;
}

// The small spinning ring shown in place of the refresh button while prices are fetched.
class Spinner : public QWidget
{
public:
    // The timer is only configured here. Showing the widget starts it and hiding stops it, so
    // redrawBar controls the animation through setVisible alone and a hidden spinner causes no
    // repaints.
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("carteiraRefreshSpinner"));
        setFixedSize(18, 18);
        // A step of 30 degrees every 50 ms makes 12 steps, so one turn takes about 600 ms.
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        m_timer.start();
        QWidget::showEvent(e);
    }
    void hideEvent(QHideEvent *e) override
    {
        m_timer.stop();
        QWidget::hideEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and anticlockwise, so the negated start angle
        // turns the ring clockwise and 270 * 16 draws three quarters of it. The 1.5 px inset
        // leaves room for the 2 px pen: its outer edge reaches 17.5, inside the 18 px widget.
        p.drawArc(QRectF(1.5, 1.5, 15, 15), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A card's collapsed row: a click on it opens or closes the detail block.
class CardHeader : public QFrame
{
public:
    CardHeader(std::function<void()> clicked, QWidget *parent) : QFrame(parent), m_clicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("cardHeader"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a left release still inside the row counts, so dragging off the row before letting
        // go cancels the click. The callback runs before the base handler and must therefore not
        // delete this header directly; positionCard defers its redraw for that reason.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_clicked)
            m_clicked();
        QFrame::mouseReleaseEvent(e);
    }

private:
    std::function<void()> m_clicked;
};

// The text is held as plain text, so a title or symbol containing markup characters is shown
// literally. `scale` multiplies the inherited point size: 1.2 turns a 10 pt font into 12 pt.
QLabel *textLabel(const QString &text, QWidget *parent, const QString &name = QString(), bool bold = false,
                  double scale = 1.0)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!name.isEmpty())
        l->setObjectName(name);
    QFont f = l->font();
    if (bold)
        f.setBold(true);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

// Empties the layout but keeps the layout itself, so redrawList can fill the same column again.
// Spacers go too, otherwise the stretches added by each redraw would pile up.
void clearLayout(QLayout *layout)
{
    // takeAt hands over the item, which is why it is deleted below; deleting a widget's item does
    // not delete the widget, so that is handled separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The old widget leaves the page at once, but its deletion waits for the event loop,
            // so an event handler of it that is still running does not lose its object.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

// Asks before a position goes; `answer` runs only on "Eliminar".
void confirmDelete(QWidget *parent, AppLang lang, const QString &symbol, std::function<void()> answer)
{
    // The dialog is opened without blocking: this function returns while the question is still on
    // screen, and `answer` runs later from the accepted signal. Whatever it captures must
    // therefore outlive this call, which is why the callers capture the id by value.
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("carteiraDeleteDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(true);
    const QString title = CarteiraTexts::t(lang, "Eliminar", "Delete");
    dlg->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dlg);
    layout->addWidget(textLabel(title, dlg, QStringLiteral("deleteTitle"), true, 1.2));
    layout->addWidget(textLabel(CarteiraTexts::t(lang, "Eliminar ", "Delete ") + symbol + QStringLiteral("?"), dlg,
                                QStringLiteral("deleteText")));
    // Deleting: Enter stays on the cancel.
    QDialogButtonBox *row = makeDialogButtons(
        dlg,
        {{QStringLiteral("deleteCancel"), CarteiraTexts::t(lang, "Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("deleteConfirm"), title, QDialogButtonBox::AcceptRole}},
        QStringLiteral("deleteCancel"));
    QPushButton *cancel = dialogButton(row, QStringLiteral("deleteCancel"));
    QPushButton *confirm = dialogButton(row, QStringLiteral("deleteConfirm"));
    // The look comes from the page's style sheet, which reaches this dialog because it is a child
    // of the page.
    confirm->setProperty("filled", true);
    layout->addWidget(row);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dlg, &QDialog::accept);
    // With `parent` as the receiver the connection ends when the parent is destroyed, so `answer`,
    // which captures the page, cannot run after it.
    QObject::connect(dlg, &QDialog::accepted, parent, [answer] { answer(); });
    dlg->open();
}

// Overwrites the first entry with the same id and keeps its place in the list. Without a match the
// list stays as it is.
template<typename P>
void replaceById(std::vector<P> &list, const P &edited)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const P &p) { return p.id == edited.id; });
    if (it != list.end())
        *it = edited;
}

// Removes every entry with this id and does nothing when there is none. `id` must not refer to a
// string inside `list`, because remove_if moves entries while it is still comparing; the delete
// methods pass a copy.
template<typename P>
void removeById(std::vector<P> &list, const QString &id)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const P &p) { return p.id == id; }), list.end());
}

} // namespace

// The order matters: m_sync and m_refresh must exist before the connections and before redraw,
// which asks both for their state, and buildStatic must have created the widgets that redraw
// fills.
CarteiraDigitalPage::CarteiraDigitalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                         QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("carteiraDigitalPage"));
    // A page without a client works on an empty one, so the rest of the class can use m_cliente
    // without checking for null.
    if (!m_cliente)
        m_cliente = std::make_shared<Cliente>(ClienteFields{});
    m_sync = new CarteiraSync(m_services.backend, m_services.carteira, m_cliente, m_ano, this);
    // Without the quote services (none handed in) nothing is priced.
    m_refresh = new CarteiraRefresh(m_services.quotes, m_cliente, m_ano, this);
    connect(m_sync, &CarteiraSync::loaded, this, &CarteiraDigitalPage::redraw);
    // This can fire again after the load has ended, so onLoadEnded guards itself against a second
    // run. It comes before redraw so that the bar shows the state after pricing has been started.
    connect(m_sync, &CarteiraSync::stateChanged, this, [this] {
        if (m_sync->loadState() == CarteiraSync::LoadState::Ended)
            onLoadEnded();
        redraw();
    });
    connect(m_refresh, &CarteiraRefresh::refreshingChanged, this, [this] {
        if (!m_closed)
            redraw();
    });
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, &CarteiraDigitalPage::setLang);
        connect(m_services.ui, &UiState::themeChanged, this, [this](bool) {
            // The work waits for the next turn of the event loop because applyStyle and redraw
            // take their colours from the palette, not from the signal's argument, and the code
            // that emitted the signal should have finished by then.
            QTimer::singleShot(0, this, [this] {
                applyStyle();
                redraw();
            });
        });
    }
    buildStatic();
    applyStyle();
    redraw();
}

// The children, m_sync and m_refresh among them, are destroyed only after this body, so they can
// still be used here. After a normal close shutDown returns at once.
CarteiraDigitalPage::~CarteiraDigitalPage()
{
    // Deleted without a close (the whole stack going away): the pending save still starts.
    shutDown();
}

QString CarteiraDigitalPage::t(const char *pt, const char *en) const
{
    return CarteiraTexts::t(m_lang, pt, en);
}

// The record is looked up on each call instead of being kept as a member, so a handler that runs
// later, such as an accepted dialog, works on the year's record as it is at that moment.
CarteiraDigitalAno &CarteiraDigitalPage::_carteira()
{
    return m_cliente->carteiraPorAno()[m_ano];
}

// This is the one gate for changes: it sets the enabled state of the add, edit and delete buttons,
// and the edit methods ask it again before opening anything, since the state may have changed
// since the last redraw.
bool CarteiraDigitalPage::editsAllowed() const
{
    return !m_closed && m_sync && m_sync->acceptsEdits();
}

int CarteiraDigitalPage::currentTab() const
{
    return m_tabs->currentIndex();
}

// Changing the tab bar is enough: its currentChanged signal switches the stack and redraws the
// bar. Setting the tab that is already current emits nothing.
void CarteiraDigitalPage::setTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Every visible text is produced during redraw, so storing the language and redrawing is the whole
// switch. The early return spares rebuilding all the cards when nothing has changed.
void CarteiraDigitalPage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    redraw();
}

// Creates what stays for the page's lifetime. Texts, tooltips and bar icons are left blank here
// because they depend on language and palette; redrawBar fills them in.
void CarteiraDigitalPage::buildStatic()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("carteiraTitleBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(6);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("carteiraBack"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(22, 22));
    m_back->setFixedSize(40, 40);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The stack is looked up at the click, not at construction, when the page may not have
        // been placed on one yet. Outside a stack the button does nothing.
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    PageStack::markBackButton(m_back);
    row->addWidget(m_back);
    m_title = new ElidedLabel(bar);
    m_title->setObjectName(QStringLiteral("carteiraTitle"));
    {
        QFont f = m_title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        m_title->setFont(f);
    }
    row->addWidget(m_title, 1);
    m_save = new QToolButton(bar);
    m_save->setObjectName(QStringLiteral("carteiraSaveNow"));
    m_save->setAutoRaise(true);
    m_save->setIconSize(QSize(22, 22));
    connect(m_save, &QToolButton::clicked, this, &CarteiraDigitalPage::saveNow);
    row->addWidget(m_save);
    m_refreshButton = new QToolButton(bar);
    m_refreshButton->setObjectName(QStringLiteral("carteiraRefresh"));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setIconSize(QSize(22, 22));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_refresh->_refreshQuotes(true); });
    row->addWidget(m_refreshButton);
    // The spinner shares the place of the refresh button; redrawBar shows exactly one of the two.
    m_spinner = new Spinner(bar);
    m_spinner->hide();
    row->addWidget(m_spinner);
    row->addSpacing(4);
    outer->addWidget(bar);

    m_status = textLabel(QString(), this, QStringLiteral("carteiraStatus"));
    m_status->setContentsMargins(16, 6, 16, 6);
    m_status->hide();
    outer->addWidget(m_status);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("carteiraTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    outer->addWidget(m_tabs);

    m_stack = new QStackedWidget(this);
    // Index 0 is crypto and index 1 is stocks. The tabs, m_listScroll, redrawList and onAdd all
    // rely on this order, so it can only be changed in all of them together.
    for (int i = 0; i < 2; ++i) {
        auto *scroll = new QScrollArea(m_stack);
        scroll->setObjectName(i == 0 ? QStringLiteral("carteiraListCripto") : QStringLiteral("carteiraListAcoes"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        content->setObjectName(i == 0 ? QStringLiteral("carteiraCriptoContent") : QStringLiteral("carteiraAcoesContent"));
        auto *col = new QVBoxLayout(content);
        // 16 px margins, 10 px between cards and room below the last one for the floating button.
        col->setContentsMargins(16, 16, 16, 110);
        col->setSpacing(10);
        scroll->setWidget(content);
        m_stack->addWidget(scroll);
        m_listScroll[i] = scroll;
    }
    outer->addWidget(m_stack, 1);
    // Connected only after both tabs exist: adding the first tab already emits currentChanged, and
    // at that point redrawBar would use m_fab, which is created further down.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        redrawBar();
    });

    // The button belongs to no layout, so that it can float over the lists; placeFab has to
    // position it by hand.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("carteiraAddFab"));
    m_fab->setProperty("fab", true);
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(20, 20));
    connect(m_fab, &QPushButton::clicked, this, &CarteiraDigitalPage::onAdd);
}

// Most colours are palette() roles that the style sheet resolves itself. Only the card border (%1)
// and the chip fill (%2) are picked here for dark or light, so this must run again after a theme
// change.
void CarteiraDigitalPage::applyStyle()
{
    const bool dark = isDark(palette());
    const QString border = dark ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(0,0,0,0.12)");
    const QString faint = dark ? QStringLiteral("rgba(255,255,255,0.07)") : QStringLiteral("rgba(0,0,0,0.05)");
    // Many selectors match dynamic properties such as walletCard, muted, kpiChip and filled, which
    // the building code sets on the widgets. Renaming one there without changing it here silently
    // drops the styling.
    setStyleSheet(QStringLiteral(
        "QFrame[walletCard=\"true\"] { background: palette(base); border: 1px solid %1; border-radius: 14px; }"
        "QFrame[walletCard=\"true\"] QLabel, QFrame#cardHeader { background: transparent; border: none; }"
        "QLabel[muted=\"true\"], QFrame[walletCard=\"true\"] QLabel[muted=\"true\"] { color: palette(placeholder-text); }"
        "QFrame[walletCard=\"true\"] QLabel[kpiChip=\"true\"] { background: %2; border-radius: 9px; padding: 3px 10px;"
        " font-weight: 600; }"
        "QLabel#carteiraStatus { background: rgba(0,229,255,0.10); }"
        "QLabel#carteiraStatus[level=\"error\"] { background: rgba(229,72,77,0.16); }"
        "QPushButton[fab=\"true\"] { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 14px; padding: 10px 20px; font-weight: bold; }"
        "QPushButton[fab=\"true\"]:disabled { background: palette(mid); }"
        "QPushButton[filled=\"true\"] { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 8px; padding: 6px 16px; font-weight: bold; }")
                      .arg(border, faint));
}

// Both lists are rebuilt, including the one not on screen, so a tab switch needs only redrawBar.
// The cards are made anew each time; what must survive, such as which ones are open, lives in the
// page and not in the widgets.
void CarteiraDigitalPage::redraw()
{
    if (!m_title)
        return;
    redrawBar();
    redrawList(true);
    redrawList(false);
}

void CarteiraDigitalPage::redrawBar()
{
    // The icons are drawn in the current text colour, so they have to be made again after a
    // palette change.
    const QColor fg = palette().color(QPalette::WindowText);
    m_back->setIcon(PessoalIcons::icon(PessoalIcons::Back, fg));
    m_save->setIcon(PessoalIcons::icon(PessoalIcons::Save, fg));
    m_save->setToolTip(t("Guardar agora", "Save now"));
    m_refreshButton->setIcon(CarteiraIcons::icon(CarteiraIcons::Refresh, fg));
    m_title->setText(CarteiraTexts::pageTitle(m_cliente->nome(), m_ano, m_lang));
    m_refreshButton->setToolTip(CarteiraTexts::tooltipAtualizar(m_refresh->quotesAt(), m_refresh->lastFailed(), m_lang));
    const bool refreshing = m_refresh->refreshing();
    m_refreshButton->setVisible(!refreshing);
    m_spinner->setVisible(refreshing);

    m_tabs->setTabText(0, t("Cripto", "Crypto"));
    m_tabs->setTabIcon(0, CarteiraIcons::icon(CarteiraIcons::Coin, fg));
    m_tabs->setTabText(1, t("Ações", "Stocks"));
    m_tabs->setTabIcon(1, CarteiraIcons::icon(CarteiraIcons::Chart, fg));

    const bool loading = m_sync->loadState() != CarteiraSync::LoadState::Ended;
    // A failed refresh is reported only while no new one is running, so the message disappears
    // during a retry and returns if that fails too.
    const QString status = CarteiraTexts::linhaEstado(loading, m_refresh->lastFailed() && !refreshing,
                                                      !m_sync->cloudSync(), m_lang);
    m_status->setText(status);
    // Only the loading line gets the neutral tint; any other status shown here uses the error
    // tint.
    m_status->setProperty("level", loading ? QStringLiteral("info") : QStringLiteral("error"));
    // Qt does not re-evaluate property selectors by itself when a property changes; without this
    // pair the label would keep the tint of the previous level.
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
    m_status->setVisible(!status.isEmpty());

    m_fab->setText(currentTab() == 0 ? t("Adicionar cripto", "Add crypto") : t("Adicionar ação", "Add stock"));
    m_fab->setIcon(CarteiraIcons::icon(CarteiraIcons::Plus, palette().color(QPalette::HighlightedText)));
    m_fab->setEnabled(editsAllowed());
    m_fab->setToolTip(editsAllowed() ? QString() : t("A carregar a carteira…", "Loading the wallet…"));
    // The new text can change the button's width, so it is placed again to keep its right margin.
    placeFab();
}

// Empties one column and fills it from the record in list order. The position's index goes into
// positionCard, which is valid because the record is not changed during the loop.
void CarteiraDigitalPage::redrawList(bool cripto)
{
    QScrollArea *scroll = m_listScroll[cripto ? 0 : 1];
    QWidget *content = scroll->widget();
    auto *col = static_cast<QVBoxLayout *>(content->layout());
    // Every refresh redraws: keep the user's place in the list.
    const int scrollValue = scroll->verticalScrollBar()->value();
    // The position is read before the cards go and restored once the event loop has had a chance
    // to lay out the new ones; set at once, it could be cut to the emptied list's range. If the
    // list is now shorter, the scroll bar limits the value: 900 with a maximum of 400 becomes 400.
    // With `scroll` as context the call is dropped if the area is destroyed first.
    QTimer::singleShot(0, scroll, [scroll, scrollValue] { scroll->verticalScrollBar()->setValue(scrollValue); });
    clearLayout(col);
    const CarteiraDigitalAno &c = _carteira();
    const int count = int(cripto ? c.cripto.size() : c.acoes.size());
    if (count == 0) {
        auto *empty = textLabel(cripto ? t("Sem cripto registada.", "No crypto added.")
                                       : t("Sem ações registadas.", "No stocks added."),
                                content, cripto ? QStringLiteral("emptyCripto") : QStringLiteral("emptyAcoes"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("muted", true);
        // Equal stretches above and below centre the message vertically.
        col->addStretch(1);
        col->addWidget(empty);
        col->addStretch(1);
        return;
    }
    for (int i = 0; i < count; ++i)
        col->addWidget(positionCard(cripto, i, content));
    // The stretch takes the spare height, so a few cards stay at the top at their natural size
    // instead of being spread out.
    col->addStretch(1);
}

// A missing value is passed on as missing instead of becoming 0, and the chip is made all the
// same, so a card lists its full set of indicators.
QWidget *CarteiraDigitalPage::_kpiChip(const QString &label, std::optional<double> value, QWidget *parent)
{
    auto *chip = new QLabel(CarteiraTexts::kpiChip(label, value), parent);
    chip->setObjectName(QStringLiteral("kpiChip"));
    chip->setProperty("kpiChip", true);
    chip->setTextFormat(Qt::PlainText);
    return chip;
}

QWidget *CarteiraDigitalPage::_chipSentimento(int sentimento, QWidget *parent)
{
    const auto s = SentimentoMercado(sentimento);
    auto *chip = new QLabel(CarteiraTexts::sentimento(s, m_lang), parent);
    chip->setObjectName(QStringLiteral("sentimentChip"));
    chip->setTextFormat(Qt::PlainText);
    const bool dark = isDark(palette());
    QString fill;
    // There is no default branch, so a new sentiment needs its own colours here; otherwise `fill`
    // stays empty.
    switch (s) {
    case SentimentoMercado::bullish: // the theme's tertiary container
        fill = dark ? QStringLiteral("#1f4d3a") : QStringLiteral("#c9f0dc");
        break;
    case SentimentoMercado::bearish: // the error container
        fill = dark ? QStringLiteral("#8c1d18") : QStringLiteral("#ffdad6");
        break;
    case SentimentoMercado::neutral: // the highest surface container
        fill = dark ? QStringLiteral("#36393f") : QStringLiteral("#e2e2e6");
        break;
    }
    // The colour is set on the chip itself because a widget's own style sheet wins over the page's
    // rule that makes labels inside a card transparent.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 3px 10px; font-weight: bold;").arg(fill));
    chip->setProperty("sentimento", sentimentoMercadoName(s));
    return chip;
}

// Builds one card from the position at `index`, which must be valid at the time of the call. The
// index is used only while building; the click handlers keep the id instead, because the list may
// have changed by the time they run.
QWidget *CarteiraDigitalPage::positionCard(bool cripto, int index, QWidget *parent)
{
    const CarteiraDigitalAno &c = _carteira();
    const Timestamp now = Timestamp::now();
    QString id, symbol, title;
    SentimentoMercado sentimento = SentimentoMercado::neutral;
    CarteiraValuation::Figures f;
    bool moedaNaoSuportada = false;
    if (cripto) {
        const CryptoPosicao &p = c.cripto[size_t(index)];
        id = p.id;
        symbol = p.simbolo;
        title = CarteiraTexts::tituloCripto(p);
        sentimento = p.sentimento;
        f = CarteiraValuation::figures(p, m_refresh->cryptoEur(), now);
    } else {
        const AcaoPosicao &p = c.acoes[size_t(index)];
        id = p.id;
        symbol = p.ticker;
        title = CarteiraTexts::tituloAcao(p);
        sentimento = p.sentimento;
        f = CarteiraValuation::figures(p, m_refresh->stockEur(), now);
        // The unsupported currency is noted only when there is no price; a ticker that has been
        // priced is shown normally whatever its currency.
        moedaNaoSuportada = !f.preco && CarteiraQuotes::moedaDoTicker(p.ticker) == CarteiraQuotes::Moeda::Outra;
    }
    // The prefix keeps the two kinds apart in the shared set: a coin and a stock with the id 7
    // become c:7 and a:7 and open independently. Keyed by id, a card also stays open when its
    // index shifts.
    const QString key = (cripto ? QStringLiteral("c:") : QStringLiteral("a:")) + id;
    const bool expanded = m_expanded.contains(key);

    auto *card = new QFrame(parent);
    card->setObjectName((cripto ? QStringLiteral("cardCripto_") : QStringLiteral("cardAcao_")) + QString::number(index));
    card->setProperty("walletCard", true);
    card->setProperty("positionId", id);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The deferred redraw can outlast the page, so the handler goes through a guarded pointer and
    // checks it on each step.
    QPointer<CarteiraDigitalPage> self(this);
    auto *header = new CardHeader([self, key] {
        if (!self)
            return;
        if (self->m_expanded.contains(key))
            self->m_expanded.remove(key);
        else
            self->m_expanded.insert(key);
        // After the click has been handled: the header is rebuilt.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->redraw();
        });
    }, card);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(14, 10, 10, 10);
    hrow->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(textLabel(title, header, QStringLiteral("cardTitle"), true, 1.05));
    auto *summary = textLabel(CarteiraTexts::resumo(f, m_lang), header, QStringLiteral("cardSummary"));
    summary->setProperty("muted", true);
    texts->addWidget(summary);
    hrow->addLayout(texts, 1);
    hrow->addWidget(_chipSentimento(int(sentimento), header), 0, Qt::AlignVCenter);
    const QColor fg = palette().color(QPalette::WindowText);
    // Edit and delete sit inside the clickable row but take their own left clicks, so using them
    // does not open or close the card.
    auto *edit = new QToolButton(header);
    edit->setObjectName(QStringLiteral("cardEdit"));
    edit->setAutoRaise(true);
    edit->setIcon(CarteiraIcons::icon(CarteiraIcons::Pencil, fg, 20));
    edit->setToolTip(t("Editar", "Edit"));
    edit->setEnabled(editsAllowed());
    auto *del = new QToolButton(header);
    del->setObjectName(QStringLiteral("cardDelete"));
    del->setAutoRaise(true);
    del->setIcon(CarteiraIcons::icon(CarteiraIcons::Bin, fg, 20));
    del->setToolTip(t("Eliminar", "Delete"));
    del->setEnabled(editsAllowed());
    hrow->addWidget(edit, 0, Qt::AlignVCenter);
    hrow->addWidget(del, 0, Qt::AlignVCenter);
    col->addWidget(header);

    // The buttons act on the position of the moment, found by id.
    connect(edit, &QToolButton::clicked, this, [this, cripto, id] {
        const CarteiraDigitalAno &current = _carteira();
        if (cripto) {
            auto it = std::find_if(current.cripto.begin(), current.cripto.end(), [&](const CryptoPosicao &p) { return p.id == id; });
            if (it != current.cripto.end())
                _editCripto(*it);
        } else {
            auto it = std::find_if(current.acoes.begin(), current.acoes.end(), [&](const AcaoPosicao &p) { return p.id == id; });
            if (it != current.acoes.end())
                _editAcao(*it);
        }
    });
    connect(del, &QToolButton::clicked, this, [this, cripto, id] {
        const CarteiraDigitalAno &current = _carteira();
        if (cripto) {
            auto it = std::find_if(current.cripto.begin(), current.cripto.end(), [&](const CryptoPosicao &p) { return p.id == id; });
            if (it != current.cripto.end())
                _deleteCripto(*it);
        } else {
            auto it = std::find_if(current.acoes.begin(), current.acoes.end(), [&](const AcaoPosicao &p) { return p.id == id; });
            if (it != current.acoes.end())
                _deleteAcao(*it);
        }
    });

    // A collapsed card ends here, so its detail widgets are not even created; opening it goes
    // through a redraw that builds them.
    if (!expanded)
        return card;

    auto *detail = new QWidget(card);
    detail->setObjectName(QStringLiteral("cardDetail"));
    auto *dl = new QVBoxLayout(detail);
    dl->setContentsMargins(14, 0, 14, 12);
    dl->setSpacing(6);
    dl->addWidget(textLabel(cripto ? CarteiraTexts::precoAtualCripto(f, m_lang)
                                   : CarteiraTexts::precoAtualAcao(f, m_lang, moedaNaoSuportada),
                            detail, QStringLiteral("detailPreco"), true));
    auto *pl = textLabel(CarteiraTexts::linhaPl(f, m_lang), detail, QStringLiteral("detailPl"), true);
    // Without a profit figure the line keeps the normal text colour. A result of exactly 0 counts
    // as a gain and is shown in green.
    if (f.pl) {
        const bool dark = isDark(palette());
        const QColor colour = *f.pl >= 0 ? (dark ? QColor(0x66, 0xbb, 0x6a) : QColor(0x2e, 0x7d, 0x32))
                                         : (dark ? QColor(0xef, 0x53, 0x50) : QColor(0xc6, 0x28, 0x28));
        QPalette pal = pl->palette();
        pal.setColor(QPalette::WindowText, colour);
        pl->setPalette(pal);
        pl->setProperty("plColour", colour.name());
    }
    dl->addWidget(pl);
    dl->addWidget(textLabel(CarteiraTexts::linhaImposto(f, m_lang), detail, QStringLiteral("detailImposto"), true));
    auto *note = textLabel(cripto ? t("Indicadores (manual): Market Cap, Volume, TVL, On-chain e Técnica.",
                                      "Indicators (manual): Market Cap, Volume, TVL, On-chain and Technical.")
                                  : t("Indicadores (manual): Fundamentais + Técnica.",
                                      "Indicators (manual): Fundamentals + Technical."),
                           detail, QStringLiteral("detailNota"), false, 0.9);
    note->setProperty("muted", true);
    dl->addWidget(note);
    auto *chips = new QWidget(detail);
    chips->setObjectName(QStringLiteral("detailChips"));
    auto *flow = new FlowLayout(chips, 8, 8);
    if (cripto) {
        const CryptoPosicao &p = c.cripto[size_t(index)];
        // Each descriptor pairs a chip label with a pointer to a member of the indicators, so the
        // table alone decides which chips appear and in what order; a new entry needs no change
        // here.
        for (const auto &d : carteiraIndicadoresCripto())
            flow->addWidget(_kpiChip(QString::fromLatin1(d.chip), p.indicadores.*(d.member), chips));
    } else {
        const AcaoPosicao &p = c.acoes[size_t(index)];
        for (const auto &d : carteiraIndicadoresAcao())
            flow->addWidget(_kpiChip(QString::fromLatin1(d.chip), p.indicadores.*(d.member), chips));
    }
    dl->addWidget(chips);
    if (!cripto) {
        auto *questions = textLabel(t("Perguntas rápidas: saúde financeira/setor, lucros/dividendos, vantagens competitivas, "
                                      "e se o preço está sobre/subvalorizado.",
                                      "Quick questions: financial/sector health, earnings/dividends, competitive advantages, "
                                      "and valuation."),
                                    detail, QStringLiteral("detailPerguntas"), false, 0.9);
        questions->setProperty("muted", true);
        dl->addWidget(questions);
    }
    col->addWidget(detail);
    return card;
}

void CarteiraDigitalPage::onAdd()
{
    if (currentTab() == 0)
        _addCripto();
    else
        _addAcao();
}

// Every add, edit and delete ends here after changing the record. A change that skipped this call
// would be neither shown nor scheduled for saving.
void CarteiraDigitalPage::positionsChanged()
{
    // The total follows the positions at once, so the save stores it with them.
    m_refresh->revalue();
    redraw();
    m_sync->_scheduleSave();
}

// Adding takes two steps that do not block, first the symbol picker and then the position dialog,
// and the record is touched only when the dialog is accepted. Cancelling at either step leaves no
// trace.
void CarteiraDigitalPage::_addAcao()
{
    if (!editsAllowed())
        return;
    QPointer<CarteiraDigitalPage> self(this);
    CarteiraSymbolPicker::_pickSymbol(this, QStringLiteral("ticker"), CarteiraSymbols::acoes(), m_lang,
                                      [self](std::optional<QString> picked) {
        // Time has passed since the click, so everything is checked again: the page may be gone or
        // closed, the choice cancelled or blank. The trim only tests for blankness; the symbol is
        // stored as picked.
        if (!self || !picked || picked->trimmed().isEmpty() || !self->editsAllowed())
            return;
        AcaoPosicao p;
        p.id = _gerarId();
        p.ticker = *picked;
        // A new position starts with 1 January of the wallet's year as its trade date, and the
        // dialog opens with that value.
        p.dataUltimoTrade = Timestamp::fromParts(self->m_ano, 1, 1);
        auto *dlg = new CarteiraPosicaoDialog(true, CarteiraForm::inputOf(p), self->m_ano,
                                              self->t("Adicionar ação", "Add stock"), self->m_lang, self);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        const QString id = p.id;
        // The form is read when the dialog is accepted, while it still exists, and combined with
        // the id made earlier. Adding also asks for quotes, whereas edits and deletions are only
        // revalued with the prices at hand.
        connect(dlg, &QDialog::accepted, self, [self, dlg, id] {
            self->_carteira().acoes.push_back(CarteiraForm::acao(id, dlg->input(), Timestamp::now()));
            self->positionsChanged();
            self->m_refresh->_refreshQuotes(true);
        });
        dlg->open();
    });
}

// Follows the same two steps as _addAcao, with the coin list, the crypto form and the crypto list
// of the record. The two must be kept in step when the flow changes.
void CarteiraDigitalPage::_addCripto()
{
    if (!editsAllowed())
        return;
    QPointer<CarteiraDigitalPage> self(this);
    CarteiraSymbolPicker::_pickSymbol(this, t("moeda", "coin"), CarteiraSymbols::cripto(), m_lang,
                                      [self](std::optional<QString> picked) {
        if (!self || !picked || picked->trimmed().isEmpty() || !self->editsAllowed())
            return;
        CryptoPosicao p;
        p.id = _gerarId();
        p.simbolo = *picked;
        p.dataUltimoTrade = Timestamp::fromParts(self->m_ano, 1, 1);
        auto *dlg = new CarteiraPosicaoDialog(false, CarteiraForm::inputOf(p), self->m_ano,
                                              self->t("Adicionar cripto", "Add crypto"), self->m_lang, self);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        const QString id = p.id;
        connect(dlg, &QDialog::accepted, self, [self, dlg, id] {
            self->_carteira().cripto.push_back(CarteiraForm::cripto(id, dlg->input(), Timestamp::now()));
            self->positionsChanged();
            self->m_refresh->_refreshQuotes(true);
        });
        dlg->open();
    });
}

// `posicao` refers to an entry of the list and is used only until the dialog is open. The accepted
// handler keeps just the id, since the entry may have moved or gone by then.
void CarteiraDigitalPage::_editAcao(const AcaoPosicao &posicao)
{
    if (!editsAllowed())
        return;
    auto *dlg = new CarteiraPosicaoDialog(true, CarteiraForm::inputOf(posicao), m_ano, t("Editar ação", "Edit stock"),
                                          m_lang, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = posicao.id;
    connect(dlg, &QDialog::accepted, this, [this, dlg, id] {
        // Into the list of the moment: a position gone meanwhile is not made again.
        replaceById(_carteira().acoes, CarteiraForm::acao(id, dlg->input(), Timestamp::now()));
        positionsChanged();
    });
    dlg->open();
}

// The crypto twin of _editAcao: the accepted form replaces the whole entry under its old id, so
// the card keeps its place and its open state.
void CarteiraDigitalPage::_editCripto(const CryptoPosicao &posicao)
{
    if (!editsAllowed())
        return;
    auto *dlg = new CarteiraPosicaoDialog(false, CarteiraForm::inputOf(posicao), m_ano,
                                          t("Editar cripto", "Edit crypto"), m_lang, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = posicao.id;
    connect(dlg, &QDialog::accepted, this, [this, dlg, id] {
        replaceById(_carteira().cripto, CarteiraForm::cripto(id, dlg->input(), Timestamp::now()));
        positionsChanged();
    });
    dlg->open();
}

void CarteiraDigitalPage::_deleteAcao(const AcaoPosicao &posicao)
{
    if (!editsAllowed())
        return;
    // The copy is needed twice over: the answer comes after this method has returned, and
    // removeById must not compare against a string inside the list it is shifting.
    const QString id = posicao.id;
    confirmDelete(this, m_lang, posicao.ticker, [this, id] {
        removeById(_carteira().acoes, id);
        positionsChanged();
    });
}

// Works like _deleteAcao on the crypto list; if the position has already gone when the user
// confirms, the removal changes nothing, though the save is still scheduled.
void CarteiraDigitalPage::_deleteCripto(const CryptoPosicao &posicao)
{
    if (!editsAllowed())
        return;
    const QString id = posicao.id;
    confirmDelete(this, m_lang, posicao.simbolo, [this, id] {
        removeById(_carteira().cripto, id);
        positionsChanged();
    });
}

// The result may arrive after the page has been closed or destroyed. It is then dropped without a
// message, as there is no page left to show it on.
void CarteiraDigitalPage::saveNow()
{
    QPointer<CarteiraDigitalPage> self(this);
    m_sync->saveNow(this, [self](bool saved) {
        if (!self || self->m_closed)
            return;
        if (saved)
            showToast(self, self->t("Guardado.", "Saved."), kSavedToastMs);
        else
            showToast(self, self->t("Não foi possível guardar agora.", "Could not save now."), kNotSavedToastMs);
    });
}

// Runs its body once, at the first end of the load, whether that succeeded or failed; the flag
// also keeps the connections below from being made twice.
void CarteiraDigitalPage::onLoadEnded()
{
    if (m_refreshStarted || m_closed)
        return;
    m_refreshStarted = true;
    // Priced only now: before the load the record may be empty, and its total would read 0.
    m_refresh->setValuationAllowed(!m_sync->loadFailed());
    // After a failed load valuation stays blocked. A later loaded signal checks again and lifts
    // the block once the load has succeeded.
    connect(m_sync, &CarteiraSync::loaded, m_refresh, [this] { m_refresh->setValuationAllowed(!m_sync->loadFailed()); });
    connect(m_refresh, &CarteiraRefresh::finished, this, [this] {
        if (!m_closed)
            redraw();
    });
    m_refresh->_startQuotesAutoRefresh();
}

// A page can be shown many times, for example when it is uncovered again, but the load is
// requested only on the first. The flag is set before the timer fires, so a second show in between
// does not queue another load.
void CarteiraDigitalPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFab();
    if (!m_loadRequested) {
        m_loadRequested = true;
        // After the first frame.
        QTimer::singleShot(0, this, [this] {
            if (!m_closed)
                m_sync->_loadCarteiraAnoFromDb();
        });
    }
}

// Reached from both closeEvent and the destructor, and the flag makes the second call harmless. It
// is set first so that signals sent while m_refresh stops find the page closed and do not redraw
// it. For the same reason the page is disconnected from m_sync before close, which may still
// report state changes.
void CarteiraDigitalPage::shutDown()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_refresh)
        m_refresh->stop();
    if (m_sync) {
        m_sync->disconnect(this);
        m_sync->close();
    }
}

void CarteiraDigitalPage::closeEvent(QCloseEvent *event)
{
    shutDown();
    QWidget::closeEvent(event);
}

void CarteiraDigitalPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void CarteiraDigitalPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Icons and several label colours are fixed when they are made, so a new palette needs a
    // redraw. The m_title check ignores changes that arrive before the widgets exist.
    if (event->type() == QEvent::PaletteChange && m_title)
        redraw();
}

// Needed after each show, resize and text change, since no layout does it. The size is settled
// first because the position depends on it: on a page 800 px wide, a button of 160 px goes to x =
// 800 - 160 - 24 = 616. Raising it keeps it above the lists.
void CarteiraDigitalPage::placeFab()
{
    if (!m_fab)
        return;
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_fab->raise();
}

} // namespace folvarin
