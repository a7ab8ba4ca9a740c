// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QThreadPool;

/// The threads for work that may wait on a file system that stopped answering: folder
/// listings, volume capacities, the size check of a file being copied. A call stuck on a
/// dead network mount holds one of these threads and nothing else; the program never waits
/// for them, not even when it ends.
namespace BackgroundPool {

QThreadPool* instance();

} // namespace BackgroundPool
