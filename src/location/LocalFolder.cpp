// SPDX-License-Identifier: GPL-3.0-or-later
#include "location/LocalFolder.h"

#include "core/Localization.h"
#include "location/ComputerView.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "platform/DirectoryWatcher.h"
#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Implements a folder of this computer as a place: its names and crumbs, its listing, and the work
// that changes its contents. The folder is kept as raw bytes, because a file name need not be
// valid UTF-8; text is derived from it for display. list() reads the entries and opens a watch,
// which watch() later hands to the watcher. makeFolder, rename and remove change nothing
// themselves: they return closures that hold copies of what they need, and the disk is touched
// when those run. The first two report failure by throwing an Error, while removal returns a list
// of errors.
bool exists(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0;
}

// Keeps EEXIST as the code but replaces the system's text with one that quotes the name the user
// typed.
Error takenName(const QString& entered)
{
    return Error{EEXIST, L(u"Název „%@“ je již použit. Zvolte jiný název.", entered)};
}

} // namespace

LocalFolder::LocalFolder(QByteArray path) : folder(std::move(path)) {}

QString LocalFolder::shownName(const QByteArray& path)
{
    const QByteArray absolute = NativePath::absolute(path);
    const QString shown = NativePath::display(absolute);
    // The share's title stands in only for its root; a folder inside the share goes by its own
    // last component, as "/home/user" gives "user".
    if (const std::optional<Volumes::NamedMount> share = Volumes::namedMount(shown);
        share && share->root == shown)
        return share->title;
    return NativePath::display(NativePath::fileName(absolute));
}

bool LocalFolder::equals(const Place& other) const
{
    // The bytes are compared, not the items on disk, so a link and its target count as different
    // folders.
    const auto* local = dynamic_cast<const LocalFolder*>(&other);
    return local && local->folder == folder;
}

Capabilities LocalFolder::capabilities() const
{
    Capabilities can;
    can.writable = true;
    can.hasTrash = true;
    can.canPreview = true;
    can.canOpen = true;
    can.canWatch = true;
    can.localFiles = true;
    can.copiesOut = true;
    can.groups = true;
    can.hasAddress = true;
    return can;
}

QString LocalFolder::displayPath() const
{
    return NativePath::display(folder);
}

QString LocalFolder::title() const
{
    return Volumes::displayPath(displayPath());
}

QList<Crumb> LocalFolder::crumbs() const
{
    QList<Crumb> crumbs;
    QByteArray walked;
    QByteArray below = folder;
    // A mounted share starts at its own name, not at the folders GVfs keeps it in.
    const std::optional<Volumes::NamedMount> share = Volumes::namedMount(displayPath());
    // The root arrives as text and is encoded back to bytes. If the folder does not begin with
    // those bytes, the crumbs start at "/" instead, since the mid() below would cut the path in
    // the wrong place.
    const QByteArray shareRoot = share ? QFile::encodeName(share->root) : QByteArray();
    if (share && folder.startsWith(shareRoot)) {
        crumbs.append({share->title, QStringLiteral("network-workgroup"), share->root, at(shareRoot)});
        walked = shareRoot;
        below = folder.mid(shareRoot.size());
    } else {
        crumbs.append({QStringLiteral("/"), QString(), QStringLiteral("/"), at("/")});
    }
    // For "/home/user" the parts are "", "home" and "user". The empty one is skipped, and walked
    // grows from "" to "/home" and then "/home/user", so each crumb opens its own level.
    for (const QByteArray& part : below.split('/')) {
        if (part.isEmpty())
            continue;
        walked += '/' + part;
        crumbs.append({NativePath::display(part), QString(), NativePath::display(walked), at(walked)});
    }
    return crumbs;
}

std::optional<HotlistEntry> LocalFolder::hotlistEntry() const
{
    HotlistEntry entry;
    // A share's folder under GVfs lasts only as long as the mount: its address mounts it again.
    if (const std::optional<QUrl> share = Volumes::shareAddress(displayPath())) {
        entry.address = *share;
        // SectionSkipEmpty ignores a trailing slash: "/share/docs/" gives "docs". An address
        // without any path component falls back to the host.
        const QString name = share->path().section(u'/', -1, -1, QString::SectionSkipEmpty);
        entry.title = name.isEmpty() ? share->host() : name;
        return entry;
    }
    entry.folder = folder;
    const QString name = NativePath::display(NativePath::fileName(folder));
    entry.title = name.isEmpty() ? QStringLiteral("/") : name;
    return entry;
}

