// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileItem.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <chrono>

/// What the preview window shows for one file: a picture, the start of a text, the first
/// pages of a PDF, or, for folders and everything else, the item itself (icon, name, size,
/// kind). Read on a worker thread, so a slow disk never stops the window.
struct QuickLookContent
{
    enum class Kind
    {
        image,
        text,
        pdf,
        item,
    };

    Kind kind = Kind::item;
    /// The previewed entry; its icon and texts stand for anything that is not shown itself.
    FileItemPtr item;
    /// The picture, or the rendered PDF pages, no larger than asked for.
    QList<QImage> images;
    /// The PDF's page count (only the first pages are rendered).
    int pageCount = 0;
    /// The start of a text file, decoded as UTF-8, or as Latin-1 when it is not UTF-8.
    QString text;
    /// The text file is longer than what is shown.
    bool truncated = false;

    /// How much of a text file is read.
    static constexpr qint64 textLimit = 256 * 1024;
    /// How many PDF pages are rendered.
    static constexpr int pdfPages = 5;

    /// Reads the entry at `nativePath` (the file system's bytes, so any name is read as it is);
    /// pictures and pages are scaled to fit `fit` (keeping their proportions). Any thread.
    static QuickLookContent read(const QByteArray& nativePath, QSize fit);
    static QuickLookContent read(const QString& path, QSize fit);

    /// What a folder holds, everything below it counted (links are not followed).
    struct FolderCount
    {
        qint64 items = 0;
        qint64 bytes = 0;
        bool complete = true; ///< false when the time ran out first
    };
    /// Counts the folder's contents, giving up after `limit` with what it has. Any thread.
    static FolderCount countFolder(const QByteArray& nativePath, std::chrono::milliseconds limit);
    /// "12 položek, celkem 3,4 MB", or what was counted before the time ran out.
    static QString folderSummary(const FolderCount& count);
};
