/*
 * Reads widgets' accessibility interfaces as an assistive client would, so that a bad pointer is
 * followed during a test. The static update handler finds the live probe through a file-level
 * pointer, reads the event's interface at once and records its id, name, child count and object.
 * walk() goes back over the recorded ids and then down from the visible windows.
 * readEarlierEvents() goes back over the recorded objects and finishes with a walk(). Findings
 * collect in m_reports, while the values read are thrown away.
 */
#include "accessibility_probe.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtWidgets/private/qwidget_p.h>

namespace folvarin::test {

namespace {

// The update handler is a plain function with no user argument, so it reaches the probe through
// this pointer. It holds one address, so one probe may be alive at a time.
AccessibilityProbe *g_probe = nullptr;

// The widget, or the nearest of its ancestors, that is being destroyed; null when none is.
const QWidget *dyingAncestor(const QObject *o)
{
    if (!o || !o->isWidgetType())
        return nullptr;
    // The search starts at the widget itself and climbs, because a child that is still whole
    // counts as dying once a parent's destructor is running.
    for (const QWidget *w = static_cast<const QWidget *>(o); w; w = w->parentWidget()) {
        if (QWidgetPrivate::get(w)->data.in_destructor)
            return w;
    }
    return nullptr;
}

QString describe(const QObject *o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + o->objectName() : QStringLiteral("null");
}

// QAccessible::setActive only tells the observers; the platform's switch is what widgets ask.
void setPlatformActive(bool active)
{
    QAccessible::setActive(active);
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *a11y = integration->accessibility())
            a11y->setActive(active);
    }
}

} // namespace

// The pointer is set before the handler is installed and accessibility is switched on, so an event
// raised by either step already finds its probe.
AccessibilityProbe::AccessibilityProbe()
{
    g_probe = this;
    m_previous = QAccessible::installUpdateHandler(&AccessibilityProbe::onUpdate);
    setPlatformActive(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { walk(); });
}

void AccessibilityProbe::readEvery(int intervalMs)
{
    m_timer.start(intervalMs);
}

// The timer and the handler stop before the pointer is cleared, so no walk or event arrives half
// way through. Accessibility ends switched off, whatever it was before the probe.
AccessibilityProbe::~AccessibilityProbe()
{
    m_timer.stop();
    QAccessible::installUpdateHandler(m_previous);
    setPlatformActive(false);
    g_probe = nullptr;
}

void AccessibilityProbe::onUpdate(QAccessibleEvent *event)
{
    AccessibilityProbe *self = g_probe;
    // Reading an interface can raise further events. While m_inEvent is set they are dropped
    // uncounted, which keeps the handler from recursing.
    if (!self || self->m_inEvent)
        return;
    ++self->m_events;
    if (const QWidget *dying = dyingAncestor(event->object())) {
        self->m_reports << QStringLiteral("event %1 for %2 inside dying %3")
                               .arg(int(event->type()))
                               .arg(describe(event->object()), describe(dying));
    }
    // Guarded pointers, because the object may be deleted long before readEarlierEvents() returns
    // to it.
    if (QObject *o = event->object()) {
        if (!self->m_eventObjects.contains(o))
            self->m_eventObjects.append(QPointer<QObject>(o));
    }
    self->m_inEvent = true;
    // The bridge turns every event into its interface and sends the interface's path and state.
    if (QAccessibleInterface *iface = event->accessibleInterface()) {
        if (iface->isValid()) {
            self->remember(iface);
            self->readOne(iface);
            if (QAccessibleInterface *parent = iface->parent())
                self->readOne(parent);
        }
    }
    self->m_inEvent = false;
}

// The name is stored while the object lives; walk() needs it for a stale interface, whose object
// can no longer be asked.
void AccessibilityProbe::remember(QAccessibleInterface *iface)
{
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    m_ids.insert(id);
    m_counts.insert(id, iface->childCount());
    if (QObject *o = iface->object())
        m_names.insert(id, describe(o));
}