std::optional<QPair<Location, QString>> LocalFolder::parent() const
{
    // Above the root are the disks.
    if (folder == "/")
        return QPair<Location, QString>{ComputerView::at(), ComputerView::entryFor(at(folder))};
    // The second value is this folder's name, the row to find again in the parent: "/home/user"
    // gives "/home" and "user".
    return QPair<Location, QString>{at(FileIdentity::folderOf(folder)),
                                    NativePath::display(NativePath::fileName(folder))};
}

std::optional<Location> LocalFolder::opened(const FileItem& item) const
{
    if (!item.isFolderLike)
        return std::nullopt;
    return at(NativePath::absolute(item.nativePath()));
}

Listing LocalFolder::list(const ListOptions& options, const BatchSink& batches) const
{
    QByteArray target = folder;
    if (options.followLink) {
        // realpath allocates the buffer, hence the free. When it fails, for instance on a dangling
        // link, the unresolved path stays the target and the handling of missing folders below
        // decides.
        if (char* real = ::realpath(folder.constData(), nullptr)) {
            target = real;
            ::free(real);
        }
    }
    if (options.missing == ListOptions::Missing::home && !exists(target))
        target = NativePath::absolute(QFile::encodeName(QDir::homePath()));

    Listing result;
    // With a sink the entries go out in batches and result.items stays empty; without one they are
    // moved into the result. Either way only the error comes back, so the same call serves for the
    // retry below.
    auto read = [&](const QByteArray& path) {
        if (batches)
            return FolderListing::read(path, options.showHidden, batchSize, batches);
        FolderListing listing = FolderListing::read(path, options.showHidden);
        result.items = std::move(listing.items);
        return listing.error;
    };
    std::optional<Error> error = read(target);
    // Any read error starts the climb, not just a missing folder. With "/a/b/c" unreadable and
    // "/a/b" gone, up moves from "/a/b" to "/a" and that is read. The loop stops at "/" without
    // testing it.
    if (error && options.missing == ListOptions::Missing::nearestAncestor) {
        QByteArray up = FileIdentity::folderOf(target);
        while (up != "/" && !exists(up))
            up = FileIdentity::folderOf(up);
        // No folder above is left to try, so the outcome is unchanged rather than failed, and no
        // error is passed on.
        if (up == target) {
            result.outcome = Listing::Outcome::unchanged;
            result.location = at(target);
            return result;
        }
        target = up;
        error = read(target);
    }
    // This may differ from the folder list() was called on, after a followed link, the switch to
    // home or the climb, so callers must go by result.location.
    result.location = at(target);
    if (error) {
        result.outcome = Listing::Outcome::failed;
        result.error = error;
        // A read that failed partway leaves no entries in the result; batches already given to the
        // sink are not taken back.
        result.items.clear();
        return result;
    }
    // Watched from here on; adding the watch takes a while on a large folder.
    result.watch = std::make_shared<FolderWatch>(FolderWatch::open(target));
    return result;
}

void LocalFolder::watch(DirectoryWatcher& watcher, Listing& listing) const
{
    // The watch is moved out, so a listing can give it away once. A failed or unchanged listing
    // has none, and an empty FolderWatch is adopted instead.
    watcher.adopt(listing.watch ? std::move(*listing.watch) : FolderWatch(), displayPath());
}

Place::ChangeWork LocalFolder::makeFolder(const QString& name, const QSet<QString>&) const
{
    return [wanted = NativePath::child(folder, QFile::encodeName(name))] {
        QByteArray path;
        // Starting at EEXIST lets the loop run the first time. It ends on success or on any other
        // error; after 100 taken names EEXIST itself is thrown. The final name may thus differ
        // from the wanted one, which is why the Change reports the name taken from path.
        int err = EEXIST;
        // Another program may take the free name between the look and the creation.
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            path = FileOperations::uniquePath(wanted);
            err = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
        }
        if (err)
            throw Error::fromErrno(err, NativePath::display(path));
        return Change{NativePath::display(NativePath::fileName(path)),
                      UndoHistory::Change{UndoHistory::Kind::newFolder, {{path, path}}}};
    };
}

