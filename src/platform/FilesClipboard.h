// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

class QMimeData;

/// Files on the clipboard and in drags, in the formats the desktop's file managers read and
/// write: text/uri-list, x-special/gnome-copied-files ("copy" or "cut" and the URIs) and
/// application/x-kde-cutselection. Paths are native, so no name loses its bytes.
namespace FilesClipboard {

enum class Operation
{
    copy,
    cut,
};

struct Contents
{
    QList<QByteArray> paths;
    Operation operation = Operation::copy;
};

/// The files with what the paster is to do with them, as a file manager puts them.
QMimeData* mimeData(const QList<QByteArray>& paths, Operation operation);
/// Only the URI list, as a drag carries it.
QMimeData* dragData(const QList<QByteArray>& paths);

/// The local files in the data and what to do with them; nothing when it holds none. URIs
/// that are not local files are left out.
std::optional<Contents> read(const QMimeData* data);

/// Puts the files on the desktop's clipboard.
void put(const QList<QByteArray>& paths, Operation operation);
/// The files on the desktop's clipboard.
std::optional<Contents> current();
/// The clipboard holds files: `current()` has a value. Worked out once per clipboard change,
/// as the panel asks on every selection change. GUI thread only.
bool hasFiles();
/// After a cut has been pasted the files are elsewhere: the clipboard is cleared when it still
/// holds exactly that cut.
void clearCut(const Contents& pasted);

} // namespace FilesClipboard
