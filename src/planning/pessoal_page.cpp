/*
 * Shows one client's staff for one year and keeps the list in step with the database. The list
 * lives in the client object, not in the page; _lista() fetches it and refresh() redraws the whole
 * body from it. Edits end in listChanged(), which redraws and starts a debounce timer; when it
 * fires, _savePessoalAnoToDb() writes a snapshot through the registry's queue. A year not yet
 * marked as loaded is loaded first, so that a partial list does not overwrite the stored one. Once
 * m_closed is set, answers still on their way no longer touch the widgets.
 */
#include "planning/pessoal_page.h"

#include "platform/ui/dialog_buttons.h"

#include "planning/funcionario_detail_figures.h"
#include "planning/funcionario_detail_page.h"
#include "planning/pessoal_colors.h"
#include "planning/pessoal_dialogs.h"
#include "planning/pessoal_document.h"
#include "planning/pessoal_figures.h"
#include "planning/pessoal_icons.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pessoal_piramide_widget.h"
#include "planning/pessoal_ui.h"
#include "platform/backend/backend.h"
#include "platform/files/file_actions.h"
#include "platform/security_actions.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"

#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

void setBold(QLabel *l, double scale = 1.0)
{
    QFont f = l->font();
    f.setBold(true);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
}

void setSmall(QLabel *l)
{
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.88);
    l->setFont(f);
}

// A card that answers a click (the employee tiles).
class ClickableFrame : public QFrame
{
public:
    // May be left empty; the frame then ignores clicks.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the frame does not count, so a press can be called off by dragging
        // away. The base handler still runs on this frame after onClick, so onClick must leave the
        // frame alive: it must not call refresh() directly, which replaces the tiles.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick && isEnabled())
            onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

// A labelled text box of an employee dialog.
QLineEdit *dialogField(QDialog *dlg, QVBoxLayout *col, const QString &name, const QString &label, const QString &text)
{
    col->addWidget(PessoalUi::plainLabel(label, dlg));
    auto *e = new QLineEdit(text, dlg);
    e->setObjectName(name);
    col->addWidget(e);
    return e;
}

// The entry year and month side by side, named <prefix>Ano and <prefix>Mes.
std::pair<QLineEdit *, QLineEdit *> entryFields(QDialog *dlg, QVBoxLayout *col, const QString &prefix,
                                                const QString &anoLabel, const QString &anoText,
                                                const QString &mesLabel, const QString &mesText)
{
    auto *pair = new QHBoxLayout;
    auto *anoCol = new QVBoxLayout;
    anoCol->addWidget(PessoalUi::plainLabel(anoLabel, dlg));
    auto *ano = new QLineEdit(anoText, dlg);
    ano->setObjectName(prefix + QStringLiteral("Ano"));
    // The hint only picks a digit keyboard where there is an on-screen one. Letters can still be
    // typed, so the text has to be checked when the dialog is confirmed.
    ano->setInputMethodHints(Qt::ImhDigitsOnly);
    anoCol->addWidget(ano);
    auto *mesCol = new QVBoxLayout;
    mesCol->addWidget(PessoalUi::plainLabel(mesLabel, dlg));
    auto *mes = new QLineEdit(mesText, dlg);
    mes->setObjectName(prefix + QStringLiteral("Mes"));
    mes->setInputMethodHints(Qt::ImhDigitsOnly);
    mesCol->addWidget(mes);
    pair->addLayout(anoCol);
    pair->addLayout(mesCol);
    col->addLayout(pair);
    return {ano, mes};
}

// Cancel (closing the dialog) and the default button at the right; returns the default one.
QPushButton *dialogButtons(QDialog *dlg, QVBoxLayout *col, const QString &cancelText, const QString &cancelName,
                           const QString &okText, const QString &okName)
{
    QDialogButtonBox *buttons = makeDialogButtons(dlg,
                                                  {{cancelName, cancelText, QDialogButtonBox::RejectRole},
                                                   {okName, okText, QDialogButtonBox::AcceptRole}},
                                                  okName, false);
    QPushButton *cancel = dialogButton(buttons, cancelName);
    QPushButton *ok = dialogButton(buttons, okName);
    col->addWidget(buttons);
    // Only Cancel is wired here. The caller connects the returned button to its own check, which
    // calls accept() once the input is good, so a refusal leaves the dialog open with the text
    // still in it.
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    return ok;
}

// The dialog's message line, hidden until a refusal says why.
QLabel *dialogError(QDialog *dlg, QVBoxLayout *col, const QString &name, const QColor &color)
{
    QLabel *error = PessoalUi::plainLabel(QString(), dlg);
    error->setObjectName(name);
    error->setWordWrap(true);
    QPalette ep = error->palette();
    ep.setColor(QPalette::WindowText, color);
    error->setPalette(ep);
    error->setVisible(false);
    col->addWidget(error);
    return error;
}

} // namespace

