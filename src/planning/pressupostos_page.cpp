/*
 * Builds and runs the page where one client's budget assumptions for a year are edited month by
 * month. The fixed widgets are made once; redraw then rebuilds the variable parts from the month's
 * item list, held in the client object, when the month, the language, the items or the right to
 * edit change. An edit checks editsAllowed, changes the list through PressupostosMes, then calls
 * changed, which redraws and schedules a save on a sync object shared with other pages. Reading of
 * staff and budget starts at the first show, and the sync is released once, at close or in the
 * destructor.
 */
#include "planning/pressupostos_page.h"

#include "platform/ui/dialog_buttons.h"

#include "platform/ui/elided_label.h"

#include "planning/cliente_ano_load_line.h"
#include "planning/cliente_ano_loader.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_figures.h"
#include "planning/pressupostos_item_dialog.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_mes.h"
#include "planning/pressupostos_sync.h"

#include "model/aggregations.h"
#include "model/formats.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"
#include "platform/security_actions.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"

#include "planning/demonstracoes_financeiras_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

using Section = PressupostosMes::_PressSection;

// Plain text glyphs, so the card header needs no image. The switch has no default, which lets a
// compiler warn when a new section gets no glyph; a value outside the cases gives an empty label.
QString sectionIcon(Section s)
{
    switch (s) {
    case Section::resultados:
        return QStringLiteral("↗");
    case Section::caixaOperacional:
        return QStringLiteral("⇄");
    case Section::investimento:
        return QStringLiteral("▣");
    case Section::financiamento:
        return QStringLiteral("◈");
    case Section::passivos:
        return QStringLiteral("☰");
    case Section::outros:
        return QStringLiteral("⋯");
    }
    return {};
}

// The scale multiplies the size the label inherits, so 1.2 turns 10 pt into 12 pt. It works on
// point sizes: for a font set in pixels Qt reports a point size of -1.
QLabel *boldLabel(const QString &text, QWidget *parent, double scale = 1.0)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

// The style sheet in applyStyle finds cards by the budgetCard property, not by name; the name only
// serves lookups. A null parent is allowed when the caller places the frame in a layout itself.
QFrame *card(const QString &objectName, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setProperty("budgetCard", true);
    return f;
}

// Small line icons drawn here, so they need no icon font or theme.
QIcon lineIcon(const QString &kind, const QColor &colour)
{
    // All coordinates below are in this 48 by 48 square; the buttons show the icon at 22 by 22, so
    // QIcon scales it down.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A kind that matches none of the branches leaves the pixmap transparent, which gives an empty
    // but valid icon.
    if (kind == QLatin1String("calendar")) {
        p.drawRoundedRect(QRectF(8, 11, 32, 29), 4, 4);
        p.drawLine(QPointF(8, 19), QPointF(40, 19));
        p.drawLine(QPointF(16, 6), QPointF(16, 14));
        p.drawLine(QPointF(32, 6), QPointF(32, 14));
        p.setBrush(colour);
        // Two rows of three dots: x runs 16, 24, 32 and y is 26, then 33, all below the line drawn
        // at y 19.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawEllipse(QPointF(16 + c * 8, 26 + r * 7), 1.2, 1.2);
    } else if (kind == QLatin1String("save")) {
        p.drawRoundedRect(QRectF(9, 9, 30, 30), 4, 4);
        p.drawRect(QRectF(16, 9, 15, 9));
        p.drawRoundedRect(QRectF(15, 26, 18, 13), 2, 2);
    } else if (kind == QLatin1String("more")) {
        p.setBrush(colour);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(24, 12 + i * 12), 2.2, 2.2);
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    p.end();
    return QIcon(pm);
}

// Drops a rebuilt part at once, so lookups by name see only its replacement.
void discard(QWidget *w)
{
    if (!w)
        return;
    w->hide();
    // Without a parent the widget is out of reach of findChild at once, although it still exists
    // until the event loop deletes it.
    w->setParent(nullptr);
    // Deletion has to wait: a month chip's click leads to redraw, which discards the very part
    // holding that chip while its signal is still running.
    w->deleteLater();
}

// Puts `fresh` where `slot` stands in its layout and drops the old part. The keyboard focus stays
// on the part's new copy of the widget that had it (a month chip), not on the next one of the window.
void replacePart(QWidget *&slot, QWidget *fresh)
{
    // Read before the swap, because hiding the old part makes Qt move the focus elsewhere.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && slot->isAncestorOf(focused);
    // Object names are built the same way on each rebuild, so the chip monthChip_3 of the old part
    // is found again as monthChip_3 in the new one. The name is copied because the old widget is
    // about to go.
    const QString focusedName = hadFocus ? focused->objectName() : QString();
    // The layout hands back the old widget's item: it is ours to delete.
    delete slot->parentWidget()->layout()->replaceWidget(slot, fresh);
    discard(slot);
    // The slot is a reference to the page's member pointer, so from here on the page itself points
    // to the new part.
    slot = fresh;
    if (!hadFocus)
        return;
    // A widget put into a visible layout is shown only by a later event. It is shown now so that
    // the visibility test and the focus below work at once.
    fresh->show();
    QWidget *again = focusedName.isEmpty() ? nullptr : fresh->findChild<QWidget *>(focusedName);
    // The counterpart may be gone, folded away or disabled, as when an edit button's row was
    // deleted. Then the part as a whole takes the focus, which keeps it from jumping elsewhere in
    // the window.
    if (again && again->isVisibleTo(fresh) && again->isEnabled())
        again->setFocus(Qt::OtherFocusReason);
    else
        fresh->setFocus(Qt::OtherFocusReason);
}

// A question with up to three answers; `answer` gets the chosen key, or an empty text when cancelled.
// "cancel" takes the cancel role; `defaultKey` is the answer Enter gives.
void askChoice(QWidget *parent, const QString &title, const QString &text,
               const QList<QPair<QString, QString>> &buttons, const QString &defaultKey,
               std::function<void(const QString &)> answer)
{
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("pressupostosChoiceDialog"));
    dlg->setWindowTitle(title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dlg);
    layout->addWidget(boldLabel(title, dlg, 1.2));
    auto *body = new QLabel(text, dlg);
    body->setObjectName(QStringLiteral("choiceText"));
    body->setWordWrap(true);
    layout->addWidget(body);
    // The prefix and the key form the button's name. The same name picks the default button and
    // finds each button again when its click is connected.
    QList<DialogButton> specs;
    for (const auto &[key, label] : buttons)
        specs.append({QStringLiteral("choice_") + key, label,
                      key == QLatin1String("cancel") ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole});
    QDialogButtonBox *box = makeDialogButtons(dlg, specs, QStringLiteral("choice_") + defaultKey);
    // Shared by the button handlers, which write it, and the finished handler, which reads it. It
    // stays empty when the dialog ends without a button, for example with Escape.
    auto chosen = std::make_shared<QString>();
    for (const auto &pair : buttons) {
        const QString k = pair.first;
        // The key is stored before accept, because accept emits finished and the answer is read
        // there.
        QObject::connect(dialogButton(box, QStringLiteral("choice_") + k), &QPushButton::clicked, dlg, [dlg, chosen, k] {
            *chosen = k;
            dlg->accept();
        });
    }
    layout->addWidget(box);
    // The answer may arrive as an empty text or as "cancel"; callers act only on the keys they
    // know, so both leave things unchanged. With the parent as context, nothing is called once the
    // parent is destroyed.
    QObject::connect(dlg, &QDialog::finished, parent, [chosen, answer](int) { answer(*chosen); });
    // open returns at once and blocks only the parent window, so code after askChoice runs before
    // the user has answered.
    dlg->open();
}

} // namespace

