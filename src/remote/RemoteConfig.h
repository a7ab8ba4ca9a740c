// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>

#include <optional>

/// The three kinds of server, in the order of the connect dialog's selector.
enum class RemoteProtocol
{
    ftp,
    ftps,
    sftp
};

namespace RemoteProtocols {
QString rawValue(RemoteProtocol protocol);
std::optional<RemoteProtocol> fromRaw(const QString& raw);
/// The selector's label, never translated: "FTP", "FTP SSL", "SFTP".
QString title(RemoteProtocol protocol);
qint64 defaultPort(RemoteProtocol protocol);
const QList<RemoteProtocol>& all();
} // namespace RemoteProtocols

/// Everything needed to reach one server; filled in by the connect dialog.
struct RemoteConfig
{
    RemoteProtocol proto = RemoteProtocol::ftp;
    QString host; ///< name or address, without scheme, port or path
    qint64 port = 21;
    QString user;     ///< may be empty
    QString password; ///< may be empty; never put into a process's arguments
    bool anonymous = false;
    QString keyPath;     ///< SFTP private key; may start with "~"
    /// The passphrase the user gave for the key ssh named `passphraseKey` in its question
    /// (the path as ssh prints it); only that question gets it. Never stored.
    QString passphrase;
    QString passphraseKey;
    QString initialPath; ///< relative to the login folder, no leading or trailing "/"
    bool ignoreCertificate = false;
    /// FTPS: the public key the server must show, "sha256//…" as curl's --pinnedpubkey takes
    /// it, once the user trusted its certificate; empty: the system's authorities decide.
    QString certificatePin;
    bool activeMode = false;
};

/// The failure of a server operation: the program's words, or the tool's own message where
/// there are none for it, with the tool's text as the detail. It is an Error so that job
/// error lists take it as it is.
struct RemoteError : Error
{
    explicit RemoteError(const QString& text, const QString& detail = QString()) : Error{0, text, detail} {}
    const QString& localizedDescription() const { return message; }
};

/// An SFTP login that failed for want of an answer ssh asked for and the session did not
/// have: the passphrase of the key ssh named (`key`, as ssh names it), or the server's
/// password. The caller may ask the user and connect again with the answer.
struct RemoteLoginNeeded : RemoteError
{
    enum class Kind
    {
        passphrase,
        password
    };
    RemoteLoginNeeded(Kind kind, QString key, const QString& text)
        : RemoteError(text), kind(kind), key(std::move(key))
    {
    }
    Kind kind;
    QString key;
};
