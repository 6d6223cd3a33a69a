#pragma once

#include <QStackedWidget>

namespace folvarin {

// Pages pushed above each other within one section; popping closes and deletes the top page,
// so replies that arrive for it afterwards are dropped with their context.
class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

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

    // The stack that holds `w` (its nearest PageStack ancestor), or null.
    static PageStack *of(const QWidget *w);

Q_SIGNALS:
    void depthChanged(int depth);
};

} // namespace folvarin