// The order of the body matters: the sync is found first because redraw asks it whether edits are
// allowed, and the widgets must exist before they are styled and filled. The first drawing shows
// what memory holds; stored items come later through the loaded signal. The starting month is
// today's month, whatever year the page shows.
PressupostosPage::PressupostosPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                   QWidget *parent)
    : QWidget(parent), m_services(services), m_cliente(std::move(cliente)), m_ano(ano), m_lang(lang),
      _selectedMonth(QDate::currentDate().month())
{
    setObjectName(QStringLiteral("pressupostosPage"));
    // The session's sync of the year, shared with every other page of it: a save started when the
    // page closes outlives it, and a reopened page finds the items where the last one left them.
    PressupostosLoadRegistry *registry = m_services.pressupostos;
    // Without a registry in the services, the one belonging to the backend is asked for, so pages
    // on the same backend can still meet in it.
    if (!registry)
        registry = PressupostosLoadRegistry::of(m_services.backend);
    if (!registry) {
        // Last resort when neither source gives a registry: a private one, owned by the page and
        // destroyed with it. Its sync is then not shared with other pages.
        m_ownRegistry = new PressupostosLoadRegistry(nullptr, this);
        registry = m_ownRegistry;
    }
    m_sync = registry->syncFor(m_cliente, m_ano);
    // Each attach is matched by one release, made in closeEvent or, if the page never got a close,
    // in the destructor.
    m_sync->attach();
    connect(m_sync, &PressupostosSync::loaded, this, [this] {
        // The folds drawn before the stored items came follow the items now.
        for (auto it = m_sectionOpen.begin(); it != m_sectionOpen.end();) {
            // Keys look like "3:" plus the section key. A section drawn closed because its total
            // was 0 before the load loses its entry here, and _sectionCard then decides again from
            // the loaded total. Folds the user chose are kept.
            if (m_sectionFoldedByUser.contains(it.key()))
                ++it;
            else
                it = m_sectionOpen.erase(it);
        }
        redraw();
    });
    connect(m_sync, &PressupostosSync::stateChanged, this, [this] {
        // Saves come and go often; rebuild only when what may be edited changes.
        if (editsAllowed() != m_editsShown)
            redraw();
        else
            updateSyncBanner();
    });
    // Without a UI state the page keeps the language it was given, and its style changes only
    // through the palette.
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, [this](AppLang l) {
            m_lang = l;
            if (m_staffLine)
                m_staffLine->setLang(l);
            redraw();
        });
        connect(m_services.ui, &UiState::themeChanged, this, [this](bool) {
            QTimer::singleShot(0, this, &PressupostosPage::applyStyle); // after the new palette is in place
        });
    }
    buildStatic();
    applyStyle();
    redraw();
}

PressupostosPage::~PressupostosPage()
{
    // Deleted without a close (the whole stack going away): still hand the sync its last save.
    if (m_sync) {
        // The connections are cut first, so nothing the sync signals from here on can call into a
        // page that is being destroyed.
        m_sync->disconnect(this);
        m_sync->release();
    }
}

// The text is chosen at the moment of the call, so a widget keeps its old language until redraw
// sets it again. Any language other than Portuguese gives the English text.
QString PressupostosPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// The one gate for changes. Buttons are enabled from it when drawn, and the edit handlers ask it
// again because the answer may have changed since. After the page is closed m_sync is null and the
// answer is no.
bool PressupostosPage::editsAllowed() const
{
    return m_sync && m_sync->acceptsEdits();
}

// Decides whether payroll figures can be shown or must be a dash. It reads the load line's state,
// so buildStatic has to run first.
bool PressupostosPage::staffInMemory() const
{
    // Without the session's loader nothing is read: memory is all there is.
    if (!m_services.loader)
        return true;
    const ClienteAnoLoadLine::State state = m_staffLine->state();
    // While several years are being read the staff may be half there, so this is a no even if the
    // page's own year is already loaded.
    if (state == ClienteAnoLoadLine::State::Loading)
        return false;
    // A completed read is enough. In the remaining states, such as before the first show, the
    // answer is yes only if the loader already holds this year's staff.
    return state == ClienteAnoLoadLine::State::Done || m_services.loader->isPessoalLoaded(*m_cliente, m_ano);
}

