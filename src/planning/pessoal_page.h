#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/timestamp.h"
#include "model/year_month.h"
#include "planning/pessoal_ui.h"
#include "platform/services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QDialog;

namespace folvarin {

class FuncionarioDetailPage;
class PessoalLoadRegistry;

// The employees of one client-year, one month at a time: status bar, summary, key figures,
// profitability pyramid and one tile per employee. Edits change the year's list in the client
// object and reach pessoal_por_ano 700 ms after the last one; the year is written only once its
// load has succeeded, so the stored staff is never replaced by a list that lacks it.
class PessoalPage : public QWidget
{
    Q_OBJECT
public:
    PessoalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);
    ~PessoalPage() override;

    static constexpr int kDebounceMs = 700;

    const ClientePtr &cliente() const { return m_cliente; }
    int ano() const { return m_ano; }
    AppLang lang() const { return m_lang; }
    int selMonth() const { return m_selMonth; }
    YearMonth ym() const { return YearMonth(m_ano, m_selMonth); }
    // The year's list in the client object; created empty when the year has none.
    std::vector<FuncionarioPtr> &_lista();

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<Timestamp> &savedAt() const { return _savedAt; }
    const std::optional<QString> &syncError() const { return _syncError; }
    bool saveErrorShown() const { return _saveErrorShown; }
    bool savePending() const { return _saveTimer.isActive(); }
    // Edits wait while the load runs: the load would otherwise replace them.
    bool editable() const { return !_loading; }
    PessoalLoadRegistry *loadRegistry() const;

    void setSelMonth(int month);
    void setLang(AppLang lang);

    void _loadPessoalAnoFromDb();
    void _scheduleSave();
    // Writes the year now; `done(written)` runs while the page lives.
    void _savePessoalAnoToDb(std::function<void(bool)> done = {});
    // The top bar's "Guardar agora".
    void saveNow();

    // Each ends, when it changes the list, with a redraw and _scheduleSave.
    QDialog *_addFuncionarioDialog();
    QDialog *_editFuncionarioDialog(const FuncionarioPtr &funcionario);
    void _deleteFuncionario(const FuncionarioPtr &funcionario);
    FuncionarioDetailPage *openDetail(const FuncionarioPtr &funcionario);
    // "Detalhes técnicos" of the status bar.
    QDialog *showSyncDetails();

    // Redraws every card from the list.
    void refresh();

Q_SIGNALS:
    // The list or the synchronisation state changed (tests and neighbours follow it).
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    QWidget *_pessoalSyncStatusBar();
    QWidget *_summaryCard(double total);
    QWidget *_kpisCard(double total);
    QWidget *_kpiTile(const QString &key, const QString &label, const QString &value, int icon);
    QWidget *_piramideRentabilidadeCard();
    QWidget *funcionarioTile(const FuncionarioPtr &f, int index);
    QWidget *_semaforoChip(double r);
    QWidget *card(const QString &name);
    void showHelp();
    void listChanged();
    void confirmPassword(const QString &en, const QString &pt, std::function<void(bool)> done);
    void startWrite(std::function<void(bool)> done);
    void loadThen(std::function<void(bool)> done);
    void placeAddButton();
    QString currentEmail() const;

    Services m_services;
    ClientePtr m_cliente;
    int m_ano;
    AppLang m_lang;
    int m_selMonth;

    QTimer _saveTimer;
    bool _loading = false;
    bool _saving = false;
    std::optional<Timestamp> _savedAt;
    std::optional<QString> _syncError;
    bool _saveErrorShown = false;

    bool m_loadRequested = false;
    bool m_closed = false;
    int m_writesOnTheirWay = 0;
    std::vector<std::function<void(bool)>> m_afterLoad;
    mutable std::unique_ptr<PessoalLoadRegistry> m_ownRegistry;

    PessoalUi::TopBar m_bar;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_add = nullptr;
    QPointer<FuncionarioDetailPage> m_detail;
};

} // namespace folvarin
