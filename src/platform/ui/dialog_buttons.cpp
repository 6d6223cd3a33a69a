#include "platform/ui/dialog_buttons.h"

#include <QDialog>
#include <QPushButton>

namespace folvarin {

QDialogButtonBox *makeDialogButtons(QDialog *dialog, const QList<DialogButton> &buttons, const QString &defaultName,
                                    bool focusDefault)
{
    auto *box = new QDialogButtonBox(dialog);
    box->setObjectName(QStringLiteral("dialogButtons"));
    QPushButton *preferred = nullptr;
    for (const DialogButton &b : buttons) {
        // A shown box makes its first accept button the default when none is; a dialog that wants no
        // default puts its accept in the yes role, which sits in the same place.
        const QDialogButtonBox::ButtonRole role =
            defaultName.isEmpty() && b.role == QDialogButtonBox::AcceptRole ? QDialogButtonBox::YesRole : b.role;
        QPushButton *button = box->addButton(b.text, role);
        button->setObjectName(b.objectName);
        // Only the chosen button answers Enter, whichever one the focus moves to.
        button->setAutoDefault(false);
        if (b.objectName == defaultName)
            preferred = button;
    }
    if (preferred) {
        preferred->setDefault(true);
        if (focusDefault)
            preferred->setFocus();
    }
    return box;
}

QPushButton *dialogButton(const QDialogButtonBox *box, const QString &objectName)
{
    return box ? box->findChild<QPushButton *>(objectName) : nullptr;
}

} // namespace folvarin
