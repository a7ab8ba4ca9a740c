// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// What went wrong when a server was asked, whichever tool asked it (curl, ssh and sftp,
/// the SMB helper, the mount service): the program says each in its own words, the same
/// for every tool, and keeps the tool's text as the detail.
enum class NetworkFailure
{
    login,          ///< wrong user name or password
    hostNotFound,   ///< the name does not resolve
    refused,        ///< nothing listens at the address and port
    unreachable,    ///< no connection came about (no route, nothing answering)
    timedOut,       ///< the server stopped answering
    connectionLost, ///< the connection broke off
    certificate,    ///< the server's TLS certificate is not trusted
    notOpened,      ///< FTP's answer for a missing item and a forbidden one alike
    permission,
    noSpace,
    noSuchItem
};

namespace NetworkFailures {
/// The sentence shown for a failure, in the language in force.
QString text(NetworkFailure failure);
} // namespace NetworkFailures
