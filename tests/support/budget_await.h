#pragma once

// Waits in a test for one asynchronous backend answer (header only).

#include "test_main.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <optional>

namespace folvarin::test {

// Runs `call(context, callback)` and spins the event loop until the callback ran or time is up.
template<typename R>
std::optional<R> budgetAwait(const std::function<void(QObject *, std::function<void(R)>)> &call, int timeoutMs = kWorkWaitMs)
{
    QObject context;
    std::optional<R> out;
    call(&context, [&out](R r) { out = std::move(r); });
    const bool answered = QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    Q_UNUSED(answered);
    return out;
}

} // namespace folvarin::test
