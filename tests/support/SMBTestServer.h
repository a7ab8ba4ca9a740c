// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ServerEnvironment.h"

/// What the test smbd and the test session published, as the SMB tests use it.
namespace smbtest {

using testsupport::ServerEnvironment;

/// "127.0.0.1:<port>", the address a user types.
inline QString server()
{
    return QStringLiteral("127.0.0.1:") + ServerEnvironment::instance().value(QStringLiteral("SMB_PORT"));
}
inline QString user()
{
    return ServerEnvironment::instance().value(QStringLiteral("SMB_USER"));
}
inline QString password()
{
    return ServerEnvironment::instance().value(QStringLiteral("SMB_PASSWORD"));
}
/// The FUSE folder under which GVfs shows mounted shares.
inline QString gvfs()
{
    return ServerEnvironment::instance().value(QStringLiteral("SESSION_GVFS"));
}
/// The server's side of the shares: <shares>/public, <shares>/private, ...
inline QString shares()
{
    return ServerEnvironment::instance().value(QStringLiteral("SMB_SHARES"));
}

} // namespace smbtest
