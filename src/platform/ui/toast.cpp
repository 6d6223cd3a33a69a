#include "platform/ui/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace folvarin {

namespace {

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
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { next(); });
        window->installEventFilter(this);
        hide();
    }

    void replaceWith(const QString &text, int durationMs)
    {
        m_queue.clear();
        present(text, durationMs);
    }

    void enqueue(const QString &text)
    {
        if (isVisible())
            m_queue.push_back(text);
        else
            present(text);
    }

    QString currentText() const { return isVisible() ? m_label->text() : QString(); }
    int pending() const { return int(m_queue.size()); }
    int duration() const { return isVisible() ? m_timer.interval() : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void present(const QString &text, int durationMs = kToastDurationMs)
    {
        m_label->setText(text);
        show();
        place();
        raise();
        m_timer.start(durationMs);
    }

    void next()
    {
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
        const int width = qMax(120, qMin(w->width() - 2 * margin, 640));
        m_label->setFixedWidth(width - 32);
        adjustSize();
        const int height = sizeHint().height();
        setGeometry((w->width() - width) / 2, w->height() - height - margin, width, height);
    }

    QLabel *m_label = nullptr;
    QTimer m_timer;
    std::deque<QString> m_queue;
};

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
