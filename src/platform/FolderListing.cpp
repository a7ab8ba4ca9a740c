// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include "platform/BackgroundPool.h"

#include <cerrno>
#include <dirent.h>
#include <numeric>

// Lists a folder in two stages: one readdir pass collects the full paths, then a FileItem is built
// from each, on BackgroundPool's threads when there are many. The QString overload only encodes
// the folder's name for the byte overload. Items are stored by index, so they keep the readdir
// order whichever thread finishes first.
FolderListing FolderListing::read(const QString& folder, bool showHidden)
{
    return read(QFile::encodeName(folder), showHidden);
}

FolderListing FolderListing::read(const QByteArray& folder, bool showHidden)
{
    FolderListing result;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        result.error = Error::fromErrno(errno, QFile::decodeName(folder));
        return result;
    }
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    QList<QByteArray> paths;
    for (;;) {
        // readdir() returns null both at the end and on failure, and leaves errno alone at the
        // end; only a zero set beforehand tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                result.error = Error::fromErrno(errno, QFile::decodeName(folder));
                // Half a listing must not pass for a whole one: without paths the code below makes
                // no items.
                paths.clear();
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (name[0] == '.' && !showHidden)
            continue;
        paths.append(prefix + name);
    }
    ::closedir(dir);

    // Each entry costs a statx and its tag attributes: several threads read them at once.
    result.items.resize(paths.size());
    const qsizetype n = paths.size();
    // Four threads give 8 chunks, eight or more give 16; fewer than 2048 entries stay on the
    // calling thread.
    const int chunks = n < 2048 ? 1 : std::min(16, std::max(2, QThread::idealThreadCount()) * 2);
    auto makeItems = [&](int chunk) {
        // With n = 5000 and 8 chunks, chunk 0 takes 0 to 624 and chunk 7 takes 4375 to 4999. The
        // ranges never overlap, so the threads need no lock.
        for (qsizetype i = n * chunk / chunks, end = n * (chunk + 1) / chunks; i < end; ++i)
            result.items[i] = std::make_shared<const FileItem>(paths[i]);
    };
    if (chunks == 1) {
        makeItems(0);
    } else {
        QList<int> chunkList(chunks);
        std::iota(chunkList.begin(), chunkList.end(), 0);
        QtConcurrent::blockingMap(BackgroundPool::instance(), chunkList, makeItems);
    }
    return result;
}
