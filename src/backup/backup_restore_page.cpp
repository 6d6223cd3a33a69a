/*
 * Lays out the Backups section as one scrolling column and carries messages between its parts. The
 * parts hold their own state and do the work, so most getters and actions here only forward to
 * them. A part's change signal leads to a redraw of the page, and its status text ends in the card
 * at the bottom. The first time the page is shown, the settings are loaded and then the history is
 * listed. The parts are created in build, which must run before anything else touches them.
 */
#include "backup/backup_restore_page.h"

#include "backup/backup_card.h"
#include "backup/backup_export_flow.h"
#include "backup/backup_folder_move_panel.h"
#include "backup/backup_history_card.h"
#include "backup/backup_import_flow.h"
#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "backup/backup_settings_card.h"
#include "backup/backup_years_card.h"
#include "backup/desktop_backup_file_dialogs.h"
#include "platform/ui/ui_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kMaxContentWidth = 900;

// Static because it is returned by reference; a local vector would be gone before the years card
// could read it.
const std::vector<ClientePtr> &noClientes()
{
    static const std::vector<ClientePtr> none;
    return none;
}

} // namespace

// The order matters: build hands the settings object to the parts, and setLang, refreshView and
// retranslate use the parts without null checks. So the settings come first, then build, then the
// connections and the first texts.
BackupRestorePage::BackupRestorePage(const Services &services, ClientesFn clientes, AppLang lang, ReloadFn onReload,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_lang(lang)
    , m_ownDialogs(std::make_unique<DesktopBackupFileDialogs>())
{
    setObjectName(QStringLiteral("backupRestorePage"));
    m_settings = new BackupPageSettings(m_services, this);
    build(clientes, onReload);
    // Without a UiState the page still works, but language and theme then change only through
    // direct calls.
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, &BackupRestorePage::setLang);
        connect(m_services.ui, &UiState::themeChanged, this, [this] { refreshView(); });
    }
    retranslate();
}

// Defined here because the header only forward-declares BackupFileDialogs, and the unique_ptr
// needs the complete type to delete it.
BackupRestorePage::~BackupRestorePage() = default;

QString BackupRestorePage::t(const char *pt, const char *en) const
{
    // The language is chosen at the moment of the call, so a text set with this must be set again
    // in retranslate when the language changes.
    return backup_page::text(m_lang, pt, en);
}

void BackupRestorePage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    retranslate();
}

// These are the same three parts that receive the page's own dialogs in build; one left out would
// go on opening the desktop dialogs. The caller keeps ownership and must keep the object alive
// while the parts may use it.
void BackupRestorePage::setFileDialogs(BackupFileDialogs *dialogs)
{
    m_folderMove->setFileDialogs(dialogs);
    m_export->setFileDialogs(dialogs);
    m_import->setFileDialogs(dialogs);
}

void BackupRestorePage::setFolderMoveOptions(const UserFolderMove::Options &options)
{
    m_folderMove->setFolderMoveOptions(options);
}

QString BackupRestorePage::_fmtDateTime(const QDateTime &at)
{
    return backup_page::fmtDateTime(at);
}

QString BackupRestorePage::_formatDt(const Timestamp &at)
{
    return backup_page::formatDt(at);
}

void BackupRestorePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it becomes visible again. The flag is set before the
    // timer fires, so a quick hide and show cannot queue a second load.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // After the first frame: the stores are read, then the folder is listed.
    QTimer::singleShot(0, this, [this] { _loadBackupSettings(); });
}

// ----- building -----

template<typename Part>
void BackupRestorePage::listen(Part *part)
{
    // A part must have a `changed` signal to compile here. The other two are optional: the
    // requires checks drop the connection at compile time for a part that lacks the signal.
    connect(part, &Part::changed, this, &BackupRestorePage::refreshView);
    if constexpr (requires { &Part::statusChanged; })
        connect(part, &Part::statusChanged, this, &BackupRestorePage::setStatus);
    if constexpr (requires { &Part::historyStale; })
        connect(part, &Part::historyStale, this, &BackupRestorePage::_refreshHistory);
}

