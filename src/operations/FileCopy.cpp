// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileCopy.h"

#include "operations/JobControl.h"
#include "platform/FileIdentity.h"

#include <QList>
#include <QVarLengthArray>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileCopy {

std::function<int(const char* call, const QByteArray& path)> metadataFaultForTests;

namespace {

// Large enough that a big file costs few calls, small enough that a call returns often.
// A job is asked whether to go on (cancel, pause) after each chunk.
constexpr size_t copyChunk = size_t(4) << 20;
constexpr size_t bufferSize = 256 * 1024;

int injected(const char* call, const QByteArray& path)
{
    return metadataFaultForTests ? metadataFaultForTests(call, path) : 0;
}

bool isUserAttribute(const char* name)
{
    return std::strncmp(name, "user.", 5) == 0;
}

// Copies every extended attribute, through descriptors or (for links and folders) paths.
// The list is empty for most files, which costs one call.
struct AttributeAccess
{
    int inFd = -1;
    int outFd = -1;
    const char* inPath = nullptr;
    const char* outPath = nullptr;

    ssize_t list(char* names, size_t size) const
    {
        return inFd >= 0 ? ::flistxattr(inFd, names, size) : ::llistxattr(inPath, names, size);
    }
    ssize_t get(const char* name, void* value, size_t size) const
    {
        return inFd >= 0 ? ::fgetxattr(inFd, name, value, size) : ::lgetxattr(inPath, name, value, size);
    }
    int set(const char* name, const void* value, size_t size) const
    {
        return outFd >= 0 ? ::fsetxattr(outFd, name, value, size, 0)
                          : ::lsetxattr(outPath, name, value, size, 0);
    }
};

void copyAttributes(const AttributeAccess& access, Metadata& result)
{
    ssize_t listSize = access.list(nullptr, 0);
    if (listSize <= 0)
        return;
    QVarLengthArray<char, 1024> names(listSize);
    listSize = access.list(names.data(), size_t(names.size()));
    if (listSize <= 0) {
        result.userAttributes = errno ? errno : EIO;
        return;
    }
    QVarLengthArray<char, 1024> value;
    for (const char* name = names.data(); name < names.data() + listSize; name += std::strlen(name) + 1) {
        int& failure = isUserAttribute(name) ? result.userAttributes : result.otherAttributes;
        ssize_t size = access.get(name, nullptr, 0);
        if (size >= 0) {
            value.resize(std::max<ssize_t>(size, 1));
            size = access.get(name, value.data(), size_t(value.size()));
        }
        if (size < 0) {
            if (!failure)
                failure = errno;
            continue;
        }
        if (access.set(name, value.data(), size_t(size)) != 0 && !failure)
            failure = errno;
    }
}

bool needsChown(const struct stat& st)
{
    return st.st_uid != ::geteuid() || st.st_gid != ::getegid();
}

// A volume without modes, owners or times (GVfs's FUSE folders, some network and FUSE file
// systems) keeps them for no item: as with cp -a and mv, that is no failure of the item.
// (ENOTSUP is EOPNOTSUPP on Linux.)
int metadataFailure(int err)
{
    return err == ENOTSUP || err == ENOSYS ? 0 : err;
}

// As mv and cp -a do, a user who may not give files away keeps them: not a failure.
int ownerFailure(int err)
{
    return (err == EPERM || err == EINVAL) && ::geteuid() != 0 ? 0 : metadataFailure(err);
}

// The result of a metadata call on `path`: 0 or its errno (or the seam's).
template <typename Call> int attempt(const char* call, const QByteArray& path, Call&& run)
{
    if (const int err = injected(call, path))
        return err;
    return run() == 0 ? 0 : errno;
}

void setOwner(int fd, const QByteArray& path, const struct stat& st, Metadata& result)
{
    // Owner first: changing it clears set-id bits and file capabilities.
    if (needsChown(st))
        result.owner = ownerFailure(attempt("chown", path, [&] {
            return fd >= 0 ? ::fchown(fd, st.st_uid, st.st_gid)
                           : ::lchown(path.constData(), st.st_uid, st.st_gid);
        }));
}

void setMode(int fd, const QByteArray& path, const struct stat& st, Metadata& result)
{
    result.mode = metadataFailure(attempt("chmod", path, [&] {
        return fd >= 0 ? ::fchmod(fd, st.st_mode & 07777) : ::chmod(path.constData(), st.st_mode & 07777);
    }));
}

int readWriteCopy(int in, int out)
{
    thread_local QByteArray buffer(bufferSize, Qt::Uninitialized);
    for (size_t sinceCheck = 0;; sinceCheck += bufferSize) {
        if (sinceCheck >= copyChunk) {
            sinceCheck = 0;
            if (!JobControl::keepGoing())
                return ECANCELED;
        }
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

// From the current offsets to the end of the input, however long it has grown meanwhile.
// The kernel copies without passing the data through us; where it cannot (older kernels
// across file systems, special file systems) we read and write.
int copyToEnd(int in, int out, bool& kernelCopies)
{
    while (kernelCopies) {
        if (!JobControl::keepGoing())
            return ECANCELED;
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, copyChunk, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM ||
            errno == EBADF) {
            kernelCopies = false;
            break;
        }
        return errno;
    }
    return readWriteCopy(in, out);
}

// The data parts only, found with SEEK_DATA / SEEK_HOLE, so the copy has the same holes.
// Everything after the last hole is copied to the end, as above.
int copySparse(int in, int out, qint64 size, bool& kernelCopies)
{
    off_t position = 0;
    while (position < size) {
        const off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) // only a hole is left
                break;
            return errno;
        }
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            return errno;
        if (::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0)
            return errno;
        if (hole >= size)
            return copyToEnd(in, out, kernelCopies);
        off_t remaining = hole - data;
        while (remaining > 0) {
            if (!JobControl::keepGoing())
                return ECANCELED;
            const size_t piece = size_t(std::min<off_t>(remaining, off_t(copyChunk)));
            ssize_t n = kernelCopies ? ::copy_file_range(in, nullptr, out, nullptr, piece, 0) : -1;
            if (n < 0 && kernelCopies && errno != EINTR) {
                if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                    errno != EPERM && errno != EBADF)
                    return errno;
                kernelCopies = false;
            }
            if (n < 0 && !kernelCopies) {
                thread_local QByteArray buffer(bufferSize, Qt::Uninitialized);
                n = ::read(in, buffer.data(), size_t(std::min<off_t>(remaining, bufferSize)));
                if (n > 0 && ::write(out, buffer.constData(), size_t(n)) != n)
                    return errno ? errno : EIO;
            }
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            remaining -= n;
        }
        position = hole;
    }
    // Trailing hole: the size is set, no block written.
    return ::ftruncate(out, std::max<off_t>(size, ::lseek(out, 0, SEEK_CUR))) == 0 ? 0 : errno;
}

