// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

/// Extended attributes of one item, never following a symbolic link (the l*xattr calls).
/// Paths are in the file system's encoding (QFile::encodeName).
namespace ExtendedAttributes {

/// The attribute names; empty when there are none or the file system has no attributes.
QList<QByteArray> names(const char* path);
/// The value, or nothing when the attribute is absent or cannot be read (errno tells).
std::optional<QByteArray> value(const char* path, const char* name);
/// 0 on success, else the errno value.
int set(const char* path, const char* name, const QByteArray& value);
/// 0 on success (also when the attribute was not there), else the errno value.
int remove(const char* path, const char* name);

} // namespace ExtendedAttributes
