/*
 * Shows a Markdown document in a non-modal window with a title and a close button. The constructor
 * builds the widgets and installs the dialog as an event filter on the whole application;
 * eventFilter then watches for a mouse press in another window and closes the dialog. open is the
 * usual way in, since it also arranges for the dialog to delete itself.
 */
#include "app/account_legal_dialog.h"

#include "platform/ui/filled_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace folvarin {

namespace {

constexpr int kContentWidth = 720;

} // namespace

AccountLegalDialog::AccountLegalDialog(const QString &title, const QString &markdown, bool isPt, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("accountLegalDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("legalDialogTitle"));
    // Plain text keeps a title with markup characters from being interpreted as rich text.
    heading->setTextFormat(Qt::PlainText);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("legalDocument"));
    // Web links open in the system's browser; otherwise the text browser would try to load them in
    // place of the document.
    m_browser->setOpenExternalLinks(true);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_browser->setMarkdown(markdown);
    // The width is fixed, so resizing changes the line breaks of the text no more; the stretch
    // factor below gives it the extra height.
    m_browser->setFixedWidth(kContentWidth);
    m_browser->setMinimumHeight(420);
    layout->addWidget(m_browser, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_close = new FilledButton(isPt ? QStringLiteral("Fechar") : QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("legalDialogClose"));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise close the document
    // while it is being read.
    m_close->setAutoDefault(false);
    row->addWidget(m_close);
    layout->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    // Not modal, so a click beside it reaches this filter and closes it.
    qApp->installEventFilter(this);
}

// The dialog is freed once it closes, so a caller that keeps the returned pointer should hold it
// in a QPointer.
AccountLegalDialog *AccountLegalDialog::open(QWidget *parent, const QString &title, const QString &markdown,
                                             bool isPt)
{
    auto *dialog = new AccountLegalDialog(title, markdown, isPt, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->activateWindow();
    return dialog;
}

bool AccountLegalDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object in the application, so the cheap type test comes
    // first. The visibility test keeps a dialog that is closed but not yet deleted from reacting.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Events also reach objects that are not widgets, and the cast skips those. Comparing
        // windows lets presses on the dialog's own children through.
        if (w && w->window() != this) {
            reject();
            // The press is swallowed, so the click that closes the dialog does not also activate
            // what lies under it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace folvarin
