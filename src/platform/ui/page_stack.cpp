#include "platform/ui/page_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>

namespace folvarin {

namespace {

const char *const kBackProperty = "folvarinPageBack";

} // namespace

PageStack::PageStack(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("pageStack"));
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)};
    for (const QKeySequence &k : QKeySequence::keyBindings(QKeySequence::Back)) {
        if (!keys.contains(k))
            keys << k;
    }
    for (const QKeySequence &k : keys) {
        auto *s = new QShortcut(k, this);
        // The whole window: the focus may sit in the rail or nowhere at all.
        s->setContext(Qt::WindowShortcut);
        s->setAutoRepeat(false);
        connect(s, &QShortcut::activated, this, [this] { goBack(); });
        m_shortcuts << s;
    }
    updateShortcuts();
    qApp->installEventFilter(this);
}

PageStack::~PageStack()
{
    qApp->removeEventFilter(this);
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    updateShortcuts();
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
    updateShortcuts();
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

bool PageStack::goBack()
{
    if (count() <= 1)
        return false;
    QWidget *page = top();
    if (QAbstractButton *back = backButtonOf(page)) {
        // A disabled arrow (a page busy with its way out) is not bypassed.
        if (back->isEnabled())
            back->click();
        return true;
    }
    pop();
    return true;
}

void PageStack::markBackButton(QAbstractButton *button)
{
    if (button)
        button->setProperty(kBackProperty, true);
}

QAbstractButton *PageStack::backButtonOf(const QWidget *page)
{
    if (!page)
        return nullptr;
    const auto buttons = page->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        // A page nested inside another page's stack belongs to that stack.
        if (b->property(kBackProperty).toBool() && of(b) == of(page)
            && b->isVisibleTo(const_cast<QWidget *>(page)))
            return b;
    }
    return nullptr;
}

PageStack *PageStack::of(const QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *s = qobject_cast<PageStack *>(p))
            return s;
    }
    return nullptr;
}

bool PageStack::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow() && of(dialog) == this) {
            if (type == QEvent::Show) {
                // The first dialog of a chain (a question, then the password) remembers the page's focus.
                QWidget *focused = QApplication::focusWidget();
                if (focused && focused->window() == window())
                    m_focusBeforeDialog = focused;
            } else {
                // After the dialog has gone, and after any dialog that follows it has come up.
                QTimer::singleShot(0, this, &PageStack::giveFocusBack);
            }
        }
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && count() > 1) {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        if (me->button() == Qt::BackButton && w && isVisible() && (w == this || isAncestorOf(w))
            && !QApplication::activePopupWidget()) {
            // Back on the press; its release is swallowed too, so the page below never sees it.
            if (type == QEvent::MouseButtonPress)
                goBack();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void PageStack::giveFocusBack()
{
    QWidget *page = top();
    if (!page || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // Without a window manager nothing activates the window again, and its shortcuts need it active.
    if (!window()->isActiveWindow())
        window()->activateWindow();
    QWidget *focused = QApplication::focusWidget();
    if (focused && page->isAncestorOf(focused))
        return;
    QWidget *before = m_focusBeforeDialog;
    m_focusBeforeDialog = nullptr;
    if (before && page->isAncestorOf(before) && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}

void PageStack::updateShortcuts()
{
    for (QShortcut *s : m_shortcuts)
        s->setEnabled(count() > 1);
}

} // namespace folvarin
