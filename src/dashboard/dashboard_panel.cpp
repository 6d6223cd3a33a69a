/*
 * Builds a titled card by stacking two labels and a caller's widget in one column. The content is
 * passed in once, at construction; afterwards setTexts changes only the labels, so the content
 * stays in place.
 */
#include "dashboard/dashboard_panel.h"

#include "dashboard/dashboard_label.h"

#include <QVBoxLayout>

namespace folvarin {

_DashPanel::_DashPanel(QWidget *content, QWidget *parent) : DashboardCard(parent), m_content(content)
{
    Look look;
    look.radius = 14;
    setLook(look);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 14);
    col->setSpacing(0);
    m_title = new DashboardLabel(this);
    m_title->setObjectName(QStringLiteral("panelTitle"));
    m_title->setFontStyle(font().pointSizeF() * 1.1, QFont::Bold);
    m_subtitle = new DashboardLabel(this);
    m_subtitle->setObjectName(QStringLiteral("panelSubtitle"));
    m_subtitle->setColorRole(QPalette::PlaceholderText);
    col->addWidget(m_title);
    col->addSpacing(2);
    col->addWidget(m_subtitle);
    col->addSpacing(12);
    // The panel becomes the content's parent and so deletes it; content must not be null.
    content->setParent(this);
    col->addWidget(content);
    // The stretch takes spare height when a row makes the card taller than its content needs.
    col->addStretch(1);
}

void _DashPanel::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString _DashPanel::title() const { return m_title->text(); }
QString _DashPanel::subtitle() const { return m_subtitle->text(); }

} // namespace folvarin
