// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

/// Paths as the file system holds them: bytes, not text. A name that is not valid UTF-8
/// ("caf\xe9.txt") turns into replacement characters as a QString and cannot be found
/// again through it; its bytes travel from readdir to every system call unchanged.
namespace NativePath {

/// The exact bytes of a file URL's path (percent-encoding decoded byte by byte).
QByteArray fromUrl(const QUrl& url);
/// A file URL that keeps every byte of the path.
QUrl toUrl(const QByteArray& path);
/// Without ".", ".." and doubled or trailing slashes.
QByteArray clean(const QByteArray& path);
/// Absolute (against the working folder) and clean.
QByteArray absolute(const QByteArray& path);
/// For showing: undecodable bytes become replacement characters.
QString display(const QByteArray& path);
/// The last component ("/a/b" gives "b"; the root gives "/").
QByteArray fileName(const QByteArray& path);
/// `folder` + "/" + `name`, without doubling the root's slash.
QByteArray child(const QByteArray& folder, const QByteArray& name);
/// The bytes of a name edited as text: `original` shown as a QString and changed to
/// `edited`. The parts the user did not touch keep their bytes (also those that are no valid
/// UTF-8); the changed part is UTF-8. Nothing when the changed part holds a replacement
/// character, whose bytes cannot be known.
std::optional<QByteArray> editedName(const QByteArray& original, const QString& edited);

} // namespace NativePath
