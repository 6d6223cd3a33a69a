#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace folvarin {

// One legal document, rendered from Markdown as selectable, scrolling text. "Fechar" closes it,
// and so does a click outside it.
class AccountLegalDialog : public QDialog
{
    Q_OBJECT
public:
    AccountLegalDialog(const QString &title, const QString &markdown, bool isPt, QWidget *parent);

    // Shows the dialog over `parent`; it deletes itself when closed.
    static AccountLegalDialog *open(QWidget *parent, const QString &title, const QString &markdown, bool isPt);

    QTextBrowser *browser() const { return m_browser; }
    QPushButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextBrowser *m_browser = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace folvarin
