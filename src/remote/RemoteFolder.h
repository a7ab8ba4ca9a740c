// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "location/Location.h"
#include "remote/RemoteSession.h"

/// A folder on an FTP, FTPS or SFTP server, reached through a session. Every listing and
/// change is a run of the server's tool, so changes are jobs; a server has no Trash, so
/// removal deletes for good, after asking. Nothing here is watched: what a job changed is
/// listed again when it ends.
///
/// Two folders are the same location only over the same session (the same connection); the
/// same place over any session of the same server and account. A remembered folder (the
/// history) holds its session only while something else does, and connects anew when it is
/// revived after that.
class RemoteFolder final : public Place
{
public:
    RemoteFolder(RemoteSessionPtr session, QString path);
    static Location at(const RemoteSessionPtr& session, const QString& path)
    {
        return Location(std::make_shared<RemoteFolder>(session, path));
    }

    /// The session; null only in a remembered folder whose session nobody holds.
    const RemoteSessionPtr& session() const { return live; }
    /// The folder, relative to the login folder ("" for it).
    const QString& path() const { return folder; }

    /// A listed entry of the server folder `folder` as a row's item.
    static FileItemPtr item(const RemoteEntry& entry, const QString& folder, const RemoteSession& session);

    bool equals(const Place& other) const override;
    bool samePlace(const Place& other) const override;
    Capabilities capabilities() const override;
    Location rememberedForm() const override;
    Location revivedForm() const override;

    QString displayPath() const override;
    QString title() const override { return displayPath(); }
    QString shortTitle() const override { return server.host; }
    QList<Crumb> crumbs() const override;
    QString listingMessage(const Location& shown) const override;
    QString itemAddress(const FileItem& item) const override;
    /// Its address with what the address cannot say of the login; never the password.
    std::optional<HotlistEntry> hotlistEntry() const override;

    std::optional<QPair<Location, QString>> parent() const override;
    bool hasParent() const override { return !folder.isEmpty(); } // the login folder is the top
    std::optional<Location> opened(const FileItem& item) const override;
    /// ServerName's rule.
    std::optional<Error> refusesItem(const FileItem& item) const override;

    Listing list(const ListOptions& options, const BatchSink& batches = {}) const override;

    ChangeWork makeFolder(const QString& name, const QSet<QString>& taken) const override;
    std::optional<Error> refusesRename(const FileItem& item, const QString& entered,
                                       const QSet<QString>& names) const override;
    ChangeWork rename(const FileItem& item, const QString& entered) const override;
    std::optional<Prompt::Message> removalQuestion(const QList<FileItemPtr>& items) const override;
    QString removalTitle(const QList<FileItemPtr>& items) const override;
    RemovalWork remove(const QList<FileItemPtr>& items) const override;
    QStringList jobPlaces() const override;

    FetchWork fetch(const FileItem& item) const override;
    QString fetchKey(const FileItem& item) const override;

private:
    /// Another folder of the same server, reached the same way.
    Location sibling(const QString& path) const;
    /// A session to run on: the live one, or a fresh one of a remembered folder's server.
    RemoteSessionPtr running() const;

    RemoteSessionPtr live;
    std::weak_ptr<RemoteSession> held; ///< a remembered folder's session while others use it
    RemoteConfig server;
    QString folder;
};
