// SPDX-License-Identifier: GPL-3.0-or-later
// FileItem's constructor for server entries; it lives beside the session whose URLs it uses.
#include "core/FileItem.h"
#include "core/FileKinds.h"
#include "core/Localization.h"
#include "remote/engine/RemoteListingParser.h"
#include "remote/engine/RemoteSession.h"

std::shared_ptr<const FileItem> FileItem::remote(const RemoteEntry& entry, const QString& folderPath,
                                                 const RemoteSession& session)
{
    RemoteFields fields;
    if (entry.isDirectory)
        fields.kind = FileKinds::folder().description;
    else if (entry.isLink)
        fields.kind = L(u"Odkaz");
    else
        fields.kind = FileKinds::byName(entry.name).description;

    fields.remotePath = folderPath.isEmpty() ? entry.name : folderPath + u'/' + entry.name;
    // Encoded as a URL fragment would be: spaces, "%" and "#" escaped; "/", ":" and "@" kept.
    const QByteArray encoded =
        QUrl::toPercentEncoding(session.displayURL(fields.remotePath), "!$&'()*+,;=:@/?");
    fields.url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!fields.url.isValid())
        fields.url = QUrl::fromLocalFile(QStringLiteral("/"));

    fields.name = entry.name;
    fields.isDirectory = entry.isDirectory;
    fields.isSymlink = entry.isLink;
    fields.size = entry.size;
    fields.modified = entry.modified.isValid() ? entry.modified.toUTC() : QDateTime();
    fields.permissions = entry.permissions;
    return std::make_shared<const FileItem>(fields);
}
