#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace folvarin {

// How long a message stays.
inline constexpr int kToastDurationMs = 4000;
// The input pages' answers to "save now": a success is brief, a failure stays a little longer.
inline constexpr int kSavedToastMs = 2000;
inline constexpr int kNotSavedToastMs = 3000;

// A one-line snack message at the bottom of the context's window for about 4 s (or `durationMs`). It
// replaces the message on screen and any waiting; it does nothing when the context is not visible.
void showToast(QWidget *context, const QString &text, int durationMs = kToastDurationMs);

// How long a message with an action (an undo) stays.
inline constexpr int kActionToastMs = 6000;

// A message with a button (`actionText`, "Anular" / "Undo") that runs `action` once and closes it.
// The button goes when the message is replaced or times out, and when `context` goes; the whole
// message goes when `context` is hidden (its page covered by another, left or closed).
void showToastWithAction(QWidget *context, const QString &text, const QString &actionText,
                         std::function<void()> action, int durationMs = kActionToastMs);

// Shows the message after the one on screen (and any already waiting) instead of replacing it.
void queueToast(QWidget *context, const QString &text);

// The text on screen in `window` (or the window of the widget given); empty when none.
QString currentToastText(QWidget *window);
// Messages waiting behind the one on screen.
int pendingToastCount(QWidget *window);
// How long the message on screen was given, in ms; 0 when none.
int currentToastDurationMs(QWidget *window);
// The action button of the message on screen (objectName "toastAction"), or null when it has none.
QAbstractButton *currentToastAction(QWidget *window);

} // namespace folvarin
