/*
 * Replays the outcome a test chose for checking and applying updates, from the event loop after
 * answerDelayMs. URLs are recorded ahead of the hang test, so a call that never answers still
 * shows up.
 */
#include "startup_fake_update_framework.h"

#include <QTimer>

namespace folvarin::test {

bool FakeUpdateFramework::initialise(QString *error)
{
    ++initialiseCalls;
    if (!initialiseOk && error)
        *error = failure;
    return initialiseOk;
}

void FakeUpdateFramework::checkForUpdates(const QString &baseUrl, QObject *context, CheckCallback done)
{
    checkUrls.append(baseUrl);
    if (check == Check::Hang)
        return;
    // Copied now, so that a test may change the script for the next call while this answer is
    // pending.
    const Check mode = check;
    const QString text = failure;
    QTimer::singleShot(answerDelayMs, context, [mode, text, done] {
        // A false flag has two meanings, told apart by the text: with text the check failed, with
        // an empty one there is no update.
        if (mode == Check::Fail)
            done(false, text);
        else
            done(mode == Check::UpdateAvailable, QString());
    });
}

void FakeUpdateFramework::applyAndRestart(const QString &baseUrl, QObject *context, ApplyCallback done)
{
    applyUrls.append(baseUrl);
    if (apply == Apply::Hang)
        return;
    const Apply mode = apply;
    const QString text = failure;
    QTimer::singleShot(answerDelayMs, context, [mode, text, done] {
        done(mode == Apply::Fail ? text : QString());
    });
}

} // namespace folvarin::test
