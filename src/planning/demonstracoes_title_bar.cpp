/*
 * Lays out a back button, a stretching title and an optional trailing widget in one row, and
 * paints its own background with a hairline at the bottom. The button acts on whichever page stack
 * encloses the bar when it is clicked.
 */
#include "planning/demonstracoes_title_bar.h"

#include "platform/ui/elided_label.h"

#include "planning/demonstracoes_style.h"
#include "platform/ui/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace folvarin {

DemonstracoesTitleBar::DemonstracoesTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 6, 12, 6);
    m_layout->setSpacing(8);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setText(QString::fromUtf8("←"));
    m_back->setToolTip(QStringLiteral("Back"));
    QFont bf = m_back->font();
    bf.setPointSizeF(bf.pointSizeF() + 5);
    m_back->setFont(bf);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Looked up at click time, so the bar can be built before its page sits in a stack; with
        // no stack the click does nothing.
        if (PageStack *stack = PageStack::of(this))
            stack->pop();
    });
    PageStack::markBackButton(m_back);
    m_layout->addWidget(m_back);

    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setFont(DemonstracoesStyle::titleMedium(this));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setMinimumWidth(0);
    // With no minimum and an ignored width hint, a long title cannot force the bar or the window
    // wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout->addWidget(m_title, 1);
}

void DemonstracoesTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
    // Keeps the full title readable when the label is too narrow for it.
    m_title->setToolTip(title);
}

QString DemonstracoesTitleBar::title() const
{
    return m_title->text();
}

void DemonstracoesTitleBar::setTrailing(QWidget *widget)
{
    // The bar takes ownership. The widget must not be null, and each call appends another one
    // after the title.
    widget->setParent(this);
    m_layout->addWidget(widget);
}

void DemonstracoesTitleBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    QColor line = DemonstracoesStyle::text(this);
    line.setAlphaF(0.10);
    // The background goes first, or it would cover the line.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace folvarin
