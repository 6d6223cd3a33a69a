/*
 * Stacks a title, a subtitle and a chart supplied by the caller in a card of fixed width, and
 * keeps the texts only in their labels.
 */
#include "dashboard/home_insight_card.h"

#include "dashboard/dashboard_label.h"

#include <QVBoxLayout>

namespace folvarin {

_InsightCard::_InsightCard(QWidget *chart, QWidget *parent) : DashboardCard(parent), m_chart(chart)
{
    setFixedWidth(kWidth);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    // Zero spacing leaves the added gaps of 4 and 12 as the only ones.
    col->setSpacing(0);
    m_title = new DashboardLabel(this);
    m_title->setObjectName(QStringLiteral("insightTitle"));
    m_title->setFontStyle(font().pointSizeF() * 1.15, QFont::Bold);
    m_subtitle = new DashboardLabel(this);
    m_subtitle->setObjectName(QStringLiteral("insightSubtitle"));
    m_subtitle->setColorRole(QPalette::PlaceholderText);
    col->addWidget(m_title);
    col->addSpacing(4);
    col->addWidget(m_subtitle);
    col->addSpacing(12);
    // Makes the card the chart's parent, so the chart is deleted with it. The pointer is used
    // unchecked and must not be null.
    chart->setParent(this);
    col->addWidget(chart);
    // Takes up extra height, keeping the chart right below the subtitle.
    col->addStretch(1);
}

void _InsightCard::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString _InsightCard::title() const { return m_title->text(); }
QString _InsightCard::subtitle() const { return m_subtitle->text(); }

} // namespace folvarin
