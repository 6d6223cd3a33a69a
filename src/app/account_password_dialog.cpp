/*
 * Builds a modal form with three password lines and a Cancel/Save row, and gives the typed text
 * back through plain getters. The constructor makes its fields through addField, then hangs one
 * eye action on the first of them; triggering it flips m_visible through setPasswordsVisible,
 * which applies one echo mode to all three. Nothing is compared or sent here: Save only accepts
 * the dialog, and the texts stay readable afterwards.
 */
#include "app/account_password_dialog.h"

#include "platform/ui/dialog_buttons.h"

#include "app/account_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// Hidden text shows each character as "•" whatever the style would use.
class BulletStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint is answered with a Unicode code point, here that of the bullet; other hints go
        // on to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

AccountPasswordDialog::AccountPasswordDialog(bool isPt, QWidget *parent)
    : QDialog(parent)
    , m_isPt(isPt)
{
    setObjectName(QStringLiteral("accountPasswordDialog"));
    setWindowTitle(isPt ? QStringLiteral("Alterar palavra-passe") : QStringLiteral("Change password"));
    setModal(true);
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // addField places its widgets through layout(), so the layout must be set before this call.
    // The order of the three calls is the order on screen.
    m_current = addField(isPt ? QStringLiteral("Password atual") : QStringLiteral("Current password"),
                         QStringLiteral("currentPasswordField"));
    m_new = addField(isPt ? QStringLiteral("Nova password") : QStringLiteral("New password"),
                     QStringLiteral("newPasswordField"));
    m_confirm = addField(isPt ? QStringLiteral("Confirmar nova password") : QStringLiteral("Confirm new password"),
                         QStringLiteral("confirmPasswordField"));

    m_toggle = new QAction(this);
    m_toggle->setObjectName(QStringLiteral("passwordVisibilityToggle"));
    m_current->addAction(m_toggle, QLineEdit::TrailingPosition);
    connect(m_toggle, &QAction::triggered, this, [this] { setPasswordsVisible(!m_visible); });
    // Needs the three fields and the action to exist already. It also gives the action its first
    // icon and tooltip.
    setPasswordsVisible(false);

    auto *tip = new QLabel(isPt ? QStringLiteral("Dica: usa pelo menos 8 caracteres.")
                                : QStringLiteral("Tip: use at least 8 characters."),
                           this);
    tip->setObjectName(QStringLiteral("passwordTip"));
    QFont tf = tip->font();
    tf.setPointSizeF(tf.pointSizeF() * 0.85);
    tip->setFont(tf);
    tip->setForegroundRole(QPalette::PlaceholderText);
    layout->addSpacing(4);
    layout->addWidget(tip);

    QDialogButtonBox *buttons = makeDialogButtons(
        this,
        {{QStringLiteral("passwordCancel"), isPt ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"),
          QDialogButtonBox::RejectRole},
         {QStringLiteral("passwordSave"), isPt ? QStringLiteral("Guardar") : QStringLiteral("Save"),
          QDialogButtonBox::AcceptRole}},
        QString(), false);
    // Found again by the names given in the list above, so the strings must stay the same in both
    // places.
    m_cancel = dialogButton(buttons, QStringLiteral("passwordCancel"));
    m_save = dialogButton(buttons, QStringLiteral("passwordSave"));
    layout->addSpacing(8);
    layout->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() closes the dialog whatever the fields hold; empty or unequal entries come back as
    // typed.
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
}

QLineEdit *AccountPasswordDialog::addField(const QString &label, const QString &name)
{
    auto *caption = new QLabel(label, this);
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    auto *style = new BulletStyle;
    // setStyle() does not take ownership, so the field is made the parent and the style is deleted
    // with it.
    style->setParent(field);
    field->setStyle(style);
    caption->setBuddy(field);
    layout()->addWidget(caption);
    layout()->addWidget(field);
    return field;
}

void AccountPasswordDialog::setPasswordsVisible(bool visible)
{
    m_visible = visible;
    const QLineEdit::EchoMode mode = visible ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit *f : {m_current, m_new, m_confirm})
        f->setEchoMode(mode);
    const QColor c = m_current->palette().color(QPalette::Text);
    // Icon and tooltip tell what the next click does: while the text is visible they are EyeOff
    // and "Hide".
    m_toggle->setIcon(AccountIcons::icon(visible ? AccountIcons::EyeOff : AccountIcons::Eye, c, 20));
    m_toggle->setToolTip(m_isPt ? (visible ? QStringLiteral("Esconder") : QStringLiteral("Mostrar"))
                                : (visible ? QStringLiteral("Hide") : QStringLiteral("Show")));
}

// text() returns the real characters even while bullets are shown, with no blanks trimmed.
QString AccountPasswordDialog::currentPassword() const { return m_current->text(); }
QString AccountPasswordDialog::newPassword() const { return m_new->text(); }
QString AccountPasswordDialog::confirmation() const { return m_confirm->text(); }

} // namespace folvarin
