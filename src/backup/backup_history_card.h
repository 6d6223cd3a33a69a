#pragma once

#include "backup/backup_card.h"
#include "backup/backup_history.h"
#include "model/app_lang.h"
#include "platform/services.h"

#include <QList>

#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class BackupHistoryTile;
class BackupPageSettings;

// The Backups page's history: the folder's newest backup files, each to restore (the import does
// it) or to delete once the account's password is confirmed.
class BackupHistoryCard : public BackupCard
{
    Q_OBJECT
public:
    BackupHistoryCard(const Services &services, const BackupPageSettings &settings, AppLang lang,
                      QWidget *parent = nullptr);

    void retranslate(AppLang lang);
    const std::vector<BackupHistoryEntry> &entries() const { return m_history; }
    QList<BackupHistoryTile *> tiles() const;

    // Lists the folder again (pruned as the cleanup would).
    void refresh();
    void deleteBackupFile(const QString &path);

Q_SIGNALS:
    void refreshed();
    void deleteFinished();
    void restoreRequested(const QString &path);

private:
    QString t(const char *pt, const char *en) const;
    void rebuild();

    Services m_services;
    const BackupPageSettings &m_settings;
    AppLang m_lang;
    std::vector<BackupHistoryEntry> m_history;

    QToolButton *m_refresh = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_more = nullptr;
};

} // namespace folvarin
