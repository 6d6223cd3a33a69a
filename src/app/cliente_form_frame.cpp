/*
 * Lays out the shell shared by the client form pages: an app bar on top and, below it, a scroll
 * area whose content column has a capped width. The caller passes its page and fills the returned
 * `layout`.
 */
#include "app/cliente_form_frame.h"

#include "platform/ui/app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

ClienteFormFrame ClienteFormFrame::build(QWidget *page)
{
    ClienteFormFrame f;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    f.bar = new AppBar(QString(), true, page);
    outer->addWidget(f.bar);

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    f.body = new QWidget(scroll);
    scroll->setWidget(f.body);
    auto *bodyRow = new QHBoxLayout(f.body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(f.body);
    form->setMaximumWidth(720);
    // On a body 1000 px wide the form stops at 720 and the spacer after it takes the other 280, so
    // the column stays at the left.
    bodyRow->addWidget(form, 1);
    bodyRow->addStretch(0);
    f.layout = new QVBoxLayout(form);
    f.layout->setContentsMargins(20, 18, 20, 18);
    f.layout->setSpacing(12);
    return f;
}

} // namespace folvarin