void BackupRestorePage::build(const ClientesFn &clientes, const ReloadFn &onReload)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("backupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    // The limit sits on the content and not on the scroll area, so the scroll bar stays at the
    // window's edge.
    content->setMaximumWidth(kMaxContentWidth);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(14);

    m_heading = new QLabel(QStringLiteral("Backups"), content);
    m_heading->setObjectName(QStringLiteral("backupHeading"));
    QFont hf = m_heading->font();
    // Scales with the font in use: 10 points become 18.
    hf.setPointSizeF(hf.pointSizeF() * 1.8);
    hf.setWeight(QFont::Black);
    m_heading->setFont(hf);
    col->addWidget(m_heading);
    m_intro = new QLabel(content);
    m_intro->setObjectName(QStringLiteral("backupIntro"));
    m_intro->setWordWrap(true);
    col->addWidget(m_intro);

    // The parts, made in the order they are laid out, so the focus goes down the page.
    BackupFileDialogs *dialogs = m_ownDialogs.get();
    // The callback has to run inside the card's constructor: it captures locals by reference, and
    // the import part below dereferences the panel it creates. The panel is built into the card's
    // body, so it is not added to the column itself.
    m_settingsCard = new BackupSettingsCard(
        *m_settings, m_lang,
        [&](QWidget *card, QVBoxLayout *body) {
            m_folderMove = new BackupFolderMovePanel(m_services, *m_settings, dialogs, m_lang, card, body);
        },
        content);
    // The client list is fetched once, while the page is being built; an empty function counts as
    // no clients.
    m_yearsCard = new BackupYearsCard(clientes ? clientes() : noClientes(), content);
    // The years are passed as a function, so the export sees the selection as it is when it asks,
    // not as it was at construction. It also takes the run-now button that sits in the settings
    // card, so both cards must exist first.
    m_export = new BackupExportFlow(
        m_services, *m_settings, dialogs, [this] { return m_yearsCard->selectedYears(); },
        m_settingsCard->runNowButton(), m_lang, content);
    m_import = new BackupImportFlow(m_services, *m_settings, *m_folderMove, dialogs, onReload, m_lang, content);
    m_historyCard = new BackupHistoryCard(m_services, *m_settings, m_lang, content);
    // The list names QWidget * because the parts have different types and no common one could be
    // deduced. Its order is the order on the page.
    for (QWidget *card : std::initializer_list<QWidget *>{m_settingsCard, m_yearsCard, m_export, m_import, m_historyCard})
        col->addWidget(card);

    listen(m_folderMove);
    listen(m_settingsCard);
    listen(m_yearsCard);
    listen(m_export);
    listen(m_import);
    // Signals connected to signals: the page emits its own when a part does, so outside listeners
    // need not know the parts.
    connect(m_folderMove, &BackupFolderMovePanel::userFoldersMoved, this, &BackupRestorePage::userFoldersMoved);
    connect(m_export, &BackupExportFlow::exportFinished, this, &BackupRestorePage::exportFinished);
    connect(m_export, &BackupExportFlow::runNowFinished, this, &BackupRestorePage::runNowFinished);
    connect(m_import, &BackupImportFlow::importFinished, this, &BackupRestorePage::importFinished);
    connect(m_historyCard, &BackupHistoryCard::refreshed, this, &BackupRestorePage::historyRefreshed);
    connect(m_historyCard, &BackupHistoryCard::deleteFinished, this, &BackupRestorePage::deleteFinished);
    // A restore from the history takes the same route as importing a file by its path.
    connect(m_historyCard, &BackupHistoryCard::restoreRequested, m_import, &BackupImportFlow::importBackupFromPath);

    // Status.
    m_statusCard = new BackupCard(QStringLiteral("backupStatusCard"), content);
    {
        m_statusText = new QLabel(m_statusCard);
        m_statusText->setObjectName(QStringLiteral("backupStatusText"));
        m_statusText->setWordWrap(true);
        // Otherwise the label would guess the format, and a message containing something like tags
        // could be shown as rich text.
        m_statusText->setTextFormat(Qt::PlainText);
        m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_statusCard->body()->addWidget(m_statusText);
    }
    col->addWidget(m_statusCard);
    // Takes the spare height, so the cards stay at the top of a tall window.
    col->addStretch(1);

    auto *centre = new QWidget(scroll);
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    // The cards grow with the window up to their widest, then stay centred.
    centreRow->addStretch(0);
    // Only the content has a stretch factor, so it takes the width first. At 1200 pixels it stops
    // at 900 and the remaining 300 go to the two sides.
    centreRow->addWidget(content, 1);
    centreRow->addStretch(0);
    // Set last, once the layout is complete; the scroll area takes ownership of the widget.
    scroll->setWidget(centre);
}

// The heading is left out because it reads the same in both languages. The refresh at the end
// redraws what depends on state as well as on language.
void BackupRestorePage::retranslate()
{
    m_intro->setText(t("Exporta/Importa os teus clientes da base de dados. Podes limitar por anos (campo \"anos\" do cliente).",
                       "Export/Import your clients from the database. You can limit by years (client \"anos\" field)."));
    m_folderMove->retranslate(m_lang);
    m_settingsCard->retranslate(m_lang);
    m_yearsCard->retranslate(m_lang);
    m_export->retranslate(m_lang);
    m_import->retranslate(m_lang);
    m_historyCard->retranslate(m_lang);
    m_statusCard->setTitle(QStringLiteral("Status"));
    refreshView();
}

// Runs whenever a part emits `changed`, so a part must not emit it from its own refreshView; that
// would lead straight back here.
void BackupRestorePage::refreshView()
{
    m_folderMove->refreshView();
    m_settingsCard->refreshView();
    m_yearsCard->refreshView();
    m_export->refreshView();
    m_import->refreshView();
    m_statusText->setText(m_statusMessage);
    // An empty message hides the whole card, which is also how a status is cleared.
    m_statusCard->setVisible(!m_statusMessage.isEmpty());
}

void BackupRestorePage::setStatus(const QString &text)
{
    m_statusMessage = text;
    refreshView();
}

