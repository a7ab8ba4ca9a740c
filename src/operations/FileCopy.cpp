// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileCopy.h"

#include <QList>
#include <QVarLengthArray>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileCopy {

namespace {

// Large enough that a big file costs few calls, small enough that a call returns often.
constexpr size_t copyChunk = size_t(1) << 30;
constexpr size_t bufferSize = 256 * 1024;

// Copies every extended attribute from one open file to another. The list is empty for
// most files, which costs one call.
void copyXattrs(int in, int out)
{
    ssize_t listSize = ::flistxattr(in, nullptr, 0);
    if (listSize <= 0)
        return;
    QVarLengthArray<char, 1024> names(listSize);
    listSize = ::flistxattr(in, names.data(), names.size());
    if (listSize <= 0)
        return;
    QVarLengthArray<char, 1024> value;
    for (const char* name = names.data(); name < names.data() + listSize; name += std::strlen(name) + 1) {
        ssize_t size = ::fgetxattr(in, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(std::max<ssize_t>(size, 1));
        size = ::fgetxattr(in, name, value.data(), value.size());
        if (size < 0)
            continue;
        ::fsetxattr(out, name, value.data(), size_t(size), 0);
    }
}

void copyXattrsByPath(const char* src, const char* dst)
{
    ssize_t listSize = ::llistxattr(src, nullptr, 0);
    if (listSize <= 0)
        return;
    QVarLengthArray<char, 1024> names(listSize);
    listSize = ::llistxattr(src, names.data(), names.size());
    if (listSize <= 0)
        return;
    QVarLengthArray<char, 1024> value;
    for (const char* name = names.data(); name < names.data() + listSize; name += std::strlen(name) + 1) {
        ssize_t size = ::lgetxattr(src, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(std::max<ssize_t>(size, 1));
        size = ::lgetxattr(src, name, value.data(), value.size());
        if (size < 0)
            continue;
        ::lsetxattr(dst, name, value.data(), size_t(size), 0);
    }
}

bool needsChown(const struct stat& st) { return st.st_uid != ::geteuid() || st.st_gid != ::getegid(); }

int readWriteCopy(int in, int out)
{
    thread_local QByteArray buffer(bufferSize, Qt::Uninitialized);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), bufferSize);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        const char* p = buffer.constData();
        while (n > 0) {
            const ssize_t w = ::write(out, p, size_t(n));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            p += w;
            n -= w;
        }
    }
}

// The kernel copies without passing the data through us; where it cannot (older kernels
// across file systems, special file systems) we read and write.
int copyData(int in, int out, qint64 size)
{
    if (size <= 0)
        return readWriteCopy(in, out);
    qint64 copied = 0;
    while (copied < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, copyChunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (copied == 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM || errno == EBADF))
                return readWriteCopy(in, out);
            return errno;
        }
        if (n == 0) {
            // Shorter than it said, or a file system that copies nothing this way.
            return copied == 0 ? readWriteCopy(in, out) : 0;
        }
        copied += n;
    }
    return 0;
}

} // namespace

int copyRegularFileImpl(const QByteArray& src, const QByteArray& dst, void (*beforeData)(void*, qint64),
                        void* context)
{
    // Non-blocking, so a FIFO put in the file's place meanwhile cannot hang the job.
    const int in = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    ::fcntl(in, F_SETFL, 0); // back to blocking reads, which some FUSE file systems need
    // Created private and exclusively: an existing item is never overwritten, and nobody
    // else reads the copy before its own mode is set.
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    beforeData(context, st.st_size);
    if (st.st_size > (qint64(1) << 20))
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    int err = copyData(in, out, st.st_size);
    if (err == 0) {
        // Owner first: changing it clears set-id bits and file capabilities.
        if (needsChown(st))
            (void)::fchown(out, st.st_uid, st.st_gid);
        copyXattrs(in, out);
        ::fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ::unlink(dst.constData()); // a truncated file must not pass for a copy
    return err;
}

int copyLink(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    QByteArray target(std::max<qint64>(st.st_size, 255) + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(src.constData(), target.data(), size_t(target.size()));
    if (n < 0)
        return errno;
    target.truncate(n);
    if (::symlink(target.constData(), dst.constData()) != 0)
        return errno;
    if (needsChown(st))
        (void)::lchown(dst.constData(), st.st_uid, st.st_gid);
    copyXattrsByPath(src.constData(), dst.constData());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, dst.constData(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

int copyFifo(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    if (::mkfifo(dst.constData(), 0600) != 0)
        return errno;
    copyMetadata(src, dst, st);
    return 0;
}

void copyMetadata(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    if (needsChown(st))
        (void)::lchown(dst.constData(), st.st_uid, st.st_gid);
    copyXattrsByPath(src.constData(), dst.constData());
    ::chmod(dst.constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, dst.constData(), times, AT_SYMLINK_NOFOLLOW);
}

int removeTree(const QByteArray& path, QByteArray* failedPath)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        *failedPath = path;
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            *failedPath = path;
            return errno;
        }
        QList<QByteArray> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        const int readErr = errno;
        ::closedir(dir);
        if (readErr != 0) {
            *failedPath = path;
            return readErr;
        }
        for (const QByteArray& name : names)
            if (const int err = removeTree(path + '/' + name, failedPath))
                return err;
        if (::rmdir(path.constData()) != 0) {
            *failedPath = path;
            return errno;
        }
        return 0;
    }
    if (::unlink(path.constData()) != 0) {
        *failedPath = path;
        return errno;
    }
    return 0;
}

} // namespace FileCopy
