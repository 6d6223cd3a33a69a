#pragma once

#include "chart_theme.h"
#include "pipeline_pyramid_geometry.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

namespace folvarin {

class ChartTween;

// How many clients reached each step of a pipeline: one row per step with its
// label, a bar relative to the base, the count and the percentage. Rows light up
// under the pointer and a tap selects (or unselects) one. Box and bar changes
// animate; setting the same data again starts nothing.
class _PipelinePyramid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTooltipDelayMs = 250;
    static constexpr int kBoxMs = 180;
    static constexpr int kBarMs = 420;

    explicit _PipelinePyramid(QWidget *parent = nullptr);
    _PipelinePyramid(QStringList labels, QList<int> values, QWidget *parent = nullptr);
    ~_PipelinePyramid() override;

    void setData(const QStringList &labels, const QList<int> &values);
    void setLabels(const QStringList &labels) { setData(labels, m_values); }
    void setValues(const QList<int> &values) { setData(m_labels, values); }
    void setTheme(const ChartTheme &theme);
    void clearTheme();

    const QStringList &labels() const { return m_labels; }
    const QList<int> &values() const { return m_values; }
    ChartTheme theme() const;

    int rowCount() const;
    int base() const;
    int hoverIndex() const { return m_hoverIndex; } // -1 for none
    std::optional<int> selectedRow() const { return m_selectedRow; }
    bool isRowActive(int row) const;
    QString tooltipText(int row) const;
    QString percentText(int row) const;
    QRectF rowRect(int row) const;
    // The label as drawn at the current width (cut with an ellipsis only when even its widest column
    // cannot hold it).
    QString shownLabel(int row) const;
    QColor rowColor(int row) const;
    // True while any box or bar animation runs.
    bool isAnimating() const;
    // The bar fill as drawn now (animated), and where it is heading, as fractions of the bar.
    double shownFraction(int row) const;
    double targetFraction(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoverIndexChanged(int row);
    // -1 when the selection was cleared.
    void selectedRowChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct RowAnim {
        ChartTween *box = nullptr;  // 0 idle .. 1 active
        ChartTween *bar = nullptr;  // 0 idle .. 1 active
        ChartTween *fill = nullptr; // fraction of the bar
    };

    void syncRows(bool animate);
    void syncActive();
    void setHover(int row);
    void showRowTooltip();
    double rowHeight() const;
    PipelinePyramidGeometry::RowParts partsOf(int row) const;
    QList<QRectF> rowBoxes() const;
    QFont labelFont() const;
    QFont countFont() const;
    QFont percentFont() const;
    void paintRow(QPainter &p, int row, const ChartTheme &t) const;

    QStringList m_labels;
    QList<int> m_values;
    std::optional<ChartTheme> m_theme;
    int m_hoverIndex = -1;
    std::optional<int> m_selectedRow;
    int m_pressedRow = -1;
    std::vector<RowAnim> m_rows;
    QTimer m_tooltipTimer;
};

} // namespace folvarin
