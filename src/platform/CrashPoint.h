// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// Test-only in effect: a process started with TANDRO_CRASH_AT set to a step's name kills
/// itself with SIGKILL on reaching that step, so tests can see what a crash there leaves on
/// disk. Without the variable nothing happens.
void crashPoint(const char* step);
