#pragma once

#include "test_main.h"

#include <QSignalSpy>

namespace folvarin::test {

// True once `spy` has recorded `count` signals, those already caught included; only a test that
// fails waits the whole `timeoutMs`.
inline bool awaitSignal(QSignalSpy &spy, int count = 1, int timeoutMs = kWorkWaitMs)
{
    while (spy.count() < count) {
        if (!spy.wait(timeoutMs))
            return spy.count() >= count;
    }
    return true;
}

} // namespace folvarin::test
