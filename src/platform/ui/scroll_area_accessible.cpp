#include "platform/ui/scroll_area_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QWidget>

namespace folvarin {

namespace {

// A scroll area reads as its viewport, then each scroll bar and the corner while shown.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area)
        : QAccessibleWidget(area, QAccessible::Client)
    {
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && area() && area()->viewport(); }

    int childCount() const override { return int(shownParts().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList parts = shownParts();
        // The index comes from a reader's earlier count: a bar hidden since then is simply gone.
        if (index < 0 || index >= parts.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(parts.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shownParts().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QAbstractScrollArea *area() const { return qobject_cast<QAbstractScrollArea *>(object()); }

    QWidgetList shownParts() const
    {
        QWidgetList parts;
        QAbstractScrollArea *a = area();
        if (!a)
            return parts;
        if (QWidget *v = a->viewport())
            parts.append(v);
        // A bar sits in a container of its own, which is what shows and hides with it.
        for (QWidget *bar : {static_cast<QWidget *>(a->horizontalScrollBar()), static_cast<QWidget *>(a->verticalScrollBar())}) {
            QWidget *holder = bar ? bar->parentWidget() : nullptr;
            if (holder && holder != a && holder->isVisible())
                parts.append(holder);
        }
        if (QWidget *corner = a->cornerWidget(); corner && corner->isVisible())
            parts.append(corner);
        return parts;
    }
};

QAccessibleInterface *scrollAreaFactory(const QString &className, QObject *object)
{
    // Only the plain scroll areas: item views, text edits and the like keep Qt's interfaces, which
    // are asked first by their own class names.
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

} // namespace

void installScrollAreaAccessibility()
{
    // Factories installed later are asked first, before the widgets' own.
    QAccessible::installFactory(scrollAreaFactory);
}

} // namespace folvarin
