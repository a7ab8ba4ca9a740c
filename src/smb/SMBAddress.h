// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

/// What an SMB address names: the server, optionally a share and folders inside it, and
/// the address handed to the mount service. Filled by `parse` from what the user typed.
struct SMBAddress
{
    QString host;                       ///< server name or address, empty until parsed
    QString share;                      ///< empty when the address named none
    QStringList subpath;                ///< folders below the share, in order; plain names only
    std::optional<QString> userFromURL; ///< the user part of the typed address
    std::optional<int> port;
    std::optional<QUrl> mountURL; ///< smb://[user@]host[:port]/share once a share is known

    /// Reads a trimmed address ("server", "\\\\server\\share\\dir", "//server/share",
    /// "smb://user@server:445/share/dir", "cifs://..."). Returns the error text to show,
    /// or nothing after filling the fields.
    std::optional<QString> parse(const QString& address);
    /// Sets `mountURL` for the current `share` (after one was chosen from the list).
    void makeMountURL();

    /// `address` with the password of its user ("user:secret@") removed, whatever characters
    /// it holds: found by the same reading `parse` connects with, and written back in the
    /// typed form. Empty when the address cannot be read.
    static QString withoutPassword(const QString& address);
    /// A stored history with every password removed (entries of older versions may hold one).
    static QStringList historyWithoutPasswords(const QStringList& history);
    /// The address history after accepting `address`: newest first, at most 10, no two
    /// equal ignoring case, never holding a password.
    static QStringList historyAfterAccepting(const QStringList& history, const QString& address);
};
