/*
 * Answers for a program that has no installer: never a bundle, never an update, and an error text
 * when asked to apply one.
 */
#include "platform/updates/no_update_framework.h"

#include <QTimer>

namespace folvarin {

bool NoUpdateFramework::initialise(QString *error)
{
    if (error)
        error->clear();
    return true;
}

bool NoUpdateFramework::isInstalledBundle() const
{
    return false;
}

void NoUpdateFramework::checkForUpdates(const QString &, QObject *context, CheckCallback done)
{
    // Even with no delay the answer goes through the event loop, so the callback runs after this
    // call returns.
    QTimer::singleShot(0, context, [done = std::move(done)] {
        if (done)
            done(false, QString());
    });
}

void NoUpdateFramework::applyAndRestart(const QString &, QObject *context, ApplyCallback done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] {
        if (done)
            done(QStringLiteral("Não existe um instalador para aplicar atualizações."));
    });
}

} // namespace folvarin
