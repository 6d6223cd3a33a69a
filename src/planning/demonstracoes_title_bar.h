#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace folvarin {

// Title row of the overview and statement pages: a back button that pops the enclosing page
// stack, the title, and an optional widget at the right end (the month selector).
class DemonstracoesTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit DemonstracoesTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setTrailing(QWidget *widget);
    QToolButton *backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_layout = nullptr;
};

} // namespace folvarin
