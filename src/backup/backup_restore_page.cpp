#include "backup/backup_restore_page.h"

#include "platform/ui/dialog_buttons.h"

#include "backup/backup_card.h"
#include "backup/backup_envelope.h"
#include "backup/backup_file_names.h"
#include "backup/backup_history_tile.h"
#include "backup/backup_import_dialog.h"
#include "backup/backup_password_dialog.h"
#include "backup/backup_paths.h"
#include "backup/backup_payload.h"
#include "backup/backup_reader.h"
#include "backup/backup_settings_snapshot.h"
#include "backup/backup_switch.h"
#include "backup/backup_writer.h"
#include "backup/backup_year_chip.h"
#include "backup/base_folder_move.h"
#include "backup/desktop_backup_file_dialogs.h"
#include "model/export/export_paths.h"
#include "model/json_text.h"
#include "platform/background_work.h"
#include "platform/backend/backend_error_text.h"
#include "platform/files/file_actions.h"
#include "platform/preferences.h"
#include "platform/security_actions.h"
#include "platform/ui/confirm_dialog.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kHistoryShown = 12;
constexpr int kMaxContentWidth = 900;

// The text that follows a failure prefix for a failure this page raises itself.
QString raised(const QString &message)
{
    return QStringLiteral("Exception: ") + message;
}

QLabel *hintLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setForegroundRole(QPalette::PlaceholderText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.92);
    l->setFont(f);
    return l;
}

// A wrapped plain text that can be selected, as a folder's path wants to be.
QLabel *selectableText(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// `widgets` side by side from the left; the rest of the row stays empty.
QHBoxLayout *leftRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

QPushButton *actionButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setProperty("restingIcon", int(icon));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

// A small ring in place of a button's icon while its action runs.
QIcon busyIcon(const QColor &color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(QRectF(5, 5, 22, 22), 90 * 16, -270 * 16);
    return QIcon(pm);
}

void showBusy(QPushButton *b, bool busy)
{
    b->setEnabled(!busy);
    if (busy)
        b->setIcon(busyIcon(b->palette().color(QPalette::ButtonText)));
    else
        b->setIcon(b->style()->standardIcon(QStyle::StandardPixmap(b->property("restingIcon").toInt())));
}

// A switch row: title and explanatory line on the left, the switch on the right.
QWidget *switchRow(QWidget *parent, BackupSwitch *sw, QLabel *title, QLabel *line, QLabel *extra = nullptr)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    title->setParent(row);
    line->setParent(row);
    texts->addWidget(title);
    texts->addWidget(line);
    if (extra) {
        extra->setParent(row);
        texts->addWidget(extra);
    }
    h->addLayout(texts, 1);
    sw->setParent(row);
    h->addWidget(sw, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

BackupRestorePage::BackupRestorePage(const Services &services, ClientesFn clientes, AppLang lang, ReloadFn onReload,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_clientes(std::move(clientes))
    , m_lang(lang)
    , m_onReload(std::move(onReload))
    , m_ownDialogs(std::make_unique<DesktopBackupFileDialogs>())
    , m_dialogs(m_ownDialogs.get())
{
    setObjectName(QStringLiteral("backupRestorePage"));

    // The years offered: every year of the clients; the current one alone when there are none.
    std::set<int> offered;
    if (m_clientes) {
        for (const ClientePtr &c : m_clientes()) {
            if (c)
                offered.insert(c->anos().begin(), c->anos().end());
        }
    }
    const int thisYear = Timestamp::now().year();
    if (offered.empty())
        offered.insert(thisYear);
    _availableYears.assign(offered.begin(), offered.end());
    for (int y : _availableYears) {
        if (y == thisYear || y == thisYear - 1)
            m_selectedYears.insert(y);
    }
    if (m_selectedYears.empty())
        m_selectedYears = offered;
    m_settings.folder = BackupSettingsStore::baseFolder(QString(), fileContext());
    m_settingsLoaded = false;

    build();
    // A move that ends elsewhere (the start's resume) may end the wait this page shows.
    connect(BaseFolderMove::events(), &FolderMoveEvents::ended, this, &BackupRestorePage::refreshWaitingMove);
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this, &BackupRestorePage::setLang);
        connect(m_services.ui, &UiState::themeChanged, this, [this] { refreshView(); });
    }
    retranslate();
}

BackupRestorePage::~BackupRestorePage() = default;

QString BackupRestorePage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(isPt() ? pt : en);
}

void BackupRestorePage::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    retranslate();
}

UserFileContext BackupRestorePage::fileContext() const
{
    return currentUserFileContext(m_services);
}

QString BackupRestorePage::baseFolder() const
{
    return BackupSettingsStore::baseFolder(m_settings.folder, fileContext());
}

QString BackupRestorePage::effectiveFolder() const
{
    return BackupSettingsStore::effectiveFolder(m_settings.folder, fileContext());
}

