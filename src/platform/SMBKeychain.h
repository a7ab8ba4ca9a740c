// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

/// Passwords in the user's key ring (the Secret Service), stored as the network-password
/// items other desktop programs read too: server, protocol and user, labelled
/// "Tandro – " + host. Failures are never reported: a load that fails finds nothing, a save
/// that fails is dropped, and without a reachable Secret Service both return within a few
/// seconds instead of hanging the window.
namespace SMBKeychain {

/// The item's "protocol" attribute: what tells the items of one host apart.
enum class Protocol
{
    smb,
    ftp,
    ftps,
    ssh
};

struct Credentials
{
    QString user;
    QString password;
};

/// The stored user and password for `host`, preferring `preferredUser` when given
/// (without it, the key ring's first match). With a `port`, the item of that port; an item
/// stored without a port (older ones) answers when the port has none of its own.
std::optional<Credentials> load(const QString& host, const std::optional<QString>& preferredUser,
                                Protocol protocol, std::optional<qint64> port = std::nullopt);
/// Stores the password, replacing an earlier one for the same host, user, protocol and port.
void save(const QString& host, const QString& user, const QString& password, Protocol protocol,
          std::optional<qint64> port = std::nullopt);

/// The attribute value: "smb", "ftp", "ftps" or "ssh".
QString protocolName(Protocol protocol);

} // namespace SMBKeychain
