#pragma once

#include "model/timestamp.h"
#include "platform/services.h"
#include "simulators/eni_lda_model.h"
#include "simulators/eni_lda_report.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class EniLdaReportActions;

// The sole-trader versus company comparison of one client-year: the twenty fields, an automatic
// summary and the report preview. Its inputs live in its own eni_lda_por_ano row, read when the page
// opens and written only by "Guardar"; closing saves nothing. Figures and report come from
// EniLdaModel and EniLdaReport; this page lays them out and forwards the user's actions.
class EniVsLdaPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRedrawDebounceMs = 150;

    // `lang` is the hub's code: "en" (any case) gives English, anything else Portuguese.
    EniVsLdaPage(const Services &services, const QString &clienteId, const QString &empresaNome,
                 const QString &clienteNome, const QString &clienteEmail, int ano, const QString &lang,
                 QWidget *parent = nullptr);
    ~EniVsLdaPage() override;

    const EniLdaCliente &cliente() const { return m_cliente; }
    bool isPt() const { return _pt; }
    EniLdaModel &model() { return m_model; }
    EniLdaReportActions *actions() const { return m_actions; }
    bool loading() const { return _loading; }
    std::optional<QString> message() const { return _message; }
    std::optional<Timestamp> updatedAt() const { return _updatedAt; }
    // Redraws that ran (the summary and the preview), so tests can see the debounce.
    int redrawCount() const { return m_redraws; }
    bool redrawPending() const { return _debounce.isActive(); }

    void _load();
    void _save();
    void _clearAll();
    void _resetAssumptionsToDefaults();

Q_SIGNALS:
    void loadFinished();
    void saveFinished(bool ok);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void setLang(bool pt);
    void buildUi();
    QWidget *buildTopBar();
    QWidget *buildForm();
    QFrame *_section(const QString &key, QVBoxLayout **content);
    QWidget *_numField(EniLdaModel::Field f, bool enabled = true);
    QWidget *_kv(const QString &key, bool divider = false);
    QWidget *_advancedAssumptionsTile();
    QWidget *row(std::initializer_list<QWidget *> cells);
    void _onChanged(int field);
    void redraw();
    void retranslate();
    void refreshIcons();
    void showMessage(const QString &text);

    Services m_services;
    EniLdaCliente m_cliente;
    bool _pt = true;
    EniLdaModel m_model;
    EniLdaReportActions *m_actions = nullptr;

    bool _loading = true;
    std::optional<QString> _message;
    std::optional<Timestamp> _updatedAt;
    QTimer _debounce;
    int m_redraws = 0;
    bool m_advancedOpen = false;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QHash<QString, QToolButton *> m_actionButtons;
    QPushButton *m_saveButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QFrame *m_messageCard = nullptr;
    QLabel *m_messageIcon = nullptr;
    QLabel *m_messageText = nullptr;
    QLabel *m_savedLine = nullptr;
    std::array<QLineEdit *, EniLdaModel::kFieldCount> m_edits{};
    std::array<QLabel *, EniLdaModel::kFieldCount> m_fieldLabels{};
    std::array<QLabel *, EniLdaModel::kFieldCount> m_fieldHelp{};
    QHash<QString, QLabel *> m_sectionTitles;
    QHash<QString, QLabel *> m_kvLabels;
    QHash<QString, QLabel *> m_kvValues;
    QToolButton *m_advancedToggle = nullptr;
    QLabel *m_advancedTitle = nullptr;
    QLabel *m_advancedSubtitle = nullptr;
    QLabel *m_advancedArrow = nullptr;
    QWidget *m_advancedBody = nullptr;
    QPushButton *m_resetButton = nullptr;
    QLabel *m_advancedNote = nullptr;
    QLabel *m_preview = nullptr;
};

} // namespace folvarin