QString BackupRestorePage::_fmtDateTime(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString BackupRestorePage::_formatDt(const Timestamp &at)
{
    return at.toLocal().toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

void BackupRestorePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // After the first frame: the stores are read, then the folder is listed.
    QTimer::singleShot(0, this, [this] { _loadBackupSettings(); });
}

// ----- building -----

void BackupRestorePage::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("backupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setMaximumWidth(kMaxContentWidth);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(14);

    m_heading = new QLabel(QStringLiteral("Backups"), content);
    m_heading->setObjectName(QStringLiteral("backupHeading"));
    QFont hf = m_heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.8);
    hf.setWeight(QFont::Black);
    m_heading->setFont(hf);
    col->addWidget(m_heading);
    m_intro = new QLabel(content);
    m_intro->setObjectName(QStringLiteral("backupIntro"));
    m_intro->setWordWrap(true);
    col->addWidget(m_intro);

    // Settings.
    m_settingsCard = new BackupCard(QStringLiteral("backupSettingsCard"), content);
    {
        QVBoxLayout *b = m_settingsCard->body();
        auto *folderRow = new QHBoxLayout;
        auto *icon = new QLabel(m_settingsCard);
        icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(20, 20));
        folderRow->addWidget(icon, 0, Qt::AlignTop);
        m_folderLabel = selectableText(m_settingsCard, QStringLiteral("backupFolderLabel"));
        folderRow->addWidget(m_folderLabel, 1);
        b->addLayout(folderRow);
        m_chooseFolder = actionButton(m_settingsCard, QStringLiteral("backupChooseFolder"), QStyle::SP_DirOpenIcon);
        m_openFolder = actionButton(m_settingsCard, QStringLiteral("backupOpenFolder"), QStyle::SP_DirLinkIcon);
        b->addLayout(leftRow({m_chooseFolder, m_openFolder}));
        connect(m_chooseFolder, &QPushButton::clicked, this, &BackupRestorePage::_chooseFolder);
        connect(m_openFolder, &QPushButton::clicked, this, &BackupRestorePage::_openBackupFolder);

        // A move on record waiting for its folder: what it waits for, and the two ways out of it.
        auto *waitingBox = new QFrame(m_settingsCard);
        waitingBox->setObjectName(QStringLiteral("backupMoveWaiting"));
        waitingBox->setFrameShape(QFrame::StyledPanel);
        auto *waitingLayout = new QVBoxLayout(waitingBox);
        m_moveWaitingText = selectableText(waitingBox, QStringLiteral("backupMoveWaitingText"));
        waitingLayout->addWidget(m_moveWaitingText);
        auto *warning = new QLabel(waitingBox);
        warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
        m_moveRetarget = actionButton(waitingBox, QStringLiteral("backupMoveRetarget"), QStyle::SP_DirOpenIcon);
        m_moveGiveUp = actionButton(waitingBox, QStringLiteral("backupMoveGiveUp"), QStyle::SP_DialogCancelButton);
        waitingLayout->addLayout(leftRow({warning, m_moveRetarget, m_moveGiveUp}));
        b->addWidget(waitingBox);
        m_moveWaitingBox = waitingBox;
        connect(m_moveRetarget, &QPushButton::clicked, this, &BackupRestorePage::_retargetFolderMove);
        connect(m_moveGiveUp, &QPushButton::clicked, this, &BackupRestorePage::_giveUpFolderMove);

        m_autoWeekly = new BackupSwitch;
        m_autoWeekly->setObjectName(QStringLiteral("backupAutoWeeklySwitch"));
        m_autoWeeklyTitle = new QLabel;
        m_autoWeeklyLine = hintLabel(nullptr, QStringLiteral("backupAutoWeeklyLine"));
        m_autoOutcomeLine = hintLabel(nullptr, QStringLiteral("backupAutoOutcomeLine"));
        m_autoOutcomeLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
        b->addWidget(switchRow(m_settingsCard, m_autoWeekly, m_autoWeeklyTitle, m_autoWeeklyLine, m_autoOutcomeLine));
        connect(m_autoWeekly, &QAbstractButton::clicked, this, &BackupRestorePage::onAutoWeeklyToggled);

        m_runNow = actionButton(m_settingsCard, QStringLiteral("backupRunNow"), QStyle::SP_MediaPlay);
        b->addLayout(leftRow({m_runNow}));
        connect(m_runNow, &QPushButton::clicked, this, &BackupRestorePage::_runAutoBackupNow);

        m_encrypt = new BackupSwitch;
        m_encrypt->setObjectName(QStringLiteral("backupEncryptSwitch"));
        m_encryptTitle = new QLabel;
        m_encryptLine = hintLabel(nullptr, QStringLiteral("backupEncryptLine"));
        b->addWidget(switchRow(m_settingsCard, m_encrypt, m_encryptTitle, m_encryptLine));
        connect(m_encrypt, &QAbstractButton::clicked, this, &BackupRestorePage::onEncryptToggled);

        m_remember = new BackupSwitch;
        m_remember->setObjectName(QStringLiteral("backupRememberSwitch"));
        m_rememberTitle = new QLabel;
        m_rememberLine = hintLabel(nullptr, QStringLiteral("backupRememberLine"));
        b->addWidget(switchRow(m_settingsCard, m_remember, m_rememberTitle, m_rememberLine));
        connect(m_remember, &QAbstractButton::clicked, this, &BackupRestorePage::onRememberToggled);

        m_cleanup = new BackupSwitch;
        m_cleanup->setObjectName(QStringLiteral("backupCleanupSwitch"));
        m_cleanupTitle = new QLabel;
        m_cleanupLine = hintLabel(nullptr, QStringLiteral("backupCleanupLine"));
        b->addWidget(switchRow(m_settingsCard, m_cleanup, m_cleanupTitle, m_cleanupLine));
        connect(m_cleanup, &QAbstractButton::clicked, this, &BackupRestorePage::onCleanupToggled);

        m_keepLabel = new QLabel(m_settingsCard);
        m_keepField = new QLineEdit(m_settingsCard);
        m_keepField->setObjectName(QStringLiteral("backupKeepLastField"));
        m_keepField->setPlaceholderText(QStringLiteral("20"));
        m_keepField->setFixedWidth(72);
        m_keepField->setAlignment(Qt::AlignCenter);
        b->addLayout(leftRow({m_keepLabel, m_keepField}));
        connect(m_keepField, &QLineEdit::returnPressed, this, &BackupRestorePage::submitKeepLastN);

        m_setPassword = actionButton(m_settingsCard, QStringLiteral("backupSetPassword"), QStyle::SP_DialogApplyButton);
        m_removePassword =
            actionButton(m_settingsCard, QStringLiteral("backupRemovePassword"), QStyle::SP_DialogDiscardButton);
        b->addLayout(leftRow({m_setPassword, m_removePassword}));
        connect(m_setPassword, &QPushButton::clicked, this, &BackupRestorePage::_setPassword);
        connect(m_removePassword, &QPushButton::clicked, this, &BackupRestorePage::_removeSavedPassword);
    }
    col->addWidget(m_settingsCard);

    // Years.
    m_yearsCard = new BackupCard(QStringLiteral("backupYearsCard"), content);
    {
        m_chipBox = new QWidget(m_yearsCard);
        m_chipFlow = new FlowLayout(m_chipBox, 8, 8);
        m_chipFlow->setContentsMargins(0, 0, 0, 0);
        for (int y : _availableYears) {
            auto *chip = new BackupYearChip(y, m_chipBox);
            m_chipFlow->addWidget(chip);
            m_chips.push_back(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, y](bool on) { setYearSelected(y, on); });
        }
        m_yearsCard->body()->addWidget(m_chipBox);
        m_selectAll = actionButton(m_yearsCard, QStringLiteral("backupSelectAllYears"), QStyle::SP_DialogYesButton);
        m_clearYears = actionButton(m_yearsCard, QStringLiteral("backupClearYears"), QStyle::SP_DialogResetButton);
        m_yearsCard->body()->addLayout(leftRow({m_selectAll, m_clearYears}));
        connect(m_selectAll, &QPushButton::clicked, this, &BackupRestorePage::selectAllYears);
        connect(m_clearYears, &QPushButton::clicked, this, &BackupRestorePage::clearYears);
    }
    col->addWidget(m_yearsCard);

    // Export.
    m_exportCard = new BackupCard(QStringLiteral("backupExportCard"), content);
    {
        QVBoxLayout *b = m_exportCard->body();
        m_exportText = new QLabel(m_exportCard);
        m_exportText->setWordWrap(true);
        b->addWidget(m_exportText);
        m_incrementalCheck = new QCheckBox(m_exportCard);
        m_incrementalCheck->setObjectName(QStringLiteral("backupIncrementalCheck"));
        b->addWidget(m_incrementalCheck);
        m_incrementalLine = hintLabel(m_exportCard, QStringLiteral("backupIncrementalLine"));
        b->addWidget(m_incrementalLine);
        connect(m_incrementalCheck, &QCheckBox::toggled, this, &BackupRestorePage::setIncremental);
        m_create = actionButton(m_exportCard, QStringLiteral("backupCreate"), QStyle::SP_DialogSaveButton);
        m_saveAs = actionButton(m_exportCard, QStringLiteral("backupSaveAs"), QStyle::SP_FileDialogNewFolder);
        b->addLayout(leftRow({m_create, m_saveAs}));
        connect(m_create, &QPushButton::clicked, this, [this] { _exportBackup(false); });
        connect(m_saveAs, &QPushButton::clicked, this, [this] { _exportBackup(true); });
    }
    col->addWidget(m_exportCard);

    // Import.
    m_importCard = new BackupCard(QStringLiteral("backupImportCard"), content);
    {
        m_importText = new QLabel(m_importCard);
        m_importText->setWordWrap(true);
        m_importCard->body()->addWidget(m_importText);
        m_import = actionButton(m_importCard, QStringLiteral("backupImport"), QStyle::SP_DialogOpenButton);
        m_importCard->body()->addLayout(leftRow({m_import}));
        connect(m_import, &QPushButton::clicked, this, &BackupRestorePage::_importBackup);
    }
    col->addWidget(m_importCard);

    // History.
    m_historyCard = new BackupCard(QStringLiteral("backupHistoryCard"), content);
    {
        m_historyRefresh = new QToolButton;
        m_historyRefresh->setObjectName(QStringLiteral("backupHistoryRefresh"));
        m_historyRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        m_historyRefresh->setAutoRaise(true);
        m_historyCard->setTitleAction(m_historyRefresh);
        connect(m_historyRefresh, &QToolButton::clicked, this, &BackupRestorePage::_refreshHistory);
        m_historyEmpty = hintLabel(m_historyCard, QStringLiteral("backupHistoryEmpty"));
        m_historyCard->body()->addWidget(m_historyEmpty);
        m_historyBox = new QWidget(m_historyCard);
        m_historyList = new QVBoxLayout(m_historyBox);
        m_historyList->setContentsMargins(0, 0, 0, 0);
        m_historyList->setSpacing(2);
        m_historyCard->body()->addWidget(m_historyBox);
        m_historyMore = hintLabel(m_historyCard, QStringLiteral("backupHistoryMore"));
        m_historyCard->body()->addWidget(m_historyMore);
    }
    col->addWidget(m_historyCard);

    // Status.
    m_statusCard = new BackupCard(QStringLiteral("backupStatusCard"), content);
    {
        m_statusText = new QLabel(m_statusCard);
        m_statusText->setObjectName(QStringLiteral("backupStatusText"));
        m_statusText->setWordWrap(true);
        m_statusText->setTextFormat(Qt::PlainText);
        m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_statusCard->body()->addWidget(m_statusText);
    }
    col->addWidget(m_statusCard);
    col->addStretch(1);

    auto *centre = new QWidget(scroll);
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    // The cards grow with the window up to their widest, then stay centred.
    centreRow->addStretch(0);
    centreRow->addWidget(content, 1);
    centreRow->addStretch(0);
    scroll->setWidget(centre);
}

