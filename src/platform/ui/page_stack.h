#pragma once

#include <QPointer>
#include <QStackedWidget>

class QAbstractButton;
class QShortcut;

namespace folvarin {

// Pages pushed above each other within one section; popping closes and deletes the top page,
// so replies that arrive for it afterwards are dropped with their context.
// Escape, Alt+Left (the platform's Back key) and the mouse's back button go back on any page
// above the root, exactly as that page's own back arrow does. A dialog opened over a page gives
// the window and the keyboard focus back to that page when it closes.
class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // Takes ownership of `page` and shows it on top.
    void push(QWidget *page);
    // Closes the top page (its closeEvent runs, so it can flush pending work) unless it is the root.
    void pop();
    // Pops every page above the root.
    void popToRoot();
    // Replaces the whole stack by `root`.
    void setRoot(QWidget *root);
    QWidget *top() const { return currentWidget(); }
    int depth() const { return count(); }

    // Goes back from the top page as its back arrow would (the arrow's own handler runs); a page
    // without a marked arrow is popped. False when there is nothing to go back from.
    bool goBack();

    // Marks `button` as its page's way back, so the keyboard and mouse shortcuts press it.
    static void markBackButton(QAbstractButton *button);
    // The marked back arrow of `page`, or null.
    static QAbstractButton *backButtonOf(const QWidget *page);

    // The stack that holds `w` (its nearest PageStack ancestor), or null.
    static PageStack *of(const QWidget *w);

Q_SIGNALS:
    void depthChanged(int depth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateShortcuts();
    void giveFocusBack();

    QList<QShortcut *> m_shortcuts;
    // Where the focus was when a dialog over the top page opened.
    QPointer<QWidget> m_focusBeforeDialog;
};

} // namespace folvarin
