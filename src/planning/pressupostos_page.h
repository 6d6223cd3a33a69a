#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/pressuposto_tipo.h"
#include "platform/services.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QAction;

namespace folvarin {

class ClienteAnoLoadLine;
class PressupostosLoadRegistry;
class PressupostosSync;

// The monthly budget items of one client-year: summary, cash preview, six section cards, and the
// add, edit, delete, copy and clear actions. The items live in the client object; the session's
// PressupostosSync of the year loads them once and saves the year after every change.
class PressupostosPage : public QWidget
{
    Q_OBJECT
public:
    PressupostosPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);
    ~PressupostosPage() override;

    const ClientePtr &cliente() const { return m_cliente; }
    int ano() const { return m_ano; }
    AppLang lang() const { return m_lang; }
    int selectedMonth() const { return _selectedMonth; }
    // Null once the page has closed.
    PressupostosSync *sync() const { return m_sync; }
    // Shown while the year's staff is read for the payroll lines, and when that failed.
    ClienteAnoLoadLine *staffLoadLine() const { return m_staffLine; }

    void setSelectedMonth(int mes);

    void _addOrEdit(std::optional<PressupostoItem> editing = std::nullopt,
                    std::optional<PressupostoTipo> initialTipo = std::nullopt);
    void _delete(const PressupostoItem &item);
    void _clearMonth();
    void _copyFromPreviousMonth();
    void _openMonthPickerSheet();
    void saveNow();
    void openStatements();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void buildStatic();
    void redraw();
    void applyStyle();
    void updateIcons();
    void updateSyncBanner();
    void changed();
    bool editsAllowed() const;
    bool staffInMemory() const;
    QWidget *_kpi(const QString &key, const QString &label, const QString &value);
    QWidget *_sectionCard(int section, const std::vector<PressupostoItem> &monthItems);
    QWidget *_tipoBlock(PressupostoTipo tipo, const std::vector<PressupostoItem> &items);
    QWidget *monthChips(const QString &prefix, std::function<void(int)> chosen);

    Services m_services;
    ClientePtr m_cliente;
    int m_ano;
    AppLang m_lang;
    int _selectedMonth;
    QPointer<PressupostosSync> m_sync;
    bool m_loadStarted = false;
    bool m_editsShown = false;
    bool m_staffShown = false;
    // Fold state per month, so a redraw keeps what the user opened or closed.
    QHash<QString, bool> m_sectionOpen;
    QSet<QString> m_sectionFoldedByUser;
    QHash<QString, bool> m_blockOpen;
    PressupostosLoadRegistry *m_ownRegistry = nullptr;

    QToolButton *m_backButton = nullptr;
    QLabel *m_title = nullptr;
    QComboBox *m_monthCombo = nullptr;
    QToolButton *m_monthSheetButton = nullptr;
    QToolButton *m_actionsButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QAction *m_actStatements = nullptr;
    QAction *m_actCopy = nullptr;
    QAction *m_actClear = nullptr;
    QWidget *m_bannerRow = nullptr;
    QLabel *m_banner = nullptr;
    QPushButton *m_bannerRetry = nullptr;
    ClienteAnoLoadLine *m_staffLine = nullptr;
    QLabel *m_summaryHeading = nullptr;
    QLabel *m_summaryText = nullptr;
    QWidget *m_summaryKpis = nullptr;
    QPushButton *m_statementsButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QLabel *m_monthHeading = nullptr;
    QWidget *m_monthChips = nullptr;
    QLabel *m_previewHeading = nullptr;
    QWidget *m_previewKpis = nullptr;
    QWidget *m_sections = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace folvarin
