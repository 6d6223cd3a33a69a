#pragma once

#include "analysis/diagnostico_figures.h"
#include "model/export/user_file_context.h"
#include "model/timestamp.h"
#include "planning/demonstracoes_page.h"

#include <QFont>
#include <QPalette>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

// The business diagnosis of one client-year, in Portuguese whatever the language: month and
// business-type choice, lights, score, alerts, month table, signals, risks, action plan and the
// report text with its copy, save and print. Reads the client object only and writes nothing to it
// beyond the empty months the shared readers leave.
class DiagnosticoPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    DiagnosticoPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);

    // Opens the forward planner above the diagnosis for a tapped action, with the page's language
    // and the values the action prefills (absent: the planner's own defaults). The hub sets it.
    using PlannerOpener = std::function<void(AppLang lang, const std::optional<FuturePlannerPrefill> &prefill)>;
    void setPlannerOpener(PlannerOpener opener) { m_plannerOpener = std::move(opener); }

    int selectedMonth() const { return m_selectedMonth; }
    bool showAllMonths() const { return m_showAllMonths; }
    DiagnosticoTipoNegocio tipoNegocio() const { return m_tipoNegocio; }
    const Timestamp &pedidoEm() const { return m_pedidoEm; }
    // The figures and report text of the last redraw.
    const DiagnosticoResultado &resultado() const { return m_resultado; }
    const QString &reportText() const { return m_reportText; }
    QString txtFileName() const;
    QString pdfFileName() const;
    QString pdfTitle() const;

    void selectMonth(int month);
    void setTipoNegocio(DiagnosticoTipoNegocio tipo);
    void setShowAllMonths(bool on);

    QDialog *_exportDialog();
    void _print();
    void _copyText();
    void _openPlannerForAcao(const DiagnosticoAcao &acao);

protected:
    void redraw() override;
    ClienteAnoLoadLine::LoadFn dataLoad() const override;

private:
    void buildHeader();
    void syncHeader();
    QWidget *card(const QString &objectName, QVBoxLayout **inner);
    QWidget *_todosAcumuladoTabela();
    QWidget *_alertasCard();
    QWidget *_yoyCard();
    QWidget *_scoreCard();
    QWidget *_kpisCard();
    QWidget *_opinionsCard(bool positivos);
    QWidget *_acoesCard();
    QWidget *_textoCard();
    QLabel *_sectionTitle(const QString &text, QWidget *parent);
    QHBoxLayout *_kpiRow(const QString &key, const QString &label, const QString &value, QWidget *chip = nullptr);
    QWidget *_miniKpi(const QString &key, const QString &label, const QString &value);
    QWidget *_bullet(const QString &text, QWidget *parent);
    QLabel *plain(const QString &text, QWidget *parent, const QString &objectName = QString());
    void copyToClipboard(const QString &text);
    UserFileContext fileContext() const;

    int m_selectedMonth = 1;
    bool m_showAllMonths = false;
    DiagnosticoTipoNegocio m_tipoNegocio = DiagnosticoTipoNegocio::servicos;
    Timestamp m_pedidoEm;
    DiagnosticoResultado m_resultado;
    QString m_reportText;
    PlannerOpener m_plannerOpener;
    // A card of the body with the figures it shows (the others left empty) or, for the text
    // card, the text: kept while these stay the same.
    struct Card {
        QString name;
        DiagnosticoResultado shows;
        QString text;
        QPointer<QWidget> widget;
    };
    std::vector<Card> m_cards;
    // The colours and fonts the cards were built in.
    std::pair<QPalette, QFont> m_look;

    QLabel *m_title = nullptr;
    QComboBox *m_tipo = nullptr;
    QComboBox *m_mes = nullptr;
    QToolButton *m_export = nullptr;
    QToolButton *m_printButton = nullptr;
    QCheckBox *m_switch = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
};

} // namespace folvarin
