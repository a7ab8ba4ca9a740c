// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SettingsNotifier.h"

// Hands out one process-wide object whose signal tells connected receivers that settings changed.
SettingsNotifier& SettingsNotifier::instance()
{
    static SettingsNotifier notifier;
    return notifier;
}

void SettingsNotifier::post() { Q_EMIT instance().tandroSettingsChanged(); }
