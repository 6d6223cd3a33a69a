#include "platform/ui/page_stack.h"

namespace folvarin {

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("pageStack"));
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    Q_EMIT depthChanged(count());
}

void PageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    page->close();
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
    Q_EMIT depthChanged(count());
}

void PageStack::popToRoot()
{
    while (count() > 1)
        pop();
}

void PageStack::setRoot(QWidget *root)
{
    while (count() > 0) {
        QWidget *page = widget(count() - 1);
        page->close();
        removeWidget(page);
        page->deleteLater();
    }
    push(root);
}

PageStack *PageStack::of(const QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *s = qobject_cast<PageStack *>(p))
            return s;
    }
    return nullptr;
}

} // namespace folvarin
