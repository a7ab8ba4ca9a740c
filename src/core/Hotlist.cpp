// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Hotlist.h"

#include "core/Preferences.h"

#include <QVariantMap>

namespace {

// Bytes that are no valid UTF-8 survive the text file as "%E9"; "/" and the usual
// punctuation stay readable.
const QByteArray keptInPaths = "/-._~!$&'()*+,;=:@ ";

// Runs on each address as it is stored, read back and compared, so a password in a HotlistEntry
// neither reaches the preferences nor makes two places differ. User name, host, port and path
// stay.
QUrl withoutPassword(QUrl address)
{
    address.setPassword(QString());
    return address;
}

/// The address as compared: scheme and host in lower case, no trailing slash.
QUrl comparable(const QUrl& address)
{
    QUrl url = withoutPassword(address).adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    // An address with no path and one with the path "/" both mean the server's top folder, so they
    // have to compare as equal.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

// The form fromStored() reads back; a key added here needs its counterpart there. A local folder
// gets only a title and a path.
QVariantMap stored(const HotlistEntry& entry)
{
    QVariantMap map;
    map.insert(QStringLiteral("title"), entry.title);
    if (!entry.isServer()) {
        // Works on the raw bytes, so a name that is no valid UTF-8 comes back unchanged: the byte
        // E9 becomes "%E9" and a literal "%" becomes "%25". The result is pure ASCII, which is why
        // Latin-1 is enough in both directions.
        map.insert(QStringLiteral("path"), QString::fromLatin1(entry.folder.toPercentEncoding(keptInPaths)));
        return map;
    }
    map.insert(QStringLiteral("address"), withoutPassword(entry.address).toString(QUrl::FullyEncoded));
    if (!entry.keyPath.isEmpty())
        map.insert(QStringLiteral("key"), entry.keyPath);
    // Flags are written only when set; fromStored() reads a missing one as false.
    if (entry.anonymous)
        map.insert(QStringLiteral("anonymous"), true);
    if (entry.ignoreCertificate)
        map.insert(QStringLiteral("ignoreCert"), true);
    if (entry.activeMode)
        map.insert(QStringLiteral("active"), true);
    return map;
}

// A non-empty path decides for a local folder, and the address is then not looked at. Gives
// nothing for a path that is not absolute and for an address that is malformed or has no host.
std::optional<HotlistEntry> fromStored(const QVariantMap& map)
{
    HotlistEntry entry;
    entry.title = map.value(QStringLiteral("title")).toString();
    const QString path = map.value(QStringLiteral("path")).toString();
    if (!path.isEmpty()) {
        entry.folder = QByteArray::fromPercentEncoding(path.toLatin1());
        if (!entry.folder.startsWith('/'))
            return std::nullopt;
    } else {
        entry.address =
            withoutPassword(QUrl(map.value(QStringLiteral("address")).toString(), QUrl::StrictMode));
        if (!entry.address.isValid() || entry.address.host().isEmpty())
            return std::nullopt;
        entry.keyPath = map.value(QStringLiteral("key")).toString();
        entry.anonymous = map.value(QStringLiteral("anonymous")).toBool();
        entry.ignoreCertificate = map.value(QStringLiteral("ignoreCert")).toBool();
        entry.activeMode = map.value(QStringLiteral("active")).toBool();
    }
    if (entry.title.isEmpty())
        entry.title = entry.placeText();
    return entry;
}

} // namespace

// Title, key path and login flags play no part. Local folders are compared byte for byte, so
// letter case and a trailing slash matter there, unlike the slash of a server address.
bool HotlistEntry::isAt(const HotlistEntry& other) const
{
    if (isServer() != other.isServer())
        return false;
    if (!isServer())
        return folder == other.folder;
    return comparable(address) == comparable(other.address);
}

QString HotlistEntry::placeText() const
{
    if (!isServer())
        return QString::fromUtf8(folder);
    return address.toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
}

namespace Hotlist {

QList<HotlistEntry> entries()
{
    QList<HotlistEntry> list;
    // Maps that fromStored() refuses are left out, and add() writes back what this returns, so a
    // successful add also removes them from the preferences.
    for (const QVariantMap& map : Preferences::hotlist())
        if (std::optional<HotlistEntry> entry = fromStored(map))
            list.append(std::move(*entry));
    return list;
}

void setEntries(const QList<HotlistEntry>& entries)
{
    QList<QVariantMap> maps;
    for (const HotlistEntry& entry : entries)
        maps.append(stored(entry));
    Preferences::setHotlist(maps);
}

bool add(const HotlistEntry& entry)
{
    QList<HotlistEntry> list = entries();
    // The first entry for a place wins: adding it again under another title leaves the stored
    // title alone and writes nothing.
    for (const HotlistEntry& each : list)
        if (each.isAt(entry))
            return false;
    list.append(entry);
    setEntries(list);
    return true;
}

} // namespace Hotlist
