// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

/// A small tmpfs mounted for one test: a second volume, and a full disk when small.
/// Needs root; `mounted()` is false (with the reason in `why`) where mounting is refused.
class ScratchVolume
{
public:
    explicit ScratchVolume(const QByteArray& size)
    {
        if (!dir.isValid()) {
            why = u"no temporary folder"_qs;
            return;
        }
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const QByteArray options = "size=" + size + ",mode=1777";
        if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) !=
            0) {
            why = u"mounting a tmpfs was refused (%1); run as root"_qs.arg(
                QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        isMounted = true;
    }
    ~ScratchVolume()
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

#define REQUIRE_VOLUME(volume)                                                                               \
    do {                                                                                                     \
        if (!(volume).mounted())                                                                             \
            QSKIP(qPrintable((volume).why));                                                                 \
    } while (false)
