// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/NetworkFailure.h"
#include "remote/RemoteConfig.h"

#include <optional>

/// The program's words for what curl, ssh and sftp say when they fail.
namespace RemoteErrors {

/// What a tool's text means, when the program has words for it: curl's exit code in
/// "curl: (N) …", or the messages of ssh and sftp.
std::optional<NetworkFailure> classify(const QString& toolText);

/// The error for a failed run: the program's words with the tool's text as the detail, or
/// the tool's text alone where no words fit.
RemoteError worded(const QString& toolText);

/// The same for one item of a batch, named in front: "„a/b.txt“: …".
RemoteError forItem(const QString& path, const QString& toolText);

} // namespace RemoteErrors
