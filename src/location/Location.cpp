// SPDX-License-Identifier: GPL-3.0-or-later
#include "location/Location.h"

#include "core/Localization.h"
#include "core/SaturatingMath.h"
#include "location/ComputerView.h"
#include "location/LocalFolder.h"
#include "platform/DirectoryWatcher.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>

#include <cerrno>

// Forwards a location's comparisons and conversions to the shared place it points at, with
// "nowhere" as a value of its own, and supplies the behaviour of places that hold no connection
// and allow no changes. The default changes work in two stages: the call copies the names it needs
// into a closure, and the EROFS or ENOTSUP error appears when that closure runs. A stored start
// place comes back through restored(), which picks the kind from the text.
bool Location::operator==(const Location& other) const
{
    // Two empty locations match and an empty one matches no place; past this test both pointers
    // can be dereferenced.
    if (!at || !other.at)
        return !at && !other.at;
    return at == other.at || at->equals(*other.at);
}

bool Location::isSamePlace(const Location& other) const
{
    if (!at || !other.at)
        return !at && !other.at;
    return at == other.at || at->samePlace(*other.at);
}

Location Location::remembered() const
{
    return at ? at->rememberedForm() : Location();
}

Location Location::revived() const
{
    return at ? at->revivedForm() : Location();
}

Location Location::restored(const QString& stored)
{
    if (stored == ComputerView::storedName())
        return ComputerView::at();
    // Encoded into the file system's bytes, the form in which LocalFolder keeps its path.
    if (stored.isEmpty())
        return LocalFolder::at(NativePath::absolute(QFile::encodeName(QDir::homePath())));
    return LocalFolder::at(NativePath::absolute(QFile::encodeName(stored)));
}

// ---- What a kind need not do itself ----------------------------------------------------------

Location Place::rememberedForm() const
{
    // The place must already be owned by a shared_ptr, as LocalFolder::at() makes it; otherwise
    // shared_from_this() throws std::bad_weak_ptr.
    return Location(shared_from_this());
}

Location Place::revivedForm() const
{
    return Location(shared_from_this());
}

QString Place::listingMessage(const Location&) const
{
    return L(u"Načítám %@…", title());
}

QString Place::summary(const QList<FileItemPtr>& items, int selected) const
{
    qint64 folders = 0;
    qint64 files = 0;
    qint64 bytes = 0;
    for (const FileItemPtr& item : items) {
        if (item->isFolderLike) {
            ++folders;
        } else {
            ++files;
            // A file of unknown size is counted but adds 0 bytes: sizes 100, none and 50 give
            // three files and 150 bytes.
            bytes = saturatingAdd(bytes, item->size.value_or(0));
        }
    }
    QString text =
        czechPlural(folders, QStringLiteral("složka"), QStringLiteral("složky"), QStringLiteral("složek")) +
        QStringLiteral(", ") +
        czechPlural(files, QStringLiteral("soubor"), QStringLiteral("soubory"), QStringLiteral("souborů"));
    if (files > 0)
        text += QStringLiteral(" (") + FileItem::sizeFormatter().string(bytes) + QLatin1Char(')');
    if (selected > 0)
        text += L(u" · vybráno: %@", selected);
    return text;
}

void Place::watch(DirectoryWatcher& watcher, Listing&) const
{
    watcher.stop();
}

Place::ChangeWork Place::makeFolder(const QString&, const QSet<QString>&) const
{
    return [name = title()]() -> Change { throw Error::fromErrno(EROFS, name); };
}

std::optional<Error> Place::refusesRename(const FileItem& item, const QString& entered,
                                          const QSet<QString>& names) const
{
    // The item's own name is in `names` too, so keeping it must pass first: "a" to "a" is
    // accepted, "a" to a listed "b" is refused.
    if (entered != item.name && names.contains(entered))
        return Error{EEXIST, L(u"Název „%@“ je již použit. Zvolte jiný název.", entered)};
    return std::nullopt;
}

Place::ChangeWork Place::rename(const FileItem& item, const QString&) const
{
    return [name = item.name]() -> Change { throw Error::fromErrno(EROFS, name); };
}

std::optional<Prompt::Message> Place::removalQuestion(const QList<FileItemPtr>&) const
{
    return std::nullopt;
}

Place::RemovalWork Place::remove(const QList<FileItemPtr>& items) const
{
    QStringList names;
    for (const FileItemPtr& item : items)
        names.append(item->name);
    // Nothing is removed, so each item yields one error, in the order given, and the tracker and
    // undo stay untouched.
    return [names](ProgressTracker&, std::optional<UndoHistory::Change>*) {
        QList<Error> errors;
        for (const QString& name : names)
            errors.append(Error::fromErrno(EROFS, name));
        return errors;
    };
}

Place::FetchWork Place::fetch(const FileItem& item) const
{
    return [name = item.name](const QString&) { throw Error::fromErrno(ENOTSUP, name); };
}

QString Place::fetchKey(const FileItem&) const
{
    return QString();
}
