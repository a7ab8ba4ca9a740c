// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

/// Names of an SFTP server that are not valid UTF-8, kept as their bytes. sftp prints such a
/// byte (and a control character) as "\ooo"; the name is read back into its bytes, and a
/// byte that is no UTF-8 is held as U+DC80 + byte (a lone surrogate, never a real
/// character) so that the batch line of a later command carries the same bytes again.
namespace SftpNames {

/// Whether a printed name holds a "\ooo" escape.
bool hasEscapes(const QString& printed);
/// The name with every "\ooo" turned back into its byte.
QString unescape(const QString& printed);
/// UTF-8, with the held bytes given back as themselves: what sftp reads in a batch line.
QByteArray encode(const QString& text);
/// UTF-8 text; every byte that is not part of valid UTF-8 held as U+DC80 + byte.
QString decode(const QByteArray& bytes);
/// Whether the text holds such a byte: a name that has no text of its own.
bool holdsBytes(const QString& text);

} // namespace SftpNames
