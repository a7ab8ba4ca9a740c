// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "core/FileItem.h"
#include "core/Hotlist.h"
#include "location/Capabilities.h"
#include "operations/UndoHistory.h"
#include "platform/Prompt.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DirectoryWatcher;
class FolderWatch;
class Location;
class Place;
class ProgressTracker;

/// One component of a path bar.
struct Crumb;

/// How a listing is asked for.
struct ListOptions
{
    /// What a listing does when its place is gone.
    enum class Missing
    {
        fail,            ///< report the error (a navigation)
        nearestAncestor, ///< the place shown vanished: list its nearest existing ancestor instead
        home,            ///< the stored start place is gone: list the home folder instead
    };
    bool showHidden = false;
    Missing missing = Missing::fail;
    /// The place was reached through a link: list where it leads.
    bool followLink = false;
};

/// Items as a listing reads them, handed over in batches.
using BatchSink = std::function<void(QList<FileItemPtr>&& batch)>;

/// What one listing found, made away from the GUI thread.
struct Listing;

/// What a change did: the name the changed item has now (selected after it), and how Edit ›
/// Undo takes it back when it can.
struct Change
{
    QString name;
    std::optional<UndoHistory::Change> undo;
};

/// Where a panel is: a local folder, the computer view, a folder on a server (and, later, an
/// archive opened as a folder, a search's results). A value: it points at an immutable place
/// of one kind, shared, and compares by what that place is. Everything that depends on the
/// kind is the place's: its listing, its changes, how it is shown and what it can do.
class Location
{
public:
    /// Nowhere: a panel that has shown nothing yet.
    Location() = default;
    explicit Location(std::shared_ptr<const Place> place) : at(std::move(place)) {}

    bool isValid() const { return at != nullptr; }
    const Place* operator->() const { return at.get(); }
    const Place& place() const { return *at; }
    /// The place when it is of the given kind, else null: for the few things only one kind
    /// does (a transfer to or from a server).
    template <typename Kind> const Kind* as() const { return dynamic_cast<const Kind*>(at.get()); }

    /// The same place reached the same way (a server over the same connection): a listing of
    /// it replaces what is shown without moving anywhere.
    bool operator==(const Location& other) const;
    /// The same place, whatever connection reaches it (the history, a recent place).
    bool isSamePlace(const Location& other) const;

    /// A form of it that holds no connection open, for remembering it (the history): a server
    /// folder keeps its session only while someone else uses it.
    Location remembered() const;
    /// The place again from a remembered form: on the live session when there is one, else on
    /// a new one.
    Location revived() const;

    /// The place a stored start place names (Place::storedForm), the home folder when it is
    /// none.
    static Location restored(const QString& stored);

private:
    std::shared_ptr<const Place> at;
};

struct Crumb
{
    QString title;
    QString iconName; ///< a theme icon's name; empty: none
    QString path;     ///< what the component stands for (its tooltip), unique in its bar
    Location target;  ///< where a click goes; invalid: nowhere
};

struct Listing
{
    enum class Outcome
    {
        listed,    ///< `items` are the entries of `location`
        failed,    ///< `error` says why; the panel shows it and stays where it was
        unchanged, ///< nothing to show and nothing to report (a vanished root)
    };
    Outcome outcome = Outcome::listed;
    /// Where it listed: the place asked for, or where it went instead (an ancestor, the home
    /// folder, a link's target).
    Location location;
    /// Empty when the items went to a BatchSink.
    QList<FileItemPtr> items;
    std::optional<Error> error;
    /// The folder's watch, opened after it was read (a local folder).
    std::shared_ptr<FolderWatch> watch;
    /// The names of the hidden entries left out (what an upload must not replace unasked).
    QSet<QString> hiddenNames;
    /// Items carry icons of their own, which must be let go of on the GUI thread.
    bool ownIcons = false;
};

/// One kind of place. Made on the GUI thread and never changed; its listing and changes run
/// wherever the panel runs them (a listing always on a pool thread, changes on the GUI thread
/// unless Capabilities::changesAreJobs), so they touch no widget and no panel.
class Place : public std::enable_shared_from_this<Place>
{
public:
    virtual ~Place() = default;

    virtual bool equals(const Place& other) const = 0;
    /// Without regard to the connection; equals() unless a kind has one.
    virtual bool samePlace(const Place& other) const { return equals(other); }
    virtual Capabilities capabilities() const = 0;
    /// Location::remembered() and revived(): the place itself unless it holds a connection.
    virtual Location rememberedForm() const;
    virtual Location revivedForm() const;

