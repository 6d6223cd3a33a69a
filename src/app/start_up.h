#pragma once

#include <QStringList>

#include <optional>

namespace folvarin {

// The program's start, step by step in a fixed order. The steps are virtual so the order and the
// install hooks' early exit can be checked without a window or a backend.
class StartUp
{
public:
    virtual ~StartUp() = default;

    // Runs the steps for these command-line arguments and returns the process's exit code.
    int run(const QStringList &arguments);

    // The installer's hook arguments: the program refreshes its build information and ends.
    static bool isHookRun(const QStringList &arguments);
    // The build information's time is renewed even when the version did not change.
    static bool isForcedRefresh(const QStringList &arguments);

protected:
    virtual void initialiseUpdateFramework() = 0;          // failure ignored
    // Before the backend: a start that must not go on (the data folder in use by another window, an
    // unsafe backend address) has told the user why and gives the exit code.
    virtual std::optional<int> refuseStart() { return std::nullopt; }
    virtual void refreshBuildInfo(bool force) = 0;         // failure ignored during a hook run
    virtual void initialiseBackend() = 0;                  // restores a stored session
    virtual void startReleaseFeedFetch() = 0;              // not waited for
    virtual int startInterface() = 0;                      // the update gate around the application
};

} // namespace folvarin
