// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QString>

#include <optional>

/// The user's private temporary folder: $XDG_RUNTIME_DIR/tandro when that runtime folder
/// exists and belongs to the user, else tandro-<uid> in the system's temporary folder.
/// Checked before every use: it must be a real folder (not a link), owned by the user,
/// with mode 0700; anything else is refused rather than repaired.
namespace TempFolder {

struct Result
{
    QString path;               ///< the checked folder; empty on failure
    std::optional<Error> error; ///< why it cannot be used
    bool ok() const { return !error.has_value(); }
};

/// The private folder itself, created when missing.
Result path();
/// A subfolder of it ("TandroRemote", "TandroPreview"), created when missing and checked
/// the same way.
Result subfolder(const QString& name);

} // namespace TempFolder
