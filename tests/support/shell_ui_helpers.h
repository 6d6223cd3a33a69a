#pragma once

#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QtTest>

namespace folvarin::test {

// The visible dialog called `objectName` anywhere in the application, or null.
inline QDialog *visibleDialog(const QString &objectName)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName))
            return d;
    }
    return nullptr;
}

// Waits for the dialog and presses its button `buttonName`; false when either is missing.
inline bool answerDialog(const QString &dialogName, const QString &buttonName, int timeoutMs = kWorkWaitMs)
{
    QDialog *d = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (!(d = visibleDialog(dialogName)) && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    if (!d)
        return false;
    auto *button = d->findChild<QAbstractButton *>(buttonName);
    if (!button)
        return false;
    button->click();
    return true;
}

// Waits until no dialog called `objectName` is visible.
inline bool noDialog(const QString &objectName, int timeoutMs = kWorkWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (visibleDialog(objectName) && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !visibleDialog(objectName);
}

} // namespace folvarin::test
