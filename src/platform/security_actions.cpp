/*
 * Gets a yes or no from the user before an account action, either by having the password typed
 * again or by showing a warning, and passes it to a callback. The password path takes the e-mail
 * from the current session, opens a dialog, and on confirmation signs in with what was typed; the
 * outcome of that sign-in is the answer. Neither function blocks: each returns while its dialog is
 * still open, and the work goes on in lambdas that check guarded pointers first. Both dialogs
 * delete themselves on closing and report through the finished signal.
 */
#include "platform/security_actions.h"

#include "platform/ui/dialog_buttons.h"

#include "platform/backend/backend.h"
#include "platform/ui/toast.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// Hidden text shows each character as "•".
class BulletPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint's result is the character itself as a Unicode code point, and 0x2022 is the
        // bullet. Hints other than this one go on to the wrapped style, so the field otherwise
        // looks like its neighbours.
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Two curves meet at the corners (4,24) and (44,24). A quadratic curve passes halfway to its
// control point, so with controls at y 4 and 44 the lids reach y 14 and 34, well inside the 48
// pixel square.
QIcon eyeIcon(bool crossed, const QColor &color)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3.5));
    QPainterPath eye;
    eye.moveTo(4, 24);
    eye.quadTo(24, 4, 44, 24);
    eye.quadTo(24, 44, 4, 24);
    p.drawPath(eye);
    // The brush is set only after the outline is drawn: set earlier, it would fill the whole eye
    // instead of just the pupil.
    p.setBrush(color);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed) {
        p.setPen(QPen(color, 4));
        p.drawLine(QPointF(8, 40), QPointF(40, 8));
    }
    return QIcon(pm);
}

