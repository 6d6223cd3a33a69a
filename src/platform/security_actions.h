#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace folvarin {

class Backend;

// Before a destructive action: asks for the account password again and answers true only when a
// fresh sign-in with it succeeds. Without a signed-in e-mail it answers false at once, showing
// nothing. `done` runs only while `context` lives, unless `outlivesContext`: then, once the user has
// confirmed, the check runs to its end and `done` runs even when `context` has gone meanwhile (it
// must then touch nothing of it).
void requirePasswordConfirmation(QWidget *context, Backend &backend, bool isPt, const QString &messageEn,
                                 const QString &messagePt, std::function<void(bool)> done,
                                 bool outlivesContext = false);

// The warning before an account-deletion request; true only when the user chose to continue.
void showActionWarningDialog(QWidget *context, bool isPt, std::function<void(bool)> done);

} // namespace folvarin
