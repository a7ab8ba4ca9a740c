// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "core/FileItem.h"

#include <optional>

/// Whether a command may act on a server's entry by the name its listing gave. The server is
/// asked for the folder's path and that name: "../x" or "a/b" would name another item than
/// the row shows (outside the folder shown), a line break would split the tool's command in
/// two, and on FTP, whose names are read as text, a name with bytes that are no UTF-8 (shown
/// as U+FFFD) would name another file, or none.
namespace ServerName {

/// Nothing for an entry a command may use (and for an item that is not a server's);
/// otherwise the error that says why, naming the entry.
std::optional<Error> refusal(const FileItem& item);

} // namespace ServerName
