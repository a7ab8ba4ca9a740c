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

// Lists a folder in two stages: readNames collects the paths and closes the directory, then
// makeItems turns them into FileItems, on several threads when there are many. The QString
// overload encodes its path and forwards to the byte overload. The batching overload also reads
// every name first, so a failed read returns before `batch` is called at all.
FolderListing FolderListing::read(const QString& folder, bool showHidden)
{
    return read(QFile::encodeName(folder), showHidden);
}

namespace {

// The entries' paths, in the file system's order; the error when the folder cannot be read.
std::optional<Error> readNames(const QByteArray& folder, bool showHidden, QList<QByteArray>& paths)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return Error::fromErrno(errno, QFile::decodeName(folder));
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    std::optional<Error> error;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                error = Error::fromErrno(errno, QFile::decodeName(folder));
                // A failure midway drops the names already read: the caller gets a whole listing
                // or an error.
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
    return error;
}

// Each entry costs a statx and its tag attributes: several threads read them at once.
QList<FileItemPtr> makeItems(const QList<QByteArray>& paths, qsizetype from, qsizetype to)
{
    QList<FileItemPtr> items(to - from);
    const qsizetype n = to - from;
    // Four ideal threads give 8 chunks, twelve are capped at 16; below 2048 entries the calling
    // thread does it all.
    const int chunks = n < 2048 ? 1 : std::min(16, std::max(2, QThread::idealThreadCount()) * 2);
    auto makeChunk = [&](int chunk) {
        // Neighbouring chunks share a bound (5000 entries in 16 chunks: 0–312, 312–625), so no
        // slot is written twice and no lock is needed.
        for (qsizetype i = n * chunk / chunks, end = n * (chunk + 1) / chunks; i < end; ++i)
            items[i] = std::make_shared<const FileItem>(paths[from + i]);
    };
    if (chunks == 1) {
        makeChunk(0);
    } else {
        QList<int> chunkList(chunks);
        std::iota(chunkList.begin(), chunkList.end(), 0);
        QtConcurrent::blockingMap(BackgroundPool::instance(), chunkList, makeChunk);
    }
    return items;
}

} // namespace

FolderListing FolderListing::read(const QByteArray& folder, bool showHidden)
{
    FolderListing result;
    QList<QByteArray> paths;
    result.error = readNames(folder, showHidden, paths);
    if (!result.error)
        result.items = makeItems(paths, 0, paths.size());
    return result;
}

std::optional<Error> FolderListing::read(const QByteArray& folder, bool showHidden, qsizetype batchSize,
                                         const std::function<void(QList<FileItemPtr>&& batch)>& batch)
{
    QList<QByteArray> paths;
    if (std::optional<Error> error = readNames(folder, showHidden, paths))
        return error;
    // A step of zero or less would keep the loop from advancing.
    batchSize = std::max<qsizetype>(1, batchSize);
    for (qsizetype from = 0; from < paths.size(); from += batchSize)
        batch(makeItems(paths, from, std::min(paths.size(), from + batchSize)));
    return std::nullopt;
}
