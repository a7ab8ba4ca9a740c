// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelListing.h"

#include "core/Localization.h"
#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Packs the reading of a local folder or of the computer view into closures that can run later on
// another thread. The factory functions collect the home path, the translated texts and the icon
// up front and copy them into the closure, which then makes the file system calls and returns one
// ListingResult. A folder's closure settles the target path first, reads it, falls back to an
// ancestor if asked, and opens the watch last. The existence test follows links, so a dangling
// link counts as absent.
bool exists(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0;
}

} // namespace

namespace PanelListing {

ListingWork folder(const QByteArray& path, bool showHidden, Missing missing, bool followLink)
{
    const QByteArray home = NativePath::absolute(QFile::encodeName(QDir::homePath()));
    return [path, showHidden, missing, followLink, home] {
        QByteArray target = path;
        if (followLink) {
            // Given a null buffer, realpath allocates the result, hence the free after the copy.
            // If it fails, the target stays the path as given.
            if (char* real = ::realpath(path.constData(), nullptr)) {
                target = real;
                ::free(real);
            }
        }
        // Only absence leads to home: a start folder that exists but cannot be read still ends as
        // failed below.
        if (missing == Missing::home && !exists(target))
            target = home;
        FolderListing listing = FolderListing::read(target, showHidden);
        if (listing.error && missing == Missing::nearestAncestor) {
            QByteArray up = FileIdentity::folderOf(target);
            // With /a/b/c gone, /a/b gone and /a present, this goes from /a/b to /a and stops. "/"
            // ends the walk untested.
            while (up != "/" && !exists(up))
                up = FileIdentity::folderOf(up);
            // Equal only when the target is its own parent, so nothing higher is left to list.
            if (up == target)
                return ListingResult{
                    ListingResult::Outcome::unchanged, PanelLocation::folder(target), {}, {}, {}, {}};
            target = up;
            listing = FolderListing::read(target, showHidden);
        }
        // Also catches a failed second read; the location then names the ancestor.
        if (listing.error)
            return ListingResult{
                ListingResult::Outcome::failed, PanelLocation::folder(target), {}, listing.error, {}, {}};
        // Watched from here on; adding the watch takes a while on a large folder.
        return ListingResult{ListingResult::Outcome::listed,
                             PanelLocation::folder(target),
                             std::move(listing.items),
                             {},
                             std::make_shared<FolderWatch>(FolderWatch::open(target)),
                             {}};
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
        return ListingResult{
            ListingResult::Outcome::listed, PanelLocation::computer(), std::move(items), {}, {}, {}};
    };
}

} // namespace PanelListing