// Called once, from the constructor. Headings, month names and button texts are left empty on
// purpose: redraw fills them, so a change of language goes through a single place.
void PressupostosPage::buildStatic()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pressupostosTitleBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 10, 16, 10);
    m_backButton = new QToolButton(bar);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setAutoRaise(true);
    m_backButton->setFixedSize(40, 40);
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setToolTip(QStringLiteral("Back"));
    PageStack::markBackButton(m_backButton);
    // Popping closes the page, and its close hands a pending save to the sync.
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    barLayout->addWidget(m_backButton);
    m_title = new ElidedLabel(bar);
    {
        QFont f = m_title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.25);
        m_title->setFont(f);
    }
    m_title->setObjectName(QStringLiteral("pressupostosTitle"));
    // The title contains the client's name, so it is shown as typed and not read as markup.
    m_title->setTextFormat(Qt::PlainText);
    barLayout->addWidget(m_title, 1);
    m_monthCombo = new QComboBox(bar);
    m_monthCombo->setObjectName(QStringLiteral("monthCombo"));
    // Entries go in from January to December, so a row's index is the month minus one. Both the
    // handler below and redraw count on that.
    for (int m = 1; m <= 12; ++m)
        m_monthCombo->addItem(QString(), m);
    // activated fires only when the user picks a row. redraw sets the index from code, and a
    // signal that reacted to that would call setSelectedMonth and redraw again.
    connect(m_monthCombo, &QComboBox::activated, this, [this](int index) { setSelectedMonth(index + 1); });
    barLayout->addWidget(m_monthCombo);
    m_monthSheetButton = new QToolButton(bar);
    m_monthSheetButton->setObjectName(QStringLiteral("monthSheetButton"));
    m_monthSheetButton->setAutoRaise(true);
    connect(m_monthSheetButton, &QToolButton::clicked, this, &PressupostosPage::_openMonthPickerSheet);
    barLayout->addWidget(m_monthSheetButton);
    m_actionsButton = new QToolButton(bar);
    m_actionsButton->setObjectName(QStringLiteral("actionsButton"));
    m_actionsButton->setAutoRaise(true);
    m_actionsButton->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership of the menu; being a child of the button is what gets it
    // deleted.
    auto *menu = new QMenu(m_actionsButton);
    menu->setObjectName(QStringLiteral("actionsMenu"));
    m_actStatements = menu->addAction(QString(), this, &PressupostosPage::openStatements);
    m_actStatements->setObjectName(QStringLiteral("actStatements"));
    menu->addSeparator();
    m_actCopy = menu->addAction(QString(), this, &PressupostosPage::_copyFromPreviousMonth);
    m_actCopy->setObjectName(QStringLiteral("actCopyPrevious"));
    m_actClear = menu->addAction(QString(), this, &PressupostosPage::_clearMonth);
    m_actClear->setObjectName(QStringLiteral("actClearMonth"));
    m_actionsButton->setMenu(menu);
    barLayout->addWidget(m_actionsButton);
    m_saveButton = new QToolButton(bar);
    m_saveButton->setObjectName(QStringLiteral("saveNowButton"));
    m_saveButton->setAutoRaise(true);
    connect(m_saveButton, &QToolButton::clicked, this, &PressupostosPage::saveNow);
    barLayout->addWidget(m_saveButton);
    outer->addWidget(bar);

    // Status of the cloud saving, shown while it matters; a failed load offers to read again.
    m_bannerRow = new QWidget(this);
    m_bannerRow->setObjectName(QStringLiteral("syncBannerRow"));
    auto *bannerLayout = new QHBoxLayout(m_bannerRow);
    bannerLayout->setContentsMargins(0, 0, 12, 0);
    bannerLayout->setSpacing(8);
    m_banner = new QLabel(m_bannerRow);
    m_banner->setObjectName(QStringLiteral("syncBanner"));
    m_banner->setWordWrap(true);
    // The text can include an error message from the backend, so it is kept from being read as
    // markup.
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setContentsMargins(16, 8, 16, 8);
    bannerLayout->addWidget(m_banner, 1);
    m_bannerRetry = new QPushButton(m_bannerRow);
    m_bannerRetry->setObjectName(QStringLiteral("syncRetry"));
    m_bannerRetry->setCursor(Qt::PointingHandCursor);
    connect(m_bannerRetry, &QPushButton::clicked, this, [this] {
        if (m_sync)
            m_sync->retryLoad();
    });
    bannerLayout->addWidget(m_bannerRetry, 0, Qt::AlignVCenter);
    m_bannerRow->hide();
    outer->addWidget(m_bannerRow);
    // The payroll lines read the staff of every year of the client: it is read (never written) before
    // they are drawn.
    m_staffLine = new ClienteAnoLoadLine(m_lang, this);
    m_staffLine->setObjectName(QStringLiteral("staffLoadLine"));
    outer->addWidget(m_staffLine);
    connect(m_staffLine, &ClienteAnoLoadLine::finished, this, [this] {
        // A budget still loading redraws when it ends, with the staff in memory by then.
        if (m_sync && m_sync->loadState() != PressupostosSync::LoadState::Ended)
            return;
        // m_staffShown is what the last redraw drew. If the dashes are on screen and the staff is
        // now in memory, the page is rebuilt; if a read ends without changing the answer, the
        // rebuild is spared.
        if (staffInMemory() != m_staffShown)
            redraw();
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pressupostosScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("pressupostosContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    // Summary.
    auto *summary = card(QStringLiteral("summaryCard"), content);
    auto *sl = new QVBoxLayout(summary);
    m_summaryHeading = boldLabel(QString(), summary, 1.1);
    m_summaryText = new QLabel(summary);
    m_summaryText->setWordWrap(true);
    m_summaryText->setProperty("muted", true);
    sl->addWidget(m_summaryHeading);
    sl->addWidget(m_summaryText);
    // An empty placeholder, as are m_monthChips, m_previewKpis and m_sections below. redraw swaps
    // each for a filled widget through replacePart, which needs them to sit directly in their
    // parent's layout.
    m_summaryKpis = new QWidget(summary);
    sl->addWidget(m_summaryKpis);
    auto *sb = new QHBoxLayout;
    m_statementsButton = new QPushButton(summary);
    m_statementsButton->setObjectName(QStringLiteral("statementsButton"));
    connect(m_statementsButton, &QPushButton::clicked, this, &PressupostosPage::openStatements);
    m_copyButton = new QPushButton(summary);
    m_copyButton->setObjectName(QStringLiteral("copyPreviousButton"));
    connect(m_copyButton, &QPushButton::clicked, this, &PressupostosPage::_copyFromPreviousMonth);
    m_clearButton = new QPushButton(summary);
    m_clearButton->setObjectName(QStringLiteral("clearMonthButton"));
    connect(m_clearButton, &QPushButton::clicked, this, &PressupostosPage::_clearMonth);
    sb->addWidget(m_statementsButton);
    sb->addWidget(m_copyButton);
    sb->addWidget(m_clearButton);
    sb->addStretch();
    sl->addLayout(sb);
    column->addWidget(summary);

    // Month chips.
    auto *monthCard = card(QStringLiteral("monthCard"), content);
    auto *ml = new QVBoxLayout(monthCard);
    m_monthHeading = boldLabel(QString(), monthCard);
    ml->addWidget(m_monthHeading);
    m_monthChips = new QWidget(monthCard);
    ml->addWidget(m_monthChips);
    column->addWidget(monthCard);

    // Cash preview.
    auto *preview = card(QStringLiteral("previewCard"), content);
    auto *pl = new QVBoxLayout(preview);
    m_previewHeading = boldLabel(QString(), preview);
    pl->addWidget(m_previewHeading);
    m_previewKpis = new QWidget(preview);
    pl->addWidget(m_previewKpis);
    column->addWidget(preview);

    m_sections = new QWidget(content);
    column->addWidget(m_sections);
    // Room at the end of the column, so that the last rows can be scrolled clear of the floating
    // add button.
    column->addSpacing(80);
    column->addStretch();
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // Belongs to the page but to no layout, so that it can float over the scroll area. Its place
    // is computed in resizeEvent and again in redraw.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("addFab"));
    m_fab->setProperty("fab", true);
    connect(m_fab, &QPushButton::clicked, this, [this] { _addOrEdit(); });
    m_fab->raise();
}

// The icons are pixmaps painted in one fixed colour, so they do not follow the palette by
// themselves and have to be painted again when it changes.
void PressupostosPage::updateIcons()
{
    const QColor iconColour = palette().color(QPalette::WindowText);
    for (auto [button, kind] : {std::pair{m_monthSheetButton, "calendar"}, std::pair{m_actionsButton, "more"},
                                std::pair{m_saveButton, "save"}}) {
        button->setIcon(lineIcon(QLatin1String(kind), iconColour));
        button->setIconSize(QSize(22, 22));
    }
    m_backButton->setIcon(ShellIcons::icon(ShellIcons::Back, iconColour));
    m_backButton->setIconSize(QSize(22, 22));
}

void PressupostosPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette event can arrive while the page is still being built. The save button is the last
    // one made in the title bar, so once it exists the others that updateIcons touches exist too.
    if (event->type() == QEvent::PaletteChange && m_saveButton)
        updateIcons();
}

// Lightness runs from 0 to 255, so a window colour below 128 counts as dark and gets light, mostly
// transparent borders and fills.
void PressupostosPage::applyStyle()
{
    // The palette is what is on screen; the theme flag may change a moment before it.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    updateIcons();
    const QString border = dark ? QStringLiteral("rgba(255,255,255,0.10)") : QStringLiteral("rgba(0,0,0,0.12)");
    const QString block = dark ? QStringLiteral("rgba(255,255,255,0.03)") : QStringLiteral("rgba(0,0,0,0.02)");
    // The rules match properties set where the widgets are made, such as budgetCard, chip, fab and
    // muted; a renamed property loses its look without any error. Chips are named both under a
    // card and under a dialog, because monthChips serves the month card and the month sheet. %1 is
    // the border, %2 the block fill and %3 the error text colour.
    setStyleSheet(QStringLiteral(
        "QFrame[budgetCard=\"true\"] { background: palette(base); border: 1px solid %1; border-radius: 14px; }"
        "QFrame[budgetBlock=\"true\"] { background: %2; border: 1px solid %1; border-radius: 10px; }"
        "QFrame[budgetCard=\"true\"] QLabel, QFrame[budgetBlock=\"true\"] QLabel { background: transparent; border: none; }"
        "QLabel[muted=\"true\"] { color: palette(placeholder-text); }"
        "QFrame[budgetCard=\"true\"] QPushButton { padding: 6px 14px; border: 1px solid %1; border-radius: 8px; }"
        "QFrame[budgetCard=\"true\"] QPushButton:disabled { color: palette(placeholder-text); }"
        "QToolButton::menu-indicator { image: none; width: 0; }"
        "QLabel[kpiValue=\"true\"] { font-weight: bold; }"
        "QWidget QPushButton[chip=\"true\"], QFrame[budgetCard=\"true\"] QPushButton[chip=\"true\"] { border: 1px solid %1; border-radius: 9px; padding: 4px 12px; background: transparent; }"
        "QFrame[budgetCard=\"true\"] QPushButton[chip=\"true\"]:checked, QDialog QPushButton[chip=\"true\"]:checked { background: palette(highlight); color: palette(highlighted-text); border-color: palette(highlight); }"
        "QPushButton[fab=\"true\"] { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 14px; padding: 10px 20px; font-weight: bold; }"
        "QPushButton[fab=\"true\"]:disabled { background: palette(mid); }"
        "QWidget#syncBannerRow[level=\"error\"] { background: rgba(229,72,77,0.16); }"
        "QWidget#syncBannerRow[level=\"info\"] { background: rgba(0,229,255,0.10); }"
        "QLabel#syncBanner[level=\"error\"] { color: %3; }"
        "QWidget#syncBannerRow QPushButton { padding: 4px 12px; border: 1px solid %1; border-radius: 8px; }")
                      .arg(border, block, dark ? QStringLiteral("#ff9592") : QStringLiteral("#b4232a")));
}

void PressupostosPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown more than once, but only the first show starts the reading. The flag is
    // set before the timer fires, so a second show in between does not queue another.
    if (!m_loadStarted) {
        m_loadStarted = true;
        // After the first frame, as the page promises.
        QTimer::singleShot(0, this, [this] {
            // The staff first: it is usually in memory by the time the budget's end redraws.
            m_staffLine->start(ClienteAnoLoadLine::pessoalDosAnos(m_services.loader, m_cliente, m_ano));
            // The page may have been closed between the show and this call, which leaves m_sync
            // null.
            if (m_sync)
                m_sync->_loadPressupostosAnoFromDb();
        });
    }
}