PessoalPage::PessoalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
    , m_lang(lang)
    , m_selMonth(FuncionarioDetailFigures::initialMonth(ano, QDate::currentDate()))
{
    setObjectName(QStringLiteral("pessoalPage"));
    // The other methods use m_cliente without a null check, so a missing client is replaced by an
    // empty one here.
    if (!m_cliente)
        m_cliente = std::make_shared<Cliente>(ClienteFields{});
    // Single shot, so each start() gives one save, and starting it again while it runs moves the
    // save back.
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(kDebounceMs);
    connect(&_saveTimer, &QTimer::timeout, this, [this] { _savePessoalAnoToDb(); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_bar = PessoalUi::topBar(QStringLiteral("pessoal"), this);
    root->addWidget(m_bar.bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pessoalScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_scroll, 1);

    // The button is a child of the page and sits in no layout, so it floats over the scroll area;
    // placeAddButton() sets its position.
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("pessoalAddButton"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIconSize(QSize(20, 20));

    // The stack is looked up at the click, because the page may be pushed onto one only after it
    // has been built.
    connect(m_bar.back, &QToolButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    connect(m_bar.save, &QToolButton::clicked, this, &PessoalPage::saveNow);
    // activated comes only from a choice by the user, not from an index set in code, so filling
    // the box in a redraw does not lead back here. Index 0 is month 1.
    connect(m_bar.month, &QComboBox::activated, this, [this](int index) { setSelMonth(index + 1); });
    connect(m_add, &QPushButton::clicked, this, [this] { _addFuncionarioDialog(); });
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, [this](AppLang l) { setLang(l); });

    // Showing the year makes its entry, as the other pages expect.
    _lista();
    // This first drawing shows what the client object already holds. The load itself waits for
    // showEvent().
    refresh();
}

PessoalPage::~PessoalPage() = default;

QString PessoalPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

// Const callers such as drawing code may be the first to need the registry, so the page's own one
// is made on first use.
PessoalLoadRegistry *PessoalPage::loadRegistry() const
{
    if (m_services.pessoal)
        return m_services.pessoal;
    // Without the shell's registry the page keeps its own; its writes then end with the page.
    if (!m_ownRegistry)
        m_ownRegistry = std::make_unique<PessoalLoadRegistry>();
    return m_ownRegistry.get();
}

// Gives the list inside the client object, which other holders of the same client also see.
// Calling it can change state: when the year has no entry it drops the loaded mark and creates an
// empty list, so the next save loads before it writes. Callbacks call it afresh instead of keeping
// the reference, since a load may have put another list in place meanwhile.
std::vector<FuncionarioPtr> &PessoalPage::_lista()
{
    PessoalPorAno &map = m_cliente->pessoalPorAno();
    if (!map.contains(m_ano)) {
        // A new entry holds nothing stored, whatever an earlier one held.
        loadRegistry()->unmark(*m_cliente, m_ano);
    }
    return map[m_ano];
}

QString PessoalPage::currentEmail() const
{
    if (!m_services.backend)
        return QString();
    const std::optional<Session> s = m_services.backend->currentSession();
    return s ? s->email.trimmed() : QString();
}

void PessoalPage::setSelMonth(int month)
{
    // Values outside the year are pulled to its ends: 0 becomes 1 and 15 becomes 12. The month
    // only selects which figures are shown, so nothing is saved.
    month = qBound(1, month, 12);
    if (month == m_selMonth)
        return;
    m_selMonth = month;
    refresh();
}

void PessoalPage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    // An open detail page gets the language from here, so both pages change together.
    if (m_detail)
        m_detail->setLang(lang);
    refresh();
}

// ---- synchronisation ----

void PessoalPage::_loadPessoalAnoFromDb()
{
    // Loads the year and marks it as loaded. A closed page, a missing backend or a load already
    // running makes this do nothing. Callers that need the result go through loadThen(), whose
    // callbacks are answered at the end of either branch below.
    Backend *backend = m_services.backend;
    if (m_closed || !backend || _loading)
        return;
    QPointer<PessoalPage> self(this);
    // The answer has to come after load() has returned: _loading is raised only further down, so
    // an answer given inside the call would leave the page loading for good.
    const bool started = PessoalDocument::load(
        *backend, m_cliente->id(), m_ano, this, [self](PessoalDocument::LoadResult result) {
            if (!self || self->m_closed)
                return;
            PessoalPage &page = *self;
            PessoalLoadRegistry *registry = page.loadRegistry();
            if (!result.ok()) {
                page._syncError = PessoalDocument::_humanizePessoalSyncError(
                    PessoalDocument::errorText(*result.error, page.m_services.backend), page.m_lang);
                page._loading = false;
                page.refresh();
                // The callbacks are moved out before they run, so one that calls loadThen() again
                // adds to a fresh list and not to the one being walked.
                auto waiters = std::move(page.m_afterLoad);
                page.m_afterLoad.clear();
                for (auto &w : waiters)
                    w(false);
                return;
            }
            // Two cases skip the merge: no stored list came back, or the year was loaded before.
            // In both the list in memory stays as it is.
            if (result.hasList && !registry->isLoaded(*page.m_cliente, page.m_ano)) {
                // Employees added here while the year was out of reach were never stored: keep them
                // after the stored ones instead of dropping them.
                std::vector<FuncionarioPtr> merged = std::move(result.lista);
                // Stored employees come first and win on a shared ID. With F-1 and F-2 stored and
                // F-2 and F-3 added here, the result is F-1, F-2, F-3, with F-2 as stored.
                for (const FuncionarioPtr &f : page._lista()) {
                    if (f && !PessoalFigures::idInUse(merged, f->id))
                        merged.push_back(f);
                }
                page.m_cliente->pessoalPorAno().insert_or_assign(page.m_ano, std::move(merged));
            }
            // A year loaded before keeps its list: it holds every edit since, saved or not.
            page._lista();
            // The mark must follow _lista(), which would take it away again if it had to create
            // the entry.
            registry->markLoaded(page.m_cliente, page.m_ano);
            page._loading = false;
            page._syncError.reset();
            page.refresh();
            auto waiters = std::move(page.m_afterLoad);
            page.m_afterLoad.clear();
            for (auto &w : waiters)
                w(true);
        });
    // load() refused to start, so no answer will come. loadThen() sees that _loading is still
    // false and answers its callbacks itself.
    if (!started)
        return;
    _loading = true;
    refresh();
}

// Runs done once the year's load has ended, with true if it succeeded. A load already running is
// joined instead of starting a second one. When none can start, done(false) runs before this
// method returns, so callers must be ready for an immediate answer.
void PessoalPage::loadThen(std::function<void(bool)> done)
{
    m_afterLoad.push_back(std::move(done));
    if (!_loading)
        _loadPessoalAnoFromDb();
    if (!_loading) {
        // Nobody signed in, or the page closed: the load did not start.
        auto waiters = std::move(m_afterLoad);
        m_afterLoad.clear();
        for (auto &w : waiters)
            w(false);
    }
}

void PessoalPage::_scheduleSave()
{
    // Restarting the timer on each edit joins a burst of them into one write, kDebounceMs after
    // the last.
    _saveTimer.start(kDebounceMs);
}

// Checks the session first, then takes one of three ways: a loaded year is written at once, an
// unloaded year on an open page is loaded and then written, and an unloaded year on a closed page
// is given up. done gets true only when a write went through, and it can be answered before this
// method returns.
void PessoalPage::_savePessoalAnoToDb(std::function<void(bool)> done)
{
    auto answer = [done](bool ok) {
        if (done)
            done(ok);
    };
    // The user is checked at every save, because a debounced save can fire after the session has
    // ended.
    Backend *backend = m_services.backend;
    const std::optional<Session> session = backend ? backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        answer(false);
        return;
    }
    if (loadRegistry()->isLoaded(*m_cliente, m_ano)) {
        startWrite(answer);
        return;
    }
    // A closed page does not start loads, and writing an unloaded list could replace stored
    // employees with a partial one, so the save is reported as failed.
    if (m_closed) {
        answer(false);
        return;
    }
    // The list does not hold the stored employees yet: load first, then write.
    QPointer<PessoalPage> self(this);
    loadThen([self, answer](bool loaded) {
        if (!self) {
            answer(false);
            return;
        }
        if (loaded) {
            self->startWrite(answer);
            return;
        }
        // One toast stands for a whole run of failures; _saveErrorShown falls again after a
        // successful write. _syncError can be empty when the load never started, and then there is
        // no reason to show.
        if (!self->m_closed && !self->_saveErrorShown && self->_syncError) {
            self->_saveErrorShown = true;
            showToast(self, self->t("Pessoal não foi guardado. ", "Staff was not saved. ") + *self->_syncError);
        }
        answer(false);
    });
}

void PessoalPage::startWrite(std::function<void(bool)> done)
{
    // The year must be marked as loaded before this is called. The data is copied out now, so
    // edits made while the write is waiting or on its way are not part of it; they start the timer
    // for a save of their own.
    const Json snapshot = PessoalDocument::buildData(_lista());
    // A page that is closing still submits its last write, but its widgets are not redrawn.
    if (!m_closed) {
        _saving = true;
        refresh();
    }
    // Writes can overlap, so they are counted. With two on their way, the first answer takes the
    // count from 2 to 1 and the page still shows that it is saving; the second brings it to 0.
    ++m_writesOnTheirWay;
    QPointer<PessoalPage> self(this);
    loadRegistry()->writes().submit(
        m_services.backend, m_cliente, m_ano, snapshot, PessoalDocument::EmptyYear::WriteEmptyArray, this,
        [self, done](const PessoalDocument::WriteOutcome &outcome) {
            // With the page gone, done is dropped unanswered.
            if (!self)
                return;
            PessoalPage &page = *self;
            --page.m_writesOnTheirWay;
            // done still gets the real outcome here, but the status fields and the toast are
            // skipped, as nobody sees this page any more.
            if (page.m_closed) {
                if (done)
                    done(outcome.written());
                return;
            }
            page._saving = page.m_writesOnTheirWay > 0;
            // An outcome that is neither written nor failed changes neither the saved time nor the
            // error; only _saving is brought up to date.
            if (outcome.written()) {
                page._savedAt = Timestamp::now();
                page._syncError.reset();
                page._saveErrorShown = false;
            } else if (outcome.failed()) {
                const QString message = PessoalDocument::_humanizePessoalSyncError(
                    PessoalDocument::errorText(outcome.error, page.m_services.backend), page.m_lang);
                page._syncError = message;
                if (!page._saveErrorShown) {
                    page._saveErrorShown = true;
                    showToast(&page, page.t("Pessoal não foi guardado. ", "Staff was not saved. ") + message);
                }
            }
            page.refresh();
            if (done)
                done(outcome.written());
        });
}

// Saves on the user's request, without waiting for the timer. Unlike the debounced save it says so
// when nobody is signed in and confirms a success; a failed write is reported by startWrite().
void PessoalPage::saveNow()
{
    Backend *backend = m_services.backend;
    const std::optional<Session> session = backend ? backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        showToast(this, t("Não foi possível guardar agora.", "Could not save now."), kNotSavedToastMs);
        return;
    }
    // The write below takes the whole list, including the edits the timer was waiting to save, so
    // a second write would only repeat it.
    _saveTimer.stop();
    QPointer<PessoalPage> self(this);
    _savePessoalAnoToDb([self](bool written) {
        if (self && !self->m_closed && written)
            showToast(self, self->t("Guardado.", "Saved."), kSavedToastMs);
    });
}

void PessoalPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeAddButton();
    // A page is shown again when it comes back from under another one, and the flag keeps that
    // from loading the year anew.
    if (!m_loadRequested) {
        m_loadRequested = true;
        // After the first frame.
        QTimer::singleShot(0, this, [this] { _loadPessoalAnoFromDb(); });
    }
}

void PessoalPage::closeEvent(QCloseEvent *event)
{
    // Close events can come more than once; only the first one does the closing work.
    if (!m_closed) {
        // Whether a save is due must be read before stop(), which clears it. Only edits still
        // waiting for the timer need a write here, as those already submitted are in their own
        // snapshot.
        const bool pending = _saveTimer.isActive();
        _saveTimer.stop();
        // Set before the save below, so that startWrite() leaves the widgets alone and a year that
        // is not loaded is given up instead of loaded.
        m_closed = true;
        // The write outlives the page: it belongs to the shell's registry.
        if (pending)
            _savePessoalAnoToDb();
    }
    QWidget::closeEvent(event);
}

void PessoalPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
    // The pyramid's widths follow the card's width.
    if (auto *p = findChild<PessoalPiramideWidget *>())
        p->update();
}

void PessoalPage::changeEvent(QEvent *event)
{
    // Colours are baked into the style sheets and icon pixmaps when they are made, so a new
    // palette shows up only after a redraw. m_scroll is tested because the event can come before
    // the constructor has built it.
    if (event->type() == QEvent::PaletteChange && m_scroll)
        refresh();
    QWidget::changeEvent(event);
}

void PessoalPage::placeAddButton()
{
    if (!m_add)
        return;
    m_add->adjustSize();
    const QSize s = m_add->sizeHint();
    // Keeps the button 24 pixels from the right and bottom edges: on a page 800 wide, a button 200
    // wide starts at x 576.
    m_add->setGeometry(width() - s.width() - 24, height() - s.height() - 24, s.width(), s.height());
    // The scroll area is a sibling that fills the same space, so the button has to be on top to be
    // seen and clicked.
    m_add->raise();
}

// ---- drawing ----

QWidget *PessoalPage::card(const QString &name)
{
    return PessoalUi::card(name, palette());
}

