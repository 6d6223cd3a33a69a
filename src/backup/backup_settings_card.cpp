/*
 * Turns clicks, the typed count and the password dialog's answer into changes to the page's shared
 * BackupSettings copy, and saves them through BackupPageSettings. The constructor only builds and
 * connects the widgets: retranslate() sets the fixed texts and refreshView() the states and lines
 * that follow the settings, so the card needs both before it reads right. Most handlers write the
 * shared copy first, then emit changed(), then save a Changes holding just the touched fields.
 * Saves and the dialog answer through callbacks, which hold the card in a QPointer because it may
 * be gone by then.
 */
#include "backup/backup_settings_card.h"

#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "backup/backup_switch.h"
#include "model/json_text.h"
#include "platform/ui/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

namespace {

// A switch with its title and explanatory line, the switch named `name`.
BackupSwitch *newSwitch(const QString &name, QLabel **title)
{
    // The switch and its title are created without a parent; the constructor hands both on to
    // switchRow() with the lines that go under them.
    auto *sw = new BackupSwitch;
    sw->setObjectName(name);
    *title = new QLabel;
    return sw;
}

} // namespace

// Rows are added from top to bottom, so the order of the blocks below is the order on the card.
// `folderRows` is called once here and not kept.
BackupSettingsCard::BackupSettingsCard(BackupPageSettings &settings, AppLang lang, const FolderRowsFn &folderRows,
                                       QWidget *parent)
    : BackupCard(QStringLiteral("backupSettingsCard"), parent)
    , m_settings(settings)
    , m_lang(lang)
{
    QVBoxLayout *b = body();
    // In the card's own layout, not a box of their own: a wrapped notice there is sized in the same pass.
    folderRows(this, b);

    m_autoWeekly = newSwitch(QStringLiteral("backupAutoWeeklySwitch"), &m_autoWeeklyTitle);
    m_autoWeeklyLine = hintLabel(nullptr, QStringLiteral("backupAutoWeeklyLine"));
    m_autoOutcomeLine = hintLabel(nullptr, QStringLiteral("backupAutoOutcomeLine"));
    m_autoOutcomeLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    b->addWidget(switchRow(this, m_autoWeekly, m_autoWeeklyTitle, m_autoWeeklyLine, m_autoOutcomeLine));
    // clicked() comes from the user and not from setChecked(), so refreshView() can set the
    // switches without starting a save. With toggled() each refresh that flips a switch would run
    // its handler.
    connect(m_autoWeekly, &QAbstractButton::clicked, this, &BackupSettingsCard::onAutoWeeklyToggled);

    m_runNow = actionButton(this, QStringLiteral("backupRunNow"), QStyle::SP_MediaPlay);
    b->addLayout(leftRow({m_runNow}));

    m_encrypt = newSwitch(QStringLiteral("backupEncryptSwitch"), &m_encryptTitle);
    m_encryptLine = hintLabel(nullptr, QStringLiteral("backupEncryptLine"));
    b->addWidget(switchRow(this, m_encrypt, m_encryptTitle, m_encryptLine));
    connect(m_encrypt, &QAbstractButton::clicked, this, &BackupSettingsCard::onEncryptToggled);

    m_remember = newSwitch(QStringLiteral("backupRememberSwitch"), &m_rememberTitle);
    m_rememberLine = hintLabel(nullptr, QStringLiteral("backupRememberLine"));
    b->addWidget(switchRow(this, m_remember, m_rememberTitle, m_rememberLine));
    connect(m_remember, &QAbstractButton::clicked, this, &BackupSettingsCard::onRememberToggled);

    m_cleanup = newSwitch(QStringLiteral("backupCleanupSwitch"), &m_cleanupTitle);
    m_cleanupLine = hintLabel(nullptr, QStringLiteral("backupCleanupLine"));
    b->addWidget(switchRow(this, m_cleanup, m_cleanupTitle, m_cleanupLine));
    connect(m_cleanup, &QAbstractButton::clicked, this, &BackupSettingsCard::onCleanupToggled);

    m_keepLabel = new QLabel(this);
    m_keepField = new QLineEdit(this);
    m_keepField->setObjectName(QStringLiteral("backupKeepLastField"));
    // The same number as BackupSettings::kDefaultKeepLastN, written as text; change the two
    // together.
    m_keepField->setPlaceholderText(QStringLiteral("20"));
    m_keepField->setFixedWidth(72);
    m_keepField->setAlignment(Qt::AlignCenter);
    b->addLayout(leftRow({m_keepLabel, m_keepField}));
    // Only Return or Enter submits the count; text typed and then left alone is not saved.
    connect(m_keepField, &QLineEdit::returnPressed, this, &BackupSettingsCard::submitKeepLastN);

    m_setPassword = actionButton(this, QStringLiteral("backupSetPassword"), QStyle::SP_DialogApplyButton);
    m_removePassword = actionButton(this, QStringLiteral("backupRemovePassword"), QStyle::SP_DialogDiscardButton);
    b->addLayout(leftRow({m_setPassword, m_removePassword}));
    connect(m_setPassword, &QPushButton::clicked, this, &BackupSettingsCard::setPassword);
    connect(m_removePassword, &QPushButton::clicked, this, &BackupSettingsCard::removeSavedPassword);

    // The field shows the count as read or restored; what the user types stays until submitted.
    connect(&m_settings, &BackupPageSettings::reset, this,
            [this] { m_keepField->setText(QString::number(m_settings.values().keepLastN)); });
}

