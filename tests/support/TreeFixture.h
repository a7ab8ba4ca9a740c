// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

/// Folder trees written and read as short texts: "name=content" is a file, "name/" a
/// folder, "name->target" a symbolic link.
namespace tree {

inline bool make(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(u'/')) {
            if (!QDir().mkpath(root + u'/' + entry))
                return false;
        } else if (const qsizetype arrow = entry.indexOf(u"->"); arrow >= 0) {
            const QString path = root + u'/' + entry.left(arrow);
            QDir().mkpath(QFileInfo(path).path());
            if (::symlink(QFile::encodeName(entry.mid(arrow + 2)).constData(),
                          QFile::encodeName(path).constData()) != 0)
                return false;
        } else {
            const qsizetype eq = entry.indexOf(u'=');
            const QString path = root + u'/' + entry.left(eq);
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(entry.mid(eq + 1).toUtf8());
        }
    }
    return true;
}

/// Everything under `root`, hidden entries included, sorted, in the syntax of make().
inline QStringList list(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            QByteArray target(4096, 0);
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
            out.append(rel + u"->"_qs + QFile::decodeName(target.left(std::max<ssize_t>(n, 0))));
        } else if (info.isDir()) {
            out.append(rel + u'/');
        } else if (struct stat st;
                   ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            out.append(rel + u"|special"_qs); // never opened: a FIFO would block
        } else {
            QFile f(path);
            out.append(rel + u'=' +
                       (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"<unreadable>"_qs));
        }
    }
    out.sort();
    return out;
}

} // namespace tree

/// A file system mounted on a fresh temporary folder for one test, unmounted at its end.
/// Needs root; `mounted()` is false (with the reason in `why`) where mounting is refused.
class MountedFolder
{
public:
    MountedFolder(const char* source, const char* type, unsigned long flags, const QByteArray& options)
    {
        if (!dir.isValid()) {
            why = u"no temporary folder"_qs;
            return;
        }
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        if (::mount(source, QFile::encodeName(dir.path()).constData(), type, flags,
                    options.isEmpty() ? nullptr : options.constData()) != 0) {
            why = u"mounting was refused (%1); run as root"_qs.arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        isMounted = true;
    }
    ~MountedFolder()
    {
        if (isMounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return isMounted; }
    QString path() const { return dir.path(); }
    QString why;

private:
    QTemporaryDir dir;
    bool isMounted = false;
};

/// A small tmpfs: a second volume, and a full disk when small.
class ScratchVolume : public MountedFolder
{
public:
    explicit ScratchVolume(const QByteArray& size)
        : MountedFolder("tmpfs", "tmpfs", 0, "size=" + size + ",mode=1777")
    {
    }
};

/// A bind mount of `source`: one folder under a second path.
class BindMount : public MountedFolder
{
public:
    explicit BindMount(const QString& source)
        : MountedFolder(QFile::encodeName(source).constData(), nullptr, MS_BIND, {})
    {
    }
};

/// A small ext4 image loop-mounted for one test. `options` go to mkfs.ext4 (e.g. "-b 1024
/// -I 128" leaves one small block for a file's extended attributes). Needs root.
class Ext4Volume
{
public:
    explicit Ext4Volume(int megabytes, const QStringList& options = {})
    {
        const QString image = dir.filePath(u"volume.img"_qs);
        const QString mountPoint = dir.filePath(u"mnt"_qs);
        QDir().mkpath(mountPoint);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755); // others reach the mount point
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) << 20)) {
            why = u"no room for the image"_qs;
            return;
        }
        file.close();
        QProcess mkfs;
        mkfs.start(u"mkfs.ext4"_qs, QStringList{u"-q"_qs, u"-F"_qs} + options + QStringList{image});
        if (!mkfs.waitForFinished(60000) || mkfs.exitCode() != 0) {
            why = u"mkfs.ext4 failed: "_qs + QString::fromLocal8Bit(mkfs.readAllStandardError());
            return;
        }
        QProcess mount;
        mount.start(u"mount"_qs, {u"-o"_qs, u"loop"_qs, image, mountPoint});
        if (!mount.waitForFinished(60000) || mount.exitCode() != 0) {
            why = u"loop mount refused (run as root): "_qs +
                  QString::fromLocal8Bit(mount.readAllStandardError());
            return;
        }
        root = mountPoint;
    }
    ~Ext4Volume()
    {
        if (!root.isEmpty())
            QProcess::execute(u"umount"_qs, {u"-d"_qs, root}); // -d frees the loop device
    }
    bool mounted() const { return !root.isEmpty(); }
    QString path() const { return root; }
    QString why;

private:
    QTemporaryDir dir;
    QString root;
};

#define REQUIRE_VOLUME(volume)                                                                               \
    do {                                                                                                     \
        if (!(volume).mounted())                                                                             \
            QSKIP(qPrintable((volume).why));                                                                 \
    } while (false)
