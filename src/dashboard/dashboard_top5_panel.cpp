/*
 * Lets the user pick one of three metrics by chip and shows a heading and one painted bar row per
 * entry for it. A click on a chip only records the metric and emits metricChanged; the panel never
 * sorts or fetches, so the owner answers by passing labels to setTexts and rows to setEntries. The
 * rows are drawn by a nested widget with its own copy of the list, and its fixed height follows
 * the number of entries.
 */
#include "dashboard/dashboard_top5_panel.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/dashboard_chip.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_label.h"
#include "dashboard/dashboard_texts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

// Name (140 wide, cut), bar track across the rest, value right-aligned in 110.
class _Top5Panel::Rows : public QWidget
{
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kGap = 8;

    explicit Rows(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("top5Rows"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Matches the empty list, so the panel takes no room for rows until setEntries is called.
        setFixedHeight(0);
    }

    void setEntries(const QList<Top5Entry> &entries)
    {
        m_entries = entries;
        // n rows have n - 1 gaps between them: 5 entries give 5 * 34 - 8 = 162. The empty list
        // needs its own case, as the formula would give -8.
        setFixedHeight(entries.isEmpty() ? 0 : int(entries.size()) * (kRowHeight + kGap) - kGap);
        update();
    }

    QSize sizeHint() const override { return {360, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChartTheme t = ChartTheme::fromPalette(palette());
        const QFontMetrics fm(font());
        QFont bold = font();
        bold.setBold(true);
        for (int i = 0; i < m_entries.size(); ++i) {
            const Top5Entry &e = m_entries[i];
            const int y = i * (kRowHeight + kGap);
            const QRect nameRect(0, y, 140, kRowHeight);
            const QRect valueRect(width() - 110, y, 110, kRowHeight);
            // At width 360 the value column starts at 250 and the track runs from 150 to 240, so
            // it is 90 wide. Below a width of 270 the difference turns negative and is held at 0.
            const QRectF track(150, y + (kRowHeight - 12) / 2.0, std::max(0, valueRect.left() - 10 - 150), 12);
            p.setPen(t.text);
            // The previous row left the painter in bold, so the plain font that fm measured is set
            // again for each name.
            p.setFont(font());
            p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(e.nome, Qt::ElideRight, 140));
            QPainterPath tp;
            tp.addRoundedRect(track, 6, 6);
            p.fillPath(tp, withOpacity(t.surfaceHighest, t.dark ? 0.35 : 0.55));
            const double frac = DashboardFigures::barFraction(e.v, m_entries);
            if (frac > 0) {
                QPainterPath fp;
                // A fill is never narrower than the track's height, which leaves room for both 6
                // px corners: 5 % of a 90 px track would be 4.5 px and is drawn as 12.
                fp.addRoundedRect(QRectF(track.left(), track.top(), std::max(track.height(), track.width() * frac),
                                         track.height()),
                                  6, 6);
                p.fillPath(fp, withOpacity(DashboardFigures::barColor(e.v), t.dark ? 0.75 : 0.85));
            }
            p.setFont(bold);
            p.drawText(valueRect, Qt::AlignVCenter | Qt::AlignRight, DashboardTexts::_eur(e.v));
        }
    }

private:
    QList<Top5Entry> m_entries;
};

_Top5Panel::_Top5Panel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("top5Panel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *chip = new DashboardChip({}, this);
        chip->setObjectName(QStringLiteral("top5Chip%1").arg(i));
        m_chips[std::size_t(i)] = chip;
        m_group->addButton(chip, i);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    m_chips[0]->setChecked(true);
    // idClicked answers clicks and not setChecked, so setMetric does not emit. A click on the chip
    // already checked still arrives here, hence the comparison.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_metric)
            return;
        // Stored before the signal, so that a slot calling selectedMetric() reads the new metric.
        m_metric = id;
        Q_EMIT metricChanged(id);
    });
    col->addLayout(chips);
    m_heading = new DashboardLabel(this);
    m_heading->setObjectName(QStringLiteral("top5Heading"));
    m_heading->setFontStyle(0, QFont::DemiBold);
    col->addWidget(m_heading);
    m_rows = new Rows(this);
    col->addWidget(m_rows);
}

void _Top5Panel::setTexts(const QStringList &chipLabels, const QString &heading)
{
    // Surplus labels are ignored, and with fewer than three the remaining chips keep their text.
    for (int i = 0; i < 3 && i < chipLabels.size(); ++i) {
        if (m_chips[std::size_t(i)]->text() != chipLabels[i]) {
            m_chips[std::size_t(i)]->setText(chipLabels[i]);
            m_chips[std::size_t(i)]->updateGeometry();
        }
    }
    m_heading->setText(heading);
}

void _Top5Panel::setMetric(int metric)
{
    // An index outside 0..2 would read past m_chips, so it leaves the selection as it is.
    if (metric < 0 || metric > 2)
        return;
    m_metric = metric;
    m_chips[std::size_t(metric)]->setChecked(true);
}

void _Top5Panel::setEntries(const QList<Top5Entry> &entries)
{
    // An equal list skips the resize and repaint. Both copies change together below, so comparing
    // with this one is enough.
    if (entries == m_entries)
        return;
    m_entries = entries;
    m_rows->setEntries(entries);
}

QString _Top5Panel::heading() const
{
    return m_heading->text();
}

} // namespace folvarin
