#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace folvarin {

// A rounded card with a title, drawn from the palette so it follows the theme.
class BackupCard : public QFrame
{
    Q_OBJECT
public:
    explicit BackupCard(const QString &objectName, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    // Where the card's content goes, under the title.
    QVBoxLayout *body() const { return m_body; }
    // A trailing widget beside the title (the history's refresh button).
    void setTitleAction(QWidget *action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
    QWidget *m_titleRow;
};

} // namespace folvarin
