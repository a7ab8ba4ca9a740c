// SPDX-License-Identifier: GPL-3.0-or-later
#include "smb/SMBAddress.h"

#include "core/LocalName.h"
#include "core/Localization.h"

namespace {

constexpr int historyLength = 10;

// What a typed address may hold unencoded besides letters, digits and "-._~": the URL's
// separators and sub-delimiters. "#" and "?" are not among them: an SMB address has neither
// a fragment nor a query, so they are part of a name or a password.
const QByteArray typedAllowed = QByteArrayLiteral("!$&'()*+,;=:@/");

/// A reading the rest of the program may rely on: valid, and nothing cut off as a query or
/// fragment (the grammar would drop "#2@host/s" of "user:1#2@host/s" unseen).
std::optional<QUrl> usable(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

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

/// The one reading of a typed address, for connecting and for the history alike: the URL
/// grammar first (as typed, then with the characters people type raw encoded); only when
/// neither reads, a password holding "/" or "@": the user part then runs to the first "@"
/// after which the rest reads as a server and a path.
std::optional<QUrl> readURL(const QString& candidate)
{
    if (auto url = usable(candidate))
        return url;
    if (auto url = usable(QString::fromLatin1(QUrl::toPercentEncoding(candidate, typedAllowed))))
        return url;
    const qsizetype start = candidate.indexOf(u"://");
    if (start < 0)
        return std::nullopt;
    const QString scheme = candidate.left(start + 3);
    for (qsizetype at = candidate.indexOf(u'@', start + 3); at >= 0; at = candidate.indexOf(u'@', at + 1)) {
        const QString userInfo = candidate.mid(start + 3, at - start - 3);
        const qsizetype colon = userInfo.indexOf(u':');
        QByteArray encoded = QUrl::toPercentEncoding(colon < 0 ? userInfo : userInfo.left(colon));
        if (colon >= 0)
            encoded += ':' + QUrl::toPercentEncoding(userInfo.mid(colon + 1));
        const QString text =
            scheme + QString::fromLatin1(encoded) + u'@' +
            QString::fromLatin1(QUrl::toPercentEncoding(candidate.mid(at + 1), typedAllowed));
        if (auto url = usable(text); url && !url->host().isEmpty())
            return url;
    }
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
        // The folders are opened inside the mounted share: "..", or "a%2F..%2F.." decoded,
        // would lead out of it.
        for (const QString& folder : components)
            if (!LocalName::isPlain(folder))
                return L(
                    u"Adresa „%@“ obsahuje složku „%@“, kterou nelze otevřít: názvy složek v adrese nesmějí "
                    u"být „.“ ani „..“ ani obsahovat „/“.",
                    address, LocalName::shown(folder));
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
    // The password is found by the same reading that connects, never by a scan of the text
    // of its own: "smb://host:445/s/a@b" names the folder "a@b" on "host", no password.
    const std::optional<QUrl> url = readURL(candidateText(address));
    if (!url)
        return QString();
    if (url->password(QUrl::FullyEncoded).isEmpty())
        return address;
    QUrl kept = *url;
    kept.setPassword(QString());
    // Written back in the form it was typed in; the encoded URL reads back as the same place.
    const QString text = kept.toString(QUrl::FullyEncoded);
    const QString rest = text.mid(text.indexOf(u"://") + 3);
    if (address.startsWith(u"\\\\"))
        return u"\\\\"_qs + QString(rest).replace(u'/', u'\\');
    if (address.startsWith(u"//"))
        return u"//"_qs + rest;
    if (!address.contains(u"://"))
        return rest;
    return text;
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