std::optional<Error> LocalFolder::refusesRename(const FileItem& item, const QString& entered,
                                                const QSet<QString>&) const
{
    // The rename itself refuses a taken name, hidden or not, without a look beforehand. What
    // the user did not edit keeps its bytes; edited bytes that are no valid UTF-8 cannot be.
    if (!NativePath::editedName(NativePath::fileName(item.nativePath()), entered))
        return Error::withMessage(
            L(u"Položku „%@“ nelze přejmenovat: její název obsahuje bajty, které nejsou "
              u"platné UTF-8, a nový název by je nezachoval.",
              item.name));
    return std::nullopt;
}

Place::ChangeWork LocalFolder::rename(const FileItem& item, const QString& entered) const
{
    const QString previous = item.name;
    const QByteArray originalName = NativePath::fileName(item.nativePath());
    // Worked out now, while the item is at hand, but thrown only when the work runs, so the caller
    // meets it like any other failure of the rename.
    const std::optional<Error> refused = refusesRename(item, entered, {});
    return [folder = folder, previous, originalName, entered, refused]() -> Change {
        if (refused)
            throw *refused;
        const QByteArray from = NativePath::child(folder, originalName);
        // editedName has a value here: the case where it has none is the refusal thrown above.
        const QByteArray to = NativePath::child(folder, *NativePath::editedName(originalName, entered));
        // "Readme" to "Notes" takes this branch. "Readme" to "README" goes on to the ones below,
        // and so does a name that was not changed at all.
        if (previous.toLower() != entered.toLower()) {
            if (const int err = FileIdentity::renameNoReplace(from, to))
                throw err == EEXIST ? takenName(entered) : Error::fromErrno(err, previous);
        } else if (FileIdentity::exists(to) && !FileIdentity::sameItem(from, to)) {
            // Only the letter case differs, yet on this file system that is another item.
            throw takenName(entered);
        } else {
            // Through a temporary name, so that a file system that ignores letter case takes
            // the new case as well.
            const QByteArray temporary = NativePath::child(
                folder,
                ".tandro-rename-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8());
            // The random part keeps the temporary name from meeting an existing one. A failure at
            // this step leaves the item under its old name, so there is nothing to restore.
            if (const int err = FileIdentity::renameNoReplace(from, temporary))
                throw Error::fromErrno(err, previous);
            if (const int err = FileIdentity::renameNoReplace(temporary, to)) {
                // Back to the old name rather than leave the item hidden under the temporary one.
                FileIdentity::renameNoReplace(temporary, from);
                // err still holds the reason the second rename failed; the result of moving back
                // is not looked at.
                throw err == EEXIST ? takenName(entered) : Error::fromErrno(err, entered);
            }
        }
        return Change{entered, UndoHistory::Change{UndoHistory::Kind::rename, {{from, to}}}};
    };
}

QString LocalFolder::removalTitle(const QList<FileItemPtr>& items) const
{
    return items.size() == 1 ? L(u"Přesouvám „%@“ do koše…", shownName(items.first()->nativePath()))
                             : L(u"Přesouvám %@ do koše…", itemsPhrase(items.size()));
}

Place::RemovalWork LocalFolder::remove(const QList<FileItemPtr>& items) const
{
    // The paths are copied out as bytes, so the closure does not depend on the items or on this
    // place.
    QList<QByteArray> paths;
    for (const FileItemPtr& item : items)
        paths.append(item->nativePath());
    return [paths](ProgressTracker& tracker, std::optional<UndoHistory::Change>* undo) {
        // The count is known at once, so the display never says the size is being measured.
        tracker.setTotal(paths.size());
        UndoHistory::Change trashed{UndoHistory::Kind::trash, {}};
        QList<Error> errors = FileOperations::trashItems(paths, tracker, &trashed.paths);
        // Handed over even when some items failed, so the errors and the undo record can both be
        // non-empty. A null undo means the caller wants no record.
        if (undo)
            *undo = std::move(trashed);
        return errors;
    };
}

QStringList LocalFolder::jobPlaces() const
{
    const QString place = Job::localPlace(folder);
    // An empty place name becomes an empty list, not a list holding an empty string.
    return place.isEmpty() ? QStringList() : QStringList{place};
}
