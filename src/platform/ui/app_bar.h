#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace folvarin {

// The title row of a pushed page: a back button that pops the enclosing page stack, and the title.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    explicit AppBar(const QString &title, bool withBack = true, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *backButton() const { return m_back; }
    // Puts a button (or any widget) at the bar's right end, after those added before.
    void addTrailing(QWidget *widget);

Q_SIGNALS:
    // Emitted before the page is popped.
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace folvarin
