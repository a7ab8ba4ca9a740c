// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Location.h"

#include <QIcon>

/// The disks and the network: the mounted volumes with their capacities and the Network entry
/// (GVfs's folder of network shares). Nothing is made or changed here; mounting and
/// unmounting show at once, through the mount table.
class ComputerView final : public Place
{
public:
    static Location at();
    /// The icon of the Network entry, given once by whoever shows the view (a theme's icon).
    static void setNetworkIcon(const QIcon& icon);
    /// The stored form of the view as a start place.
    static QString storedName();
    /// The entry of the view that holds a place: the volume of a local folder; empty when
    /// none does.
    static QString entryFor(const Location& place);

    bool equals(const Place& other) const override;
    Capabilities capabilities() const override;

    QString displayPath() const override;
    QString title() const override;
    QString shortTitle() const override { return title(); }
    QList<Crumb> crumbs() const override;
    QString storedForm() const override { return storedName(); }
    QString itemAddress(const FileItem& item) const override { return item.path(); }
    /// "Počítač: 4 položky": volumes are entries, not folders with sizes.
    QString summary(const QList<FileItemPtr>& items, int selected) const override;

    std::optional<QPair<Location, QString>> parent() const override { return std::nullopt; }
    bool hasParent() const override { return false; }
    std::optional<Location> opened(const FileItem& item) const override;

    /// With `batches`, one batch per volume: a network volume that stopped answering holds
    /// back only what comes after it.
    Listing list(const ListOptions& options, const BatchSink& batches = {}) const override;
    void watch(DirectoryWatcher& watcher, Listing& listing) const override;

    QString removalTitle(const QList<FileItemPtr>&) const override { return QString(); }
    QStringList jobPlaces() const override { return {}; }
};
