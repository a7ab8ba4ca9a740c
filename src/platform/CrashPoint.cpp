// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CrashPoint.h"

#include <QByteArray>

#include <csignal>
#include <unistd.h>

// Ends the process at a named step, with no handlers or destructors run.
void crashPoint(const char* step)
{
    // Read once, on the first call; later changes go unseen.
    static const QByteArray wanted = qgetenv("TANDRO_CRASH_AT");
    if (!wanted.isEmpty() && wanted == step)
        ::kill(::getpid(), SIGKILL);
}
