// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/TransferWorker.h"

#include "core/Localization.h"
#include "operations/FileCopy.h"
#include "operations/ProgressTracker.h"
#include "platform/FileIdentity.h"
#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString displayName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QFile::decodeName(slash >= 0 ? path.mid(slash + 1) : path);
    return name.isEmpty() ? QFile::decodeName(path) : name;
}

Error failure(const char16_t* key, const QByteArray& path, int errnum)
{
    return Error{errnum, L(key, displayName(path), Error::reason(errnum))};
}

Error copyFailure(const QByteArray& path, int errnum)
{
    return failure(u"„%@“ nelze zkopírovat: %@", path, errnum);
}

std::optional<Error> copyEntry(const QByteArray& src, const QByteArray& dst, unsigned char type,
                               ProgressTracker& tracker);

std::optional<Error> copyRegular(const QByteArray& src, const QByteArray& dst, ProgressTracker& tracker)
{
    bool begun = false;
    const int err = FileCopy::copyRegularFile(src, dst, [&](qint64 size) {
        tracker.beginFile(QFile::decodeName(dst), size);
        begun = true;
    });
    if (begun)
        tracker.endFile();
    if (err != 0)
        return copyFailure(src, err);
    return std::nullopt;
}

std::optional<Error> copyFolder(const QByteArray& src, const QByteArray& dst, const struct stat& st,
                                ProgressTracker& tracker)
{
    // Writable by us until its contents are in; its own mode comes last.
    if (::mkdir(dst.constData(), 0700) != 0)
        return copyFailure(dst, errno);
    DIR* dir = ::opendir(src.constData());
    if (!dir)
        return copyFailure(src, errno);
    std::optional<Error> result;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                result = copyFailure(src, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QByteArray childName(name);
        result = copyEntry(src + '/' + childName, dst + '/' + childName, entry->d_type, tracker);
        if (result)
            break;
    }
    ::closedir(dir);
    if (!result)
        FileCopy::copyMetadata(src, dst, st);
    return result;
}

std::optional<Error> copyEntry(const QByteArray& src, const QByteArray& dst, unsigned char type,
                               ProgressTracker& tracker)
{
    // The listing already says "regular file" for most entries: the open call checks it
    // again, so no separate look-up is needed.
    if (type == DT_REG) {
        auto result = copyRegular(src, dst, tracker);
        // Replaced by something else since it was listed: look again.
        if (!result || (result->code != ELOOP && result->code != EINVAL))
            return result;
    }

    struct stat st;
    if (::lstat(src.constData(), &st) != 0)
        return copyFailure(src, errno);
    if (S_ISLNK(st.st_mode)) {
        if (const int err = FileCopy::copyLink(src, dst, st))
            return copyFailure(src, err);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode))
        return copyFolder(src, dst, st, tracker);
    if (S_ISREG(st.st_mode))
        return copyRegular(src, dst, tracker);
    if (S_ISFIFO(st.st_mode)) {
        tracker.beginFile(QFile::decodeName(dst), 0);
        const int err = FileCopy::copyFifo(src, dst, st);
        tracker.endFile();
        if (err)
            return copyFailure(src, err);
        return std::nullopt;
    }
    return Error{0,
                 L(u"„%@“ nelze zkopírovat: %@", displayName(src), L(u"sokety a zařízení nelze kopírovat"))};
}

qint64 folderSize(int dirFd)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    qint64 total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (entry->d_type == DT_LNK)
            continue;
        if (entry->d_type == DT_DIR) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += folderSize(child);
            continue;
        }
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            total += st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += folderSize(child);
        }
    }
    ::closedir(dir);
    return total;
}

// Move within one volume: a rename that never replaces what is there.
int renameNoReplace(const QByteArray& src, const QByteArray& dst)
{
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0)
        return EEXIST;
    return ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
}

bool onSameVolume(const QByteArray& src, const QByteArray& dst)
{
    struct stat s;
    struct stat d;
    const QByteArray dstFolder = dst.left(std::max<qsizetype>(dst.lastIndexOf('/'), 1));
    return ::lstat(src.constData(), &s) == 0 && ::stat(dstFolder.constData(), &d) == 0 &&
           s.st_dev == d.st_dev;
}

} // namespace

namespace TransferWorker {

std::optional<Error> copyTree(const QByteArray& src, const QByteArray& dst, ProgressTracker& tracker)
{
    return copyEntry(src, dst, DT_UNKNOWN, tracker);
}

qint64 treeSize(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode))
        return 0;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? 0 : folderSize(fd);
}

QList<Error> run(const QList<TransferStep>& steps, TransferOperation operation, ProgressTracker& tracker)
{
    struct Item
    {
        QByteArray src;
        QByteArray dst;
        bool replace;
        bool sameVolume;
    };
    QList<Item> items;
    items.reserve(steps.size());
    qint64 total = 0;
    for (const TransferStep& step : steps) {
        Item item{step.src, step.dst, step.replace, false};
        // Moves within one volume are renames and cost no bytes.
        item.sameVolume = operation == TransferOperation::move && onSameVolume(item.src, item.dst);
        if (!item.sameVolume)
            total += treeSize(step.src);
        items.append(item);
    }
    tracker.setTotal(total);

    QList<Error> errors;
    for (const Item& item : items) {
        if (FileIdentity::landsInsideItself(item.src, FileIdentity::folderOf(item.dst))) {
            errors.append(Error{EINVAL, L(u"Složku „%@“ nelze vložit samu do sebe.", displayName(item.src))});
            continue;
        }
        if (item.replace) {
            // Replacing the folder that holds the source would take the source with it.
            if (FileIdentity::isWithin(FileIdentity::folderOf(item.src), item.dst)) {
                errors.append(Error{EINVAL, L(u"„%@“ nelze nahradit, protože obsahuje přenášenou položku.",
                                              displayName(item.dst))});
                continue;
            }
            if (Trash::moveToTrash(item.dst)) {
                // Only when the Trash cannot take it is the old item deleted for good.
                QByteArray failed;
                if (const int err = FileCopy::removeTree(item.dst, &failed)) {
                    errors.append(failure(u"„%@“ nelze smazat: %@", failed, err));
                    continue;
                }
            }
        }
        if (item.sameVolume) {
            const int err = renameNoReplace(item.src, item.dst);
            if (err == 0)
                continue;
            // The same device through two mounts cannot be renamed across: copy instead.
            if (err != EXDEV) {
                errors.append(failure(u"„%@“ nelze přesunout: %@", item.src, err));
                continue;
            }
        }
        if (auto error = copyEntry(item.src, item.dst, DT_UNKNOWN, tracker)) {
            errors.append(*error);
            continue;
        }
        // The source goes only after its complete copy exists.
        if (operation == TransferOperation::move) {
            QByteArray failed;
            if (const int err = FileCopy::removeTree(item.src, &failed))
                errors.append(failure(u"„%@“ nelze smazat: %@", failed, err));
        }
    }
    return errors;
}

} // namespace TransferWorker
