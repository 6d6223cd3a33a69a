/*
 * Builds the body of a client list page and switches it between the scrolling tiles and the empty
 * text. The layout-based use goes clear(), add tiles to `list`, finish(). A page that places tiles
 * in `host` itself needs only showEmpty(), as the other two require `list` to be set.
 */
#include "app/cliente_tile_list.h"

#include "platform/ui/filled_button.h"
#include "platform/ui/shell_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

ClienteTileList ClienteTileList::build(QWidget *page, QVBoxLayout *into, const QString &titleName,
                                       const QString &addName, const QString &emptyName)
{
    ClienteTileList l;
    auto *header = new QHBoxLayout;
    l.title = new QLabel(page);
    l.title->setObjectName(titleName);
    QFont tf = l.title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.8);
    tf.setWeight(QFont::Black);
    l.title->setFont(tf);
    header->addWidget(l.title);
    header->addStretch(1);
    l.add = new FilledButton(QString(), page);
    l.add->setObjectName(addName);
    l.add->setLeadingIcon(ShellIcons::Add);
    header->addWidget(l.add);
    into->addLayout(header);

    l.scroll = new QScrollArea(page);
    l.scroll->setWidgetResizable(true);
    l.scroll->setFrameShape(QFrame::NoFrame);
    l.host = new QWidget(l.scroll);
    l.list = new QVBoxLayout(l.host);
    l.list->setContentsMargins(0, 0, 0, 0);
    l.list->setSpacing(10);
    l.scroll->setWidget(l.host);
    into->addWidget(l.scroll, 1);

    l.empty = new QLabel(page);
    l.empty->setObjectName(emptyName);
    l.empty->setAlignment(Qt::AlignCenter);
    // Both this label and the scroll area have stretch 1, so whichever showEmpty() leaves visible
    // fills the space under the header.
    into->addWidget(l.empty, 1);
    return l;
}

void ClienteTileList::clear()
{
    while (QLayoutItem *item = list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        // The item is deleted at once, the tile later. The stretch added by finish() has no widget
        // and goes here too, so refilling does not pile up stretches.
        delete item;
    }
}

void ClienteTileList::finish(bool none)
{
    list->addStretch(1);
    showEmpty(none);
}

void ClienteTileList::showEmpty(bool none)
{
    scroll->setVisible(!none);
    empty->setVisible(none);
}

} // namespace folvarin
