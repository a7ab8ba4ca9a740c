// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelListing.h"

#include "core/Localization.h"
#include "core/Paths.h"
#include "platform/FolderListing.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFileInfo>

namespace PanelListing {

ListingWork folder(const QString& path, bool showHidden, Missing missing)
{
    const QString home = Paths::standardized(QDir::homePath());
    return [path, showHidden, missing, home] {
        QString target = path;
        if (missing == Missing::home && !QFileInfo::exists(target))
            target = home;
        FolderListing listing = FolderListing::read(target, showHidden);
        if (listing.error && missing == Missing::nearestAncestor) {
            QString up = Paths::parent(target);
            while (up != QLatin1String("/") && !QFileInfo::exists(up))
                up = Paths::parent(up);
            if (up == target)
                return ListingResult{
                    ListingResult::Outcome::unchanged, PanelLocation::folder(target), {}, {}};
            target = up;
            listing = FolderListing::read(target, showHidden);
        }
        if (listing.error)
            return ListingResult{
                ListingResult::Outcome::failed, PanelLocation::folder(target), {}, listing.error};
        return ListingResult{
            ListingResult::Outcome::listed, PanelLocation::folder(target), std::move(listing.items), {}};
    };
}

ListingWork computer(const QIcon& networkIcon)
{
    // Translated here: the language is fixed, and L is safe on any thread anyway.
    const QString networkVolume = L(u"Síťový svazek");
    const QString network = L(u"Síť");
    return [networkIcon, networkVolume, network] {
        QList<FileItemPtr> items;
        // The capacities come from statvfs, which waits for a network mount to answer.
        for (const Volume& volume : Volumes::mounted())
            items.append(std::make_shared<const FileItem>(
                volume.mountPoint, volume.name, volume.isNetwork ? networkVolume : QStringLiteral("Disk"),
                volume.capacity));
        if (const std::optional<QString> folder = Volumes::networkFolder())
            items.append(
                std::make_shared<const FileItem>(*folder, network, network, std::nullopt, networkIcon));
        return ListingResult{ListingResult::Outcome::listed, PanelLocation::computer(), std::move(items), {}};
    };
}

} // namespace PanelListing
