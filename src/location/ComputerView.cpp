// SPDX-License-Identifier: GPL-3.0-or-later
#include "location/ComputerView.h"

#include "core/Localization.h"
#include "location/LocalFolder.h"
#include "platform/DirectoryWatcher.h"
#include "platform/NativePath.h"
#include "platform/Volumes.h"

#include <mutex>

namespace {

// Lists the mounted volumes and the network folder as rows, and turns a row into a local folder
// when it is opened. The view object holds no data: list() reads the volumes afresh on each call.
// The network icon is the one thing here that changes: setNetworkIcon stores it, list() copies it,
// and this mutex lets the two run on different threads. A listing made before the icon is set
// carries an empty one.
std::mutex iconLock;

QIcon& networkIcon()
{
    // Constructed on the first call, not during static initialization. The reference may be used
    // only while iconLock is held, as both callers do.
    static QIcon icon;
    return icon;
}

} // namespace

Location ComputerView::at()
{
    // One view for the whole program: every panel's is the same.
    static const Location view(std::make_shared<ComputerView>());
    return view;
}

void ComputerView::setNetworkIcon(const QIcon& icon)
{
    const std::lock_guard lock(iconLock);
    networkIcon() = icon;
}

QString ComputerView::storedName()
{
    return QStringLiteral("::computer");
}

QString ComputerView::entryFor(const Location& place)
{
    // The result is the same volume name that list() gives the row, so LocalFolder::parent can
    // tell which row to return to.
    if (const LocalFolder* folder = place.as<LocalFolder>())
        if (const std::optional<Volume> volume = Volumes::holding(NativePath::display(folder->path())))
            return volume->name;
    return QString();
}

bool ComputerView::equals(const Place& other) const
{
    // With no data to compare, being of this class is enough to be equal.
    return dynamic_cast<const ComputerView*>(&other) != nullptr;
}

Capabilities ComputerView::capabilities() const
{
    Capabilities can;
    can.canPreview = true;
    can.canOpen = true;
    can.canWatch = true;
    can.localFiles = true;
    return can;
}

QString ComputerView::displayPath() const
{
    return L(u"Počítač  (disky a síť)");
}

QString ComputerView::title() const
{
    return L(u"Počítač");
}

QList<Crumb> ComputerView::crumbs() const
{
    return {Crumb{title(), QStringLiteral("computer"), QString(), Location()}};
}

QString ComputerView::summary(const QList<FileItemPtr>& items, int) const
{
    return L(u"Počítač: ") + czechPlural(items.size(), QStringLiteral("položka"), QStringLiteral("položky"),
                                         QStringLiteral("položek"));
}

std::optional<Location> ComputerView::opened(const FileItem& item) const
{
    if (!item.isFolderLike)
        return std::nullopt;
    return LocalFolder::at(NativePath::absolute(item.nativePath()));
}

Listing ComputerView::list(const ListOptions&, const BatchSink& batches) const
{
    // Translated here: the language is fixed, and L is safe on any thread anyway.
    const QString networkVolume = L(u"Síťový svazek");
    const QString network = L(u"Síť");
    QIcon icon;
    {
        // Held just for the copy: the capacity reads below can block, and setNetworkIcon must not
        // wait for them.
        const std::lock_guard lock(iconLock);
        icon = networkIcon();
    }
    Listing result;
    result.location = at();
    result.ownIcons = true;
    // With a sink, each item leaves as a batch of one and result.items stays empty; without one,
    // the items collect in the result.
    auto deliver = [&](FileItemPtr item) {
        if (batches)
            batches({std::move(item)});
        else
            result.items.append(std::move(item));
    };
    // The capacities come from statvfs, which waits for a network mount to answer: each
    // volume is handed over once its own is read.
    for (const Volume& volume : Volumes::mounted(false))
        deliver(std::make_shared<const FileItem>(volume.mountPoint, volume.name,
                                                 volume.isNetwork ? networkVolume : QStringLiteral("Disk"),
                                                 Volumes::capacity(volume.mountPoint)));
    if (const std::optional<QString> folder = Volumes::networkFolder())
        deliver(std::make_shared<const FileItem>(*folder, network, network, std::nullopt, icon));
    return result;
}

void ComputerView::watch(DirectoryWatcher& watcher, Listing&) const
{
    watcher.watchMountTable();
}
