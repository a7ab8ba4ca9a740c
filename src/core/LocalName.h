// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QString>

#include <optional>

/// The one gate for local paths built from names that come from elsewhere (a server's
/// listing, an archive, a search result): such a name may be anything, "../../.bashrc" or
/// "/etc/x" included. Only a plain name passes: not empty, not "." or "..", no "/" and no
/// NUL. Everything else is refused with an error that says why, never cleaned up into
/// something that may name another item.
namespace LocalName {

bool isPlain(const QString& name);
/// Nothing for a plain name; otherwise the error to report for it.
std::optional<Error> check(const QString& name);
/// `folder` + "/" + `name`; throws the error of check() when the name is not plain.
QString child(const QString& folder, const QString& name);
/// The name as it can be shown in a message: a NUL appears as "␀".
QString shown(const QString& name);

} // namespace LocalName
