// SPDX-License-Identifier: GPL-3.0-or-later
#include "smb/engine/SMBAddress.h"

#include "core/Localization.h"

namespace {

// Reads an address in any of several notations into host, port, user, share and subpath, and
// builds the URL that mounts just the share. parse normalises the text with candidateText, lets
// readURL interpret it, then splits the path and calls buildMountURL; it returns a message for the
// user on failure and nothing on success. makeMountURL builds the URL again from the current
// fields. The history functions work on plain text, dropping the password and keeping a short
// list, newest first.
constexpr int historyLength = 10;

// The characters a URL fragment may hold unencoded besides letters, digits and "-._~".
const QByteArray fragmentAllowed = QByteArrayLiteral("!$&'()*+,;=:@/?");

QString candidateText(const QString& address)
{
    if (address.startsWith(u"\\\\"))
        return u"smb://"_qs + address.mid(2).replace(u'\\', u'/');
    if (address.startsWith(u"//"))
        return u"smb:"_qs + address;
    if (address.contains(u"://"))
        return address;
    return u"smb://"_qs + address;
}

std::optional<QUrl> readURL(const QString& candidate)
{
    QUrl url(candidate, QUrl::StrictMode);
    if (url.isValid())
        return url;
    // Second try for text that strict parsing rejects, such as a space in a share name: "My Docs"
    // becomes "My%20Docs". "%" is encoded too, so escapes already in such text turn into literal
    // characters.
    url = QUrl(QString::fromLatin1(QUrl::toPercentEncoding(candidate, fragmentAllowed)), QUrl::StrictMode);
    if (url.isValid())
        return url;
    return std::nullopt;
}

std::optional<QUrl> buildMountURL(const QString& host, const std::optional<int>& port,
                                  const std::optional<QString>& user, const QString& share)
{
    QUrl url;
    url.setScheme(u"smb"_qs);
    url.setHost(host);
    if (port)
        url.setPort(*port);
    // Decoded mode takes a "%" in the name literally instead of as the start of an escape.
    if (user)
        url.setUserName(*user, QUrl::DecodedMode);
    // Encoded by hand, so a "/" inside the share name cannot become a path separator.
    url.setPath(u"/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(share)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QString> SMBAddress::parse(const QString& address)
{
    const QString unreadable = L(u"Adresu „%@“ se nepodařilo přečíst.", address);
    const std::optional<QUrl> url = readURL(candidateText(address));
    if (!url)
        return unreadable;
    const QString scheme = url->scheme().toLower();
    if (scheme != u"smb" && scheme != u"cifs")
        return L(u"Podporovány jsou jen adresy SMB (smb://server/sdileni).");
    const QString server = url->host(QUrl::FullyDecoded);
    if (server.isEmpty())
        return L(u"V adrese chybí název nebo IP adresa serveru.");

    // Split before decoding, so an encoded "/" stays inside its component.
    QStringList components;
    for (const QString& part : url->path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        components.append(QUrl::fromPercentEncoding(part.toUtf8()));

    // The returns above leave the object untouched. From here on the old values are replaced, even
    // if building the mount URL then fails.
    host = server;
    port = url->port() >= 0 ? std::optional<int>(url->port()) : std::nullopt;
    const QString user = url->userName(QUrl::FullyDecoded);
    userFromURL = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
    // Cleared first, so an address with only a server keeps no share, subpath or mount URL from an
    // earlier parse.
    share.clear();
    subpath.clear();
    mountURL.reset();
    if (!components.isEmpty()) {
        share = components.takeFirst();
        subpath = components;
        mountURL = buildMountURL(host, port, userFromURL, share);
        if (!mountURL)
            return unreadable;
    }
    return std::nullopt;
}

void SMBAddress::makeMountURL()
{
    mountURL = buildMountURL(host, port, userFromURL, share);
}

QString SMBAddress::withoutPassword(const QString& address)
{
    qsizetype start = address.indexOf(u"://");
    if (start >= 0)
        start += 3;
    else if (address.startsWith(u"//") || address.startsWith(u"\\\\"))
        start = 2;
    else
        start = 0;
    qsizetype end = address.size();
    // Ends the search at the server part, so an "@" or ":" further along the path is not taken for
    // a login.
    for (const QChar stop : {u'/', u'\\', u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    // The last "@" counts, so a password containing one is removed whole: "eva:p@w@nas" becomes
    // "eva@nas".
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return address;
    // A colon after the "@" belongs to the port, as in "eva@nas:445", and there is nothing to
    // remove.
    const qsizetype colon = address.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return address;
    return address.left(colon) + address.mid(at);
}

QStringList SMBAddress::historyAfterAccepting(const QStringList& history, const QString& address)
{
    const QString entry = withoutPassword(address);
    QStringList result{entry};
    for (const QString& old : history) {
        // Dropping the older copy, compared ignoring case, moves an address used again to the
        // front instead of listing it twice.
        if (old.compare(entry, Qt::CaseInsensitive) != 0)
            result.append(old);
    }
    // The new entry counts towards the limit, so a full list loses its oldest one.
    return result.mid(0, historyLength);
}
