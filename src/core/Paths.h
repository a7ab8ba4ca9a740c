// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

/// Local paths as the panels and jobs compare and show them. Pure text: nothing here touches
/// the file system, so a folder on a mount that stopped answering cannot stall the caller.
namespace Paths {

/// Absolute, without ".", ".." and doubled slashes (relative paths are taken from the
/// working folder).
QString standardized(const QString& path);
QString standardized(const QUrl& url);
/// The enclosing folder of a standardized path; "/" for "/" itself.
QString parent(const QString& path);
/// The last component of a standardized path; "/" for the root, which has no name of its own.
QString lastComponent(const QString& path);

} // namespace Paths
