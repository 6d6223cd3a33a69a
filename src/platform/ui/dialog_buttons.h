#pragma once

#include <QDialogButtonBox>
#include <QList>
#include <QString>

class QDialog;
class QPushButton;

namespace folvarin {

struct DialogButton {
    QString objectName;
    QString text;
    QDialogButtonBox::ButtonRole role = QDialogButtonBox::AcceptRole;
};

// The buttons of a dialog in the platform's order (by their roles). `defaultName` names the button that
// Enter presses: the dialog's own action, or its cancel when that action destroys something. A dialog
// without fields (`focusDefault`) also opens with the focus on it. The caller connects the buttons.
QDialogButtonBox *makeDialogButtons(QDialog *dialog, const QList<DialogButton> &buttons, const QString &defaultName,
                                    bool focusDefault = true);

// The button of `box` called `objectName`, or null.
QPushButton *dialogButton(const QDialogButtonBox *box, const QString &objectName);

} // namespace folvarin