// Cutting the connections first keeps the sync from redrawing a closing page. Setting the pointer
// to null afterwards makes editsAllowed say no and keeps the destructor from releasing a second
// time.
void PressupostosPage::closeEvent(QCloseEvent *event)
{
    if (m_sync) {
        m_sync->disconnect(this);
        m_sync->release();
        m_sync = nullptr;
    }
    QWidget::closeEvent(event);
}

// Keeps the add button 24 pixels from the right and bottom edges: with a page 1000 wide and a
// button 140 wide, x is 1000 - 140 - 24 = 836. The button is tested because a resize can come
// before it is made.
void PressupostosPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fab) {
        m_fab->adjustSize();
        m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
        m_fab->raise();
    }
}

// A month outside 1 to 12 is ignored and the current one stays. Changing the month redraws but
// schedules no save, as it is not part of the budget.
void PressupostosPage::setSelectedMonth(int mes)
{
    if (mes < 1 || mes > 12)
        return;
    _selectedMonth = mes;
    redraw();
}

// Picks at most one message, in the order of the branches; with no sync or nothing to report the
// text stays empty and the whole row is hidden.
void PressupostosPage::updateSyncBanner()
{
    if (!m_banner)
        return;
    QString text;
    QString level;
    bool retry = false;
    if (m_sync) {
        const QString err = backendErrorText(m_sync->lastError(), m_services.backend);
        // Tested before the failures, so a new attempt shows its progress even if the last failure
        // is still recorded.
        if (m_sync->loadState() == PressupostosSync::LoadState::Loading) {
            text = t("A carregar os pressupostos guardados…", "Loading the saved assumptions…");
            level = QStringLiteral("info");
        } else if (m_sync->failure() == PressupostosSync::Failure::Load) {
            // Nothing may be changed until the row is read: a save would replace what is stored.
            text = t("Não foi possível carregar os pressupostos guardados (%1). Para não substituir o que está "
                     "guardado, este ano não aceita alterações até os pressupostos serem carregados.",
                     "Could not load the saved assumptions (%1). So as not to replace what is stored, this year "
                     "takes no changes until the assumptions are loaded.")
                       .arg(err);
            level = QStringLiteral("error");
            // Only a failed load offers the button in the banner. A failed save is tried again
            // with the save button in the title bar, as its message says.
            retry = true;
        } else if (m_sync->failure() == PressupostosSync::Failure::Save) {
            text = t("Não foi possível guardar na cloud (%1). As alterações ficam só neste computador até uma "
                     "gravação ter êxito. Usa “Guardar agora” para tentar de novo.",
                     "Could not save to the cloud (%1). Changes stay on this computer only until a save "
                     "succeeds. Use “Save now” to try again.")
                       .arg(err);
            level = QStringLiteral("error");
        }
    }
    m_banner->setText(text);
    m_bannerRetry->setText(t("Tentar novamente", "Try again"));
    m_bannerRetry->setVisible(retry);
    // The style sheet picks colours by the level property, and Qt does not evaluate such rules
    // again when a property changes. Removing and applying the style makes the new level visible;
    // an empty level matches neither colour.
    for (QWidget *w : {static_cast<QWidget *>(m_bannerRow), static_cast<QWidget *>(m_banner)}) {
        w->setProperty("level", level);
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    m_bannerRow->setVisible(!text.isEmpty());
}

// A small label above a value. The key names the pair and the key plus "Value" names the figure,
// as in kpiMes and kpiMesValue. The widget is returned without a parent and gets one from the
// layout it is added to.
QWidget *PressupostosPage::_kpi(const QString &key, const QString &label, const QString &value)
{
    auto *w = new QWidget;
    w->setObjectName(key);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 12, 0);
    l->setSpacing(2);
    auto *lab = new QLabel(label, w);
    lab->setProperty("muted", true);
    auto *val = new QLabel(value, w);
    val->setObjectName(key + QStringLiteral("Value"));
    val->setProperty("kpiValue", true);
    val->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(lab);
    l->addWidget(val);
    return w;
}

