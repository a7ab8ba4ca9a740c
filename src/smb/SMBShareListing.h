// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/NetworkFailure.h"

#include <QString>
#include <QStringList>

#include <optional>

/// Asking an SMB server for its shares through our helper `tandro-smbutil`, and reading
/// its answer.
namespace SMBShareListing {

struct Result
{
    int status = -1; ///< the helper's exit status; -1 when it could not run
    QString output;  ///< its standard output and standard error as one text
};

/// "//[user@]host[:port]" for the helper, the user percent-encoded as in a URL.
QString target(const std::optional<QString>& user, const QString& host, const std::optional<int>& port);
/// Runs the helper with `arguments` and blocks until it has ended; the password reaches
/// it through its environment only. Call on a background thread.
Result runSmbutil(const QStringList& arguments, const std::optional<QString>& password = std::nullopt);
/// The disk shares of a listing, administrative ones ("…$") left out, in the file
/// browser's order.
QStringList parseShares(const QString& output);
/// Whether a failed listing's output names a connection problem rather than refused
/// credentials.
bool isConnectionProblem(const QString& output);
/// What a failed listing's output means, in the words the program has for it.
std::optional<NetworkFailure> failureOf(const QString& output);

/// Where the helper is: next to the running program unless set otherwise.
QString smbutilPath();
void setSmbutilPath(const QString& path);

/// The environment variable that carries the password to the helper.
inline constexpr const char* passwordVariable = "TANDRO_SMB_PASSWORD";

} // namespace SMBShareListing