// Closes a dialog with "no" when the user clicks anywhere outside it, as a tap on the backdrop does.
class OutsideClickCloser : public QObject
{
public:
    // The filter sits on the application because clicks outside the dialog never reach the
    // dialog's own events. Being the dialog's child, it is destroyed with it, and Qt then drops it
    // from the filter list.
    explicit OutsideClickCloser(QDialog *dialog) : QObject(dialog), m_dialog(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once rejected, the dialog is hidden but may still wait for its deletion; the visibility
        // test lets later clicks through in that time.
        if (event->type() == QEvent::MouseButtonPress && m_dialog->isVisible()) {
            auto *w = qobject_cast<QWidget *>(watched);
            // Watched objects that are not widgets, such as the native window object, give null
            // here and pass on. A press on any child of the dialog has the dialog as its window
            // and is left alone. A press elsewhere is swallowed after the reject, so it does not
            // also press what lies under it.
            if (w && w->window() != m_dialog) {
                m_dialog->reject();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A plain pointer is enough, since the dialog is this object's parent and owns it.
    QDialog *m_dialog;
};

} // namespace

void requirePasswordConfirmation(QWidget *context, Backend &backend, bool isPt, const QString &messageEn,
                                 const QString &messagePt, std::function<void(bool)> done, bool outlivesContext)
{
    QPointer<QWidget> ctx(context);
    // Answers go through here, so the rule about a vanished context stands in one place. An empty
    // callback is allowed.
    auto finish = [ctx, done, outlivesContext](bool ok) {
        if ((ctx || outlivesContext) && done)
            done(ok);
    };
    const auto session = backend.currentSession();
    const QString email = session ? session->email.trimmed() : QString();
    // The refusal is posted to the event loop, so the callback does not run before this function
    // has returned. With a null context the callback is not called at all.
    if (email.isEmpty() || !context) {
        if (context)
            QTimer::singleShot(0, context, [finish] { finish(false); });
        return;
    }

    auto *dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("passwordConfirmationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(isPt ? QStringLiteral("Confirmação de segurança") : QStringLiteral("Security confirmation"));
    dialog->setModal(true);
    dialog->setMinimumWidth(380);

    auto *layout = new QVBoxLayout(dialog);
    auto *message = new QLabel(isPt ? messagePt : messageEn, dialog);
    message->setObjectName(QStringLiteral("passwordConfirmationMessage"));
    // Plain text keeps any markup in the caller's message from being interpreted.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addSpacing(12);

    auto *label = new QLabel(QStringLiteral("Password"), dialog);
    label->setObjectName(QStringLiteral("passwordConfirmationLabel"));
    layout->addWidget(label);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("passwordConfirmationField"));
    field->setPlaceholderText(QStringLiteral("Password"));
    auto *bulletStyle = new BulletPasswordStyle;
    // setStyle() does not take ownership, so the field is made the parent; otherwise the style
    // would leak with each dialog.
    bulletStyle->setParent(field);
    field->setStyle(bulletStyle);
    field->setEchoMode(QLineEdit::Password);
    label->setBuddy(field);
    const QColor iconColor = field->palette().color(QPalette::Text);
    auto *toggle = new QAction(eyeIcon(false, iconColor), QString(), field);
    toggle->setObjectName(QStringLiteral("passwordConfirmationToggle"));
    toggle->setCheckable(true);
    field->addAction(toggle, QLineEdit::TrailingPosition);
    // Checked means readable: the echo mode turns to normal and the eye is redrawn crossed.
    // Unchecking restores the bullets and the plain eye.
    QObject::connect(toggle, &QAction::toggled, field, [field, toggle, iconColor](bool visible) {
        field->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setIcon(eyeIcon(visible, iconColor));
    });
    layout->addWidget(field);

    // No default: Enter in the password field must not press a button.
    QDialogButtonBox *buttons = makeDialogButtons(
        dialog,
        {{QStringLiteral("passwordConfirmationCancel"), isPt ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"),
          QDialogButtonBox::RejectRole},
         {QStringLiteral("passwordConfirmationConfirm"), isPt ? QStringLiteral("Confirmar") : QStringLiteral("Confirm"),
          QDialogButtonBox::AcceptRole}},
        QString(), false);
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("passwordConfirmationCancel"));
    QPushButton *confirm = dialogButton(buttons, QStringLiteral("passwordConfirmationConfirm"));
    layout->addWidget(buttons);
    // makeDialogButtons connects nothing, so the clicks are wired here. Both slots end in the
    // finished signal, which carries the result code.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    // The dialog may stay open for long, and the backend could be destroyed meanwhile; this
    // pointer then turns null.
    QPointer<Backend> backendGuard(&backend);
    // The field can still be read here, because the deletion set by WA_DeleteOnClose is deferred
    // until after this signal.
    QObject::connect(dialog, &QDialog::finished, context, [ctx, field, finish, backendGuard, email, isPt, outlivesContext](int result) {
        const QString password = field->text();
        // Trimming serves only this test: three spaces count as no password and answer false
        // without a request, while " abc " passes and keeps its spaces.
        if (result != QDialog::Accepted || password.trimmed().isEmpty() || !backendGuard || !ctx) {
            finish(false);
            return;
        }
        // Sent exactly as typed: spaces around it are part of the password.
        QObject *checkContext = outlivesContext ? static_cast<QObject *>(backendGuard.data()) : ctx.data();
        // With outlivesContext the backend itself stands in as the context object, so the check is
        // not tied to a page that may close. Only success or failure is used; the returned session
        // is not read.
        backendGuard->signInWithPassword(email, password, checkContext, [ctx, finish, isPt](Result<Session> r) {
            if (r.ok()) {
                finish(true);
                return;
            }
            // The page may have gone or been hidden while the sign-in ran, so the toast needs both
            // tests. The answer follows in either case.
            if (ctx && ctx->isVisible())
                queueToast(ctx, isPt ? QStringLiteral("Password inválida.") : QStringLiteral("Invalid password."));
            finish(false);
        });
    });
    dialog->open();
    // The buttons were told not to take the focus, so typing can start in the field at once.
    field->setFocus();
}

void showActionWarningDialog(QWidget *context, bool isPt, std::function<void(bool)> done)
{
    // Without a context there is no dialog and the callback is not called.
    if (!context)
        return;
    QPointer<QWidget> ctx(context);
    auto *dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("actionWarningDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(isPt ? QStringLiteral("Eliminar conta") : QStringLiteral("Delete account"));
    dialog->setMinimumWidth(380);
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel(isPt ? QStringLiteral("Isto vai criar um pedido de eliminação da tua conta. Após a confirmação, "
                                                  "recomendamos exportar/backups antes de avançar. Queres continuar?")
                                 : QStringLiteral("This will create a request to delete your account. We recommend "
                                                  "exporting/backups before proceeding. Continue?"),
                            dialog);
    text->setObjectName(QStringLiteral("actionWarningText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    // The way on leads to deleting the account: Enter stays on the cancel.
    QDialogButtonBox *buttons = makeDialogButtons(
        dialog,
        {{QStringLiteral("actionWarningCancel"), isPt ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"),
          QDialogButtonBox::RejectRole},
         {QStringLiteral("actionWarningContinue"), isPt ? QStringLiteral("Continuar") : QStringLiteral("Continue"),
          QDialogButtonBox::AcceptRole}},
        QStringLiteral("actionWarningCancel"));
    QPushButton *cancel = dialogButton(buttons, QStringLiteral("actionWarningCancel"));
    QPushButton *proceed = dialogButton(buttons, QStringLiteral("actionWarningContinue"));
    layout->addWidget(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(proceed, &QPushButton::clicked, dialog, &QDialog::accept);
    // Not modal, so a click beside it reaches the closer instead of being swallowed.
    new OutsideClickCloser(dialog);
    // Cancel, Escape and an outside click all arrive as a rejection; only the continue button
    // gives true.
    QObject::connect(dialog, &QDialog::finished, context, [ctx, done](int result) {
        if (ctx && done)
            done(result == QDialog::Accepted);
    });
    // show() is used because open() would make the dialog window-modal and keep clicks on its
    // parent from the closer.
    dialog->show();
    dialog->activateWindow();
}

} // namespace folvarin
