// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIdentity {

namespace {

Identity identityOf(const struct stat& st)
{
    return Identity{st.st_dev, st.st_ino};
}

// Deep enough for any real tree; a bound against a file system that loops on "..".
constexpr int maximumDepth = 4096;

} // namespace

std::optional<Identity> of(const QByteArray& path, bool followLink)
{
    struct stat st;
    const int rc = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    if (path.isEmpty() || rc != 0)
        return std::nullopt;
    return identityOf(st);
}

bool sameItem(const QByteArray& a, const QByteArray& b)
{
    const auto x = of(a);
    return x && x == of(b);
}

bool sameFolder(const QByteArray& a, const QByteArray& b)
{
    const auto x = of(a, true);
    return x && x == of(b, true);
}

bool isWithin(const QByteArray& path, const QByteArray& ancestor)
{
    struct stat top;
    if (ancestor.isEmpty() || ::lstat(ancestor.constData(), &top) != 0 || !S_ISDIR(top.st_mode))
        return false;
    const Identity wanted = identityOf(top);
    int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    // ".." is resolved by the kernel from where we stand, across mount points, so a bind
    // mount or a linked folder leads up through its real parents.
    for (int depth = 0; depth < maximumDepth; ++depth) {
        struct stat here;
        if (::fstat(fd, &here) != 0)
            break;
        if (identityOf(here) == wanted) {
            found = true;
            break;
        }
        const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            break;
        struct stat up;
        const bool atRoot = ::fstat(parent, &up) != 0 || identityOf(up) == identityOf(here);
        ::close(fd);
        fd = parent;
        if (atRoot)
            break;
    }
    ::close(fd);
    return found;
}

bool landsInsideItself(const QByteArray& source, const QByteArray& destinationFolder)
{
    // A link is copied as a link, so only a real folder can land inside itself.
    return isWithin(destinationFolder, source);
}

QByteArray folderOf(const QByteArray& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

bool exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (exists(to))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

WalkChain::Step WalkChain::enter(const struct stat& st)
{
    if (chain.size() >= maxDepth)
        return Step::tooDeep;
    const Identity id = identityOf(st);
    // Inode 0 tells nothing (some FUSE file systems give no numbers).
    if (st.st_ino != 0 && chain.contains(id))
        return Step::loop;
    chain.append(id);
    return Step::entered;
}

void WalkChain::leave()
{
    if (!chain.isEmpty())
        chain.removeLast();
}

} // namespace FileIdentity
