#pragma once

#include <QWidget>

namespace folvarin {

// A small line icon drawn in the primary colour, optionally on a rounded tile of that colour at
// 12% (the overview's KPI cards); drawn rather than taken from a font so it looks the same everywhere.
class DemonstracoesIcon : public QWidget
{
    Q_OBJECT
public:
    enum Kind { trendUp, bolt, percent, drop, scale, bank, barChart, exchange };

    explicit DemonstracoesIcon(Kind kind, bool tile, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    bool m_tile;
};

} // namespace folvarin
