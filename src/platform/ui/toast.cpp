/*
 * Puts a short message over the bottom of a window. The free functions go from the widget they are
 * given to its window and use the single overlay kept among that window's children; showing or
 * queueing creates it on first use, while the queries only look for it. Showing replaces the
 * current message and empties the queue, whereas queueing waits its turn. The timer, a click on
 * the button and the hiding of the action's page all lead to next(), which drops the action, then
 * presents the oldest waiting text or hides the overlay.
 */
#include "platform/ui/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace folvarin {

namespace {

// The style sheet below spells this name out in its QFrame#toast selector, so the two must change
// together.
const QString kToastName = QStringLiteral("toast");

// One overlay per window, laid over the bottom of its content.
class ToastOverlay : public QFrame
{
public:
    explicit ToastOverlay(QWidget *window) : QFrame(window)
    {
        setObjectName(kToastName);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setStyleSheet(QStringLiteral("QFrame#toast { background: #323232; border-radius: 6px; }"
                                     "QLabel { color: #ffffff; font-size: 14px; }"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("toastText"));
        // Plain text, so markup characters in a message are shown as they are.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        layout->addWidget(m_label, 1);
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("toastAction"));
        m_action->setFlat(true);
        m_action->setCursor(Qt::PointingHandCursor);
        m_action->setStyleSheet(QStringLiteral("QPushButton { color: #90caf9; font-weight: bold; border: none; padding: 0 8px; }"));
        m_action->hide();
        // The action runs last: if it shows a message of its own, next() has already run and
        // cannot close it. The callback and its page are taken out first because clearAction()
        // empties both members, and the QPointer turns null if the page dies in between.
        QObject::connect(m_action, &QPushButton::clicked, this, [this] {
            // Once: the message closes and the next one waiting comes up.
            std::function<void()> run = std::move(m_run);
            const QPointer<QWidget> context = m_actionContext;
            clearAction();
            next();
            if (run && context)
                run();
        });
        layout->addWidget(m_action);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { next(); });
        window->installEventFilter(this);
        hide();
    }

    void replaceWith(const QString &text, int durationMs)
    {
        m_queue.clear();
        clearAction();
        present(text, durationMs);
    }

    void replaceWithAction(const QString &text, const QString &actionText, QWidget *context,
                           std::function<void()> action, int durationMs)
    {
        m_queue.clear();
        clearAction();
        m_run = std::move(action);
        m_actionContext = context;
        m_action->setText(actionText);
        // Must come before present(), whose place() leaves room for the button only when it is
        // visible.
        m_action->show();
        // A page that goes takes its undo with it.
        m_contextGone = QObject::connect(context, &QObject::destroyed, this, [this] {
            // The message itself stays until its time is up; placing it again gives the label the
            // width the button had.
            clearAction();
            place();
        });
        // A page that is covered, left or closed takes its message along: an undo acted on behind
        // another page would change figures that page already shows.
        if (context != parentWidget())
            context->installEventFilter(this);
        present(text, durationMs);
    }

    QAbstractButton *action() const { return isVisible() && m_action->isVisible() ? m_action : nullptr; }

    // Only the text is queued, so a message that had to wait gets the default duration. An action
    // on screen keeps its button meanwhile.
    void enqueue(const QString &text)
    {
        if (isVisible())
            m_queue.push_back(text);
        else
            present(text);
    }

    QString currentText() const { return isVisible() ? m_label->text() : QString(); }
    int pending() const { return int(m_queue.size()); }
    // The whole time the message was given, not what is left of it.
    int duration() const { return isVisible() ? m_timer.interval() : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        // A minimised window hides its pages too (spontaneously): the message stays for its return.
        if (watched == m_actionContext && event->type() == QEvent::Hide && !event->spontaneous())
            next();
        return QFrame::eventFilter(watched, event);
    }

private:
    void present(const QString &text, int durationMs = kToastDurationMs)
    {
        m_label->setText(text);
        // Shown before it is placed, because a child of a hidden widget does not count as visible
        // and place() would miss the button.
        show();
        place();
        raise();
        // Starting a running timer restarts it, so a replacement gets its full time.
        m_timer.start(durationMs);
    }

    void next()
    {
        clearAction();
        if (m_queue.empty()) {
            hide();
            return;
        }
        const QString text = m_queue.front();
        m_queue.pop_front();
        present(text);
    }

    void place()
    {
        QWidget *w = parentWidget();
        const int margin = 16;
        // At most 640 wide and at least 120, with 16 free at each side: a window 400 wide gives
        // 368, one 1000 wide gives 640.
        const int width = qMax(120, qMin(w->width() - 2 * margin, 640));
        const int actionWidth = m_action->isVisible() ? m_action->sizeHint().width() + 12 : 0;
        // The 32 is the layout's left and right margins. The width is fixed first because the
        // wrapped text's height, read below, depends on it.
        m_label->setFixedWidth(qMax(40, width - 32 - actionWidth));
        adjustSize();
        const int height = sizeHint().height();
        setGeometry((w->width() - width) / 2, w->height() - height - margin, width, height);
    }

    void clearAction()
    {
        QObject::disconnect(m_contextGone);
        // The filter on the window itself must stay, since it also follows resizes.
        if (m_actionContext && m_actionContext != parentWidget())
            m_actionContext->removeEventFilter(this);
        m_run = nullptr;
        m_actionContext = nullptr;
        m_action->hide();
    }

    QLabel *m_label = nullptr;
    QPushButton *m_action = nullptr;
    std::function<void()> m_run;
    QPointer<QWidget> m_actionContext;
    QMetaObject::Connection m_contextGone;
    QTimer m_timer;
    std::deque<QString> m_queue;
};

// Looks only at the window's direct children. The cast is dynamic_cast because the overlay has no
// Q_OBJECT for qobject_cast to use. A new overlay belongs to the window and is deleted with it.
ToastOverlay *overlayOf(QWidget *widget, bool create)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    for (QObject *child : window->children()) {
        if (auto *o = dynamic_cast<ToastOverlay *>(child))
            return o;
    }
    return create ? new ToastOverlay(window) : nullptr;
}

} // namespace

int currentToastDurationMs(QWidget *window)
{
    const ToastOverlay *o = overlayOf(window, false);
    return o ? o->duration() : 0;
}

void showToast(QWidget *context, const QString &text, int durationMs)
{
    // A page that has closed (or is not on screen) shows nothing.
    if (!context || !context->isVisible())
        return;
    overlayOf(context, true)->replaceWith(text, durationMs);
}

void showToastWithAction(QWidget *context, const QString &text, const QString &actionText,
                         std::function<void()> action, int durationMs)
{
    if (!context || !context->isVisible())
        return;
    overlayOf(context, true)->replaceWithAction(text, actionText, context, std::move(action), durationMs);
}

QAbstractButton *currentToastAction(QWidget *window)
{
    const ToastOverlay *o = overlayOf(window, false);
    return o ? o->action() : nullptr;
}

void queueToast(QWidget *context, const QString &text)
{
    if (!context || !context->isVisible())
        return;
    overlayOf(context, true)->enqueue(text);
}

QString currentToastText(QWidget *window)
{
    const ToastOverlay *o = overlayOf(window, false);
    return o ? o->currentText() : QString();
}

int pendingToastCount(QWidget *window)
{
    const ToastOverlay *o = overlayOf(window, false);
    return o ? o->pending() : 0;
}

} // namespace folvarin