void BackupRestorePage::retranslate()
{
    m_intro->setText(t("Exporta/Importa os teus clientes da base de dados. Podes limitar por anos (campo \"anos\" do cliente).",
                       "Export/Import your clients from the database. You can limit by years (client \"anos\" field)."));
    m_settingsCard->setTitle(t("Definições", "Settings"));
    m_chooseFolder->setText(t("Escolher pasta", "Choose folder"));
    m_openFolder->setText(t("Abrir pasta", "Open folder"));
    m_moveRetarget->setText(t("Indicar onde está a pasta", "Point to where the folder is"));
    m_moveGiveUp->setText(t("Desistir da mudança", "Give up the move"));
    m_autoWeeklyTitle->setText(t("Backup automático semanal", "Weekly automatic backup"));
    m_runNow->setText(t("Executar agora", "Run now"));
    m_encryptTitle->setText(t("Encriptação com password", "Password encryption"));
    m_rememberTitle->setText(t("Guardar password neste PC", "Remember password on this PC"));
    m_cleanupTitle->setText(t("Limpeza automática", "Automatic cleanup"));
    m_cleanupLine->setText(t("Mantém apenas os últimos backups na pasta (recomendado).",
                             "Keeps only the most recent backups in the folder (recommended)."));
    m_keepLabel->setText(t("Manter últimos backups", "Keep last backups"));
    m_setPassword->setText(t("Definir/alterar password", "Set/change password"));
    m_removePassword->setText(t("Remover password guardada", "Remove saved password"));
    m_yearsCard->setTitle(t("Selecionar anos para Backup/Restore", "Select years for Backup/Restore"));
    m_selectAll->setText(t("Selecionar todos", "Select all"));
    m_clearYears->setText(t("Limpar", "Clear"));
    m_exportCard->setTitle(t("Exportar", "Export"));
    m_exportText->setText(t("Cria um ficheiro .folvarin.json com os clientes e os respetivos anos selecionados.",
                            "Creates a .folvarin.json file with your clients and the selected years."));
    m_incrementalCheck->setText(t("Só alterações (incremental)", "Only changes (incremental)"));
    m_create->setText(t("Criar backup", "Create backup"));
    m_saveAs->setText(t("Guardar como...", "Save as..."));
    m_importCard->setTitle(t("Importar", "Import"));
    m_importText->setText(t("Carrega um backup e restaura/atualiza os clientes na tua conta (upsert por ID).",
                            "Load a backup and restore/update clients into your account (upsert by ID)."));
    m_import->setText(t("Importar backup", "Import backup"));
    m_historyCard->setTitle(t("Histórico de backups", "Backup history"));
    m_historyRefresh->setToolTip(t("Atualizar", "Refresh"));
    m_historyEmpty->setText(t("Ainda não tens backups nesta pasta.", "No backups found in this folder."));
    m_historyMore->setText(t("A mostrar os 12 mais recentes.", "Showing 12 most recent."));
    m_statusCard->setTitle(QStringLiteral("Status"));
    refreshView();
}

void BackupRestorePage::refreshView()
{
    m_folderLabel->setText(QDir::toNativeSeparators(effectiveFolder()));
    m_moveWaitingBox->setVisible(m_waitingMove && !m_folderMoving);
    if (m_waitingMove) {
        m_moveWaitingText->setText(
            t("Mudança de pasta por concluir: os anexos e as exportações estão a passar para %1, que não estava "
              "acessível quando a Folvarin tentou concluir a mudança. A pasta base continua a ser %2.",
              "Unfinished folder move: attachments and exports are moving to %1, which could not be reached when "
              "Folvarin tried to finish the move. The base folder is still %2.")
                .arg(QDir::toNativeSeparators(m_waitingMove->folder), QDir::toNativeSeparators(baseFolder())));
    }
    m_autoWeekly->setChecked(m_settings.autoWeekly);
    m_autoWeeklyLine->setText(m_settings.lastAutoAt
                                  ? t("Último: ", "Last: ")
                                        + _fmtDateTime(m_settings.lastAutoAt->toQDateTime())
                                  : t("Ainda não executado.", "Not run yet."));
    const QString outcome = m_autoOutcome.describe(isPt());
    m_autoOutcomeLine->setText(outcome);
    m_autoOutcomeLine->setVisible(!outcome.isEmpty());
    m_autoOutcomeLine->setForegroundRole(m_autoOutcome.kind == AutoBackupOutcome::Kind::Written
                                             ? QPalette::PlaceholderText
                                             : QPalette::WindowText);
    showBusy(m_runNow, m_runNowBusy);
    m_encrypt->setChecked(m_settings.encrypt);
    m_encryptLine->setText(m_settings.encrypt ? t("Backups ficam protegidos (AES).", "Backups are protected (AES).")
                                              : t("Desligado.", "Disabled."));
    // Without a system secret store the password would sit in a plain file: the option is off.
    m_remember->setChecked(m_settings.remembers());
    m_remember->setEnabled(m_settings.secretStoreAnswers);
    m_rememberLine->setText(m_settings.secretStoreAnswers
                                ? t("Só recomendado em PC pessoal. Necessário para backups automáticos com encriptação.",
                                    "Only on personal PC. Required for encrypted auto backups.")
                                : t("Indisponível: este computador não tem um cofre de passwords do sistema.",
                                    "Unavailable: this computer has no system password store."));
    m_cleanup->setChecked(m_settings.autoCleanup);
    m_keepField->setEnabled(m_settings.autoCleanup);
    m_removePassword->setVisible(m_settings.remembers() && !m_settings.savedPassword.trimmed().isEmpty());

    for (BackupYearChip *chip : m_chips)
        chip->setChecked(m_selectedYears.count(chip->year()) > 0);

    {
        const QSignalBlocker block(m_incrementalCheck);
        m_incrementalCheck->setChecked(m_incremental);
    }
    m_incrementalLine->setText(m_settings.lastExportAt
                                   ? t("Desde: ", "Since: ") + _formatDt(*m_settings.lastExportAt)
                                   : t("Sem backup anterior. A primeira exportação será completa.",
                                       "No previous backup. First export will be full."));
    showBusy(m_create, m_exportBusy);
    m_saveAs->setEnabled(!m_exportBusy);
    showBusy(m_import, m_importRunning > 0);

    m_statusText->setText(m_statusMessage);
    m_statusCard->setVisible(!m_statusMessage.isEmpty());
}

