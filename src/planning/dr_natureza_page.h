#pragma once

#include "planning/demonstracoes_page.h"

class QLabel;

namespace folvarin {

class DemonstracoesMonthSelector;
class DemonstracoesTable;

// The income statement by nature of a client-year: the selected month and January to it.
class DRNaturezaPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    DRNaturezaPage(const Services &services, ClientePtr cliente, int ano, AppLang lang, QWidget *parent = nullptr);

    int selectedMonth() const { return m_selectedMonth; }
    void selectMonth(int month);

protected:
    void redraw() override;

private:
    int m_selectedMonth = 1;
    DemonstracoesMonthSelector *m_month = nullptr;
    QLabel *m_info = nullptr;
    DemonstracoesTable *m_table = nullptr;
};

} // namespace folvarin
