// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"
#include "location/Location.h"

#include <QByteArray>
#include <QList>

class QMimeData;

/// The rules of a panel's drags and drops: which drops the place shown takes, where the items
/// would go and as what, and what a drag out of it carries. Decided from the place and its
/// rows alone; nothing moves here (the panel carries a drop out as a job).
namespace PanelDrops {

/// What a drop would do: the operation (IgnoreAction when refused), the row it targets (-1
/// for the panel as a whole) and the local folder the items would go to (empty for a place
/// away from this computer, whose folder row or own folder takes an upload).
struct Proposal
{
    Qt::DropAction action = Qt::IgnoreAction;
    int row = -1;
    QByteArray destination;
};

/// The local files `data` carries, in the file system's bytes.
QList<QByteArray> droppedPaths(const QMimeData* data);
/// A drop of `data` on `place`, over the row `row` whose item is `target` (null between rows,
/// below them or on a header), the source allowing `allowed` with `modifiers` held (Ctrl asks
/// for a copy).
Proposal validate(const Location& place, const QMimeData* data, int row, const FileItemPtr& target,
                  Qt::DropActions allowed, Qt::KeyboardModifiers modifiers);
/// What a drag of `items` out of `place` carries: one file URI per item; null when nothing can
/// be dragged from there (the computer view, a server) or there is nothing to drag.
QMimeData* dragData(const Location& place, const QList<FileItemPtr>& items);
/// Every item already lies directly in the folder: moving them there would do nothing.
bool allDirectlyIn(const QList<QByteArray>& paths, const QByteArray& folder);

} // namespace PanelDrops
