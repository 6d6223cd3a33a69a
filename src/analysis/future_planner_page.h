/*
 * Declares a planner page that couples a calculation model to its widgets through string keys. The
 * private builders create widgets and file them in the hashes, the set functions find them again
 * by key, and redraw() drives those set functions from the model. Construction has to come first,
 * since a key that was never filed is silently skipped.
 */
#pragma once

#include "analysis/future_planner_model.h"
#include "planning/demonstracoes_page.h"

#include <QHash>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class DecimalField;

// "What would happen if": hiring payback, growth and break-even, this year against the last, and a
// one-to-three-year projection with a DCF value, for one client-year. The figures live in
// FuturePlannerModel; the page lays them out, forwards every input and exports the projection.
class FuturePlannerPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    FuturePlannerPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                      const std::optional<FuturePlannerPrefill> &prefill = std::nullopt, QWidget *parent = nullptr);

    // Read-only view of the page's own model; the reference is valid only as long as the page
    // exists.
    const FuturePlannerModel &model() const { return m_model; }

    // The options menu: "clear", "export" or "print".
    void runOption(const QString &value);
    void _limparPlanner();
    void _exportPlannerCsv();
    void _imprimirPlannerCsv();

protected:
    void redraw() override;
    ClienteAnoLoadLine::LoadFn dataLoad() const override;

private:
    // The null defaults matter: a failed hash lookup returns such an object, and the set functions
    // test for it.
    struct Line {
        QLabel *label = nullptr;
        QLabel *value = nullptr;
    };
    struct Slider {
        QLabel *label = nullptr;
        QSlider *slider = nullptr;
        QLabel *pct = nullptr;
    };
    struct Choice {
        QLabel *label = nullptr;
        QComboBox *box = nullptr;
    };

    // The builders below run during construction, the set functions further down on redraw.
    QVBoxLayout *section(const QString &key);
    QWidget *_kpiCard(const QString &key, int icon);
    QWidget *_numField(const QString &key, std::function<void(double)> store);
    QWidget *_percentSlider(const QString &key, std::function<void(double)> store);
    QWidget *_dropdown(const QString &key, QList<int> entries, std::function<void(int)> store);
    void _line(QVBoxLayout *into, const QString &key, bool emphasised);
    void _yoyRow(QVBoxLayout *into, int index);
    QWidget *_dcfTable();
    QLabel *note(QVBoxLayout *into, const QString &key);
    QLabel *subtitle(QVBoxLayout *into, const QString &key);
    void divider(QVBoxLayout *into);
    QHBoxLayout *pair(QVBoxLayout *into, QWidget *left, QWidget *right);

    void setLine(const QString &key, const QString &label, const QString &value);
    void setField(const QString &key, const QString &label, double shown);
    void setSlider(const QString &key, const QString &label, double value);
    void setChoice(const QString &key, const QString &label, int value);
    void redrawTable(const std::vector<FuturePlannerRow> &rows);
    void inputChanged();

    // Must stay a direct member, because the input handlers keep pointers to its fields.
    FuturePlannerModel m_model;
    QToolButton *m_options = nullptr;
    // The hashes hold plain pointers and own nothing; Qt's parent widgets delete the labels and
    // controls.
    QHash<QString, QLabel *> m_texts;
    QHash<QString, Line> m_lines;
    QHash<QString, DecimalField *> m_fields;
    QHash<QString, QLabel *> m_fieldLabels;
    QHash<QString, Slider> m_sliders;
    QHash<QString, Choice> m_choices;
    QWidget *m_table = nullptr;
    // Emptied and refilled on each redraw, so pointers to its cells must not be kept.
    QGridLayout *m_tableGrid = nullptr;
};

} // namespace folvarin
