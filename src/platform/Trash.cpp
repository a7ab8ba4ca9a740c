// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include "core/Localization.h"
#include "platform/CrashPoint.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Error trashError(const QByteArray& path, const QString& why)
{
    return Error{
        0, L(u"„%@“ nelze přesunout do koše: %@", NativePath::display(NativePath::fileName(path)), why)};
}

Error trashError(const QByteArray& path, int errnum)
{
    Error e = trashError(path, Error::reason(errnum));
    e.code = errnum;
    return e;
}

// A trash folder we may use: a real folder (not a link) that belongs to us.
bool isOwnFolder(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IRWXU) != S_IRWXU) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool ensureOwnFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(path);
}

// "Report.pdf", then "Report 2.pdf", "Report 3.pdf"…, short enough that the record's
// name ("….trashinfo") still fits in one file name.
QByteArray candidateName(const QByteArray& name, int n)
{
    QByteArray base = name;
    QByteArray ext;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) {
        base = name.left(dot);
        ext = name.mid(dot);
    }
    const QByteArray suffix = n > 1 ? " " + QByteArray::number(n) : QByteArray();
    constexpr int room = NAME_MAX - int(sizeof(".trashinfo") - 1);
    while (base.size() + suffix.size() + ext.size() > room && !base.isEmpty()) {
        // Never cut a UTF-8 character in two.
        base.chop(1);
        while (!base.isEmpty() && (uchar(base.back()) & 0xC0) == 0x80)
            base.chop(1);
        if (!base.isEmpty() && uchar(base.back()) >= 0xC0)
            base.chop(1);
    }
    return base + suffix + ext;
}

