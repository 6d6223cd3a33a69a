/*
 * Builds the yes/no question box and turns however it ends into one bool for the caller. It opens
 * the box without waiting, so the answer arrives later through the callback.
 */
#include "planning/pessoal_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace folvarin {

QMessageBox *PessoalDialogs::ask(QWidget *parent, const QString &objectName, const QString &title,
                                 const QString &text, const QString &noText, const QString &yesText,
                                 std::function<void(bool)> answer, bool destructive)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    // Without an icon.
    box->setIcon(QMessageBox::NoIcon);
    QPushButton *no = box->addButton(noText, QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("dialogNo"));
    QPushButton *yes = box->addButton(yesText, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("dialogYes"));
    // A question whose yes destroys something keeps Enter on its no.
    box->setDefaultButton(destructive ? no : yes);
    box->setEscapeButton(no);
    // With no parent there is no window to block, so the whole application is blocked instead.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The clicked button is compared, since result codes are opaque for custom buttons.
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, answer]() {
        if (answer)
            answer(box->clickedButton() == yes);
    });
    box->open();
    return box;
}

} // namespace folvarin
