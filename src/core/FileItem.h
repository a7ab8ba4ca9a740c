// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FinderTag.h"

#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

class DateFormatter;

/// The panel's columns; the raw value is the column id, sort key and stored hidden id.
enum class ColumnID
{
    name,
    size,
    modified,
    permissions,
    tags,
    created,
    kind,
    opened
};

namespace Columns {
QString rawValue(ColumnID column);
std::optional<ColumnID> fromRaw(const QString& raw);
/// All eight, in the order used for setup, the column menu and reset.
const std::array<ColumnID, 8>& all();
} // namespace Columns

/// Decimal byte counts as a file browser shows them, in the language in force.
class ByteCountFormatter
{
public:
    QString string(qint64 bytes) const;
};

/// An immutable snapshot of one listed entry (file, folder, link, volume or remote entry).
/// Shared by pointer between a panel's items, its rows and running jobs. Only the icon
/// and the last-opened date fill in later, once, on the GUI thread.
class FileItem
{
public:
    /// Reads the entry at `url` (one statx; the link's target only for is-directory).
    explicit FileItem(const QUrl& url, const std::optional<QString>& displayName = std::nullopt,
                      const std::optional<QString>& kindOverride = std::nullopt,
                      std::optional<qint64> sizeOverride = std::nullopt, const QIcon& icon = QIcon());
    /// The same for a local path; a listing uses this, so no URL is made per entry.
    explicit FileItem(const QString& localPath, const std::optional<QString>& displayName = std::nullopt,
                      const std::optional<QString>& kindOverride = std::nullopt,
                      std::optional<qint64> sizeOverride = std::nullopt, const QIcon& icon = QIcon());

    /// The same for a path in the file system's bytes, as a folder listing reads it: a name
    /// that is not valid UTF-8 keeps its bytes for every later system call.
    explicit FileItem(const QByteArray& nativePath);

    /// A server entry: nothing is read from the local file system.
    struct RemoteFields
    {
        QUrl url;
        QString name;
        QString remotePath;
        bool isDirectory = false;
        bool isSymlink = false;
        std::optional<qint64> size;
        QDateTime modified;
        QString kind;
        QString permissions;
        QIcon icon;
    };
    explicit FileItem(const RemoteFields& fields);

    QString name;
    bool isDirectory = false;
    bool isPackage = false; ///< always false on Linux
    bool isSymlink = false;
    bool isFolderLike = false;
    std::optional<qint64> size;
    QDateTime modified; ///< invalid when absent; local items hold UTC (toLocalTime() for calendar days)
    QDateTime created;  ///< invalid when absent (no birth time recorded); UTC like modified
    QString kind;
    QString permissions;
    QList<FinderTag> tags;
    QIcon iconOverride;
    std::optional<QString> remotePath;

    /// A file URL for local items (keeping every byte of the path), the display URL for
    /// remote entries.
    QUrl url() const;
    /// The local path as text, for showing; empty for remote entries.
    const QString& path() const { return localPath; }
    /// The local path in the file system's bytes: what every system call on the item takes.
    QByteArray nativePath() const;

    /// 16 × 16 icon, computed on first use. GUI thread only.
    QIcon icon() const;
    /// Drops the icon computed by icon(), so that the item holds nothing of the GUI thread's
    /// and can be released on any thread. GUI thread only.
    void forgetIcon() const;
    /// The access time, read on first use; invalid when absent. GUI thread only.
    QDateTime lastOpened() const;

    QString text(ColumnID column) const;

    /// What a column sorts by: the number first, then the text, which collates as file
    /// names do (Collation) except for literal columns (permissions: code unit by code unit).
    struct SortKey
    {
        qint64 number = 0;
        QString text;
    };
    SortKey sortKey(ColumnID column) const;
    static bool collatesText(ColumnID column) { return column != ColumnID::permissions; }
    /// <0 when a goes before b in ascending order, 0 when the same, >0 otherwise; the order
    /// of the sort keys above.
    static int compare(const FileItem& a, const FileItem& b, ColumnID column);
    /// "drwxr-xr-x"; empty when the attributes cannot be read. Never follows links.
    static QString permissionString(const QString& path, bool isDirectory, bool isSymlink);

    static const ByteCountFormatter& sizeFormatter();
    /// The date columns' formatter; replaced as a whole when the date format changes.
    static const DateFormatter& dateFormatter();
    static void setDateFormatter(std::unique_ptr<DateFormatter> formatter);

private:
    void read(const QByteArray& native, const std::optional<QString>& displayName,
              const std::optional<QString>& kindOverride, std::optional<qint64> sizeOverride);

    // Set only when the text path cannot give the bytes back (a name that is no UTF-8).
    QByteArray undecodablePath;
    // A path instead of a QUrl: a listing holds 100 000 items and a QUrl costs ~250 bytes more.
    QString localPath;
    QUrl remoteUrl;
    mutable QIcon cachedIcon;
    mutable bool iconLoaded = false;
    mutable bool lastOpenedLoaded = false;
    mutable QDateTime cachedLastOpened;
};

using FileItemPtr = std::shared_ptr<const FileItem>;
