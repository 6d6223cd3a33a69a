/*
 * Declares a page that shows one month's balance in keyed rows and lets its caller pick the month
 * and switch two optional parts. Drawing goes through redraw(), overridden from DemonstracoesPage.
 * m_linhas holds the labels of a row under a string key, the same kind of key the row helpers
 * take.
 */
#pragma once

#include "planning/balanco.h"
#include "planning/demonstracoes_page.h"

#include <QHash>

// Only pointers to these widgets appear below, so forward declarations are enough here.
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace folvarin {

class DemonstracoesCard;
class DemonstracoesChip;
class DemonstracoesMonthSelector;

// The approximate balance sheet of a client-year at the end of the selected month, with the
// change against the previous month, a month history and a traffic light.
class BalancoPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    BalancoPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);

    int selectedMonth() const { return m_selectedMonth; }
    void selectMonth(int month);
    void setShowChange(bool on);
    void setShowHistory(bool on);

protected:
    void redraw() override;

private:
    // Holds plain pointers: a copy of a Linha still reaches the same labels.
    struct Linha {
        QLabel *label = nullptr;
        QLabel *delta = nullptr;
        QLabel *value = nullptr;
    };
    void addLinha(QVBoxLayout *into, const QString &key, bool bold);
    // An empty previous keeps "no earlier figure" distinct from an earlier figure of zero.
    void setLinha(const QString &key, const QString &label, double value, const std::optional<double> &previous);
    void styleChip(DemonstracoesChip *chip, BalancoRisco risco);
    QColor riscoCor(BalancoRisco risco) const;
    void rebuildHistory();

    int m_selectedMonth = 1;
    bool m_showChange = false;
    bool m_showHistory = false;

    DemonstracoesMonthSelector *m_month = nullptr;
    QLabel *m_info = nullptr;
    QCheckBox *m_changeSwitch = nullptr;
    QCheckBox *m_historySwitch = nullptr;
    DemonstracoesCard *m_historyCard = nullptr;
    QVBoxLayout *m_historyLayout = nullptr;
    QLabel *m_secAtivo = nullptr;
    QLabel *m_secPassivo = nullptr;
    QLabel *m_secCapital = nullptr;
    QLabel *m_semaforoLabel = nullptr;
    DemonstracoesChip *m_riskChip = nullptr;
    QHash<QString, Linha> m_linhas;
};

} // namespace folvarin