void PessoalPage::refresh()
{
    // Rebuilds everything the page shows from its present state; nothing in the body is updated in
    // place. Pointers to tiles or cards must therefore not be kept across a call. It reads the
    // list through _lista(), so it also creates the year's entry if that is missing.
    PessoalUi::refreshTopBar(m_bar,
                             m_cliente->nome() + QStringLiteral(" • ") + QString::number(m_ano) + QStringLiteral(" • ")
                                 + t("Pessoal", "Staff"),
                             m_selMonth, m_lang, palette().color(QPalette::WindowText));
    const QColor onPrimary = palette().color(QPalette::HighlightedText);
    m_add->setText(t("Criar funcionário", "Add employee"));
    m_add->setIcon(PessoalIcons::icon(PessoalIcons::PersonAdd, onPrimary));
    m_add->setStyleSheet(QStringLiteral("QPushButton#pessoalAddButton { background: %1; color: %2; border: none;"
                                        " border-radius: 16px; padding: 14px 20px; font-weight: 600; }"
                                        "QPushButton#pessoalAddButton:disabled { background: %3; color: %4; }")
                             .arg(PessoalColors::primary(palette()).name(), onPrimary.name(),
                                  PessoalColors::surfaceHighest(palette()).name(),
                                  palette().color(QPalette::Disabled, QPalette::WindowText).name()));
    m_add->setEnabled(editable());
    m_add->setToolTip(editable() ? QString() : t("A carregar Pessoal…", "Loading staff…"));

    // Read before the body is replaced and set again afterwards, so an edit far down the list does
    // not throw the user back to the top.
    const int scrollY = m_scroll->verticalScrollBar()->value();
    std::vector<FuncionarioPtr> &lista = _lista();
    const PessoalFigures::Totais tot = PessoalFigures::totais(lista, ym());

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("pessoalBody"));
    auto *col = new QVBoxLayout(body);
    // Room at the bottom for the floating button.
    col->setContentsMargins(16, 16, 16, 112);
    col->setSpacing(12);
    // The bar is left out until there is something to tell: a load or save under way, an error, or
    // the time of a save.
    if (_loading || _saving || _syncError || _savedAt)
        col->addWidget(_pessoalSyncStatusBar());
    col->addWidget(_summaryCard(tot.custo));
    col->addWidget(_kpisCard(tot.custo));
    col->addWidget(_piramideRentabilidadeCard());
    if (lista.empty()) {
        auto *empty = PessoalUi::plainLabel(
            t("Ainda não existem funcionários neste ano.", "No employees for this year yet."), body);
        empty->setObjectName(QStringLiteral("pessoalEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        col->addSpacing(12);
        col->addWidget(empty);
    } else {
        // i also counts null entries, so the number in a tile's name is the employee's position in
        // the list, even when an earlier entry has no tile.
        int i = 0;
        for (const FuncionarioPtr &f : lista) {
            if (f)
                col->addWidget(funcionarioTile(f, i));
            ++i;
        }
    }
    col->addStretch(1);
    // The scroll area takes ownership of the new body and deletes the old one, with all its tiles
    // and menus.
    m_scroll->setWidget(body);
    m_scroll->verticalScrollBar()->setValue(scrollY);
    placeAddButton();
    // Sent last, so a listener finds the new widgets already in place.
    Q_EMIT stateChanged();
}

QWidget *PessoalPage::_pessoalSyncStatusBar()
{
    const QPalette pal = palette();
    PessoalIcons::Kind icon = PessoalIcons::CloudDone;
    QColor iconColour = PessoalColors::tertiary(pal);
    QString text;
    bool failure = false;
    // The order decides which state shows when several hold: loading, then saving, then an error,
    // then the last saved time. An error therefore hides an older saved time.
    if (_loading) {
        icon = PessoalIcons::CloudDownload;
        iconColour = PessoalColors::primary(pal);
        text = t("A carregar Pessoal…", "Loading staff…");
    } else if (_saving) {
        icon = PessoalIcons::CloudUpload;
        iconColour = PessoalColors::primary(pal);
        text = t("A guardar…", "Saving…");
    } else if (_syncError) {
        icon = PessoalIcons::CloudOff;
        iconColour = PessoalColors::error(pal);
        text = t("Falha ao guardar. Verifica a ligação e permissões.", "Failed to save. Check connection and permissions.");
        failure = true;
    } else if (_savedAt) {
        text = t("Guardado às ", "Saved at ") + PessoalFigures::savedAtText(*_savedAt);
    }
    // The frame keeps the error colour as long as _syncError is set, even during a retry: the icon
    // and text then say that the page is saving, while the frame and text colour still show that
    // the last try failed.
    const QColor accent = _syncError ? PessoalColors::error(pal) : iconColour;

    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("pessoalStatusBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#pessoalStatusBar { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(PessoalColors::tint(accent, pal, 0.10).name(), PessoalColors::tint(accent, pal, 0.35).name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    auto *ic = new QLabel(bar);
    ic->setObjectName(QStringLiteral("pessoalStatusIcon"));
    ic->setPixmap(PessoalIcons::pixmap(icon, iconColour, 22));
    row->addWidget(ic);
    auto *label = PessoalUi::plainLabel(text, bar);
    label->setObjectName(QStringLiteral("pessoalStatusText"));
    setBold(label);
    label->setWordWrap(true);
    if (_syncError) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, PessoalColors::error(pal));
        label->setPalette(lp);
    }
    row->addWidget(label, 1);
    // The details button belongs to the error state alone and is absent while a retry is running.
    if (failure) {
        auto *details = new QToolButton(bar);
        details->setObjectName(QStringLiteral("pessoalStatusDetails"));
        details->setAutoRaise(true);
        details->setIcon(PessoalIcons::icon(PessoalIcons::Info, PessoalColors::error(pal)));
        details->setToolTip(t("Detalhes", "Details"));
        connect(details, &QToolButton::clicked, this, [this] { showSyncDetails(); });
        row->addWidget(details);
    }
    return bar;
}

