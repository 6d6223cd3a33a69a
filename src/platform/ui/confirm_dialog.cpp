/*
 * Builds a two-button question and reports its answer through a callback instead of a blocking
 * call. The constructor lays out the heading, text and buttons; ask() adds the self-deletion, the
 * modality and the link from the finished signal to the callback. Every way of closing ends in
 * that signal, and only an accepted result counts as yes.
 */
#include "platform/ui/confirm_dialog.h"

#include "platform/ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &noText,
                             const QString &yesText, QWidget *parent, bool destructive)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);

    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(body);

    // The last argument names the button that Enter presses and that takes the first focus: no
    // when the action destroys something, otherwise yes.
    QDialogButtonBox *buttons = makeDialogButtons(
        this,
        {{QStringLiteral("confirmNo"), noText, QDialogButtonBox::RejectRole},
         {QStringLiteral("confirmYes"), yesText, QDialogButtonBox::AcceptRole}},
        destructive ? QStringLiteral("confirmNo") : QStringLiteral("confirmYes"));
    // The names must match those in the list above, or the lookup gives null and the connections
    // below fail.
    m_no = dialogButton(buttons, QStringLiteral("confirmNo"));
    m_yes = dialogButton(buttons, QStringLiteral("confirmYes"));
    layout->addWidget(buttons);

    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog *ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &text,
                                  const QString &noText, const QString &yesText,
                                  std::function<void(bool)> done, bool destructive)
{
    auto *dialog = new ConfirmDialog(title, text, noText, yesText, parent, destructive);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QWidget> guard(parent);
    // The guard is read when the dialog finishes, not when it opens, so a parent destroyed in
    // between silences the callback. An empty callback is allowed.
    QObject::connect(dialog, &QDialog::finished, dialog, [guard, done = std::move(done)](int result) {
        if (guard && done)
            done(result == QDialog::Accepted);
    });
    // open() returns at once, so the caller gets the pointer while the question is still
    // unanswered; it is valid only until the dialog closes and deletes itself.
    dialog->open();
    return dialog;
}

} // namespace folvarin
