// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Location.h"

#include <QByteArray>

/// A folder of this computer, by its path in the file system's bytes (absolute, clean), so a
/// name that is not valid UTF-8 keeps its bytes. Its changes are single system calls made at
/// once; removal goes to the freedesktop Trash.
class LocalFolder final : public Place
{
public:
    explicit LocalFolder(QByteArray path);
    static Location at(const QByteArray& path) { return Location(std::make_shared<LocalFolder>(path)); }

    const QByteArray& path() const { return folder; }
    /// The name an item goes by in messages: a mounted share's folder by the share's name,
    /// the root by its path.
    static QString shownName(const QByteArray& path);

    bool equals(const Place& other) const override;
    Capabilities capabilities() const override;

    QString displayPath() const override;
    QString title() const override;
    QString shortTitle() const override { return shownName(folder); }
    QList<Crumb> crumbs() const override;
    QString storedForm() const override { return displayPath(); }
    QByteArray localFolder() const override { return folder; }
    /// The folder; a folder of a mounted SMB share as its smb:// address, which mounts it again.
    std::optional<HotlistEntry> hotlistEntry() const override;
    QString itemAddress(const FileItem& item) const override { return item.path(); }

    std::optional<QPair<Location, QString>> parent() const override;
    bool hasParent() const override { return true; } // above the root are the disks
    std::optional<Location> opened(const FileItem& item) const override;

    Listing list(const ListOptions& options, const BatchSink& batches = {}) const override;
    void watch(DirectoryWatcher& watcher, Listing& listing) const override;

    ChangeWork makeFolder(const QString& name, const QSet<QString>& taken) const override;
    std::optional<Error> refusesRename(const FileItem& item, const QString& entered,
                                       const QSet<QString>& names) const override;
    ChangeWork rename(const FileItem& item, const QString& entered) const override;
    QString removalTitle(const QList<FileItemPtr>& items) const override;
    RemovalWork remove(const QList<FileItemPtr>& items) const override;
    QStringList jobPlaces() const override;

    /// How many items a listing hands to its BatchSink at a time.
    static constexpr qsizetype batchSize = 4096;

private:
    QByteArray folder;
};
