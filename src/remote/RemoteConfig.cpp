// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteConfig.h"

namespace RemoteProtocols {

QString rawValue(RemoteProtocol protocol)
{
    switch (protocol) {
    case RemoteProtocol::ftp:
        return QStringLiteral("ftp");
    case RemoteProtocol::ftps:
        return QStringLiteral("ftps");
    case RemoteProtocol::sftp:
        return QStringLiteral("sftp");
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn of
    // a protocol left out.
    return QString();
}

std::optional<RemoteProtocol> fromRaw(const QString& raw)
{
    // Searches all(), so a new protocol is found only once it is listed there and has a rawValue.
    // Case matters: "FTP" finds nothing.
    for (RemoteProtocol p : all())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString title(RemoteProtocol protocol)
{
    switch (protocol) {
    case RemoteProtocol::ftp:
        return QStringLiteral("FTP");
    case RemoteProtocol::ftps:
        return QStringLiteral("FTP SSL");
    case RemoteProtocol::sftp:
        return QStringLiteral("SFTP");
    }
    return QString();
}

qint64 defaultPort(RemoteProtocol protocol)
{
    // Everything but SFTP gets 21, FTPS included.
    return protocol == RemoteProtocol::sftp ? 22 : 21;
}

const QList<RemoteProtocol>& all()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<RemoteProtocol> cases{RemoteProtocol::ftp, RemoteProtocol::ftps, RemoteProtocol::sftp};
    return cases;
}

} // namespace RemoteProtocols
