/*
 * Shows the newest backups of the effective folder as tiles and deletes one after a confirmation
 * and a password. refresh() reads the folder into m_history, rebuild() turns that list into tiles,
 * and the tiles call back into the card with their path. Restoring is only announced by a signal.
 * Dialogs and the password prompt answer later through callbacks, so each of these holds a
 * QPointer and stops when the card is gone.
 */
#include "backup/backup_history_card.h"

#include "backup/backup_file_names.h"
#include "backup/backup_history_tile.h"
#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "model/export/export_paths.h"
#include "platform/security_actions.h"
#include "platform/ui/dialog_buttons.h"
#include "platform/ui/toast.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

namespace {

// The text of m_more in retranslate() spells out the same 12, so the two have to change together.
constexpr int kHistoryShown = 12;

} // namespace

BackupHistoryCard::BackupHistoryCard(const Services &services, const BackupPageSettings &settings, AppLang lang,
                                     QWidget *parent)
    : BackupCard(QStringLiteral("backupHistoryCard"), parent)
    , m_services(services)
    , m_settings(settings)
    , m_lang(lang)
{
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("backupHistoryRefresh"));
    m_refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_refresh->setAutoRaise(true);
    setTitleAction(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, &BackupHistoryCard::refresh);
    m_empty = hintLabel(this, QStringLiteral("backupHistoryEmpty"));
    body()->addWidget(m_empty);
    m_box = new QWidget(this);
    m_list = new QVBoxLayout(m_box);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    body()->addWidget(m_box);
    m_more = hintLabel(this, QStringLiteral("backupHistoryMore"));
    body()->addWidget(m_more);
}

QString BackupHistoryCard::t(const char *pt, const char *en) const
{
    return text(m_lang, pt, en);
}

// The constructor does not call this, so the title and the tooltip are set by the first call from
// outside.
void BackupHistoryCard::retranslate(AppLang lang)
{
    m_lang = lang;
    setTitle(t("Histórico de backups", "Backup history"));
    m_refresh->setToolTip(t("Atualizar", "Refresh"));
    m_empty->setText(t("Ainda não tens backups nesta pasta.", "No backups found in this folder."));
    m_more->setText(t("A mostrar os 12 mais recentes.", "Showing 12 most recent."));
}

// With autoCleanup on, this also deletes files from the disk, not just from the view. The signal
// is sent even when the folder could not be read, so a listener that waits for it is not left
// hanging.
void BackupHistoryCard::refresh()
{
    const QString folder = m_settings.effectiveFolder();
    const BackupSettings &s = m_settings.values();
    // A folder that cannot be made or listed keeps the list shown so far.
    if (_ensureBackupFolder(folder).ok) {
        if (std::optional<std::vector<BackupHistoryEntry>> entries = BackupHistory::list(folder))
            m_history = s.autoCleanup ? BackupHistory::prune(*entries, s.keepLastN) : *entries;
    }
    // Runs even when m_history did not change: new tiles read each file's time and size from the
    // disk again.
    rebuild();
    Q_EMIT refreshed();
}

void BackupHistoryCard::rebuild()
{
    // takeAt() hands over the layout item but not its widget, which still belongs to m_box, so the
    // two are freed separately. The widget goes through deleteLater() because a click inside a
    // tile may lead here, and the tile has to outlive its own handler.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // With 15 entries, 12 tiles are made and the "more" hint shows; with exactly 12 the hint stays
    // hidden.
    const int shown = std::min<int>(int(m_history.size()), kHistoryShown);
    for (int i = 0; i < shown; ++i) {
        // A copy, since m_history may be replaced while the tile and its callbacks still exist.
        const QString path = m_history[std::size_t(i)].path;
        QPointer<BackupHistoryCard> self(this);
        auto *tile = new BackupHistoryTile(
            path, [self, path] { if (self) Q_EMIT self->restoreRequested(path); },
            [self, path] { if (self) self->deleteBackupFile(path); }, m_box);
        m_list->addWidget(tile);
    }
    m_empty->setVisible(m_history.empty());
    m_box->setVisible(!m_history.empty());
    m_more->setVisible(int(m_history.size()) > kHistoryShown);
}

// Walks the layout and not the children of m_box: tiles dropped by rebuild() remain children until
// their deferred deletion, but are out of the layout at once.
QList<BackupHistoryTile *> BackupHistoryCard::tiles() const
{
    QList<BackupHistoryTile *> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto *tile = qobject_cast<BackupHistoryTile *>(m_list->itemAt(i)->widget()))
            out << tile;
    }
    return out;
}

// Returns before anything is deleted. The file goes only after the dialog is accepted and the
// password confirmed; a cancel, a missing backend and a refused password end in deleteFinished()
// too.
void BackupHistoryCard::deleteBackupFile(const QString &path)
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
    // The file name comes from the disk; a QLabel left to guess the format could render markup in
    // it.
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

    QPointer<BackupHistoryCard> self(this);
    connect(dialog, &QDialog::finished, this, [self, path](int result) {
        if (!self)
            return;
        // Without a backend the password cannot be checked, so the file is kept, as on a cancel.
        if (result != QDialog::Accepted || !self->m_services.backend) {
            Q_EMIT self->deleteFinished();
            return;
        }
        const auto session = self->m_services.backend->currentSession();
        // Stays empty without a session; the prompt then ends after its colon.
        const QString email = session ? session->email.trimmed() : QString();
        requirePasswordConfirmation(
            self, *self->m_services.backend, self->m_lang == AppLang::pt,
            QStringLiteral("To delete backups, confirm the password for: ") + email,
            QStringLiteral("Para eliminar backups, confirma a password da conta: ") + email, [self, path](bool ok) {
                if (!self)
                    return;
                if (ok) {
                    QFile file(path);
                    // A file that is already gone counts as deleted: remove() is skipped and the
                    // list is read again, which drops its tile. Only a file that exists and will
                    // not go gives the error, and the list is then left as it is.
                    if (file.exists() && !file.remove()) {
                        showToast(self, self->t("Não foi possível eliminar: ", "Could not delete: ") + file.errorString());
                    } else {
                        self->refresh();
                        showToast(self, self->t("Backup eliminado.", "Backup deleted."));
                    }
                }
                Q_EMIT self->deleteFinished();
            });
    });
    // Does not block, which is why the handlers above capture the path by value.
    dialog->open();
}

} // namespace folvarin
