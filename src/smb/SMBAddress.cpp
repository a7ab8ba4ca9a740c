// SPDX-License-Identifier: GPL-3.0-or-later
#include "smb/SMBAddress.h"

#include "core/Localization.h"

namespace {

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

    host = server;
    port = url->port() >= 0 ? std::optional<int>(url->port()) : std::nullopt;
    const QString user = url->userName(QUrl::FullyDecoded);
    userFromURL = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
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
    // Cut at the widest reading of a password, not at the URL grammar's: a password may hold
    // any character ("#", "/", "\", "@", ":", "%"), and the grammar then ends the user part
    // early and leaves the rest of the secret in the text. So the password is taken to run
    // from the user's ":" to the last "@" of the whole address. An "@" in a folder name
    // costs at most a shorter history entry, never a secret kept.
    const bool backslashes = address.startsWith(u"\\\\");
    qsizetype start = address.indexOf(u"://");
    if (start >= 0)
        start += 3;
    else if (address.startsWith(u"//") || backslashes)
        start = 2;
    else
        start = 0;
    QString result = address;
    const qsizetype colon = address.indexOf(u':', start);
    const qsizetype at = address.lastIndexOf(u'@');
    if (colon >= 0 && at > colon) {
        // A ":" after a folder separator lies in a folder name, not in a user part.
        const QStringView user = QStringView(address).mid(start, colon - start);
        if (!user.contains(u'/') && !(backslashes && user.contains(u'\\')))
            result = address.left(colon) + address.mid(at);
    }
    // Whatever the cut missed, the parsed address must hold no password either.
    const std::optional<QUrl> url = readURL(candidateText(result));
    if (url && !url->password(QUrl::FullyEncoded).isEmpty())
        return QString();
    return result;
}

QStringList SMBAddress::historyWithoutPasswords(const QStringList& history)
{
    QStringList result;
    for (const QString& entry : history) {
        const QString kept = withoutPassword(entry);
        if (!kept.isEmpty())
            result.append(kept);
    }
    return result;
}

QStringList SMBAddress::historyAfterAccepting(const QStringList& history, const QString& address)
{
    const QString entry = withoutPassword(address);
    QStringList result;
    if (!entry.isEmpty())
        result.append(entry);
    for (const QString& old : historyWithoutPasswords(history)) {
        if (old.compare(entry, Qt::CaseInsensitive) != 0)
            result.append(old);
    }
    return result.mid(0, historyLength);
}