    // ---- Showing it --------------------------------------------------------------------------
    /// The status bar's and Copy Path's text: "/home/eva/docs", "sftp://eva@host/pub".
    virtual QString displayPath() const = 0;
    /// Its title in menus (recent places): a share's folder by the share's name.
    virtual QString title() const = 0;
    /// Its name on a tab: a folder's own name, a server's for a server folder.
    virtual QString shortTitle() const = 0;
    /// The path bar's components, the outermost first.
    virtual QList<Crumb> crumbs() const = 0;
    /// The busy text while it lists, coming from `shown`: "Načítám …", "Připojuji k …".
    virtual QString listingMessage(const Location& shown) const;
    /// The text under which the panel stores it as its start place; empty when it is none.
    virtual QString storedForm() const { return {}; }
    /// It as an entry of the folder hotlist (Capabilities::hasAddress); none when it has no
    /// address to keep.
    virtual std::optional<HotlistEntry> hotlistEntry() const { return std::nullopt; }
    /// The folder of this computer that items put here go into; empty when there is none.
    virtual QByteArray localFolder() const { return {}; }
    /// Where Copy Path takes an item from.
    virtual QString itemAddress(const FileItem& item) const = 0;
    /// The status bar's count of the listing: "3 složky, 12 souborů (4,2 MB) · vybráno: 2".
    virtual QString summary(const QList<FileItemPtr>& items, int selected) const;

    // ---- Moving about ------------------------------------------------------------------------
    /// The enclosing place and the name to select there; none at the top.
    virtual std::optional<QPair<Location, QString>> parent() const = 0;
    /// Whether there is one, without making it: asked on every selection change.
    virtual bool hasParent() const = 0;
    /// The place an item of its listing opens as (a folder, a volume); none for a file. A
    /// link to a folder is listed with ListOptions::followLink.
    virtual std::optional<Location> opened(const FileItem& item) const = 0;
    /// Why no command may act on an item by the name its listing gave (a server's "../x"
    /// would reach another item than its row shows); none for an item it may.
    virtual std::optional<Error> refusesItem(const FileItem&) const { return std::nullopt; }

    // ---- Listing (a pool thread) -------------------------------------------------------------
    /// Reads the place. With `batches` the items go there as they are read and the result
    /// holds none; without, the result holds them all.
    virtual Listing list(const ListOptions& options, const BatchSink& batches = {}) const = 0;
    /// After its listing is shown (GUI thread): how its changes are followed from now on.
    virtual void watch(DirectoryWatcher& watcher, Listing& listing) const;

    // ---- Changes -----------------------------------------------------------------------------
    // Each is made on the GUI thread from the items and holds none of them, so it can run on
    // a pool thread (Capabilities::changesAreJobs) and end there. Their work throws Error, or
    // returns the errors of what stayed; `taken` and `names` are the names its listing found,
    // hidden ones too.
    using ChangeWork = std::function<Change()>;
    using RemovalWork =
        std::function<QList<Error>(ProgressTracker& tracker, std::optional<UndoHistory::Change>* undo)>;
    using FetchWork = std::function<void(const QString& localPath)>;
    /// Makes a folder named `name`, or the first free "name 2"…; its name.
    virtual ChangeWork makeFolder(const QString& name, const QSet<QString>& taken) const;
    /// Why the item cannot take the name the user entered, before anything is tried (GUI
    /// thread, at once); an EEXIST error when the name is taken.
    virtual std::optional<Error> refusesRename(const FileItem& item, const QString& entered,
                                               const QSet<QString>& names) const;
    virtual ChangeWork rename(const FileItem& item, const QString& entered) const;
    /// The question asked before a removal; none when it can be taken back (the Trash).
    virtual std::optional<Prompt::Message> removalQuestion(const QList<FileItemPtr>& items) const;
    /// The title of the job that removes the items.
    virtual QString removalTitle(const QList<FileItemPtr>& items) const = 0;
    /// Removes the items (to the Trash where there is one), counting them on the tracker and
    /// going on after a failure; `undo` receives what Edit › Undo brings back. One error per
    /// item that stayed.
    virtual RemovalWork remove(const QList<FileItemPtr>& items) const;
    /// The places a job working here shares with others, so that it waits for them
    /// ("dev:2049", "server:ftp://host/").
    virtual QStringList jobPlaces() const = 0;

    // ---- Files for applications and the preview ---------------------------------------------
    /// Copies a file of a place whose items are not local into a local path.
    virtual FetchWork fetch(const FileItem& item) const;
    /// The address a fetched file is known by, so it is fetched once; empty for what cannot be
    /// fetched.
    virtual QString fetchKey(const FileItem& item) const;
};