QDialog *PessoalPage::showSyncDetails()
{
    if (!_syncError)
        return nullptr;
    // Already masked when it was set; masked again so nothing secret reaches the clipboard.
    const QString text = PessoalDocument::redactSecrets(*_syncError);
    auto *dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("pessoalSyncDetailsDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(t("Detalhes técnicos", "Technical details"));
    auto *col = new QVBoxLayout(dlg);
    auto *view = new QPlainTextEdit(text, dlg);
    view->setObjectName(QStringLiteral("pessoalSyncDetailsText"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setMinimumSize(420, 160);
    col->addWidget(view);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *copy = new QPushButton(t("Copiar", "Copy"), dlg);
    copy->setObjectName(QStringLiteral("pessoalSyncDetailsCopy"));
    auto *close = new QPushButton(t("Fechar", "Close"), dlg);
    close->setObjectName(QStringLiteral("pessoalSyncDetailsClose"));
    buttons->addWidget(copy);
    buttons->addWidget(close);
    col->addLayout(buttons);
    FileActions *files = m_services.files;
    // text and files are copied into the slot, so an error that changes while the dialog is open
    // does not alter what is copied. The application clipboard is used only when no FileActions
    // was given.
    connect(copy, &QPushButton::clicked, dlg, [dlg, text, files] {
        if (files)
            files->setClipboardText(text);
        else if (QClipboard *cb = QGuiApplication::clipboard())
            cb->setText(text);
        dlg->accept();
    });
    connect(close, &QPushButton::clicked, dlg, &QDialog::reject);
    // open() returns at once, so callers get the dialog while it is still on screen; it deletes
    // itself when closed.
    dlg->open();
    return dlg;
}

// total is the month's cost already summed by refresh(). The number of employees is the size of
// the whole list, whatever month is shown, so it includes those who have not started yet.
QWidget *PessoalPage::_summaryCard(double total)
{
    QWidget *c = card(QStringLiteral("pessoalSummaryCard"));
    auto *row = new QHBoxLayout(c);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto *icon = new QLabel(c);
    icon->setPixmap(PessoalIcons::pixmap(PessoalIcons::Badge, PessoalColors::primary(palette()), 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *title = PessoalUi::plainLabel(t("Resumo", "Summary") + QStringLiteral(" • ") + t("Mês", "Month")
                                            + QLatin1Char(' ') + QString::number(m_selMonth),
                                        c);
    title->setObjectName(QStringLiteral("pessoalSummaryTitle"));
    setBold(title, 1.1);
    col->addWidget(title);
    auto *line = PessoalUi::plainLabel(
        PessoalUi::join(t("Funcionários", "Employees"), QString::number(_lista().size())) + PessoalUi::sep()
            + PessoalUi::join(t("Custo total do mês", "Total monthly cost"), FuncionarioDetailFigures::_eur(total)),
        c);
    line->setObjectName(QStringLiteral("pessoalSummaryLine"));
    line->setWordWrap(true);
    col->addWidget(line);
    // The rates are stored as fractions and shown as percentages with two decimals: a rate of 0.2
    // would read 20.00%.
    auto *small = PessoalUi::plainLabel(
        PessoalUi::join(t("Inclui sempre", "Always includes"),
                        t("duodécimos de férias e natal", "vacation + Christmas duodecimos"))
            + PessoalUi::sep()
            + PessoalUi::join(t("taxas fixas", "fixed rates"),
                              QString::number(Funcionario::kTaxaImpostosEmpresa * 100, 'f', 2) + QStringLiteral("% + ")
                                  + QString::number(Funcionario::kTaxaSeguroTrabalho * 100, 'f', 2) + QLatin1Char('%')),
        c);
    small->setObjectName(QStringLiteral("pessoalSummaryRates"));
    setSmall(small);
    small->setWordWrap(true);
    col->addWidget(small);
    row->addLayout(col, 1);
    return c;
}

// icon is a PessoalIcons::Kind passed as an int and cast back below. key becomes part of the
// object name and of the style sheet selector, so it must be a plain word without spaces or
// punctuation.
QWidget *PessoalPage::_kpiTile(const QString &key, const QString &label, const QString &value, int icon)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("kpi_") + key);
    // Equal widths let the flow layout wrap the tiles into even columns as the page narrows.
    tile->setFixedWidth(240);
    const QPalette pal = palette();
    tile->setStyleSheet(QStringLiteral("QFrame#kpi_%1 { background: %2; border-radius: 12px; }")
                            .arg(key, PessoalColors::tint(PessoalColors::primary(pal), pal, 0.10).name()));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *ic = new QLabel(tile);
    ic->setPixmap(PessoalIcons::pixmap(PessoalIcons::Kind(icon), PessoalColors::primary(pal), 26));
    row->addWidget(ic);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *l = PessoalUi::plainLabel(label, tile);
    setSmall(l);
    col->addWidget(l);
    auto *v = PessoalUi::plainLabel(value, tile);
    v->setObjectName(QStringLiteral("kpiValue_") + key);
    QFont vf = v->font();
    vf.setPointSizeF(vf.pointSizeF() * 1.35);
    vf.setWeight(QFont::Black);
    v->setFont(vf);
    col->addWidget(v);
    row->addLayout(col, 1);
    return tile;
}

QWidget *PessoalPage::_kpisCard(double total)
{
    // total comes from the caller, while revenue, projects and R are summed again here. Both must
    // use the same list and month, or profit and R would not agree with the cost shown.
    const PessoalFigures::Totais tot = PessoalFigures::totais(_lista(), ym());
    QWidget *c = card(QStringLiteral("pessoalKpisCard"));
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    auto *title = PessoalUi::plainLabel(t("KPIs do mês", "Month KPIs"), c);
    setBold(title, 1.1);
    col->addWidget(title);
    auto *flow = new FlowLayout;
    flow->addWidget(_kpiTile(QStringLiteral("faturacao"), t("Faturação", "Revenue"),
                             FuncionarioDetailFigures::_eur(tot.faturacao), PessoalIcons::TrendingUp));
    flow->addWidget(_kpiTile(QStringLiteral("custo"), t("Custo", "Cost"), FuncionarioDetailFigures::_eur(total),
                             PessoalIcons::Payments));
    // Profit is revenue less cost, so it can be negative: 9,000 of revenue against 10,000 of cost
    // gives -1,000.
    flow->addWidget(_kpiTile(QStringLiteral("rentabilidade"), t("Rentabilidade", "Profit"),
                             FuncionarioDetailFigures::_eur(tot.faturacao - total), PessoalIcons::Wallet));
    flow->addWidget(_kpiTile(QStringLiteral("projetos"), t("Projetos", "Projects"), QString::number(tot.projetos),
                             PessoalIcons::Work));
    flow->addWidget(_kpiTile(QStringLiteral("r"), QStringLiteral("R (") + t("Fat/Custo", "Rev/Cost") + QLatin1Char(')'),
                             FuncionarioDetailFigures::ratioText(tot.r), PessoalIcons::Speed));
    col->addLayout(flow);
    return c;
}

QWidget *PessoalPage::_piramideRentabilidadeCard()
{
    QWidget *c = card(QStringLiteral("pessoalPiramideCard"));
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    const std::vector<FuncionarioPtr> &lista = _lista();
    // An empty list gets a line of text in place of the drawing, so the card itself is present in
    // either case.
    if (lista.empty()) {
        auto *none =
            PessoalUi::plainLabel(t("Pirâmide de rentabilidade: sem dados.", "Profitability pyramid: no data."), c);
        none->setObjectName(QStringLiteral("pessoalPiramideEmpty"));
        col->addWidget(none);
        return c;
    }
    auto *title =
        PessoalUi::plainLabel(t("Pirâmide (menos rentável → mais rentável)", "Pyramid (least → most profitable)"), c);
    setBold(title, 1.1);
    col->addWidget(title);
    std::vector<PessoalPiramideWidget::Bar> bars;
    // Bars are added in the order piramideOrder() returns, which the title promises to be from
    // least to most profitable. Each entry is dereferenced unchecked, so that method must return
    // no null ones.
    for (const FuncionarioPtr &f : PessoalFigures::piramideOrder(lista, ym())) {
        const double r = PessoalFigures::_rentabilidadeRatioMes(*f, ym());
        bars.push_back({f->nome + QStringLiteral(" • ") + f->funcao,
                        PessoalUi::join(QStringLiteral("R"), FuncionarioDetailFigures::ratioText(r)),
                        PessoalFigures::semaforo(r)});
    }
    auto *pyramid = new PessoalPiramideWidget(c);
    pyramid->setBars(std::move(bars));
    col->addWidget(pyramid);
    return c;
}

QWidget *PessoalPage::_semaforoChip(double r)
{
    const PessoalFigures::_Semaforo light = PessoalFigures::semaforo(r);
    // MinusCircle is the icon of the neutral state, whose case below sets only the text.
    PessoalIcons::Kind icon = PessoalIcons::MinusCircle;
    QString text;
    switch (light) {
    case PessoalFigures::_Semaforo::verde:
        icon = PessoalIcons::CheckCircle;
        text = t("OK", "OK");
        break;
    case PessoalFigures::_Semaforo::amarelo:
        icon = PessoalIcons::Warning;
        text = t("Atenção", "Caution");
        break;
    case PessoalFigures::_Semaforo::vermelho:
        icon = PessoalIcons::Error;
        text = t("Risco", "Risk");
        break;
    case PessoalFigures::_Semaforo::neutro:
        text = t("Sem dados", "No data");
        break;
    }
    const QPalette pal = palette();
    const QColor fg = PessoalColors::onSemaforo(pal);
    auto *chip = new QToolButton;
    chip->setObjectName(QStringLiteral("pessoalChip"));
    // Exposes the state as a number on the widget, so it can be read without going by colour or
    // translated text.
    chip->setProperty("semaforo", int(light));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setIcon(PessoalIcons::icon(icon, fg, 18));
    chip->setText(text + PessoalUi::sep()
                  + PessoalUi::join(QStringLiteral("R"), FuncionarioDetailFigures::ratioText(r)));
    chip->setStyleSheet(QStringLiteral("QToolButton#pessoalChip { background: %1; color: %2; border: none;"
                                       " border-radius: 12px; padding: 4px 10px; }")
                            .arg(PessoalColors::semaforo(pal, light).name(), fg.name()));
    // The limits here and in showHelp() are plain text; PessoalFigures::semaforo() makes the
    // choice. A change to its limits has to be carried over to both texts.
    chip->setToolTip(t("Indicador R = Faturação/Custo. Verde ≥ 1,20 • Amarelo 1,00–1,19 • Vermelho < 1,00.\nToque para ver.",
                       "R index = Revenue/Cost. Green ≥ 1.20 • Yellow 1.00–1.19 • Red < 1.00.\nTap to see."));
    connect(chip, &QToolButton::clicked, this, &PessoalPage::showHelp);
    return chip;
}

void PessoalPage::showHelp()
{
    // Shows the tooltip's text on a click, for devices where nothing can hover over the chip.
    showToast(this, t("Indicador R = Faturação/Custo. Verde ≥ 1,20 • Amarelo 1,00–1,19 • Vermelho < 1,00.\nToque para ver.",
                      "R index = Revenue/Cost. Green ≥ 1.20 • Yellow 1.00–1.19 • Red < 1.00.\nTap to see."));
}

// Builds the card of one employee for the month shown. f must not be null; refresh() skips such
// entries. index only serves to name the tile.
QWidget *PessoalPage::funcionarioTile(const FuncionarioPtr &f, int index)
{
    const YearMonth m = ym();
    // The total is needed for this employee's share of the month's cost. It is summed anew for
    // each tile, so drawing the list takes time that grows with the square of its length.
    const double total = PessoalFigures::totais(_lista(), m).custo;
    auto *tile = new ClickableFrame;
    const QString name = QStringLiteral("pessoalTile_") + QString::number(index);
    tile->setObjectName(name);
    tile->setCursor(editable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QPalette pal = palette();
    // Selecting by the tile's own name keeps the border and background off the labels inside it,
    // which are frames too.
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(name, PessoalColors::cardBackground(pal).name(), PessoalColors::cardBorder(pal).name()));
    // The slots hold a shared pointer, so the employee stays alive for a click or menu choice even
    // if it has left the list meanwhile.
    FuncionarioPtr keep = f;
    tile->onClick = [this, keep] {
        if (editable())
            openDetail(keep);
    };
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(10);
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *title = PessoalUi::plainLabel(f->nome + QStringLiteral(" • ") + f->funcao, tile);
    title->setObjectName(QStringLiteral("pessoalTileTitle"));
    setBold(title);
    col->addWidget(title);
    auto *l1 = PessoalUi::plainLabel(
        PessoalUi::join(t("ID", "ID"), f->id) + PessoalUi::sep()
            + PessoalUi::join(t("Tempo de casa", "Tenure"), FuncionarioDetailFigures::_tenureLabel(*f, m)),
        tile);
    l1->setObjectName(QStringLiteral("pessoalTileLine1"));
    l1->setWordWrap(true);
    col->addWidget(l1);
    auto *l2 = PessoalUi::plainLabel(
        PessoalUi::join(t("Custo mês", "Monthly cost"), FuncionarioDetailFigures::_eur(PessoalFigures::custoMes(*f, m)))
            + PessoalUi::sep()
            + PessoalUi::join(t("Peso", "Weight"), PessoalFigures::pesoText(PessoalFigures::peso(*f, m, total)))
            + PessoalUi::sep()
            + PessoalUi::join(t("Projetos", "Projects"), QString::number(PessoalFigures::projetosMes(*f, m))),
        tile);
    l2->setObjectName(QStringLiteral("pessoalTileLine2"));
    l2->setWordWrap(true);
    col->addWidget(l2);
    if (!f->startedBy(m)) {
        // Not hired yet in the month shown: it costs nothing until its entry month.
        const QString desde = QStringLiteral("%1/%2").arg(f->entradaMes, 2, 10, QLatin1Char('0')).arg(f->entradaAno);
        // The month is padded to two digits, so an entry in month 3 of 2025 reads 03/2025.
        auto *l3 = PessoalUi::plainLabel(t("Conta a partir de ", "Counts from ") + desde, tile);
        l3->setObjectName(QStringLiteral("pessoalTileDesde"));
        l3->setWordWrap(true);
        col->addWidget(l3);
    }
    row->addLayout(col, 1);
    row->addWidget(_semaforoChip(PessoalFigures::_rentabilidadeRatioMes(*f, m)), 0, Qt::AlignVCenter);

    auto *more = new QToolButton(tile);
    more->setObjectName(QStringLiteral("pessoalOptions"));
    more->setAutoRaise(true);
    more->setIcon(PessoalIcons::icon(PessoalIcons::MoreVert, pal.color(QPalette::WindowText)));
    more->setToolTip(t("Opções", "Options"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    more->setEnabled(editable());
    // setMenu() does not take ownership, so the menu is made a child of the button and goes away
    // with the tile.
    auto *menu = new QMenu(more);
    QAction *edit = menu->addAction(t("Editar", "Edit"));
    edit->setObjectName(QStringLiteral("pessoalEdit"));
    QAction *del = menu->addAction(t("Eliminar", "Delete"));
    del->setObjectName(QStringLiteral("pessoalDelete"));
    connect(edit, &QAction::triggered, this, [this, keep] { _editFuncionarioDialog(keep); });
    connect(del, &QAction::triggered, this, [this, keep] { _deleteFuncionario(keep); });
    more->setMenu(menu);
    row->addWidget(more, 0, Qt::AlignVCenter);
    return tile;
}

// ---- edits ----

void PessoalPage::listChanged()
{
    // Common end of adding, editing, deleting and closing a detail page: the list in memory is
    // already changed, the page shows it at once, and the write follows after the debounce.
    refresh();
    _scheduleSave();
}

QDialog *PessoalPage::_addFuncionarioDialog()
{
    // Editing may be barred for the moment, and then no dialog is made; callers must expect null.
    if (!editable())
        return nullptr;
    auto *dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("pessoalNovoDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(t("Novo funcionário", "New employee"));
    dlg->setFixedWidth(520);
    auto *col = new QVBoxLayout(dlg);
    // The suggested ID is F- followed by the present time in milliseconds, so two dialogs opened
    // at different moments suggest different IDs. The user may change it, which is why it is
    // checked again on Create.
    QLineEdit *id = dialogField(dlg, col, QStringLiteral("novoId"), t("ID (único)", "ID (unique)"),
                                QStringLiteral("F-") + QString::number(QDateTime::currentMSecsSinceEpoch()));
    QLineEdit *nome = dialogField(dlg, col, QStringLiteral("novoNome"), t("Nome", "Name"), QString());
    QLineEdit *funcao = dialogField(dlg, col, QStringLiteral("novoFuncao"), t("Função", "Role"), QString());
    const std::pair<QLineEdit *, QLineEdit *> entry =
        entryFields(dlg, col, QStringLiteral("novo"), t("Ano de entrada", "Entry year"), QString::number(m_ano),
                    t("Mês de entrada (1-12)", "Entry month (1-12)"), QStringLiteral("1"));
    QLineEdit *ano = entry.first;
    QLineEdit *mes = entry.second;
    QLabel *error = dialogError(dlg, col, QStringLiteral("novoErro"), PessoalColors::error(palette()));
    QPushButton *create = dialogButtons(dlg, col, t("Cancelar", "Cancel"), QStringLiteral("novoCancel"),
                                        t("Criar", "Create"), QStringLiteral("novoCreate"));
    connect(create, &QPushButton::clicked, dlg, [this, dlg, id, nome, funcao, ano, mes, error] {
        PessoalFigures::NovoRefusal refusal = PessoalFigures::NovoRefusal::None;
        // The list is fetched at the click, not when the dialog opened, so the ID is compared with
        // the employees present now.
        std::optional<Funcionario> f = PessoalFigures::novoFuncionario(
            {id->text(), nome->text(), funcao->text(), ano->text(), mes->text()}, m_ano, _lista(), &refusal);
        if (!f) {
            // Reasons are told apart in order: a duplicate ID, then an empty one, and whatever is
            // left is put down to the name. A new kind of refusal would need a branch of its own,
            // or it would ask for a name.
            if (refusal == PessoalFigures::NovoRefusal::DuplicateId) {
                error->setText(t("Já existe um funcionário com o ID \"", "An employee with ID \"") + id->text().trimmed()
                               + t("\" neste ano. Escolhe outro ID.", "\" already exists in this year. Choose another ID."));
                id->setFocus();
            } else if (id->text().trimmed().isEmpty()) {
                error->setText(t("Indica um ID para o funcionário.", "Enter an ID for the employee."));
                id->setFocus();
            } else {
                error->setText(t("Indica o nome do funcionário.", "Enter the employee's name."));
                nome->setFocus();
            }
            error->setVisible(true);
            return;
        }
        _lista().push_back(std::make_shared<Funcionario>(std::move(*f)));
        dlg->accept();
        // The list already holds the new employee, so the redraw shows the tile and the timer
        // starts for its save.
        listChanged();
    });
    dlg->open();
    return dlg;
}

QDialog *PessoalPage::_editFuncionarioDialog(const FuncionarioPtr &funcionario)
{
    if (!funcionario || !editable())
        return nullptr;
    auto *dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("pessoalEditarDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(t("Editar funcionário", "Edit employee"));
    dlg->setMinimumWidth(520);
    auto *col = new QVBoxLayout(dlg);
    QLineEdit *id =
        dialogField(dlg, col, QStringLiteral("editarId"), t("ID (não editável)", "ID (read-only)"), funcionario->id);
    // The ID tells employees apart when a load is merged, so it stays fixed after creation and is
    // not passed on when saving.
    id->setEnabled(false);
    QLineEdit *nome = dialogField(dlg, col, QStringLiteral("editarNome"), t("Nome", "Name"), funcionario->nome);
    QLineEdit *funcao =
        dialogField(dlg, col, QStringLiteral("editarFuncao"), t("Função", "Role"), funcionario->funcao);
    const std::pair<QLineEdit *, QLineEdit *> entry =
        entryFields(dlg, col, QStringLiteral("editar"), t("Ano entrada", "Start year"),
                    QString::number(funcionario->entradaAno), t("Mês entrada", "Start month"),
                    QString::number(funcionario->entradaMes));
    QLineEdit *ano = entry.first;
    QLineEdit *mes = entry.second;
    QLabel *error = dialogError(dlg, col, QStringLiteral("editarErro"), PessoalColors::error(palette()));
    QPushButton *save = dialogButtons(dlg, col, t("Cancelar", "Cancel"), QStringLiteral("editarCancel"),
                                      t("Guardar", "Save"), QStringLiteral("editarSave"));
    FuncionarioPtr keep = funcionario;
    connect(save, &QPushButton::clicked, dlg, [this, dlg, keep, nome, funcao, ano, mes, error] {
        // Changes the shared employee object itself, so the list needs no update and other holders
        // of the object see the new values. False means that the edit was refused, and the dialog
        // stays open with its message.
        if (!PessoalFigures::editarFuncionario(*keep, nome->text(), funcao->text(), ano->text(), mes->text())) {
            error->setText(t("Indica o nome do funcionário.", "Enter the employee's name."));
            error->setVisible(true);
            nome->setFocus();
            return;
        }
        dlg->accept();
        listChanged();
    });
    dlg->open();
    return dlg;
}

// Mind the order: English comes first here, while t() takes Portuguese first. Without a backend
// the password cannot be checked, so the answer is no.
void PessoalPage::confirmPassword(const QString &en, const QString &pt, std::function<void(bool)> done)
{
    if (!m_services.backend) {
        done(false);
        return;
    }
    requirePasswordConfirmation(this, *m_services.backend, m_lang == AppLang::pt, en, pt, std::move(done));
}

// Two steps stand before the removal: a yes to the question, then the account's password. Both
// answers come later, so each one checks that the page still exists.
void PessoalPage::_deleteFuncionario(const FuncionarioPtr &funcionario)
{
    if (!funcionario || !editable())
        return;
    FuncionarioPtr keep = funcionario;
    QPointer<PessoalPage> self(this);
    const QString quoted = QLatin1Char('"') + funcionario->nome + QLatin1Char('"');
    PessoalDialogs::ask(
        this, QStringLiteral("pessoalDeleteConfirm"), t("Eliminar funcionário", "Delete employee"),
        t("Tens a certeza que queres eliminar ", "Are you sure you want to delete ") + quoted
            + t("? Esta ação não pode ser anulada.", "? This action cannot be undone."),
        t("Cancelar", "Cancel"), t("Eliminar", "Delete"), [self, keep](bool yes) {
            if (!self || !yes)
                return;
            const QString email = self->currentEmail();
            self->confirmPassword(QStringLiteral("To delete this employee, confirm the password for: ") + email,
                                  QStringLiteral("Para eliminar este funcionário, confirma a password da conta: ") + email,
                                  [self, keep](bool confirmed) {
                                      if (!self || !confirmed)
                                          return;
                                      std::vector<FuncionarioPtr> &lista = self->_lista();
                                      // Looks for the same object, not for an index or an ID,
                                      // because the list may have changed while the dialogs were
                                      // open. If the employee is no longer there, nothing is
                                      // removed and no save starts.
                                      auto it = std::find(lista.begin(), lista.end(), keep);
                                      if (it == lista.end())
                                          return;
                                      lista.erase(it);
                                      self->listChanged();
                                  });
        }, /*destructive=*/true);
}

FuncionarioDetailPage *PessoalPage::openDetail(const FuncionarioPtr &funcionario)
{
    if (!funcionario || !editable())
        return nullptr;
    QPointer<PessoalPage> self(this);
    // The detail page saves through this callback, as the write covers the whole year's list and
    // not one employee. If this page has gone, the callback answers false so that the detail page
    // is not left waiting.
    auto *detail = new FuncionarioDetailPage(funcionario, m_ano, m_lang, [self](std::function<void(bool)> written) {
        if (!self) {
            if (written)
                written(false);
            return;
        }
        // The write below includes the edits the timer was waiting for.
        self->_saveTimer.stop();
        self->_savePessoalAnoToDb(std::move(written));
    });
    m_detail = detail;
    // The detail page edits the shared employee, so the figures here are out of date once it
    // closes. The save is scheduled whether or not something was changed there.
    connect(detail, &FuncionarioDetailPage::closed, this, [self] {
        if (self && !self->m_closed)
            self->listChanged();
    });
    // Outside a page stack the detail page is simply shown, and having been given no parent it
    // opens as a window of its own.
    if (PageStack *stack = PageStack::of(this))
        stack->push(detail);
    else
        detail->show();
    return detail;
}

} // namespace folvarin
