/*
 * Runs the start-up steps in order and turns the outcome into the exit code. A hook run leaves
 * early, before refuseStart(), the backend or the interface is touched. A normal run can still be
 * stopped by refuseStart(), whose code is returned as it is.
 */
#include "app/start_up.h"

#include <exception>

namespace folvarin {

namespace {
const char *const kHooks[] = {"--veloapp-install", "--veloapp-updated", "--veloapp-obsolete",
                              "--veloapp-uninstall"};
}

bool StartUp::isHookRun(const QStringList &arguments)
{
    for (const char *hook : kHooks) {
        if (arguments.contains(QLatin1String(hook)))
            return true;
    }
    return false;
}

bool StartUp::isForcedRefresh(const QStringList &arguments)
{
    // This argument is also in kHooks, so a forced refresh takes the hook path in run().
    return arguments.contains(QLatin1String("--veloapp-updated"));
}

int StartUp::run(const QStringList &arguments)
{
    const bool force = isForcedRefresh(arguments);
    try {
        initialiseUpdateFramework();
    } catch (const std::exception &) {
        // Start-up goes on; the update gate reports its own failures.
    }

    if (isHookRun(arguments)) {
        try {
            refreshBuildInfo(force);
        } catch (const std::exception &) {
        }
        // Zero is returned even when the refresh threw.
        return 0;
    }

    if (const std::optional<int> refused = refuseStart())
        return *refused;
    initialiseBackend();
    refreshBuildInfo(force);
    startReleaseFeedFetch();
    return startInterface();
}

} // namespace folvarin
