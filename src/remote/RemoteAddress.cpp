// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteAddress.h"

namespace RemoteAddress {

std::optional<RemoteConfig> config(const QUrl& address)
{
    // fromRaw compares names exactly, so the scheme is lowercased first. A scheme it does not know
    // or an empty host ends here with no value.
    const std::optional<RemoteProtocol> proto = RemoteProtocols::fromRaw(address.scheme().toLower());
    if (!proto || !address.isValid() || address.host().isEmpty())
        return std::nullopt;
    RemoteConfig config;
    config.proto = *proto;
    config.host = address.host();
    config.port = address.port(int(RemoteProtocols::defaultPort(*proto)));
    config.user = address.userName(QUrl::FullyDecoded);
    config.password = address.password(QUrl::FullyDecoded);
    // SFTP has no anonymous login, so an empty user stays as it is there.
    if (*proto != RemoteProtocol::sftp && (config.user.isEmpty() || config.user == u"anonymous")) {
        config.anonymous = true;
        config.user.clear();
    }
    QString path = address.path(QUrl::FullyDecoded);
    // Every slash at either end goes, as initialPath requires: "//pub/a/" becomes "pub/a", and "/"
    // becomes empty, the login folder.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    config.initialPath = path;
    return config;
}

QUrl address(const RemoteConfig& config, const QString& path)
{
    QUrl url;
    url.setScheme(RemoteProtocols::rawValue(config.proto));
    if (!config.anonymous && !config.user.isEmpty())
        url.setUserName(config.user, QUrl::DecodedMode);
    url.setHost(config.host);
    // A default port is left out, since config() fills it in again from the scheme.
    if (config.port != RemoteProtocols::defaultPort(config.proto))
        url.setPort(int(config.port));
    // The slash is needed because a URL with a host takes only an absolute path. DecodedMode keeps
    // a "%" in a folder name a plain character instead of the start of an escape.
    url.setPath(u'/' + path, QUrl::DecodedMode);
    return url;
}

} // namespace RemoteAddress