// ----- what the parts hold -----

const std::vector<int> &BackupRestorePage::availableYears() const { return m_yearsCard->availableYears(); }
// These getters ask the owning part every time, so the page keeps no second copy that could fall
// out of step. References returned here are valid only while the page lives.
const std::set<int> &BackupRestorePage::selectedYears() const { return m_yearsCard->selectedYears(); }
const BackupSettings &BackupRestorePage::settings() const { return m_settings->values(); }
bool BackupRestorePage::settingsLoaded() const { return m_settings->loaded(); }
const std::vector<BackupHistoryEntry> &BackupRestorePage::history() const { return m_historyCard->entries(); }
bool BackupRestorePage::incremental() const { return m_export->incremental(); }
bool BackupRestorePage::exportBusy() const { return m_export->exportBusy(); }
bool BackupRestorePage::runNowBusy() const { return m_export->runNowBusy(); }
bool BackupRestorePage::importBusy() const { return m_import->busy(); }
bool BackupRestorePage::folderMoveBusy() const { return m_folderMove->busy(); }
const AutoBackupOutcome &BackupRestorePage::autoOutcome() const { return m_settings->autoOutcome(); }
QString BackupRestorePage::baseFolder() const { return m_settings->baseFolder(); }
QString BackupRestorePage::effectiveFolder() const { return m_settings->effectiveFolder(); }

QPushButton *BackupRestorePage::createButton() const { return m_export->createButton(); }
QPushButton *BackupRestorePage::saveAsButton() const { return m_export->saveAsButton(); }
// The button is shown in the settings card, but build gives it to the export flow, which is asked
// for it here.
QPushButton *BackupRestorePage::runNowButton() const { return m_export->runNowButton(); }
QPushButton *BackupRestorePage::importButton() const { return m_import->importButton(); }
QCheckBox *BackupRestorePage::incrementalCheck() const { return m_export->incrementalCheck(); }
BackupSwitch *BackupRestorePage::autoWeeklySwitch() const { return m_settingsCard->autoWeeklySwitch(); }
BackupSwitch *BackupRestorePage::encryptSwitch() const { return m_settingsCard->encryptSwitch(); }
BackupSwitch *BackupRestorePage::rememberSwitch() const { return m_settingsCard->rememberSwitch(); }
BackupSwitch *BackupRestorePage::cleanupSwitch() const { return m_settingsCard->cleanupSwitch(); }
QLineEdit *BackupRestorePage::keepLastField() const { return m_settingsCard->keepLastField(); }
QList<BackupHistoryTile *> BackupRestorePage::historyTiles() const { return m_historyCard->tiles(); }
BackupYearChip *BackupRestorePage::yearChip(int year) const { return m_yearsCard->chip(year); }

// ----- the actions -----

void BackupRestorePage::_loadBackupSettings()
{
    // The callback runs once the settings have been read. Listeners connected directly to
    // settingsReady run before the history refresh starts, so the end of the listing has to be
    // awaited through historyRefreshed.
    m_settings->_loadBackupSettings([this] {
        m_export->setIncremental(false);
        m_folderMove->refreshWaitingMove();
        Q_EMIT settingsReady();
        _refreshHistory();
    });
}

// The actions below are passed on in the same way; a flow reports its end through the signals
// connected in build, not through a return value.
void BackupRestorePage::_refreshHistory() { m_historyCard->refresh(); }
void BackupRestorePage::_exportBackup(bool saveAs) { m_export->exportBackup(saveAs); }
void BackupRestorePage::_runAutoBackupNow() { m_export->runAutoBackupNow(); }
void BackupRestorePage::_importBackup() { m_import->importBackup(); }
// Also the target of the history's restore request, though that signal goes to the import part
// directly.
void BackupRestorePage::_importBackupFromPath(const QString &path) { m_import->importBackupFromPath(path); }
void BackupRestorePage::_deleteBackupFile(const QString &path) { m_historyCard->deleteBackupFile(path); }
void BackupRestorePage::_openBackupFolder() { m_folderMove->openBackupFolder(); }
void BackupRestorePage::_chooseFolder() { m_folderMove->chooseFolder(); }
void BackupRestorePage::_giveUpFolderMove() { m_folderMove->giveUpFolderMove(); }
void BackupRestorePage::_retargetFolderMove() { m_folderMove->retargetFolderMove(); }
void BackupRestorePage::_setPassword() { m_settingsCard->setPassword(); }
void BackupRestorePage::_removeSavedPassword() { m_settingsCard->removeSavedPassword(); }
// Changes the selection that the next export reads through the function it was given in build.
void BackupRestorePage::setYearSelected(int year, bool selected) { m_yearsCard->setYearSelected(year, selected); }
void BackupRestorePage::selectAllYears() { m_yearsCard->selectAllYears(); }
void BackupRestorePage::clearYears() { m_yearsCard->clearYears(); }
// The end of a settings load switches this off again, so a value set before settingsReady does not
// last.
void BackupRestorePage::setIncremental(bool on) { m_export->setIncremental(on); }

} // namespace folvarin
