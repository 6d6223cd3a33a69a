#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <optional>
#include <utility>

namespace folvarin::bench {

// Waits on the event loop for one asynchronous answer: `call(context, callback)` starts the call;
// empty when none came within ten minutes.
template<typename R, typename Call>
std::optional<R> await(Call call)
{
    QObject ctx;
    QEventLoop loop;
    std::optional<R> out;
    call(&ctx, [&](R r) {
        out = std::move(r);
        loop.quit();
    });
    if (!out) {
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

} // namespace folvarin::bench
