/*
 * Shows a modal password dialog and hands the outcome to a callback, since asking returns before
 * the user has answered. OK, Cancel and a click outside all end in the dialog's finished signal,
 * and that one handler reads the field, wipes it and calls back. When a password is being set, OK
 * first compares two fields and keeps the dialog open while they differ. The dialog deletes itself
 * on closing and takes its click filter with it.
 */
#include "backup/backup_password_dialog.h"

#include "platform/ui/dialog_buttons.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// A click anywhere outside the dialog closes it without an answer.
class OutsideClickCloser : public QObject
{
public:
    // The filter sits on the whole application because a click outside never reaches the dialog
    // itself. As a child of the dialog it is destroyed with it, and Qt then drops it from the
    // filter list.
    explicit OutsideClickCloser(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && m_dialog->isVisible()) {
            // The application also delivers presses to objects that are not widgets, such as
            // native windows; for those the cast gives null and the event goes on its way. A press
            // on a field or button of the dialog has the dialog as its window and passes too.
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->window() != m_dialog) {
                m_dialog->reject();
                // The click is used up by closing the dialog, so it does not also press whatever
                // lies under it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog *m_dialog;
};

} // namespace

void BackupPasswordDialog::ask(QWidget *parent, bool isPt, const QString &title, const QString &message,
                               std::function<void(std::optional<QString>)> done, bool twice)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("backupPasswordDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto *col = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("backupPasswordTitle"));
    QFont hf = heading->font();
    hf.setWeight(QFont::Bold);
    hf.setPointSizeF(hf.pointSizeF() * 1.15);
    heading->setFont(hf);
    col->addWidget(heading);
    auto *text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("backupPasswordMessage"));
    // A message that holds characters such as < or & is shown as written, not read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    col->addWidget(text);
    col->addSpacing(6);
    auto *label = new QLabel(QStringLiteral("Password"), dialog);
    col->addWidget(label);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("backupPasswordField"));
    field->setEchoMode(QLineEdit::Password);
    label->setBuddy(field);
    col->addWidget(field);
    // Both stay null when the password is asked once; the handlers below test `repeat` to tell the
    // two forms apart.
    QLineEdit *repeat = nullptr;
    QLabel *mismatch = nullptr;
    if (twice) {
        auto *again = new QLabel(isPt ? QStringLiteral("Repetir password") : QStringLiteral("Repeat password"), dialog);
        col->addWidget(again);
        repeat = new QLineEdit(dialog);
        repeat->setObjectName(QStringLiteral("backupPasswordRepeat"));
        repeat->setEchoMode(QLineEdit::Password);
        again->setBuddy(repeat);
        col->addWidget(repeat);
        mismatch = new QLabel(isPt ? QStringLiteral("As passwords não coincidem.")
                                   : QStringLiteral("The passwords do not match."),
                              dialog);
        mismatch->setObjectName(QStringLiteral("backupPasswordMismatch"));
        QPalette red = mismatch->palette();
        red.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
        mismatch->setPalette(red);
        mismatch->hide();
        col->addWidget(mismatch);
        // Editing either field takes the warning away, as it speaks of the texts compared at the
        // last OK. textEdited reports the user's typing only, not changes made by code.
        QObject::connect(repeat, &QLineEdit::textEdited, mismatch, &QWidget::hide);
        QObject::connect(field, &QLineEdit::textEdited, mismatch, &QWidget::hide);
    }
    QDialogButtonBox *buttons = makeDialogButtons(
        dialog,
        {{QStringLiteral("backupPasswordCancel"), isPt ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"),
          QDialogButtonBox::RejectRole},
         {QStringLiteral("backupPasswordOk"), QStringLiteral("OK"), QDialogButtonBox::AcceptRole}},
        QStringLiteral("backupPasswordOk"), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("backupPasswordCancel"));
    QPushButton *ok = dialogButton(buttons, QStringLiteral("backupPasswordOk"));
    col->addWidget(buttons);
    new OutsideClickCloser(dialog);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, repeat, mismatch] {
        // The two fields must say the same; the dialog stays open, with what was typed, until they do.
        if (repeat && field->text().trimmed() != repeat->text().trimmed()) {
            mismatch->show();
            repeat->setFocus();
            repeat->selectAll();
            return;
        }
        dialog->accept();
    });
    // The parent may be destroyed while the dialog is open, and the callback likely to use it must
    // not run then. A null parent counts as gone too, so callers have to pass a real one to get an
    // answer.
    QPointer<QWidget> alive(parent);
    QObject::connect(dialog, &QDialog::finished, dialog, [alive, field, repeat, done](int result) {
        // Stays without a value unless OK was pressed. OK on an empty field gives an empty text,
        // which callers must tell apart from a cancel. It has to be read before the fields are
        // cleared below.
        std::optional<QString> answer;
        if (result == QDialog::Accepted)
            answer = field->text().trimmed();
        // The typed text is not kept in the widget once answered.
        field->clear();
        if (repeat)
            repeat->clear();
        if (alive && done)
            done(answer);
    });
    dialog->open();
    field->setFocus();
}

} // namespace folvarin
