/*
 * Puts a title bar above one fixed Portuguese line; the title is kept by the bar alone, and
 * title() and setTitle() pass straight through to it.
 */
#include "app/placeholder_page.h"

#include "platform/ui/app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace folvarin {

PlaceholderPage::PlaceholderPage(const QString &title, bool withBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new AppBar(title, withBack, this);
    layout->addWidget(m_bar);
    auto *text = new QLabel(QStringLiteral("Aqui vamos construir este ecrã."), this);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    // The stretch gives the label all the height below the bar, so its text is centred there.
    layout->addWidget(text, 1);
}

QString PlaceholderPage::title() const { return m_bar->title(); }

void PlaceholderPage::setTitle(const QString &title) { m_bar->setTitle(title); }

} // namespace folvarin
