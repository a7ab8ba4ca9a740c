// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/engine/RemoteTreeWalk.h"

#include "core/Localization.h"

#include <QCryptographicHash>

// Walks a server tree in batches: add() queues folders in one growing list, next() lists the
// stretch starting at `listed`, and enter() checks each listed folder against the chain copied
// from its parent. A parent must be listed before its children, which holds when the caller adds
// subfolders from what next() returned. A failed listing or check becomes that folder's error
// while the others go on.
void RemoteWalk::enter(const QString& path, const QList<RemoteEntry>& entries)
{
    if (chain.size() >= maxDepth)
        throw RemoteError(
            L(u"Složka „%@“ je vnořená příliš hluboko (víc než %@ úrovní); přeskočeno.", path, maxDepth));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Only the last path component is hashed, since the full path differs at every depth and a
    // loop would never repeat.
    hash.addData(path.section(u'/', -1).toUtf8());
    for (const RemoteEntry& e : entries) {
        const QString line = QStringLiteral("\n%1\t%2\t%3\t%4\t%5")
                                 .arg(e.name, e.permissions)
                                 .arg(e.size.value_or(-1))
                                 .arg(e.modified.toMSecsSinceEpoch())
                                 .arg(int(e.isDirectory) + 2 * int(e.isLink));
        hash.addData(line.toUtf8());
    }
    const QByteArray signature = hash.result();
    // A listing shows times to the minute only: a real "x/x/file" may list "x" the same way
    // at two levels. The same folder a third time on one chain is a loop.
    if (chain.count(signature) >= 2)
        throw RemoteError(L(u"Složka „%@“ obsahuje sama sebe; přeskočeno.", path));
    chain.append(signature);
}

RemoteTreeWalk::~RemoteTreeWalk()
{
    close();
}

void RemoteTreeWalk::close()
{
    sftpRun.reset();
}

qsizetype RemoteTreeWalk::add(const QString& path, qsizetype parent)
{
    Folder folder;
    folder.path = path;
    folder.parent = parent;
    // The size is read before the append, so a root gets its own index.
    folder.root = parent < 0 ? folders.size() : folders[parent].root;
    folders.append(std::move(folder));
    return folders.size() - 1;
}

QList<RemoteTreeWalk::Listed> RemoteTreeWalk::next()
{
    // With 2500 folders queued from the start, three calls cover 0–999, 1000–1999 and 2000–2499.
    const qsizetype end = std::min(folders.size(), listed + runLimit);
    QStringList paths;
    for (qsizetype i = listed; i < end; ++i)
        paths.append(folders[i].path);
    if (paths.isEmpty())
        return {};
    if (session.config.proto == RemoteProtocol::sftp && !sftpRun) {
        try {
            sftpRun = session.openSftp();
        } catch (const Error&) {
            // A refused login or no sftp: the batch run below says so for every folder.
        }
    }
    const QList<RemoteSession::FolderListing> listings = session.listFolders(paths, sftpRun.get());
    QList<Listed> result;
    result.reserve(paths.size());
    for (qsizetype i = listed; i < end; ++i) {
        Listed one;
        one.folder = i;
        const RemoteSession::FolderListing& listing = listings[i - listed];
        if (listing.error) {
            one.error = listing.error;
        } else {
            Folder& folder = folders[i];
            if (folder.parent >= 0)
                folder.chain = folders[folder.parent].chain;
            try {
                folder.chain.enter(folder.path, listing.entries);
                // Set only after enter() succeeds, so a looping folder offers no subfolders to
                // add.
                one.entries = listing.entries;
            } catch (const Error& e) {
                one.error = e;
            }
        }
        result.append(std::move(one));
    }
    // Moved last: if listFolders() throws, the same folders stay queued.
    listed = end;
    return result;
}
