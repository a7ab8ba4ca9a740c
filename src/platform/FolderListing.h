// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "core/FileItem.h"

#include <QList>

#include <functional>
#include <optional>

/// One pass over a folder: one FileItem per entry, in the file system's order.
struct FolderListing
{
    QList<FileItemPtr> items;
    std::optional<Error> error; ///< set when the folder could not be read; items are then empty

    /// Reads the folder once (readdir, no recursion); the entries' attributes are read by
    /// several threads at once. Hidden entries (names beginning with ".") are skipped unless
    /// `showHidden`. Any thread: the items' lazy values (icon, last opened) are filled in
    /// later, on the GUI thread, by whoever shows them.
    static FolderListing read(const QString& folder, bool showHidden);
    /// The same for a folder path in the file system's bytes; entries keep their names' bytes.
    static FolderListing read(const QByteArray& folder, bool showHidden);
    /// The same, handing the items to `batch` as they are read, `batchSize` at a time (the
    /// last batch may be smaller); the error when the folder could not be read.
    static std::optional<Error> read(const QByteArray& folder, bool showHidden, qsizetype batchSize,
                                     const std::function<void(QList<FileItemPtr>&& batch)>& batch);
};
