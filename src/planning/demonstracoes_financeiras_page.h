#pragma once

#include "planning/demonstracoes_page.h"

class QLabel;

namespace folvarin {

// The statements menu of a client-year: balance sheet, income statement by nature, cash flow.
class DemonstracoesFinanceirasPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    DemonstracoesFinanceirasPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                                 QWidget *parent = nullptr);

protected:
    void redraw() override;
    // The menu shows no figures: its pages read the year themselves.
    ClienteAnoLoadLine::LoadFn dataLoad() const override { return {}; }

private:
    QWidget *addNavTile(const QString &objectName, int icon, QLabel **title,
                        std::function<QWidget *()> open);

    QLabel *m_info = nullptr;
    QLabel *m_balanco = nullptr;
    QLabel *m_dr = nullptr;
    QLabel *m_fluxo = nullptr;
};

} // namespace folvarin
