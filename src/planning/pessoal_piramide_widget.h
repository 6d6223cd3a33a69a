#pragma once

#include "planning/pessoal_figures.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace folvarin {

// The profitability pyramid of the staff page: one centred, rounded bar per employee, from the
// least profitable (narrowest) to the most profitable (full width), coloured by its light.
class PessoalPiramideWidget : public QWidget
{
    Q_OBJECT
public:
    struct Bar {
        QString title;   // nome • funcao
        QString detail;  // R: 1.23
        PessoalFigures::_Semaforo light = PessoalFigures::_Semaforo::neutro;
    };

    explicit PessoalPiramideWidget(QWidget *parent = nullptr);

    void setBars(std::vector<Bar> bars);
    const std::vector<Bar> &bars() const { return m_bars; }
    // The widths the bars get at the current width (tests read them).
    std::vector<double> barWidths() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int barHeight() const;

    std::vector<Bar> m_bars;
};

} // namespace folvarin