// The calls matter, not their results: each one makes the interface follow its pointers to the
// widget, its children and its relations.
void AccessibilityProbe::readOne(QAccessibleInterface *iface)
{
    if (!iface || !iface->isValid())
        return;
    (void)iface->role();
    (void)iface->text(QAccessible::Name);
    (void)iface->text(QAccessible::Description);
    (void)iface->state();
    (void)iface->rect();
    if (QObject *o = iface->object()) {
        if (const QWidget *dying = dyingAncestor(o))
            m_reports << QStringLiteral("interface read for %1 inside dying %2").arg(describe(o), describe(dying));
    }
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i) {
        if (QAccessibleInterface *child = iface->child(i)) {
            if (child->isValid())
                (void)iface->indexOfChild(child);
        }
    }
    (void)iface->relations();
    (void)iface->focusChild();
}

void AccessibilityProbe::read(QAccessibleInterface *iface, int depth, QSet<QAccessibleInterface *> &seen)
{
    // `seen` ends cycles and repeated visits, and the depth limit ends a chain that keeps
    // producing new interfaces. Windows start at depth 0, so depth 64 is still read and 65 is not.
    if (!iface || !iface->isValid() || seen.contains(iface) || depth > 64)
        return;
    seen.insert(iface);
    remember(iface);
    readOne(iface);
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i)
        read(iface->child(i), depth + 1, seen);
}

int AccessibilityProbe::readEarlierEvents()
{
    // Deferred deletions are sent by name because processEvents() alone does not deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    int asked = 0;
    // The loop runs over a copy, since the reads below can raise events that append to
    // m_eventObjects. Objects still alive are put back for the next call, and deleted ones drop
    // out.
    const QList<QPointer<QObject>> objects = m_eventObjects;
    m_eventObjects.clear();
    for (const QPointer<QObject> &o : objects) {
        if (!o)
            continue;
        m_eventObjects.append(o);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o.data());
        if (!iface || !iface->isValid())
            continue;
        ++asked;
        remember(iface);
        readOne(iface);
        const int n = iface->childCount();
        for (int i = 0; i < n; ++i)
            readOne(iface->child(i));
        if (QAccessibleInterface *parent = iface->parent()) {
            readOne(parent);
            (void)parent->indexOfChild(iface);
        }
        // An interface may name itself as its focus child: with A answering A, `last` and `f` are
        // both A after one read and the loop ends.
        for (QAccessibleInterface *f = iface->focusChild(), *last = nullptr; f && f != last && f->isValid();
             last = f, f = f->focusChild())
            readOne(f);
    }
    return asked + walk();
}

int AccessibilityProbe::walk()
{
    QSet<QAccessibleInterface *> seen;
    // What the bridge holds paths to, first: a client asks for those without walking down again.
    const QSet<QAccessible::Id> ids = m_ids;
    // Iterates over a copy, as ids are removed from m_ids on the way. An id with no interface has
    // simply left the cache and is dropped without a report.
    for (QAccessible::Id id : ids) {
        QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
        if (!iface) {
            m_ids.remove(id);
            m_counts.remove(id);
            continue;
        }
        if (iface->isValid()) {
            // By the count the client read before: a child gone since then must come back null.
            for (int i = 0, before = m_counts.value(id); i < before; ++i) {
                if (QAccessibleInterface *child = iface->child(i))
                    (void)child->isValid();
            }
            m_counts.insert(id, iface->childCount());
            readOne(iface);
            (void)iface->parent();
        } else {
            // Still cached with its object gone: it was made for an object past its destroyed().
            m_reports << QStringLiteral("stale interface %1 for %2").arg(id).arg(m_names.value(id));
            m_ids.remove(id);
        }
    }
    // A widget's remembered focus child is a plain pointer that the accessibility tree follows.
    const QWidgetList all = QApplication::allWidgets();
    // A remembered focus child may already be freed, so its address is only looked up among the
    // living widgets and never dereferenced.
    const QSet<QWidget *> alive(all.cbegin(), all.cend());
    for (QWidget *w : all) {
        if (QWidget *f = w->focusWidget(); f && !alive.contains(f))
            m_reports << QStringLiteral("%1 keeps a deleted focus child").arg(describe(w));
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            read(QAccessible::queryAccessibleInterface(w), 0, seen);
    }
    // Counts the distinct interfaces reached from the windows; those read by id above are not
    // added.
    return int(seen.size());
}

} // namespace folvarin::test
