#pragma once

#include "backup/backup_card.h"
#include "model/app_lang.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace folvarin {

class BackupPageSettings;
class BackupSwitch;

// The Backups page's settings card: the weekly run, encryption, the remembered password and the
// cleanup, each change saved at once. The folder's rows and the run-now button belong to their own
// flows; the card only holds them in their places.
class BackupSettingsCard : public BackupCard
{
    Q_OBJECT
public:
    // Puts the folder's rows, made in `card`, at the top of `body`.
    using FolderRowsFn = std::function<void(QWidget *card, QVBoxLayout *body)>;

    BackupSettingsCard(BackupPageSettings &settings, AppLang lang, const FolderRowsFn &folderRows,
                       QWidget *parent = nullptr);

    void retranslate(AppLang lang);
    void refreshView();

    BackupSwitch *autoWeeklySwitch() const { return m_autoWeekly; }
    BackupSwitch *encryptSwitch() const { return m_encrypt; }
    BackupSwitch *rememberSwitch() const { return m_remember; }
    BackupSwitch *cleanupSwitch() const { return m_cleanup; }
    QLineEdit *keepLastField() const { return m_keepField; }
    // Made here, in its place among the switches; the run-now backup drives it.
    QPushButton *runNowButton() const { return m_runNow; }

    void setPassword();
    void removeSavedPassword();

Q_SIGNALS:
    void changed();
    // The cleanup's choices were saved: the folder's list is pruned again.
    void historyStale();

private:
    QString t(const char *pt, const char *en) const;
    void onAutoWeeklyToggled(bool on);
    void onEncryptToggled(bool on);
    void onRememberToggled(bool on);
    void onCleanupToggled(bool on);
    void submitKeepLastN();
    // Saves the cleanup's switch with the count `keep`, then has the list pruned again.
    void saveCleanup(int keep);
    void snack(const QString &text);

    BackupPageSettings &m_settings;
    AppLang m_lang;

    BackupSwitch *m_autoWeekly = nullptr;
    QLabel *m_autoWeeklyTitle = nullptr;
    QLabel *m_autoWeeklyLine = nullptr;
    QLabel *m_autoOutcomeLine = nullptr;
    QPushButton *m_runNow = nullptr;
    BackupSwitch *m_encrypt = nullptr;
    QLabel *m_encryptTitle = nullptr;
    QLabel *m_encryptLine = nullptr;
    BackupSwitch *m_remember = nullptr;
    QLabel *m_rememberTitle = nullptr;
    QLabel *m_rememberLine = nullptr;
    BackupSwitch *m_cleanup = nullptr;
    QLabel *m_cleanupTitle = nullptr;
    QLabel *m_cleanupLine = nullptr;
    QLabel *m_keepLabel = nullptr;
    QLineEdit *m_keepField = nullptr;
    QPushButton *m_setPassword = nullptr;
    QPushButton *m_removePassword = nullptr;
};

} // namespace folvarin