// Picks by m_lang at the moment of the call, so a label keeps its old language until its text is
// set again.
QString BackupSettingsCard::t(const char *pt, const char *en) const
{
    return text(m_lang, pt, en);
}

void BackupSettingsCard::snack(const QString &text)
{
    showToast(this, text);
}

void BackupSettingsCard::retranslate(AppLang lang)
{
    // Must come first, since t() reads it for every text below. The lines that depend on the
    // settings are not set here, so a change of language needs refreshView() as well.
    m_lang = lang;
    setTitle(t("Definições", "Settings"));
    m_autoWeeklyTitle->setText(t("Backup automático semanal", "Weekly automatic backup"));
    m_encryptTitle->setText(t("Encriptação com password", "Password encryption"));
    m_rememberTitle->setText(t("Guardar password neste PC", "Remember password on this PC"));
    m_cleanupTitle->setText(t("Limpeza automática", "Automatic cleanup"));
    m_cleanupLine->setText(t("Mantém apenas os últimos backups na pasta (recomendado).",
                             "Keeps only the most recent backups in the folder (recommended)."));
    m_keepLabel->setText(t("Manter últimos backups", "Keep last backups"));
    m_setPassword->setText(t("Definir/alterar password", "Set/change password"));
    m_removePassword->setText(t("Remover password guardada", "Remove saved password"));
}

// Draws the card from the shared copy and writes nothing back. The count's text is left alone, so
// a refresh does not wipe out a number being typed.
void BackupSettingsCard::refreshView()
{
    const BackupSettings &s = m_settings.values();
    m_autoWeekly->setChecked(s.autoWeekly);
    m_autoWeeklyLine->setText(s.lastAutoAt ? t("Último: ", "Last: ") + fmtDateTime(s.lastAutoAt->toQDateTime())
                                           : t("Ainda não executado.", "Not run yet."));
    const AutoBackupOutcome &lastRun = m_settings.autoOutcome();
    const QString outcome = lastRun.describe(m_lang == AppLang::pt);
    m_autoOutcomeLine->setText(outcome);
    // An outcome with nothing to describe hides its line, so no empty row is left under the
    // switch.
    m_autoOutcomeLine->setVisible(!outcome.isEmpty());
    // A written backup is shown in the muted placeholder colour; any other outcome gets the normal
    // text colour and stands out more.
    m_autoOutcomeLine->setForegroundRole(lastRun.kind == AutoBackupOutcome::Kind::Written ? QPalette::PlaceholderText
                                                                                          : QPalette::WindowText);
    m_encrypt->setChecked(s.encrypt);
    m_encryptLine->setText(s.encrypt ? t("Backups ficam protegidos (AES).", "Backups are protected (AES).")
                                     : t("Desligado.", "Disabled."));
    // Without a system secret store the password would sit in a plain file: the option is off.
    m_remember->setChecked(s.remembers());
    m_remember->setEnabled(s.secretStoreAnswers);
    m_rememberLine->setText(s.secretStoreAnswers
                                ? t("Só recomendado em PC pessoal. Necessário para backups automáticos com encriptação.",
                                    "Only on personal PC. Required for encrypted auto backups.")
                                : t("Indisponível: este computador não tem um cofre de passwords do sistema.",
                                    "Unavailable: this computer has no system password store."));
    m_cleanup->setChecked(s.autoCleanup);
    m_keepField->setEnabled(s.autoCleanup);
    // Nothing to remove means no button: a saved password of blanks counts as none, as in
    // rememberedPassword().
    m_removePassword->setVisible(s.remembers() && !s.savedPassword.trimmed().isEmpty());
}

// The saved Changes holds only this switch, so the other stored settings stay as they are.
// Switching off ends after the save, without a message.
void BackupSettingsCard::onAutoWeeklyToggled(bool on)
{
    BackupSettings &s = m_settings.values();
    s.autoWeekly = on;
    Q_EMIT changed();
    BackupSettingsStore::Changes c;
    c.autoWeekly = on;
    m_settings._saveBackupSettings(c);
    if (!on)
        return;
    // The weekly run can work unattended when encryption is off or a usable password is
    // remembered. With encryption on and a saved password of two spaces, rememberedPassword()
    // gives "" and the user gets the note instead.
    if (!s.encrypt || !s.rememberedPassword().isEmpty())
        snack(t("Ativado. A app faz o backup 1x/semana enquanto estiver aberta.",
                "Enabled. The app will backup weekly while open."));
    else
        snack(t("Nota: com encriptação ativa, o backup automático só funciona se guardares a password nas definições.",
                "Note: with encryption enabled, auto backup requires a stored password."));
}

