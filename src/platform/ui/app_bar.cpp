/*
 * Builds a fixed-height title row from a back button, a title that shortens itself, and widgets
 * added later at the right end. A click on back first emits the signal and then pops the page
 * stack around the bar. The icon is drawn in a palette colour, so a palette change has to rebuild
 * it.
 */
#include "platform/ui/app_bar.h"

#include "platform/ui/elided_label.h"

#include "platform/ui/shell_icons.h"
#include "platform/ui/page_stack.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace folvarin {

AppBar::AppBar(const QString &title, bool withBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->setSpacing(8);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(22, 22));
    m_back->setFixedSize(40, 40);
    m_back->setCursor(Qt::PointingHandCursor);
    // The button exists even when hidden, so backButton() and updateIcon() never meet a null
    // pointer.
    m_back->setVisible(withBack);
    PageStack::markBackButton(m_back);
    layout->addWidget(m_back);
    // A hidden button takes no room; the 8 pixel margin plus these 8 match the 16 on the right.
    if (!withBack)
        layout->addSpacing(8);

    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont f = m_title->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    // The stretch gives the title all spare width, which pushes trailing widgets to the right
    // edge.
    layout->addWidget(m_title, 1);

    // The stack is looked up at click time; outside one, the click only emits the signal.
    connect(m_back, &QToolButton::clicked, this, [this] {
        Q_EMIT backRequested();
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    updateIcon();
}

// setText() is not virtual, so the elided label notices the new text at its next paint.
void AppBar::setTitle(const QString &title) { m_title->setText(title); }

QString AppBar::title() const { return m_title->text(); }

void AppBar::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    layout()->addWidget(widget);
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void AppBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
    QWidget::changeEvent(event);
}

void AppBar::updateIcon()
{
    m_back->setIcon(ShellIcons::icon(ShellIcons::Back, palette().color(QPalette::WindowText)));
}

} // namespace folvarin
