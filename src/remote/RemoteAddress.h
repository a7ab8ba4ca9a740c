// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteConfig.h"

#include <QUrl>

#include <optional>

/// Server addresses as people type and keep them: "sftp://anna@files.example.com:2222/pub".
namespace RemoteAddress {

/// The connection an ftp://, ftps:// or sftp:// address names: protocol, user, host, port
/// and folder (relative to the login folder), with the password when the address holds one.
/// FTP without a user (or as "anonymous") is an anonymous login. Nothing for another scheme
/// or an address without a host.
std::optional<RemoteConfig> config(const QUrl& address);
/// The address of a folder on the server, which config() reads back; never with a password.
QUrl address(const RemoteConfig& config, const QString& path);

} // namespace RemoteAddress
