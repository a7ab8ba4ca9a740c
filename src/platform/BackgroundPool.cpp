// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundPool.h"

#include <QThreadPool>

namespace BackgroundPool {

QThreadPool* instance()
{
    // Never deleted: destroying a pool waits for its threads, and a thread blocked in a
    // system call on a dead mount would keep the program from ending.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        // Room for a few stuck calls besides the ones that answer.
        p->setMaxThreadCount(16);
        return p;
    }();
    return pool;
}

} // namespace BackgroundPool
