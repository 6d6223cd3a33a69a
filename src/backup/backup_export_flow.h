#pragma once

#include "backup/backup_card.h"
#include "model/app_lang.h"
#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"
#include "platform/services.h"

#include <functional>
#include <optional>
#include <set>

class QCheckBox;
class QLabel;
class QPushButton;

namespace folvarin {

class BackupFileDialogs;
class BackupPageSettings;

// The Backups page's backups written on demand: the export card's manual backup of the years
// chosen (whole or only the changes, at the default path or "Guardar como..."), and the settings
// card's "Executar agora", a full automatic backup. The page shows their status texts.
class BackupExportFlow : public BackupCard
{
    Q_OBJECT
public:
    using YearsFn = std::function<std::set<int>()>;

    // `runNow` is the settings card's button this flow drives.
    BackupExportFlow(const Services &services, BackupPageSettings &settings, BackupFileDialogs *dialogs,
                     YearsFn selectedYears, QPushButton *runNow, AppLang lang, QWidget *parent = nullptr);

    void setFileDialogs(BackupFileDialogs *dialogs) { m_dialogs = dialogs; }
    void retranslate(AppLang lang);
    void refreshView();

    QPushButton *createButton() const { return m_create; }
    QPushButton *saveAsButton() const { return m_saveAs; }
    QPushButton *runNowButton() const { return m_runNow; }
    QCheckBox *incrementalCheck() const { return m_incrementalCheck; }

    bool incremental() const { return m_incremental; }
    bool exportBusy() const { return m_exportBusy; }
    bool runNowBusy() const { return m_runNowBusy; }

    void setIncremental(bool on);
    void exportBackup(bool saveAs);
    void runAutoBackupNow();

Q_SIGNALS:
    void statusChanged(const QString &text);
    void changed();
    void historyStale();
    void exportFinished();
    void runNowFinished();

private:
    using FailFn = std::function<void(const QString &)>;

    QString t(const char *pt, const char *en) const;
    void _buildBackupPayload(const std::optional<std::set<int>> &years, bool incremental,
                             const std::optional<Timestamp> &since, std::function<void(Result<Json>)> done);
    // The password a backup is written with: none without encryption, else the remembered one, the
    // one typed this session (`sessionToo`), or one asked for with `askPt`/`askEn`; a dialog
    // cancelled or left blank fails with `missingPt`/`missingEn`.
    void withPassword(bool sessionToo, const char *askPt, const char *askEn, const char *missingPt,
                      const char *missingEn, FailFn fail,
                      std::function<void(std::optional<QString>)> write);
    // `failed` on this flow while it lives: the end of a backup that failed.
    FailFn failure(void (BackupExportFlow::*failed)(const QString &));
    void exportFailed(const QString &why);
    void runNowFailed(const QString &why);

    Services m_services;
    BackupPageSettings &m_settings;
    BackupFileDialogs *m_dialogs;
    YearsFn m_selectedYears;
    AppLang m_lang;
    bool m_incremental = false;
    bool m_exportBusy = false;
    bool m_runNowBusy = false;

    QPushButton *m_runNow;
    QLabel *m_exportText = nullptr;
    QCheckBox *m_incrementalCheck = nullptr;
    QLabel *m_incrementalLine = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_saveAs = nullptr;
};

} // namespace folvarin
