#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace folvarin {

// The pool for work that may last seconds or minutes, or wait on a disk (a folder move, a listing,
// a key derivation, a backup read): of its own, so that Qt's global pool stays free for short work,
// and wide, so that one long job does not make the next one queue behind it.
QThreadPool *longWorkPool();

// Gives the calling thread a lower share of the processor than the window's thread, for good: a
// helper that reads documents while a frame is drawn takes what the window leaves. Only raises the
// thread's niceness (lowering it back needs a privilege), so it is for threads of one job.
void yieldToTheWindow();

// Runs `work` on the long-work pool and hands its result to `done` on the window's thread, and only
// while `context` lives. The work must not touch widgets or the context.
template<typename Work, typename Done>
void runInBackground(QObject *context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    longWorkPool()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace folvarin