// The mount point of the mount that holds `folder` (a real path): walk up while the parent
// is on the same mount. A bind mount ends at its own mount point, as a rename must.
QByteArray mountRoot(const QByteArray& folder)
{
    const auto mountOf = [](const QByteArray& path) -> std::optional<quint64> {
        struct statx st;
        if (::statx(AT_FDCWD, path.constData(), 0, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
            return std::nullopt;
        return st.stx_mnt_id;
    };
    const auto mount = mountOf(folder);
    if (!mount)
        return {};
    QByteArray current = folder;
    while (current != "/") {
        const QByteArray up = FileIdentity::folderOf(current);
        if (mountOf(up) != mount)
            break;
        current = up;
    }
    return current;
}

// Records and moves the item into one trash folder. 0 on success, else errno.
int trashInto(const QByteArray& trashDir, const QByteArray& item, const QByteArray& name,
              const QByteArray& pathField, QByteArray* trashedPath)
{
    const QByteArray files = trashDir + "/files";
    const QByteArray info = trashDir + "/info";
    if (!ensureOwnFolder(trashDir) || !ensureOwnFolder(files) || !ensureOwnFolder(info))
        return errno;

    const QByteArray record = "[Trash Info]\nPath=" + pathField.toPercentEncoding("/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(u"yyyy-MM-ddThh:mm:ss"_qs).toLatin1() +
                              "\n";

    for (int n = 1;; ++n) {
        const QByteArray candidate = candidateName(name, n);
        const QByteArray infoPath = info + "/" + candidate + ".trashinfo";
        const QByteArray target = files + "/" + candidate;
        // The record is created exclusively first: it reserves the name against other
        // programs trashing at the same moment.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written = ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const int writeErrno = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            return written ? EIO : writeErrno;
        }
        crashPoint("trash-recorded");
        int rc = ::renameat2(AT_FDCWD, item.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: check by hand.
            struct stat st;
            if (::lstat(target.constData(), &st) == 0)
                errno = EEXIST;
            else
                rc = ::rename(item.constData(), target.constData());
        }
        if (rc == 0) {
            if (trashedPath)
                *trashedPath = target;
            return 0;
        }
        const int err = errno;
        ::unlink(infoPath.constData());
        if (err != EEXIST)
            return err;
    }
}

} // namespace

namespace Trash {

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash"_qs;
}

std::optional<Error> moveToTrash(const QString& path, QString* trashedPath)
{
    QByteArray trashed;
    auto error = moveToTrash(QFile::encodeName(path), trashedPath ? &trashed : nullptr);
    if (trashedPath && !error)
        *trashedPath = QFile::decodeName(trashed);
    return error;
}

std::optional<Error> moveToTrash(const QByteArray& path, QByteArray* trashedPath)
{
    const QByteArray absolute = NativePath::absolute(path);
    const QByteArray name = NativePath::fileName(absolute);
    if (absolute == "/")
        return trashError(absolute, EBUSY);

    // The location recorded is the real one, with links in the folders above resolved.
    char* resolved = ::realpath(FileIdentity::folderOf(absolute).constData(), nullptr);
    const QByteArray parent = resolved ? QByteArray(resolved) : QByteArray();
    ::free(resolved);
    if (parent.isEmpty())
        return trashError(absolute, ENOENT);
    const QByteArray item = NativePath::child(parent, name);

    struct stat itemStat;
    if (::lstat(item.constData(), &itemStat) != 0)
        return trashError(absolute, errno);

    // Home trash for items on the home's volume.
    const QString home = homeTrash();
    QDir().mkpath(QFileInfo(home).path());
    struct stat homeStat;
    int homeResult = EXDEV;
    if (::stat(QFile::encodeName(QFileInfo(home).path()).constData(), &homeStat) == 0 &&
        homeStat.st_dev == itemStat.st_dev) {
        homeResult = trashInto(QFile::encodeName(home), item, name, item, trashedPath);
        if (homeResult == 0)
            return std::nullopt;
        // The same device seen through another mount cannot be renamed across: try the
        // volume's own trash instead.
        if (homeResult != EXDEV)
            return trashError(absolute, homeResult);
    }

    // The volume's own trash, beside its mount point.
    const QByteArray topdir = mountRoot(parent);
    struct stat topStat;
    if (topdir.isEmpty() || ::stat(topdir.constData(), &topStat) != 0 || topStat.st_dev != itemStat.st_dev)
        return trashError(absolute, L(u"tento svazek nemá koš"));
    const QByteArray top = topdir == "/" ? QByteArray() : topdir;
    // The record holds the path relative to the volume, so it stays right wherever the
    // volume is mounted next time.
    const QByteArray relative = item.mid(top.size() + 1);
    const QByteArray uid = QByteArray::number(::geteuid());

    int result = EACCES;
    // An administrator's shared ".Trash" is used only with the sticky bit, and never
    // through a link.
    struct stat shared;
    const QByteArray sharedTrash = top + "/.Trash";
    if (::lstat(sharedTrash.constData(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        result = trashInto(sharedTrash + "/" + uid, item, name, relative, trashedPath);
        if (result == 0)
            return std::nullopt;
    }
    result = trashInto(top + "/.Trash-" + uid, item, name, relative, trashedPath);
    if (result == 0)
        return std::nullopt;
    if (result == EACCES || result == EPERM || result == EROFS || result == ENOTDIR)
        return trashError(absolute, L(u"tento svazek nemá koš"));
    return trashError(absolute, result);
}

QList<QByteArray> trashFoldersFor(const QByteArray& folder)
{
    QList<QByteArray> found;
    struct stat here;
    struct stat home;
    const QByteArray homeTrashPath = QFile::encodeName(homeTrash());
    if (::stat(folder.constData(), &here) != 0)
        return found;
    if (::stat(FileIdentity::folderOf(homeTrashPath).constData(), &home) == 0 && home.st_dev == here.st_dev)
        found.append(homeTrashPath);
    const QByteArray topdir = mountRoot(folder);
    if (topdir.isEmpty())
        return found;
    const QByteArray top = topdir == "/" ? QByteArray() : topdir;
    const QByteArray uid = QByteArray::number(::geteuid());
    for (const QByteArray& candidate : {top + "/.Trash/" + uid, top + "/.Trash-" + uid})
        if (isOwnFolder(candidate))
            found.append(candidate);
    return found;
}

QString refusalReason(const Error& refusal)
{
    return refusal.code ? Error::reason(refusal.code) : L(u"tento svazek nemá koš");
}

} // namespace Trash