void BackupSettingsCard::onEncryptToggled(bool on)
{
    m_settings.values().encrypt = on;
    Q_EMIT changed();
    BackupSettingsStore::Changes c;
    c.encrypt = on;
    m_settings._saveBackupSettings(c);
}

// Switching on saves only the preference; the password itself is stored the next time
// setPassword() gets one. Switching off also deletes the stored password.
void BackupSettingsCard::onRememberToggled(bool on)
{
    BackupSettings &s = m_settings.values();
    // Neither the copy nor the store is touched here, but the click may already have flipped the
    // switch. changed() lets the view be drawn again, and refreshView() shows it off because
    // remembers() is false.
    if (!s.secretStoreAnswers) {
        Q_EMIT changed();
        return;
    }
    s.rememberPassword = on;
    BackupSettingsStore::Changes c;
    c.rememberPassword = on;
    if (!on) {
        s.savedPassword.clear();
        // A given but empty value tells BackupSettingsStore::save() to delete the secret; leaving
        // the field unset would keep it.
        c.savedPassword = QString();
    }
    Q_EMIT changed();
    m_settings._saveBackupSettings(c);
}

void BackupSettingsCard::onCleanupToggled(bool on)
{
    m_settings.values().autoCleanup = on;
    Q_EMIT changed();
    // Takes the count from the copy, not from the field, so a half-typed number is not saved by
    // flipping the switch.
    saveCleanup(m_settings.values().keepLastN);
}

void BackupSettingsCard::submitKeepLastN()
{
    BackupSettings &s = m_settings.values();
    const std::optional<int> typed = parseWholeNumber(m_keepField->text().trimmed());
    // Text that does not parse falls back to the current count, and the result is held to 1 to
    // 200: "500" becomes 200 and "0" becomes 1. The field is then rewritten, so the user sees the
    // number that counts.
    const int keep = BackupSettingsStore::clampKeepLastN(typed.value_or(s.keepLastN));
    m_keepField->setText(QString::number(keep));
    s.keepLastN = keep;
    saveCleanup(keep);
}

void BackupSettingsCard::saveCleanup(int keep)
{
    BackupSettingsStore::Changes c;
    // The switch is read from the shared copy, so a caller that changes it must do so before
    // calling.
    c.autoCleanup = m_settings.values().autoCleanup;
    c.keepLastN = keep;
    QPointer<BackupSettingsCard> self(this);
    // The signal waits until the save reports back, so a listener that reads the stored values
    // does not do so too early.
    m_settings._saveBackupSettings(c, [self](const QString &) {
        if (self)
            Q_EMIT self->historyStale();
    });
}

void BackupSettingsCard::setPassword()
{
    QPointer<BackupSettingsCard> self(this);
    _askNewPasswordDialog(
        this, m_lang,
        t("Define a password para encriptar/desencriptar backups.", "Set the password to encrypt/decrypt backups."),
        t("Definir password", "Set password"), [self](std::optional<QString> answer) {
            // No answer at all means there is nothing to set, which differs from the empty answer
            // handled next.
            if (!self || !answer)
                return;
            if (answer->isEmpty()) {
                // Blanks only: the user pressed OK, so say that nothing was set.
                self->snack(self->t("Password não definida: a password não pode ficar em branco.",
                                    "Password not set: the password cannot be blank."));
                return;
            }
            // Set whether or not remembering applies, so the current session has the password even
            // when nothing is stored.
            self->m_settings.setSessionPassword(*answer);
            auto confirm = [self] {
                if (self)
                    self->snack(self->t("Password definida.", "Password set."));
            };
            // Without remembering the work ends here, and the password goes into neither the
            // settings copy nor the secret store.
            if (!self->m_settings.values().remembers())
                return confirm();
            BackupSettingsStore::Changes c;
            c.savedPassword = *answer;
            // Updated before changed(), so that a refresh finds the new password and shows the
            // remove button.
            self->m_settings.values().savedPassword = *answer;
            Q_EMIT self->changed();
            self->m_settings._saveBackupSettings(c, [confirm](const QString &) { confirm(); });
        });
}

// Unlike the switch handlers, this leaves the copy alone until the save has reported back, so the
// remove button stays visible meanwhile. The preference to remember is not changed.
void BackupSettingsCard::removeSavedPassword()
{
    BackupSettingsStore::Changes c;
    c.savedPassword = QString();
    QPointer<BackupSettingsCard> self(this);
    m_settings._saveBackupSettings(c, [self](const QString &) {
        if (!self)
            return;
        self->m_settings.values().savedPassword.clear();
        Q_EMIT self->changed();
        self->snack(self->t("Password guardada removida.", "Saved password removed."));
    });
}

} // namespace folvarin
