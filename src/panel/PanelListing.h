// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"
#include "core/FileItem.h"
#include "platform/DirectoryWatcher.h"
#include "remote/engine/RemoteSession.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

/// Where a panel is: a local folder, the computer view or a folder on a server.
struct PanelLocation
{
    enum class Kind
    {
        folder,
        computer,
        remote,
    };
    Kind kind = Kind::folder;
    QByteArray
        path; ///< the folder, absolute and clean, in the file system's bytes; empty for the computer view
    RemoteSessionPtr session; ///< the server's session (remote only)
    QString remotePath;       ///< the server folder, relative to the login folder (remote only)

    static PanelLocation folder(const QByteArray& path) { return {Kind::folder, path, {}, {}}; }
    static PanelLocation computer() { return {Kind::computer, QByteArray(), {}, {}}; }
    static PanelLocation remote(const RemoteSessionPtr& session, const QString& path)
    {
        return {Kind::remote, QByteArray(), session, path};
    }
    bool operator==(const PanelLocation&) const = default;
};

/// What one listing found, made away from the GUI thread.
struct ListingResult
{
    enum class Outcome
    {
        listed,    ///< `items` are the entries of `location`
        failed,    ///< `error` says why; the panel shows it and stays where it was
        unchanged, ///< nothing to show and nothing to report (a vanished root)
    };
    Outcome outcome = Outcome::listed;
    PanelLocation location;
    QList<FileItemPtr> items;
    std::optional<Error> error;
    /// The folder's watch, made after it was read (a local folder only).
    std::shared_ptr<FolderWatch> watch;
    /// A server folder: the names of the hidden entries left out of `items`.
    QSet<QString> hiddenNames;
};

/// The work of one listing. It runs on a pool thread (it may wait on a mount that stopped
/// answering), so it touches no widget and no panel state: everything it needs is captured
/// when it is made, on the GUI thread.
using ListingWork = std::function<ListingResult()>;

namespace PanelListing {

/// How a folder listing treats a folder it cannot read.
enum class Missing
{
    fail,            ///< report the error (a navigation)
    nearestAncestor, ///< the shown folder vanished: list its nearest existing ancestor instead
    home,            ///< the stored start folder is gone: list the home folder instead
};

/// The entries of a local folder (absolute, clean, native bytes); dot-files only with
/// `showHidden`. With `followLink` a link is listed as the folder it leads to.
ListingWork folder(const QByteArray& path, bool showHidden, Missing missing, bool followLink = false);
/// The mounted volumes with their capacities, and the Network entry with `networkIcon`.
ListingWork computer(const QIcon& networkIcon);
/// The entries of a server folder, listed with `session`; dot-files only with `showHidden`.
ListingWork remote(const RemoteSessionPtr& session, const QString& path, bool showHidden);

} // namespace PanelListing
