// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteTreeWalk.h"

#include "core/Localization.h"
#include "core/SaturatingMath.h"

#include <QCryptographicHash>

#include <algorithm>

void RemoteWalk::enter(const QString& path, const QList<RemoteEntry>& entries)
{
    if (chain.size() >= maxDepth)
        throw RemoteError(
            L(u"Složka „%@“ je vnořená příliš hluboko (víc než %@ úrovní); přeskočeno.", path, maxDepth));
    QCryptographicHash hash(QCryptographicHash::Sha256);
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
    // A listing shows times to the minute only: a real "x/x/x/x/file" may list "x" the same
    // way at every level. Only a folder repeated more often than a real tree would is a loop.
    if (chain.count(signature) >= loopRepeats - 1)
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
    folder.root = parent < 0 ? folders.size() : folders[parent].root;
    folders.append(std::move(folder));
    return folders.size() - 1;
}

QList<RemoteTreeWalk::Listed> RemoteTreeWalk::next()
{
    // The folders of a root over its limits are not listed at all.
    while (listed < folders.size() && counted.value(folders[listed].root).over)
        ++listed;
    const qsizetype perRun =
        listedFolders == 0
            ? runLimit
            : std::clamp<qsizetype>(entriesPerRun * listedFolders / std::max<qint64>(1, listedEntries), 10,
                                    runLimit);
    QList<qsizetype> chosen;
    QStringList paths;
    for (qsizetype i = listed; i < folders.size() && chosen.size() < perRun; ++i) {
        if (counted.value(folders[i].root).over)
            continue;
        chosen.append(i);
        paths.append(folders[i].path);
    }
    if (paths.isEmpty()) {
        listed = folders.size();
        return {};
    }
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
    for (qsizetype k = 0; k < chosen.size(); ++k) {
        const qsizetype i = chosen[k];
        Folder& folder = folders[i];
        Counted& count = counted[folder.root];
        if (count.over)
            continue; // went over with a folder before it in this run
        Listed one;
        one.folder = i;
        const RemoteSession::FolderListing& listing = listings[k];
        if (listing.error) {
            one.error = listing.error;
            result.append(std::move(one));
            continue;
        }
        // Counted first: a tree that branches into new names stops here, whatever its depth.
        ++count.folders;
        count.entries = saturatingAdd(count.entries, qint64(listing.entries.size()));
        ++listedFolders;
        listedEntries = saturatingAdd(listedEntries, qint64(listing.entries.size()));
        if (count.folders > RemoteWalk::maxFolders || count.entries > RemoteWalk::maxEntries) {
            count.over = true;
            one.error = RemoteError(L(
                u"Složka „%@“ obsahuje příliš mnoho položek (víc než %@ položek nebo %@ složek); přeskočeno.",
                folders[folder.root].path, RemoteWalk::maxEntries, RemoteWalk::maxFolders));
            result.append(std::move(one));
            continue;
        }
        if (folder.parent >= 0)
            folder.chain = folders[folder.parent].chain;
        try {
            folder.chain.enter(folder.path, listing.entries);
            one.entries = listing.entries;
        } catch (const Error& e) {
            one.error = e;
        }
        result.append(std::move(one));
    }
    listed = chosen.last() + 1;
    return result;
}
