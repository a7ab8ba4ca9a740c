// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

/// One place of the folder hotlist: a local folder, or a folder on a server given by its
/// address. Nothing in it is a secret: an address never carries a password.
struct HotlistEntry
{
    QString title;
    /// A local folder, absolute and clean, in the file system's bytes; empty for a server.
    QByteArray folder;
    /// A server folder: ftp://, ftps://, sftp:// or smb:// with the user, host, port and
    /// path; its password is dropped whenever it is set.
    QUrl address;
    /// What an FTP or SFTP address cannot say about its login.
    QString keyPath;
    bool anonymous = false;
    bool ignoreCertificate = false;
    bool activeMode = false;

    bool isServer() const { return folder.isEmpty(); }
    /// The same place, whatever the titles.
    bool isAt(const HotlistEntry& other) const;
    /// The place as a person reads it: the folder's path, or the address.
    QString placeText() const;
    bool operator==(const HotlistEntry&) const = default;
};

/// The folder hotlist, kept in the preferences ("hotlist") in the user's order.
namespace Hotlist {

QList<HotlistEntry> entries();
/// Replaces the whole list (renaming, reordering and removing go through here).
void setEntries(const QList<HotlistEntry>& entries);
/// Appends the entry unless its place is in the list already; false when it was.
bool add(const HotlistEntry& entry);

} // namespace Hotlist
