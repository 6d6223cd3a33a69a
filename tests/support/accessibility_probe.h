#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace folvarin::test {

// Reads the window's accessibility tree the way a screen reader's bridge does, with the platform's
// accessibility turned on: every event's interface is read at once, and walk() reads everything
// reachable again, as the bridge's calls from the event loop do, through the ids it has handed out.
// A widget deleted or re-parented behind the tree's back shows up as a use after free under the
// address sanitiser, or in reports(): an event or a read for a widget being destroyed, an
// interface left in the cache after its widget, a focus child that was deleted. Children are also
// asked for by the count read before the step, as a client's GetChildAtIndex does.
class AccessibilityProbe
{
public:
    AccessibilityProbe();
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe &) = delete;
    AccessibilityProbe &operator=(const AccessibilityProbe &) = delete;

    // Reads every interface of the top-level windows and every id seen so far; the number read.
    int walk();
    // Walks every `intervalMs` from the event loop, as a client's calls arrive between the steps.
    void readEvery(int intervalMs);
    // After a step: lets the deferred deletions run, then asks again for the interface of every
    // object an earlier event named that is still there, with its children, parent and focus
    // child, as the bridge's later calls on the paths it sent do; the number asked.
    int readEarlierEvents();
    // Events seen since the probe started.
    int events() const { return m_events; }
    // What went wrong, one line each.
    QStringList reports() const { return m_reports; }

private:
    static void onUpdate(QAccessibleEvent *event);
    void read(QAccessibleInterface *iface, int depth, QSet<QAccessibleInterface *> &seen);
    void readOne(QAccessibleInterface *iface);
    void remember(QAccessibleInterface *iface);

    QAccessible::UpdateHandler m_previous = nullptr;
    QTimer m_timer;
    QSet<QAccessible::Id> m_ids;
    QHash<QAccessible::Id, QString> m_names;
    // Each id's child count when last read: a client asks for children by an index it read earlier.
    QHash<QAccessible::Id, int> m_counts;
    QList<QPointer<QObject>> m_eventObjects;
    int m_events = 0;
    QStringList m_reports;
    bool m_inEvent = false;
};

} // namespace folvarin::test