void BackupRestorePage::rebuildHistory()
{
    while (QLayoutItem *item = m_historyList->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const int shown = std::min<int>(int(m_history.size()), kHistoryShown);
    for (int i = 0; i < shown; ++i) {
        const QString path = m_history[std::size_t(i)].path;
        QPointer<BackupRestorePage> self(this);
        auto *tile = new BackupHistoryTile(
            path, [self, path] { if (self) self->_importBackupFromPath(path); },
            [self, path] { if (self) self->_deleteBackupFile(path); }, m_historyBox);
        m_historyList->addWidget(tile);
    }
    m_historyEmpty->setVisible(m_history.empty());
    m_historyBox->setVisible(!m_history.empty());
    m_historyMore->setVisible(int(m_history.size()) > kHistoryShown);
}

QList<BackupHistoryTile *> BackupRestorePage::historyTiles() const
{
    QList<BackupHistoryTile *> out;
    for (int i = 0; i < m_historyList->count(); ++i) {
        if (auto *tile = qobject_cast<BackupHistoryTile *>(m_historyList->itemAt(i)->widget()))
            out << tile;
    }
    return out;
}

BackupYearChip *BackupRestorePage::yearChip(int year) const
{
    for (BackupYearChip *chip : m_chips) {
        if (chip->year() == year)
            return chip;
    }
    return nullptr;
}

void BackupRestorePage::setStatus(const QString &text)
{
    m_statusMessage = text;
    refreshView();
}

void BackupRestorePage::snack(const QString &text)
{
    showToast(this, text);
}

// ----- years and the incremental box -----

void BackupRestorePage::setYearSelected(int year, bool selected)
{
    if (selected)
        m_selectedYears.insert(year);
    else
        m_selectedYears.erase(year);
    refreshView();
}

void BackupRestorePage::selectAllYears()
{
    m_selectedYears = std::set<int>(_availableYears.begin(), _availableYears.end());
    refreshView();
}

void BackupRestorePage::clearYears()
{
    m_selectedYears.clear();
    refreshView();
}

void BackupRestorePage::setIncremental(bool on)
{
    m_incremental = on;
    refreshView();
}

// ----- settings -----

void BackupRestorePage::_loadBackupSettings()
{
    BackupSettingsStore::load(m_services.secrets, fileContext(), this, [this](BackupSettings loaded) {
        m_settings = std::move(loaded);
        m_settingsLoaded = true;
        m_incremental = false;
        m_keepField->setText(QString::number(m_settings.keepLastN));
        m_autoOutcome = BackupSettingsStore::readAutoOutcome();
        refreshWaitingMove();
        Q_EMIT settingsReady();
        _refreshHistory();
    });
}

void BackupRestorePage::_saveBackupSettings(const BackupSettingsStore::Changes &changes, std::function<void(QString)> done)
{
    BackupSettingsStore::save(changes, m_services.secrets, this, std::move(done));
}

void BackupRestorePage::_chooseFolder()
{
    if (m_folderMoving || BaseFolderMove::running()) {
        setStatus(BaseFolderMove::busyText(isPt()));
        Q_EMIT userFoldersMoved(0, 0);
        return;
    }
    if (!BaseFolderMove::pending()) {
        pickFolderAndMove();
        return;
    }
    // A move on record goes first: finished when its folder is back, else given up by the user's
    // own choice, never both moves left half done.
    m_folderMoving = true;
    setStatus(t("A concluir primeiro a mudança de pasta anterior...", "Finishing the earlier folder move first..."));
    QPointer<BackupRestorePage> self(this);
    BaseFolderMove::startResume(this, [self](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        if (r.status == BaseFolderMove::Status::waitingForFolder) {
            self->refreshWaitingMove();
            BaseFolderMove::Result waiting = r;
            waiting.status = BaseFolderMove::Status::earlierWaiting;
            self->setStatus(BaseFolderMove::describe(waiting, self->isPt()));
            self->askGiveUp(true);
            return;
        }
        self->folderMoveEnded(r, [self](const BaseFolderMove::Result &) {
            if (self)
                self->pickFolderAndMove();
        });
    });
}

void BackupRestorePage::pickFolderAndMove()
{
    QPointer<BackupRestorePage> self(this);
    m_dialogs->_windowsPickFolderDialog(this, baseFolder(), isPt(), [self](std::optional<QString> answer) {
        if (!self || !answer || answer->trimmed().isEmpty())
            return;
        self->startFolderMove(_normalizeBackupBaseFolder(answer->trimmed(), self->fileContext()));
    });
}

void BackupRestorePage::refreshWaitingMove()
{
    m_waitingMove = BaseFolderMove::running() ? std::nullopt : BaseFolderMove::waiting();
    refreshView();
}

void BackupRestorePage::_giveUpFolderMove()
{
    if (m_folderMoving || BaseFolderMove::running()) {
        setStatus(BaseFolderMove::busyText(isPt()));
        return;
    }
    refreshWaitingMove();
    if (m_waitingMove)
        askGiveUp(false);
}

void BackupRestorePage::askGiveUp(bool thenChoose)
{
    if (!m_waitingMove)
        return;
    const QString folder = QDir::toNativeSeparators(m_waitingMove->folder);
    const QString text =
        (thenChoose ? t("A mudança anterior, para %1, ainda não terminou: essa pasta não está acessível. Para escolher "
                        "outra pasta, desiste primeiro dessa mudança.\n\n",
                        "The earlier move, to %1, has not finished: that folder cannot be reached. To choose another "
                        "folder, give that move up first.\n\n")
                          .arg(folder)
                    : QString())
        + t("A pasta base continua a ser %1. Os ficheiros que já tinham passado para %2 ficam lá, e a página de anexos "
            "continua a mostrá-los a partir dessa pasta sempre que estiver acessível; os restantes ficam onde estão. "
            "Nada é apagado.",
            "The base folder stays %1. The files that had already moved to %2 stay there, and the attachments page "
            "keeps listing them from that folder whenever it can be reached; the others stay where they are. "
            "Nothing is deleted.")
              .arg(QDir::toNativeSeparators(baseFolder()), QDir::toNativeSeparators(m_waitingMove->movedTo));
    QPointer<BackupRestorePage> self(this);
    ConfirmDialog *dialog = ConfirmDialog::ask(
        this, t("Desistir da mudança de pasta?", "Give up the folder move?"), text, t("Cancelar", "Cancel"),
        thenChoose ? t("Desistir e escolher outra pasta", "Give up and choose another folder")
                   : t("Desistir da mudança", "Give up the move"),
        [self, thenChoose](bool yes) {
            if (self && yes)
                self->startGiveUp(thenChoose);
        },
        /*destructive=*/true);
    dialog->setObjectName(QStringLiteral("backupGiveUpDialog"));
}

void BackupRestorePage::startGiveUp(bool thenChoose)
{
    if (m_folderMoving)
        return;
    m_folderMoving = true;
    refreshView();
    QPointer<BackupRestorePage> self(this);
    BaseFolderMove::startGiveUp(this, [self, thenChoose](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        self->folderMoveEnded(r, [self, thenChoose](const BaseFolderMove::Result &ended) {
            if (self && thenChoose && ended.status == BaseFolderMove::Status::givenUp)
                self->pickFolderAndMove();
        });
    });
}

void BackupRestorePage::_retargetFolderMove()
{
    if (m_folderMoving || BaseFolderMove::running()) {
        setStatus(BaseFolderMove::busyText(isPt()));
        return;
    }
    refreshWaitingMove();
    if (!m_waitingMove)
        return;
    QPointer<BackupRestorePage> self(this);
    m_dialogs->_windowsPickFolderDialog(this, m_waitingMove->folder, isPt(), [self](std::optional<QString> answer) {
        if (!self || !answer || answer->trimmed().isEmpty() || self->m_folderMoving)
            return;
        self->m_folderMoving = true;
        self->setStatus(self->t("A retomar a mudança de pasta em %1...", "Resuming the folder move in %1...")
                            .arg(QDir::toNativeSeparators(answer->trimmed())));
        BaseFolderMove::startRetarget(answer->trimmed(), self, [self](const BaseFolderMove::Result &r) {
            if (!self)
                return;
            self->m_folderMoving = false;
            self->folderMoveEnded(r, {});
        }, self->m_folderMoveOptions);
    });
}

QString BackupRestorePage::folderChangeRefusal(const QString &newSetting) const
{
    if (m_folderMoving || BaseFolderMove::running())
        return BaseFolderMove::busyText(isPt());
    if (const QString waiting = BaseFolderMove::waitingRefusal(isPt()); !waiting.isEmpty())
        return waiting;
    const UserFileContext ctx = fileContext();
    const UserFolderMove::Plan checked = UserFolderMove::check(ctx, ctx.backupFolderSetting, newSetting);
    if (checked.refusal == UserFolderMove::Refusal::none)
        return {};
    BaseFolderMove::Result refused;
    refused.status = BaseFolderMove::Status::refused;
    refused.outcome.refusal = checked.refusal;
    refused.outcome.refusalPath = checked.refusalPath;
    refused.outcome.refusalOther = checked.refusalOther;
    return BaseFolderMove::describe(refused, isPt());
}

void BackupRestorePage::startFolderMove(const QString &newSetting, std::function<void(const BaseFolderMove::Result &)> then)
{
    if (m_folderMoving) {
        BaseFolderMove::Result busy;
        busy.status = BaseFolderMove::Status::busy;
        folderMoveEnded(busy, then);
        return;
    }
    m_folderMoving = true;
    setStatus(t("A mudar a pasta base: os anexos e as exportações vão para a nova pasta...",
                "Changing the base folder: attachments and exports are moving to the new folder..."));
    QPointer<BackupRestorePage> self(this);
    BaseFolderMove::start(fileContext(), newSetting, this, [self, then](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        self->folderMoveEnded(r, then);
    }, m_folderMoveOptions);
}

void BackupRestorePage::folderMoveEnded(const BaseFolderMove::Result &result,
                                        const std::function<void(const BaseFolderMove::Result &)> &then)
{
    // The folder the preferences name now: the new one once the files are in place, else the old one.
    m_settings.folder = BackupSettingsStore::baseFolder(
        Preferences::open()->value(BackupSettingsStore::kFolder).toString(), fileContext());
    refreshWaitingMove();
    _refreshHistory();
    const QString text = BaseFolderMove::describe(result, isPt());
    const bool plain = BaseFolderMove::isPlainSuccess(result);
    m_folderMoveReport = plain ? QString() : text;
    setStatus(text);
    if (plain && !text.isEmpty())
        snack(text);
    Q_EMIT userFoldersMoved(result.outcome.moved, int(result.outcome.kept.size()));
    if (then)
        then(result);
}

void BackupRestorePage::_openBackupFolder()
{
    const FileResult made = _ensureBackupFolder(effectiveFolder());
    if (made.ok && m_services.files)
        m_services.files->openFile(made.path, this);
}

void BackupRestorePage::onAutoWeeklyToggled(bool on)
{
    m_settings.autoWeekly = on;
    refreshView();
    BackupSettingsStore::Changes c;
    c.autoWeekly = on;
    _saveBackupSettings(c);
    if (!on)
        return;
    if (!m_settings.encrypt || !m_settings.rememberedPassword().isEmpty())
        snack(t("Ativado. A app faz o backup 1x/semana enquanto estiver aberta.",
                "Enabled. The app will backup weekly while open."));
    else
        snack(t("Nota: com encriptação ativa, o backup automático só funciona se guardares a password nas definições.",
                "Note: with encryption enabled, auto backup requires a stored password."));
}

void BackupRestorePage::onEncryptToggled(bool on)
{
    m_settings.encrypt = on;
    refreshView();
    BackupSettingsStore::Changes c;
    c.encrypt = on;
    _saveBackupSettings(c);
}

void BackupRestorePage::onRememberToggled(bool on)
{
    if (!m_settings.secretStoreAnswers) {
        refreshView();
        return;
    }
    m_settings.rememberPassword = on;
    BackupSettingsStore::Changes c;
    c.rememberPassword = on;
    if (!on) {
        m_settings.savedPassword.clear();
        c.savedPassword = QString();
    }
    refreshView();
    _saveBackupSettings(c);
}

void BackupRestorePage::onCleanupToggled(bool on)
{
    m_settings.autoCleanup = on;
    refreshView();
    BackupSettingsStore::Changes c;
    c.autoCleanup = on;
    c.keepLastN = m_settings.keepLastN;
    QPointer<BackupRestorePage> self(this);
    _saveBackupSettings(c, [self](const QString &) {
        if (self)
            self->_refreshHistory();
    });
}

void BackupRestorePage::submitKeepLastN()
{
    const std::optional<int> typed = parseWholeNumber(m_keepField->text().trimmed());
    const int keep = BackupSettingsStore::clampKeepLastN(typed.value_or(m_settings.keepLastN));
    m_keepField->setText(QString::number(keep));
    m_settings.keepLastN = keep;
    BackupSettingsStore::Changes c;
    c.autoCleanup = m_settings.autoCleanup;
    c.keepLastN = keep;
    QPointer<BackupRestorePage> self(this);
    _saveBackupSettings(c, [self](const QString &) {
        if (self)
            self->_refreshHistory();
    });
}

void BackupRestorePage::_setPassword()
{
    QPointer<BackupRestorePage> self(this);
    _askNewPasswordDialog(t("Define a password para encriptar/desencriptar backups.",
                            "Set the password to encrypt/decrypt backups."),
                          t("Definir password", "Set password"), [self](std::optional<QString> answer) {
        if (!self || !answer)
            return;
        if (answer->isEmpty()) {
            // Blanks only: the user pressed OK, so say that nothing was set.
            self->snack(self->t("Password não definida: a password não pode ficar em branco.",
                                "Password not set: the password cannot be blank."));
            return;
        }
        self->sessionPassword = *answer;
        auto confirm = [self] {
            if (self)
                self->snack(self->t("Password definida.", "Password set."));
        };
        if (!self->m_settings.remembers())
            return confirm();
        BackupSettingsStore::Changes c;
        c.savedPassword = *answer;
        self->m_settings.savedPassword = *answer;
        self->refreshView();
        self->_saveBackupSettings(c, [confirm](const QString &) { confirm(); });
    });
}

void BackupRestorePage::_removeSavedPassword()
{
    BackupSettingsStore::Changes c;
    c.savedPassword = QString();
    QPointer<BackupRestorePage> self(this);
    _saveBackupSettings(c, [self](const QString &) {
        if (!self)
            return;
        self->m_settings.savedPassword.clear();
        self->refreshView();
        self->snack(self->t("Password guardada removida.", "Saved password removed."));
    });
}

void BackupRestorePage::_applyBackupSettingsFromBackup(const QString &exportedAt, const QString &mode, const Json &block,
                                                       bool useBackupFolder, std::function<void()> done)
{
    const UserFileContext ctx = fileContext();
    const BackupSettingsStore::Restored r =
        BackupSettingsStore::fromBackupBlock(block, m_settings.folder, m_settings.keepLastN, exportedAt, ctx);
    // The current folder stays unless the user took the backup's (and it is on this computer).
    // The backup's folder is saved by its move, once the files are in place.
    const bool newFolder = useBackupFolder && r.folderFromBackup;
    BackupSettingsStore::Changes c;
    c.autoWeekly = r.autoWeekly;
    c.autoCleanup = r.autoCleanup;
    c.keepLastN = r.keepLastN;
    c.encrypt = r.encrypt;
    c.rememberPassword = r.rememberPassword;
    c.lastExportAt = r.exportedAt ? *r.exportedAt : Timestamp::now();
    c.lastExportMode = mode;
    QPointer<BackupRestorePage> self(this);
    _saveBackupSettings(c, [self, r, newFolder, done](const QString &) {
        if (self) {
            self->m_settings.autoWeekly = r.autoWeekly;
            self->m_settings.autoCleanup = r.autoCleanup;
            self->m_settings.encrypt = r.encrypt;
            self->m_settings.rememberPassword = r.rememberPassword;
            self->m_settings.keepLastN = r.keepLastN;
            self->m_keepField->setText(QString::number(r.keepLastN));
            if (r.exportedAt)
                self->m_settings.lastExportAt = r.exportedAt;
            self->refreshView();
            self->_refreshHistory();
            if (newFolder) {
                // The import goes on once the folder has changed (or has been refused).
                self->startFolderMove(r.folder, [done](const BaseFolderMove::Result &) {
                    if (done)
                        done();
                });
                return;
            }
        }
        if (done)
            done();
    });
}

// ----- history -----

void BackupRestorePage::_refreshHistory()
{
    const QString folder = effectiveFolder();
    // A folder that cannot be made or listed keeps the list shown so far.
    if (_ensureBackupFolder(folder).ok) {
        if (std::optional<std::vector<BackupHistoryEntry>> entries = BackupHistory::list(folder)) {
            m_history = m_settings.autoCleanup ? BackupHistory::prune(*entries, m_settings.keepLastN) : *entries;
        }
    }
    rebuildHistory();
    Q_EMIT historyRefreshed();
}

void BackupRestorePage::_deleteBackupFile(const QString &path)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("backupDeleteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t("Eliminar backup", "Delete backup"));
    dialog->setModal(true);
    auto *col = new QVBoxLayout(dialog);
    auto *title = new QLabel(t("Eliminar backup", "Delete backup"), dialog);
    QFont tf = title->font();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    col->addWidget(title);
    auto *text = new QLabel(t("Tens a certeza que queres eliminar este ficheiro?\n", "Are you sure you want to delete this file?\n")
                                + BackupFileNames::visibleName(BackupFileNames::fileName(path)),
                            dialog);
    text->setObjectName(QStringLiteral("backupDeleteText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    col->addWidget(text);
    // Deleting a file: Enter stays on the cancel.
    QDialogButtonBox *row = makeDialogButtons(
        dialog,
        {{QStringLiteral("backupDeleteCancel"), t("Cancelar", "Cancel"), QDialogButtonBox::RejectRole},
         {QStringLiteral("backupDeleteConfirm"), t("Eliminar", "Delete"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("backupDeleteCancel"));
    QPushButton *cancel = dialogButton(row, QStringLiteral("backupDeleteCancel"));
    QPushButton *yes = dialogButton(row, QStringLiteral("backupDeleteConfirm"));
    col->addWidget(row);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);

    QPointer<BackupRestorePage> self(this);
    connect(dialog, &QDialog::finished, this, [self, path](int result) {
        if (!self)
            return;
        if (result != QDialog::Accepted || !self->m_services.backend) {
            Q_EMIT self->deleteFinished();
            return;
        }
        const auto session = self->m_services.backend->currentSession();
        const QString email = session ? session->email.trimmed() : QString();
        requirePasswordConfirmation(
            self, *self->m_services.backend, self->isPt(),
            QStringLiteral("To delete backups, confirm the password for: ") + email,
            QStringLiteral("Para eliminar backups, confirma a password da conta: ") + email, [self, path](bool ok) {
                if (!self)
                    return;
                if (ok) {
                    QFile file(path);
                    if (file.exists() && !file.remove()) {
                        self->snack(self->t("Não foi possível eliminar: ", "Could not delete: ") + file.errorString());
                    } else {
                        self->_refreshHistory();
                        self->snack(self->t("Backup eliminado.", "Backup deleted."));
                    }
                }
                Q_EMIT self->deleteFinished();
            });
    });
    dialog->open();
}

// ----- building and writing backups -----

Json BackupRestorePage::_backupSettingsSnapshot(const QString &effective, const QString &base) const
{
    return BackupSettingsSnapshot::forPage(effective, base, m_settings, fileContext());
}

void BackupRestorePage::_buildBackupPayload(const std::optional<std::set<int>> &years, bool incremental,
                                            const std::optional<Timestamp> &since,
                                            std::function<void(Result<Json>)> done)
{
    const std::optional<Session> session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        const QString why = raised(t("Sessão inválida. Faz login novamente.", "Invalid session. Please login again."));
        QTimer::singleShot(0, this, [done, why] { done(Result<Json>::failure(BackendError{why, 0, {}})); });
        return;
    }
    const QString base = baseFolder();
    const QString effective = effectiveFolder();
    buildClientesBackupPayload(*m_services.backend, _backupSettingsSnapshot(effective, base), *session, years,
                               incremental, since, this, std::move(done));
}

void BackupRestorePage::_askPasswordDialog(const QString &message, const QString &title,
                                           std::function<void(std::optional<QString>)> done)
{
    BackupPasswordDialog::ask(this, isPt(), title, message, std::move(done));
}

void BackupRestorePage::_askNewPasswordDialog(const QString &message, const QString &title,
                                              std::function<void(std::optional<QString>)> done)
{
    BackupPasswordDialog::ask(this, isPt(), title, message, std::move(done), /*twice=*/true);
}

void BackupRestorePage::_confirmImportDialog(const BackupImportDialog::Summary &summary,
                                             std::function<void(BackupImportDialog::Answer)> done)
{
    BackupImportDialog::ask(this, isPt(), summary, std::move(done));
}

void BackupRestorePage::_exportBackup(bool saveAs)
{
    if (m_exportBusy)
        return;
    if (m_selectedYears.empty()) {
        snack(t("Seleciona pelo menos um ano.", "Select at least one year."));
        return;
    }
    m_exportBusy = true;
    setStatus(t("A preparar backup...", "Preparing backup..."));

    QPointer<BackupRestorePage> self(this);
    auto fail = [self](const QString &why) {
        if (!self)
            return;
        self->m_exportBusy = false;
        self->setStatus(self->t("Falhou o backup: ", "Backup failed: ") + backendErrorText(why, self->m_services.backend));
        Q_EMIT self->exportFinished();
    };

    bool incremental = m_incremental;
    std::optional<Timestamp> since;
    if (incremental) {
        if (m_settings.lastExportAt) {
            since = m_settings.lastExportAt;
        } else {
            snack(t("Sem backup anterior: a criar backup completo.", "No previous backup: creating a full backup."));
            incremental = false;
        }
    }
    // The next incremental backup starts from before this select, so a change made while this
    // one is being written is in the next one.
    const Timestamp startedAt = Timestamp::now();
    const std::set<int> years = m_selectedYears;

    _buildBackupPayload(years, incremental, since, [self, fail, incremental, saveAs, startedAt](Result<Json> built) {
        if (!self)
            return;
        if (!built.ok())
            return fail(built.error->message);
        const Json payload = std::move(built.value);
        if (incremental && payload.at("clientes").empty()) {
            self->m_exportBusy = false;
            self->setStatus(self->t("Sem alterações desde o último backup. Nada a exportar.",
                                    "No changes since last backup. Nothing to export."));
            Q_EMIT self->exportFinished();
            return;
        }
        const QString folder = self->effectiveFolder();
        const FileResult made = _ensureBackupFolder(folder);
        if (!made.ok)
            return fail(made.error);
        const QString userFolder = _backupUserFolderNameForCurrentUser(self->fileContext());
        const QString defaultPath =
            folder + QDir::separator() + BackupFileNames::manualName(userFolder, Timestamp::now(), incremental);

        auto withPath = [self, fail, payload, incremental, startedAt](const QString &path) {
            if (!self)
                return;
            auto write = [self, fail, payload, incremental, startedAt, path](std::optional<QString> password) {
                BackupWriter::write(payload, path, password, self, [self, fail, incremental, startedAt](FileResult written) {
                    if (!self)
                        return;
                    if (!written.ok)
                        return fail(written.error);
                    self->_refreshHistory();
                    BackupSettingsStore::Changes c;
                    c.lastExportAt = startedAt;
                    c.lastExportMode = incremental ? QStringLiteral("incremental") : QStringLiteral("full");
                    self->_saveBackupSettings(c);
                    self->m_settings.lastExportAt = startedAt;
                    self->m_exportBusy = false;
                    self->setStatus(self->t("Backup criado com sucesso:", "Backup created successfully:")
                                    + QLatin1Char('\n') + QDir::toNativeSeparators(written.path));
                    Q_EMIT self->exportFinished();
                });
            };
            if (!self->m_settings.encrypt)
                return write(std::nullopt);
            const QString remembered = self->m_settings.rememberedPassword();
            if (!remembered.isEmpty())
                return write(remembered);
            if (!self->sessionPassword.trimmed().isEmpty())
                return write(self->sessionPassword.trimmed());
            self->_askNewPasswordDialog(self->t("Define a password para proteger o backup.", "Set a password to protect this backup."),
                                        self->t("Encriptação", "Encryption"), [self, fail, write](std::optional<QString> answer) {
                if (!self)
                    return;
                if (!answer || answer->isEmpty())
                    return fail(raised(self->t("Password não definida. Backup cancelado.", "Password not set. Backup cancelled.")));
                self->sessionPassword = *answer;
                write(*answer);
            });
        };

        if (!saveAs)
            return withPath(defaultPath);
        self->m_dialogs->_windowsSaveFileDialog(self, defaultPath, self->isPt(),
                                                [self, withPath, defaultPath, folder](std::optional<QString> answer) {
            if (!self)
                return;
            if (!answer || answer->trimmed().isEmpty())
                return withPath(defaultPath);
            // The path checked is the path written: separators, links and ".." already resolved.
            if (const std::optional<QString> inside = BackupPaths::pathInsideFolder(*answer, folder))
                return withPath(*inside);
            self->snack(self->t("Por segurança, o backup é guardado na pasta do utilizador: ",
                                "For safety, the backup is saved in the user folder: ")
                        + QDir::toNativeSeparators(folder));
            withPath(defaultPath);
        });
    });
}

void BackupRestorePage::_runAutoBackupNow()
{
    if (m_runNowBusy)
        return;
    m_runNowBusy = true;
    setStatus(t("A executar backup automático...", "Running auto backup..."));
    QPointer<BackupRestorePage> self(this);
    auto fail = [self](const QString &why) {
        if (!self)
            return;
        self->m_runNowBusy = false;
        self->setStatus(self->t("Falhou o backup automático: ", "Auto backup failed: ") + backendErrorText(why, self->m_services.backend));
        Q_EMIT self->runNowFinished();
    };
    const FileResult made = _ensureBackupFolder(effectiveFolder());
    if (!made.ok) {
        QTimer::singleShot(0, this, [fail, why = made.error] { fail(why); });
        return;
    }
    _buildBackupPayload(std::nullopt, false, std::nullopt, [self, fail](Result<Json> built) {
        if (!self)
            return;
        if (!built.ok())
            return fail(built.error->message);
        const QString path = self->effectiveFolder() + QDir::separator()
            + BackupFileNames::autoName(_backupUserFolderNameForCurrentUser(self->fileContext()), Timestamp::now());
        auto write = [self, fail, payload = std::move(built.value), path](std::optional<QString> password) {
            BackupWriter::write(payload, path, password, self, [self, fail](FileResult written) {
                if (!self)
                    return;
                if (!written.ok)
                    return fail(written.error);
                const Timestamp at = Timestamp::now();
                BackupSettingsStore::Changes c;
                c.lastAutoAt = at;
                self->_saveBackupSettings(c);
                self->m_settings.lastAutoAt = at;
                self->m_runNowBusy = false;
                self->setStatus(self->t("Backup automático criado:", "Auto backup created:") + QLatin1Char('\n')
                                + QDir::toNativeSeparators(written.path));
                self->_refreshHistory();
                Q_EMIT self->runNowFinished();
            });
        };
        if (!self->m_settings.encrypt)
            return write(std::nullopt);
        const QString remembered = self->m_settings.rememberedPassword();
        if (!remembered.isEmpty())
            return write(remembered);
        self->_askNewPasswordDialog(self->t("Introduz a password para encriptar.", "Enter password to encrypt."),
                                    self->t("Encriptação", "Encryption"), [self, fail, write](std::optional<QString> answer) {
            if (!self)
                return;
            if (!answer || answer->isEmpty())
                return fail(raised(self->t("Password em falta.", "Missing password.")));
            self->sessionPassword = *answer;
            write(*answer);
        });
    });
}

// ----- import -----

void BackupRestorePage::_importBackup()
{
    if (m_importRunning > 0)
        return;
    const FileResult made = _ensureBackupFolder(effectiveFolder());
    QPointer<BackupRestorePage> self(this);
    m_dialogs->openFileDialog(this, made.ok ? made.path : QString(), isPt(), [self](std::optional<QString> answer) {
        if (!self)
            return;
        if (answer && !answer->trimmed().isEmpty())
            self->_importBackupFromPath(answer->trimmed());
        else
            self->setStatus(self->t("Importação cancelada.", "Import cancelled."));
    });
}

void BackupRestorePage::_importBackupFromPath(const QString &path)
{
    ++m_importRunning;
    setStatus(t("A abrir backup...", "Opening backup..."));
    QPointer<BackupRestorePage> self(this);
    // Reading and parsing a large file takes a while: it happens away from the window's thread.
    BackupReader::loadInBackground(path, isPt(), this, [self, path](BackupReader::Loaded loaded) {
        if (self)
            self->importLoaded(path, std::move(loaded));
    });
}

void BackupRestorePage::importLoaded(const QString &path, BackupReader::Loaded loaded)
{
    QPointer<BackupRestorePage> self(this);
    auto fail = [self](const QString &why) {
        if (!self)
            return;
        --self->m_importRunning;
        self->setStatus(self->t("Falhou a importação: ", "Import failed: ") + backendErrorText(why, self->m_services.backend));
        Q_EMIT self->importFinished();
    };

    // The page's own messages come as "Exception: ..."; the parser's are its own.
    if (loaded.contents)
        return continueImport(path, std::make_shared<const BackupContents>(std::move(*loaded.contents)));
    if (!loaded.envelopeText)
        return fail(loaded.parserError ? loaded.error : raised(loaded.error));

    auto decipher = [self, fail, path, text = *loaded.envelopeText](const QString &password) {
        windowsDecryptJsonEnvelopeToPlaintext(text, password, self, [self, fail, path](BackupEnvelope::Outcome plain) {
            if (!self)
                return;
            if (!plain.ok) {
                // The cipher cannot tell a wrong password from a changed file.
                const QString why = plain.authenticationFailed
                    ? self->t("Password errada ou ficheiro danificado.", "Wrong password or damaged file.")
                    : self->t("Falha ao ler o backup desencriptado.", "Failed to read decrypted backup.");
                return fail(raised(why));
            }
            BackupReader::loadDecryptedInBackground(plain.text, self->isPt(), self, [self, fail, path](BackupReader::Loaded inner) {
                if (!self)
                    return;
                if (!inner.contents)
                    return fail(raised(inner.error));
                self->continueImport(path, std::make_shared<const BackupContents>(std::move(*inner.contents)));
            });
        });
    };
    const QString remembered = m_settings.rememberedPassword();
    if (!remembered.isEmpty()) {
        decipher(remembered);
        return;
    }
    _askPasswordDialog(t("Introduz a password para desencriptar.", "Enter the password to decrypt."),
                       t("Backup protegido", "Protected backup"), [self, fail, decipher](std::optional<QString> answer) {
        if (!self)
            return;
        if (!answer || answer->isEmpty())
            return fail(raised(self->t("Password em falta.", "Missing password.")));
        decipher(*answer);
    });
}

void BackupRestorePage::continueImport(const QString &path, std::shared_ptr<const BackupContents> contents)
{
    QPointer<BackupRestorePage> self(this);
    auto fail = [self](const QString &why) {
        if (!self)
            return;
        --self->m_importRunning;
        self->setStatus(self->t("Falhou a importação: ", "Import failed: ") + backendErrorText(why, self->m_services.backend));
        Q_EMIT self->importFinished();
    };
    BackupImportDialog::Summary summary;
    summary.fileName = BackupFileNames::fileName(path);
    summary.exportedAt = contents->exportedAt;
    summary.mode = contents->mode;
    summary.since = contents->since;
    summary.years = contents->years;
    summary.clientCount = int(contents->clientes.size());
    summary.hasSettings = contents->settings.has_value();
    summary.currentFolder = baseFolder();
    if (contents->settings) {
        const BackupSettingsStore::Restored r = BackupSettingsStore::fromBackupBlock(
            *contents->settings, m_settings.folder, m_settings.keepLastN, contents->exportedAt, fileContext());
        summary.folderToRestore = r.folder;
        summary.folderFromBackup = r.folderFromBackup;
        summary.backupFolderText = r.backupFolderText;
    }

    _confirmImportDialog(summary, [self, fail, contents](BackupImportDialog::Answer answer) {
        if (!self)
            return;
        if (!answer.confirmed) {
            --self->m_importRunning;
            self->setStatus(self->t("Importação cancelada.", "Import cancelled."));
            Q_EMIT self->importFinished();
            return;
        }
        // What the folder move of this import left to say (files that stayed, a refusal) goes with its last line.
        const bool takesFolder = answer.restoreSettings && contents->settings && answer.useBackupFolder;
        if (takesFolder)
            self->m_folderMoveReport.clear();
        auto upsert = [self, fail, contents, takesFolder] {
            if (!self)
                return;
            const std::optional<Session> session =
                self->m_services.backend ? self->m_services.backend->currentSession() : std::nullopt;
            if (!session || session->userId.isEmpty())
                return fail(raised(self->t("Sessão inválida. Faz login novamente.", "Invalid session. Please login again.")));
            const QString owner = session->userId;
            runInBackground(
                self, [contents, owner] { return BackupReader::prepareRowsForRestore(contents->clientes, owner); },
                [self, fail, takesFolder](Json rows) {
                if (rows.empty())
                    return fail(raised(self->t("Nada para importar.", "Nothing to import.")));
                const int count = int(rows.size());
                self->m_services.backend->upsert(QStringLiteral("clientes"), rows, QString(), self,
                                                 [self, fail, count, takesFolder](Result<Json> stored) {
                    if (!self)
                        return;
                    if (!stored.ok())
                        return fail(stored.error->message);
                    auto finish = [self, count, takesFolder] {
                        if (!self)
                            return;
                        self->_refreshHistory();
                        --self->m_importRunning;
                        const QString moveReport = takesFolder ? self->m_folderMoveReport : QString();
                        self->setStatus(self->t("Importação concluída. Clientes restaurados/atualizados: ",
                                                "Import completed. Clients restored/updated: ")
                                        + QString::number(count)
                                        + (moveReport.isEmpty() ? QString() : QStringLiteral("\n\n") + moveReport));
                        Q_EMIT self->importFinished();
                    };
                    if (self->m_onReload)
                        self->m_onReload(finish);
                    else
                        finish();
                });
            });
        };
        if (answer.restoreSettings && contents->settings && answer.useBackupFolder) {
            // Taking the backup's folder is checked before anything is restored.
            const BackupSettingsStore::Restored r = BackupSettingsStore::fromBackupBlock(
                *contents->settings, self->m_settings.folder, self->m_settings.keepLastN, contents->exportedAt,
                self->fileContext());
            if (r.folderFromBackup) {
                const QString refusal = self->folderChangeRefusal(r.folder);
                if (!refusal.isEmpty())
                    return fail(raised(refusal));
            }
        }
        if (answer.restoreSettings && contents->settings) {
            // Restored settings stay, whatever happens to the rows afterwards.
            self->_applyBackupSettingsFromBackup(contents->exportedAt, contents->mode, *contents->settings,
                                                 answer.useBackupFolder, upsert);
            return;
        }
        upsert();
    });
}

} // namespace folvarin
