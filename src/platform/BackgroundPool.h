// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

/// The threads for work that may wait on a file system or server that stopped answering:
/// folder listings, volume capacities, the size check of a file being copied, jobs. A call
/// stuck on a dead network mount holds one of these threads and nothing else; the program
/// never waits for them, not even when it ends. Qt's global pool is never used for such work.
namespace BackgroundPool {

QThreadPool* instance();

/// Runs `work` on a pool thread, then `then` with its result on the GUI thread, unless
/// `context` (when given) is gone by then.
template <typename Work, typename Then> void run(QObject* context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work&>;
    struct Task
    {
        Work work;
        Then then;
        QPointer<QObject> guard;
        bool guarded;
    };
    auto task = std::make_shared<Task>(Task{std::move(work), std::move(then), context, context != nullptr});
    instance()->start([task] {
        if constexpr (std::is_void_v<Result>) {
            task->work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [task] {
                    if (!task->guarded || task->guard)
                        task->then();
                },
                Qt::QueuedConnection);
        } else {
            auto result = std::make_shared<Result>(task->work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [task, result] {
                    if (!task->guarded || task->guard)
                        task->then(std::move(*result));
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace BackgroundPool
