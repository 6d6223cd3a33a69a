#pragma once

#include "planning/demonstracoes_page.h"
#include "simulators/veiculo_sim_model.h"

#include <QHash>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class DecimalField;
class DemonstracoesCard;

// The company-vehicle cost simulator of one client-year: two purchase scenarios side by side with
// their VAT, IRC and autonomous taxation, the better total, the tax advantage over a personal
// vehicle, advanced parameters and a year-by-year table. The figures live in VeiculoSimModel; the
// client's name and the year only name the exported files. The page keeps the language it was
// opened with, as it names scenario B in it.
class SimuladoresVeiculosPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    SimuladoresVeiculosPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                            QWidget *parent = nullptr);

    const VeiculoSimModel &model() const { return m_model; }
    bool avancado() const { return m_avancado; }
    void setAvancado(bool on);

    // The options menu: "clear", "export" or "print".
    void runOption(const QString &value);
    void _limparSimulador();
    void _exportSimCsv();
    void _imprimirSimCsv();

protected:
    void redraw() override;

private:
    enum Which { A = 0, B = 1 };
    struct Row {
        QLabel *label = nullptr;
        QLabel *value = nullptr;
    };
    struct Card {
        QLabel *title = nullptr;
        QComboBox *lugares = nullptr;
        QComboBox *energia = nullptr;
        QComboBox *regime = nullptr;
        QCheckBox *detalhadas = nullptr;
        QLabel *detalhadasSub = nullptr;
        QWidget *detalhe = nullptr;
        QLabel *total = nullptr;
        QLabel *usoLabel = nullptr;
        QSlider *uso = nullptr;
        QLabel *usoPct = nullptr;
        QLabel *tip = nullptr;
    };
    struct Column {
        QLabel *name = nullptr;
        QLabel *note = nullptr;
    };

    VeiculoSimInput &scenario(Which w) { return w == A ? m_model.a : m_model.b; }
    // The card's setter: the edited copy replaces the scenario and the page redraws.
    void setScenario(Which w, const VeiculoSimInput &s);
    void edit(Which w, const std::function<void(VeiculoSimInput &)> &change);
    // The advanced card changes the records in place.
    void editInPlace(const std::function<void()> &change);

    QWidget *_scenarioCard(Which w);
    QWidget *_advancedSettings();
    QWidget *_yearByYearTable();
    QWidget *_empresaVsPessoalCol(Which w);
    QWidget *metricsCol(Which w);
    void _resultLine(QVBoxLayout *into, const QString &key);
    DecimalField *_numField(QVBoxLayout *into, const QString &key, std::function<void(double)> store);
    QComboBox *_dropdown(QVBoxLayout *into, const QString &key, std::function<void(const QVariant &)> store);
    QLabel *label(QVBoxLayout *into, const QString &key, bool small = false);
    void divider(QVBoxLayout *into);

    void setRow(const QString &key, const QString &label, const QString &value);
    void setField(const QString &key, const QString &label, double shown, bool enabled = true);
    void setText(const QString &key, const QString &value);
    void fillCombo(QComboBox *box, const QList<QPair<QString, QVariant>> &entries, const QVariant &current);
    void redrawCard(Which w);
    void redrawAdvanced();
    void redrawYears();

    VeiculoSimModel m_model;
    // The language the scenarios' default names are in.
    AppLang m_namesLang;
    bool m_avancado = false;
    QToolButton *m_advancedButton = nullptr;
    QToolButton *m_options = nullptr;
    std::array<Card, 2> m_cards{};
    QWidget *m_advanced = nullptr;
    QToolButton *m_yearsToggle = nullptr;
    QWidget *m_yearsBody = nullptr;
    QTableWidget *m_years = nullptr;
    std::array<QCheckBox *, 2> m_autoResidual{};
    QHash<QString, QLabel *> m_texts;
    QHash<QString, Row> m_rows;
    QHash<QString, DecimalField *> m_fields;
    QHash<QString, QLabel *> m_fieldLabels;
    QHash<QString, QLabel *> m_comboLabels;
};

} // namespace folvarin