// Used for the month card and for the month sheet; the prefix keeps their names apart. The chip of
// the selected month is checked when made, so a later change of month needs new chips, not an
// update.
QWidget *PressupostosPage::monthChips(const QString &prefix, std::function<void(int)> chosen)
{
    auto *w = new QWidget;
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int m = 1; m <= 12; ++m) {
        auto *chip = new QPushButton(PressupostosMes::monthName(m, m_lang), w);
        chip->setObjectName(prefix + QString::number(m));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setChecked(m == _selectedMonth);
        // A click toggles a checkable button, so pressing the month already selected would uncheck
        // it; it is checked again first. The callback comes last because it can replace this chip
        // or close its dialog.
        connect(chip, &QPushButton::clicked, this, [chosen, m, chip] {
            chip->setChecked(true);
            chosen(m);
        });
        // Six chips to a row: June gives row 5 / 6 = 0, column 5, and July gives row 6 / 6 = 1,
        // column 0.
        grid->addWidget(chip, (m - 1) / 6, (m - 1) % 6);
    }
    return w;
}

// Draws one type inside a section: a header with count and sum, and a list of items that folds. It
// is given only the items of its own type and the caller puts it in a layout.
QWidget *PressupostosPage::_tipoBlock(PressupostoTipo tipo, const std::vector<PressupostoItem> &items)
{
    const QString name = pressupostoTipoName(tipo);
    // Month and type together, such as "3:" plus the type name, so each month remembers its own
    // folds across rebuilds. A type not yet opened starts closed.
    const QString foldKey = QString::number(_selectedMonth) + QLatin1Char(':') + name;
    const bool open = m_blockOpen.value(foldKey, false);
    const bool editable = editsAllowed();

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("tipoBlock_") + name);
    box->setProperty("budgetBlock", true);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(4);

    auto *head = new QHBoxLayout;
    auto *toggle = new QToolButton(box);
    toggle->setObjectName(QStringLiteral("tipoToggle_") + name);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    head->addWidget(toggle);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(boldLabel(_tipoLabel(tipo, m_lang), box));
    // The singular is used for exactly one item; an empty type reads "0 movimentos" or "0 items".
    auto *count = new QLabel(QString::number(items.size())
                                 + (items.size() == 1 ? t(" movimento", " item") : t(" movimentos", " items")),
                             box);
    count->setObjectName(QStringLiteral("tipoCount_") + name);
    count->setProperty("muted", true);
    texts->addWidget(count);
    head->addLayout(texts, 1);
    auto *sum = new QLabel(fmtEur(PressupostosMes::_sum(items)), box);
    sum->setObjectName(QStringLiteral("tipoSum_") + name);
    sum->setProperty("kpiValue", true);
    head->addWidget(sum);
    auto *add = new QToolButton(box);
    add->setObjectName(QStringLiteral("tipoAdd_") + name);
    add->setText(QStringLiteral("+"));
    add->setToolTip(t("Adicionar neste tipo", "Add to this type"));
    add->setEnabled(editable);
    connect(add, &QToolButton::clicked, this, [this, tipo] { _addOrEdit(std::nullopt, tipo); });
    head->addWidget(add);
    l->addLayout(head);

    auto *body = new QWidget(box);
    body->setObjectName(QStringLiteral("tipoBody_") + name);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(28, 0, 0, 0);
    bl->setSpacing(2);
    if (items.empty()) {
        auto *none = new QLabel(t("Sem movimentos.", "No items."), body);
        none->setProperty("muted", true);
        bl->addWidget(none);
    }
    for (const PressupostoItem &item : items) {
        // Automatic items are not the user's to change: both buttons are drawn disabled, and
        // _addOrEdit and _delete refuse such an item as well.
        const bool isAuto = PressupostosCarteiraAutoItem::isAutoItem(item);
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("itemRow_") + item.id());
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        auto *desc = new QLabel(item.descricao(), row);
        desc->setTextFormat(Qt::PlainText); // typed by the user: never read as markup
        desc->setObjectName(QStringLiteral("itemDescricao_") + item.id());
        rl->addWidget(desc, 1);
        auto *valor = new QLabel(fmtEur(item.valor()), row);
        valor->setObjectName(QStringLiteral("itemValor_") + item.id());
        rl->addWidget(valor);
        auto *edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("itemEdit_") + item.id());
        edit->setText(QStringLiteral("✎"));
        edit->setToolTip(t("Editar", "Edit"));
        edit->setAutoRaise(true);
        edit->setEnabled(editable && !isAuto);
        auto *del = new QToolButton(row);
        del->setObjectName(QStringLiteral("itemDelete_") + item.id());
        del->setText(QStringLiteral("✕"));
        del->setToolTip(t("Eliminar", "Delete"));
        del->setAutoRaise(true);
        del->setEnabled(editable && !isAuto);
        // Each handler holds its own copy of the item, because the month's list can change or move
        // before the click. An edit rebuilds the rows, so the next click works on a new copy.
        connect(edit, &QToolButton::clicked, this, [this, item] { _addOrEdit(item); });
        connect(del, &QToolButton::clicked, this, [this, item] { _delete(item); });
        rl->addWidget(edit);
        rl->addWidget(del);
        bl->addWidget(row);
    }
    body->setVisible(open);
    l->addWidget(body);
    // Folding changes only the widgets in place, with no redraw. The map is updated too, because
    // the next rebuild reads the state from there.
    connect(toggle, &QToolButton::clicked, this, [this, foldKey, toggle, body] {
        const bool nowOpen = !body->isVisible();
        m_blockOpen.insert(foldKey, nowOpen);
        body->setVisible(nowOpen);
        toggle->setArrowType(nowOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    return box;
}

// Draws one section with a block for each of its types. The total in the header is summed from the
// same items the blocks show, so the two agree.
QWidget *PressupostosPage::_sectionCard(int sectionIndex, const std::vector<PressupostoItem> &monthItems)
{
    const Section section = PressupostosMes::sections().at(sectionIndex);
    const QString key = PressupostosMes::sectionKey(section);
    const std::vector<PressupostoTipo> tipos = PressupostosMes::_typesForSection(section);

    std::vector<PressupostoItem> cardItems;
    for (PressupostoTipo tipo : tipos) {
        for (const PressupostoItem &item : PressupostosMes::itemsOfTipo(monthItems, tipo))
            cardItems.push_back(item);
    }
    const double total = PressupostosMes::_sum(cardItems);
    const QString foldKey = QString::number(_selectedMonth) + QLatin1Char(':') + key;
    // The first drawing for this month and section decides: open when the total is above zero,
    // otherwise closed. After that the entry stands, so adding an item to a closed section does
    // not open it.
    if (!m_sectionOpen.contains(foldKey))
        m_sectionOpen.insert(foldKey, total > 0);
    const bool open = m_sectionOpen.value(foldKey);

    auto *c = card(QStringLiteral("section_") + key, nullptr);
    auto *l = new QVBoxLayout(c);
    auto *head = new QHBoxLayout;
    auto *toggle = new QToolButton(c);
    toggle->setObjectName(QStringLiteral("sectionToggle_") + key);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    head->addWidget(toggle);
    auto *icon = new QLabel(sectionIcon(section), c);
    QFont f = icon->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    icon->setFont(f);
    head->addWidget(icon);
    head->addWidget(boldLabel(PressupostosMes::sectionLabel(section, m_lang), c, 1.05), 1);
    auto *sum = new QLabel(fmtEur(total), c);
    sum->setObjectName(QStringLiteral("sectionSum_") + key);
    sum->setProperty("kpiValue", true);
    head->addWidget(sum);
    auto *add = new QToolButton(c);
    add->setObjectName(QStringLiteral("sectionAdd_") + key);
    add->setText(QStringLiteral("+"));
    add->setToolTip(t("Adicionar", "Add"));
    add->setEnabled(editsAllowed());
    // The section's add button starts the dialog with the first type. front needs a list that is
    // not empty, so every section must have at least one type.
    const PressupostoTipo first = tipos.front();
    connect(add, &QToolButton::clicked, this, [this, first] { _addOrEdit(std::nullopt, first); });
    head->addWidget(add);
    l->addLayout(head);

    auto *body = new QWidget(c);
    body->setObjectName(QStringLiteral("sectionBody_") + key);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 4, 0, 0);
    bl->setSpacing(8);
    for (PressupostoTipo tipo : tipos) {
        QWidget *block = _tipoBlock(tipo, PressupostosMes::itemsOfTipo(monthItems, tipo));
        block->setParent(body);
        bl->addWidget(block);
    }
    body->setVisible(open);
    l->addWidget(body);
    connect(toggle, &QToolButton::clicked, this, [this, foldKey, toggle, body] {
        const bool nowOpen = !body->isVisible();
        m_sectionOpen.insert(foldKey, nowOpen);
        // Marks the fold as the user's own choice, which exempts it from the reset done when the
        // stored items arrive.
        m_sectionFoldedByUser.insert(foldKey);
        body->setVisible(nowOpen);
        toggle->setArrowType(nowOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    return c;
}

// Brings the whole page in line with the client object, the month and the language. Texts are set
// on the existing widgets; the figures, chips and sections are built anew and swapped in. It
// schedules no save, so it can be called for any change of view.
void PressupostosPage::redraw()
{
    if (!m_title)
        return;
    Cliente &cliente = *m_cliente;
    const int mes = _selectedMonth;
    std::vector<PressupostoItem> &items = _pressupostosMes(cliente, m_ano, mes);
    // Has to come before the figures and before the copy of the list, so that both reflect the
    // month as this call leaves it.
    PressupostosCarteiraAutoItem::applyToMonth(cliente, m_ano, mes, m_lang);
    const PressupostosFigures fig = PressupostosFigures::compute(cliente, m_ano, mes);
    const std::vector<PressupostoItem> monthItems = items; // the lists may move while we build
    // Payroll and cash wait for the year's staff; until it is in memory they show a dash.
    const bool staffKnown = staffInMemory();
    // Remembered so that the end of the staff read can tell whether this drawing is out of date.
    m_staffShown = staffKnown;
    // Wraps the figures that include payroll: payroll itself, outflows and cash at the end of the
    // month. Inflows and the month's inputs do not depend on the staff and are shown straight
    // away.
    const auto staffEur = [staffKnown](double v) { return staffKnown ? fmtEur(v) : QStringLiteral("—"); };
    const bool editable = editsAllowed();
    // Remembered so that a state change of the sync rebuilds the page only when this answer
    // differs, and otherwise just updates the banner.
    m_editsShown = editable;

    m_title->setText(cliente.nome() + QStringLiteral(" • ") + QString::number(m_ano) + QStringLiteral(" • ")
                     + t("Pressupostos", "Assumptions"));
    for (int m = 1; m <= 12; ++m)
        m_monthCombo->setItemText(m - 1, PressupostosMes::monthName(m, m_lang));
    m_monthCombo->setCurrentIndex(mes - 1);
    m_monthSheetButton->setToolTip(t("Selecionar mês", "Select month"));
    m_actionsButton->setToolTip(t("Ações", "Actions"));
    m_saveButton->setToolTip(t("Guardar agora", "Save now"));
    m_actStatements->setText(t("Ver Demonstrações", "Open Statements"));
    m_actCopy->setText(t("Copiar mês anterior", "Copy previous month"));
    // January has no earlier month within the year, so copying is offered from February on.
    m_actCopy->setEnabled(mes >= 2 && editable);
    m_actClear->setText(t("Limpar mês", "Clear month"));
    m_actClear->setEnabled(editable);

    m_summaryHeading->setText(t("Fonte única de verdade", "Single source of truth"));
    m_summaryText->setText(
        t("As Demonstrações Financeiras (Balanço, DR e Fluxo de Caixa) são sempre calculadas a partir destes inputs "
          "mensais. Não existe edição manual nesses mapas. Ordenados/custos de pessoal são importados do módulo "
          "“Pessoal”.",
          "Financial Statements (Balance Sheet, P&L and Cash Flow) are always calculated from these monthly inputs. "
          "Those statements are read-only. Payroll/personnel costs are imported from “People”."));
    m_statementsButton->setText(t("Demonstrações", "Statements"));
    m_copyButton->setText(t("Copiar mês anterior", "Copy previous"));
    m_copyButton->setEnabled(mes >= 2 && editable);
    m_clearButton->setText(t("Limpar mês", "Clear month"));
    m_clearButton->setEnabled(!monthItems.empty() && editable);

    // Summary figures.
    {
        auto *fresh = new QWidget;
        auto *row = new QHBoxLayout(fresh);
        row->setContentsMargins(0, 4, 0, 4);
        row->addWidget(_kpi(QStringLiteral("kpiMes"), t("Mês", "Month"), PressupostosMes::monthName(mes, m_lang)));
        row->addWidget(_kpi(QStringLiteral("kpiInputsMes"), t("Inputs do mês", "Month inputs"), fmtEur(fig.inputsMes)));
        row->addWidget(_kpi(QStringLiteral("kpiPessoalMes"), t("Pessoal (mês)", "Payroll (month)"), staffEur(fig.pessoalMes)));
        row->addWidget(_kpi(QStringLiteral("kpiCaixaFimMes"), t("Caixa (fim do mês)", "Cash (end of month)"),
                            staffEur(fig.caixaFimMes)));
        row->addStretch();
        replacePart(m_summaryKpis, fresh);
    }

    m_monthHeading->setText(t("Selecionar mês", "Select month"));
    {
        QWidget *fresh = monthChips(QStringLiteral("monthChip_"), [this](int m) { setSelectedMonth(m); });
        replacePart(m_monthChips, fresh);
    }

    m_previewHeading->setText(t("Pré‑visualização (Fluxo de Caixa)", "Preview (Cash Flow)"));
    {
        auto *fresh = new QWidget;
        auto *grid = new QGridLayout(fresh);
        grid->setContentsMargins(0, 4, 0, 4);
        grid->addWidget(_kpi(QStringLiteral("kpiEntradasMes"), t("Entradas (mês)", "Inflows (month)"),
                             fmtEur(fig.entradasMes)), 0, 0);
        grid->addWidget(_kpi(QStringLiteral("kpiSaidasMes"), t("Saídas (mês)", "Outflows (month)"),
                             staffEur(fig.saidasMes)), 0, 1);
        grid->addWidget(_kpi(QStringLiteral("kpiPessoalYtd"), t("Pessoal (YTD)", "Payroll (YTD)"),
                             staffEur(fig.pessoalYtd)), 0, 2);
        grid->addWidget(_kpi(QStringLiteral("kpiEntradasYtd"), t("Entradas (YTD)", "Inflows (YTD)"),
                             fmtEur(fig.entradasYtd)), 1, 0);
        grid->addWidget(_kpi(QStringLiteral("kpiSaidasYtd"), t("Saídas (YTD)", "Outflows (YTD)"),
                             staffEur(fig.saidasYtd)), 1, 1);
        // "Jan" reads the same in both languages, so only the closing month goes through
        // monthName.
        grid->addWidget(_kpi(QStringLiteral("kpiPeriodo"), t("Período", "Period"),
                             QStringLiteral("Jan–") + PressupostosMes::monthName(mes, m_lang)), 1, 2);
        replacePart(m_previewKpis, fresh);
    }

    {
        auto *fresh = new QWidget;
        fresh->setObjectName(QStringLiteral("sectionsColumn"));
        auto *col = new QVBoxLayout(fresh);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        for (int s = 0; s < int(PressupostosMes::sections().size()); ++s) {
            QWidget *c = _sectionCard(s, monthItems);
            c->setParent(fresh);
            col->addWidget(c);
        }
        replacePart(m_sections, fresh);
    }

    m_fab->setText(QStringLiteral("+  ") + t("Adicionar", "Add"));
    m_fab->setEnabled(editable);
    // The text, and so the button's width, changes with the language, and no resize event follows
    // from that. It is therefore measured and placed again here.
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_fab->raise();
    updateSyncBanner();
}

// The last step of every edit, called once the month's list is already changed in memory. Changes
// made without it would neither show nor be scheduled for saving.
void PressupostosPage::changed()
{
    redraw();
    if (m_sync)
        m_sync->_scheduleSave();
}

// Without an item to edit the dialog adds a new one, with the given type preset if there is one.
// The result arrives later through accepted.
void PressupostosPage::_addOrEdit(std::optional<PressupostoItem> editing, std::optional<PressupostoTipo> initialTipo)
{
    if (editing && PressupostosCarteiraAutoItem::isAutoItem(*editing))
        return;
    if (!editsAllowed())
        return;
    // The month is fixed when the dialog opens, so the item goes to that month whatever is
    // selected when the user confirms.
    const int mes = _selectedMonth;
    auto *dlg = new PressupostosItemDialog(m_lang, editing, initialTipo, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const bool isEdit = editing.has_value();
    connect(dlg, &QDialog::accepted, this, [this, dlg, mes, isEdit] {
        if (!dlg->item())
            return;
        // The list is fetched again at this moment; a reference taken when the dialog opened could
        // be out of date by now.
        std::vector<PressupostoItem> &items = _pressupostosMes(*m_cliente, m_ano, mes);
        if (isEdit) {
            // When replace reports false the handler stops, with no redraw and no save.
            if (!PressupostosMes::replace(items, *dlg->item()))
                return;
        } else {
            PressupostosMes::add(items, *dlg->item());
        }
        changed();
    });
    dlg->open();
}

void PressupostosPage::_delete(const PressupostoItem &item)
{
    if (PressupostosCarteiraAutoItem::isAutoItem(item) || !editsAllowed())
        return;
    // Kept for the undo as well: the items go back to the month they came from, even if the user
    // has moved to another one.
    const int mes = _selectedMonth;
    const std::vector<PressupostosMes::Taken> taken =
        PressupostosMes::take(_pressupostosMes(*m_cliente, m_ano, mes), item.id());
    // The item was no longer in the list, for example because its row was drawn before another
    // change, so there is nothing to save or to undo.
    if (taken.empty())
        return;
    changed();
    // One click deletes: the message offers the way back for a few seconds.
    QPointer<PressupostosPage> self(this);
    // The action holds its own copy of what was taken, and putBack restores from that. The guarded
    // pointer turns null when the page is deleted, so the message may outlive the page.
    showToastWithAction(this, t("Input eliminado.", "Input deleted."), t("Anular", "Undo"), [self, mes, taken] {
        // A page that has closed has handed its year on; its undo has gone with it.
        if (!self || !self->isVisible() || !self->editsAllowed())
            return;
        PressupostosMes::putBack(_pressupostosMes(*self->m_cliente, self->m_ano, mes), taken);
        self->changed();
    });
}

// Two steps stand before the deletion: a question, where Enter means cancel, and then a password.
// The month is fixed before the first one, so both answers apply to the month the user saw.
void PressupostosPage::_clearMonth()
{
    if (!editsAllowed())
        return;
    const int mes = _selectedMonth;
    askChoice(this, t("Limpar mês", "Clear month"),
              t("Tens a certeza que queres apagar todos os inputs deste mês?", "Delete all inputs for this month?"),
              {{QStringLiteral("cancel"), t("Cancelar", "Cancel")}, {QStringLiteral("delete"), t("Apagar", "Delete")}},
              QStringLiteral("cancel"), [this, mes](const QString &answer) {
                  if (answer != QLatin1String("delete"))
                      return;
                  // Without a backend there is no way to check the password, so the month stays as
                  // it is.
                  if (!m_services.backend)
                      return;
                  const auto session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
                  const QString email = session ? session->email.trimmed() : QString();
                  requirePasswordConfirmation(
                      this, *m_services.backend, m_lang == AppLang::pt,
                      QStringLiteral("To clear this month, confirm the password for: ") + email,
                      QStringLiteral("Para limpar este mês, confirma a password da conta: ") + email,
                      [this, mes](bool ok) {
                          // A password that was not confirmed leaves the list untouched and
                          // nothing is saved.
                          if (!ok)
                              return;
                          // Empties the whole list, automatic items included. The redraw inside
                          // changed then runs applyToMonth on the empty month.
                          _pressupostosMes(*m_cliente, m_ano, mes).clear();
                          changed();
                          showToast(this, t("Mês limpo.", "Month cleared."));
                      });
              });
}

// Copies within the same year only, so January has no source. The button and the menu entry are
// disabled then too, but the check is repeated here.
void PressupostosPage::_copyFromPreviousMonth()
{
    const int mes = _selectedMonth;
    if (mes <= 1 || !editsAllowed())
        return;
    // Taken before the question is asked, so what gets pasted is the previous month as it was at
    // the click. Whether there is anything to copy is judged on this result and not on the raw
    // list.
    const std::vector<PressupostoItem> source =
        PressupostosMes::copySource(_pressupostosMes(*m_cliente, m_ano, mes - 1));
    if (source.empty()) {
        showToast(this, t("O mês anterior não tem inputs.", "Previous month has no inputs."));
        return;
    }
    const bool hasInputs = !_pressupostosMes(*m_cliente, m_ano, mes).empty();
    QList<QPair<QString, QString>> buttons{{QStringLiteral("cancel"), t("Cancelar", "Cancel")}};
    if (hasInputs) {
        buttons.append({QStringLiteral("add"), t("Adicionar", "Add")});
        buttons.append({QStringLiteral("replace"), t("Substituir", "Replace")});
    } else {
        // An empty month has nothing to keep, so there are two answers instead of three. The key
        // is still "replace", which lets one handler and one default serve both cases.
        buttons.append({QStringLiteral("replace"), t("Copiar", "Copy")});
    }
    askChoice(this, t("Copiar mês anterior", "Copy previous month"),
              hasInputs ? t("Este mês já tem inputs. Queres substituir ou adicionar?",
                            "This month already has inputs. Replace or add?")
                        : t("Queres copiar os inputs do mês anterior?", "Copy inputs from previous month?"),
              buttons, QStringLiteral("replace"), [this, mes, source](const QString &answer) {
                  // Cancel and a dialog closed without an answer both end here.
                  if (answer != QLatin1String("add") && answer != QLatin1String("replace"))
                      return;
                  // The last argument decides what happens to the month's present items: true for
                  // replace, false for add.
                  PressupostosMes::paste(_pressupostosMes(*m_cliente, m_ano, mes), source,
                                         answer == QLatin1String("replace"));
                  changed();
                  showToast(this, t("Inputs copiados com sucesso.", "Inputs copied successfully."));
              });
}

// Shows the month chips in a frameless dialog along the bottom of the window. It is a child of the
// page, so the page's style sheet applies to it as well.
void PressupostosPage::_openMonthPickerSheet()
{
    auto *sheet = new QDialog(this, Qt::FramelessWindowHint | Qt::Dialog);
    sheet->setObjectName(QStringLiteral("monthSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(16, 8, 16, 16);
    auto *handle = new QFrame(sheet);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: palette(mid); border-radius: 2px;"));
    l->addWidget(handle, 0, Qt::AlignHCenter);
    l->addWidget(boldLabel(t("Selecionar mês", "Select month"), sheet, 1.1));
    // Choosing a month redraws the page behind the sheet but not the sheet itself, which is why
    // its chips need no update: the sheet closes right after.
    l->addWidget(monthChips(QStringLiteral("sheetChip_"), [this, sheet](int m) {
        setSelectedMonth(m);
        sheet->accept();
    }));
    QWidget *win = window();
    // The width is fixed before adjustSize, because the height must be known for the move. In a
    // window 800 high, a sheet 200 high is put at y = 600 and then mapped to the screen.
    sheet->setFixedWidth(win->width());
    sheet->adjustSize();
    sheet->move(win->mapToGlobal(QPoint(0, win->height() - sheet->height())));
    sheet->open();
}

// Asks the sync for a save straight away; the result comes through the callback, which shows the
// message. After a close there is no sync left and the failure is reported at once.
void PressupostosPage::saveNow()
{
    if (!m_sync) {
        showToast(this, t("Não foi possível guardar agora.", "Could not save now."), kNotSavedToastMs);
        return;
    }
    m_sync->saveNow(this, [this](bool ok) {
        if (ok)
            showToast(this, t("Guardado.", "Saved."), kSavedToastMs);
        else
            showToast(this, t("Não foi possível guardar agora.", "Could not save now."), kNotSavedToastMs);
    });
}

// Passes on the same client object, so the statements work from the items in memory, saved or not.
// The new page is created only if this one sits in a stack; otherwise nothing happens.
void PressupostosPage::openStatements()
{
    if (PageStack *stack = PageStack::of(this))
        stack->push(new DemonstracoesFinanceirasPage(m_services, m_cliente, m_ano, m_lang));
}

} // namespace folvarin
