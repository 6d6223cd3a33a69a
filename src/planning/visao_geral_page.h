/*
 * Declares a Qt page whose view state is the selected month, a cumulative switch and two
 * percentages, kept beside the widgets of the page. The base class is extended at two points:
 * dataLoad() returns the load function and redraw() is overridden. The state can be read from
 * outside, but only the month and the switch have public setters. Labels sit in hashes under
 * string keys, so a figure is addressed by its key instead of a member of its own.
 */
#pragma once

#include "planning/demonstracoes_page.h"

#include <QHash>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace folvarin {

class DemonstracoesCard;
class DemonstracoesChip;
class DemonstracoesMonthSelector;

// The ratios of a client-year at a glance, January to the selected month, with an optional
// month-by-month table and a contribution-margin calculator. Reads the client object only.
class VisaoGeralPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    VisaoGeralPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);

    int selectedMonth() const { return m_selectedMonth; }
    bool showCumulative() const { return m_showCumulative; }
    double pctFseVariavel() const { return m_pctFseVariavel; }
    double pctOutrosVariavel() const { return m_pctOutrosVariavel; }

    void selectMonth(int month);
    void setShowCumulative(bool on);

protected:
    void redraw() override;
    // The year, and the previous year's budget for the growth ratio.
    ClienteAnoLoadLine::LoadFn dataLoad() const override;

private:
    // Both pointers default to null, so QHash::value() on an unknown key yields a Kv with two
    // nulls.
    struct Kv {
        QLabel *label = nullptr;
        QLabel *value = nullptr;
    };
    QWidget *kpiCard(const QString &key, int icon);
    void addKv(QVBoxLayout *into, const QString &key);
    void addDivider(QVBoxLayout *into);
    void setKv(const QString &key, const QString &label, const QString &value);
    // The target is passed by address, so one function can serve both percentages; the double must
    // outlive any use of that pointer.
    QLineEdit *pctField(const QString &objectName, QLabel **label, double *target);
    void pctEdited(QLineEdit *field, double *target, const QString &text);
    void redrawAcumulado();
    void styleChip(DemonstracoesChip *chip, int score);

    int m_selectedMonth = 1;
    bool m_showCumulative = false;
    double m_pctFseVariavel = 50;
    double m_pctOutrosVariavel = 0;

    // Null until assigned, as are the widget pointers below.
    DemonstracoesMonthSelector *m_month = nullptr;
    QLabel *m_cumulativeLabel = nullptr;
    QCheckBox *m_cumulativeSwitch = nullptr;
    DemonstracoesCard *m_acumuladoCard = nullptr;
    QLabel *m_acumuladoTitle = nullptr;
    QLabel *m_acumuladoHint = nullptr;
    QTableWidget *m_acumuladoTable = nullptr;
    QHash<QString, Kv> m_kv;
    QHash<QString, QLabel *> m_texts;
    QLineEdit *m_pctFse = nullptr;
    QLineEdit *m_pctOutros = nullptr;
    QLabel *m_pctFseLabel = nullptr;
    QLabel *m_pctOutrosLabel = nullptr;
};

} // namespace folvarin
