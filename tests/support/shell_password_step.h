/*
 * Lets a test wait for the password prompt, read its message and answer it, finding the dialog and
 * its children by object name. answerPassword() waits for the prompt itself, while
 * passwordDialogMessage() looks only once.
 */
#pragma once

#include "shell_ui_helpers.h"

#include <QLabel>
#include <QLineEdit>

namespace folvarin::test {

// The account-password prompt before a destructive action.
inline bool passwordDialogShown(int timeoutMs = kWorkWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    // qWait keeps the event loop running, so the dialog can open meanwhile. With a timeout of 0
    // this is a single look.
    while (!visibleDialog(QStringLiteral("passwordConfirmationDialog")) && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return visibleDialog(QStringLiteral("passwordConfirmationDialog")) != nullptr;
}

inline QString passwordDialogMessage()
{
    // Gives an empty text when the dialog or its label is not there.
    QDialog *d = visibleDialog(QStringLiteral("passwordConfirmationDialog"));
    auto *l = d ? d->findChild<QLabel *>(QStringLiteral("passwordConfirmationMessage")) : nullptr;
    return l ? l->text() : QString();
}

// Types `password` and confirms; with an empty text it cancels instead.
inline bool answerPassword(const QString &password)
{
    if (!passwordDialogShown())
        return false;
    QDialog *d = visibleDialog(QStringLiteral("passwordConfirmationDialog"));
    if (password.isEmpty())
        return answerDialog(QStringLiteral("passwordConfirmationDialog"), QStringLiteral("passwordConfirmationCancel"));
    auto *field = d->findChild<QLineEdit *>(QStringLiteral("passwordConfirmationField"));
    if (!field)
        return false;
    field->setText(password);
    return answerDialog(QStringLiteral("passwordConfirmationDialog"), QStringLiteral("passwordConfirmationConfirm"));
}

} // namespace folvarin::test