void setTimes(int fd, const QByteArray& path, const struct stat& st, Metadata& result)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    result.times = metadataFailure(attempt("utimens", path, [&] {
        return fd >= 0 ? ::futimens(fd, times)
                       : ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
    }));
}

} // namespace

Result copyRegularFile(const QByteArray& src, const QByteArray& dst,
                       const std::function<bool(const struct stat&)>& beforeData)
{
    Result result;
    // Non-blocking, so a FIFO put in the file's place meanwhile cannot hang the job.
    const int in = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        result.error = errno;
        return result;
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        return result;
    }
    if (!beforeData(st)) {
        ::close(in);
        result.skipped = true;
        return result;
    }
    ::fcntl(in, F_SETFL, 0); // back to blocking reads, which some FUSE file systems need
    // Created private and exclusively: an existing item is never overwritten, and nobody
    // else reads the copy before its own mode is set.
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        result.error = errno;
        ::close(in);
        return result;
    }
    if (st.st_size > (qint64(1) << 20))
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    bool kernelCopies = true;
    // Fewer blocks than bytes: the file has holes.
    const bool sparse = st.st_size > 0 && qint64(st.st_blocks) * 512 < st.st_size;
    int err = sparse ? copySparse(in, out, st.st_size, kernelCopies) : copyToEnd(in, out, kernelCopies);
    if (err == 0) {
        setOwner(out, dst, st, result.metadata);
        copyAttributes(AttributeAccess{in, out, nullptr, nullptr}, result.metadata);
        setMode(out, dst, st, result.metadata);
        setTimes(out, dst, st, result.metadata);
    }
    ::close(in);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ::unlink(dst.constData()); // a truncated file must not pass for a copy
    result.error = err;
    return result;
}

Result copyLink(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    Result result;
    QByteArray target(std::max<qint64>(st.st_size, 255) + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(src.constData(), target.data(), size_t(target.size()));
    if (n < 0 || ::symlink(target.left(n).constData(), dst.constData()) != 0) {
        result.error = errno;
        return result;
    }
    setOwner(-1, dst, st, result.metadata);
    copyAttributes(AttributeAccess{-1, -1, src.constData(), dst.constData()}, result.metadata);
    setTimes(-1, dst, st, result.metadata);
    return result;
}

Result copyFifo(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    Result result;
    if (::mkfifo(dst.constData(), 0600) != 0)
        result.error = errno;
    else
        result.metadata = copyMetadata(src, dst, st);
    return result;
}

Metadata copyMetadata(const QByteArray& src, const QByteArray& dst, const struct stat& st)
{
    Metadata result;
    setOwner(-1, dst, st, result);
    copyAttributes(AttributeAccess{-1, -1, src.constData(), dst.constData()}, result);
    setMode(-1, dst, st, result);
    setTimes(-1, dst, st, result);
    return result;
}

namespace {

int removeTreeIn(const QByteArray& path, QByteArray* failedPath, FileIdentity::WalkChain& chain)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        *failedPath = path;
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        // Through a share's link back up its tree the walk would delete on without end.
        if (chain.enter(st) != FileIdentity::WalkChain::Step::entered) {
            *failedPath = path;
            return ELOOP;
        }
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            *failedPath = path;
            chain.leave();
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
            chain.leave();
            return readErr;
        }
        for (const QByteArray& name : names)
            if (const int err = removeTreeIn(path + '/' + name, failedPath, chain)) {
                chain.leave();
                return err;
            }
        chain.leave();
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

} // namespace

int removeTree(const QByteArray& path, QByteArray* failedPath)
{
    FileIdentity::WalkChain chain;
    return removeTreeIn(path, failedPath, chain);
}

} // namespace FileCopy
