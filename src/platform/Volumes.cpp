// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/statvfs.h>

namespace Volumes {

namespace {

// mountinfo escapes space, tab, newline and backslash as three octal digits.
QString unescapeOctal(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three more bytes must follow the backslash and parse as an octal number, else the
        // backslash is copied as it stands. In "My\040Disk" the digits 040 give byte 32, a space,
        // and i then steps over them.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// udev escapes label characters as \xHH.
QString unescapeHex(const QString& name)
{
    QByteArray raw = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    // A UTF-8 character can span several escapes: \xc3\xa9 stands for the two bytes of one letter.
    // Decoding therefore waits until every byte is in place.
    return QString::fromUtf8(out);
}

// Matches the whole type name, so a FUSE type needs its subtype in the set. An unlisted "fuse…"
// type is still shown by parseMountInfo, but not marked as a network volume.
bool isNetworkType(const QByteArray& type)
{
    static const QSet<QByteArray> network{
        "cifs",      "smb3",         "smbfs",       "nfs",         "nfs4",           "ncpfs",
        "afs",       "9p",           "ceph",        "glusterfs",   "davfs",          "fuse.sshfs",
        "sshfs",     "fuse.davfs",   "fuse.davfs2", "fuse.rclone", "fuse.curlftpfs", "fuse.gvfsd-fuse",
        "fuse.s3fs", "fuse.smbnetfs"};
    return network.contains(type);
}

// "fuse.gvfsd-fuse" is in this set and in the network one. parseMountInfo asks this one first, so
// such a mount gets no volume of its own; networkFolder reports the gvfs folder separately.
bool isSystemType(const QByteArray& type)
{
    static const QSet<QByteArray> system{
        "proc",        "sysfs",      "devtmpfs", "devpts",     "tmpfs",       "ramfs",
        "overlay",     "cgroup",     "cgroup2",  "mqueue",     "hugetlbfs",   "debugfs",
        "tracefs",     "securityfs", "pstore",   "bpf",        "configfs",    "fusectl",
        "binfmt_misc", "autofs",     "efivarfs", "rpc_pipefs", "nsfs",        "squashfs",
        "selinuxfs",   "nfsd",       "none",     "rootfs",     "fuse.portal", "fuse.gvfsd-fuse",
        "fuse.lxcfs",  "aufs",       "shiftfs",  "zram"};
    return system.contains(type);
}

// The added slash keeps the match on whole components: "/run/media" is under "/run", "/runner" is
// not. With "/" as the folder only "/" itself matches, so holding() treats the root mount
// separately.
bool isUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isSystemPlace(const QString& mountPoint)
{
    // Everything under /run is decided here: "/run/media/me/USB" is kept and "/run/user/1000" is
    // not. The tests below, the one for hidden folders included, are not reached for these paths.
    if (isUnder(mountPoint, QStringLiteral("/run")))
        return !isUnder(mountPoint, QStringLiteral("/run/media"));
    for (const char* place : {"/proc", "/sys", "/dev", "/boot", "/snap", "/var/lib/docker", "/var/snap"})
        if (isUnder(mountPoint, QLatin1String(place)))
            return true;
    // Hidden folders hold mounts the user does not browse to.
    for (const QString& part : mountPoint.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

QHash<QString, QString> labelsByDevice()
{
    QHash<QString, QString> labels;
    const QDir dir(QStringLiteral("/dev/disk/by-label"));
    // The entries are links to block devices, which QDir leaves out unless System is set.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Keyed by the real device path, the same form parseMountInfo looks up; a link that leads
        // nowhere gives an empty path and is dropped.
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty())
            labels.insert(target, unescapeHex(link.fileName()));
    }
    return labels;
}

} // namespace

QList<Volume> parseMountInfo(const QByteArray& mountInfo)
{
    QList<Volume> volumes;
    // The labels are read from disk at most once per call, and only when some mount needs one.
    QHash<QString, QString> labels;
    bool labelsRead = false;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A varying number of optional fields stands before the "-", so type and source are found
        // relative to it. In "36 35 8:1 / /media/usb rw shared:1 - ext4 /dev/sdb1 rw" the dash is
        // field 7, the type field 8 and the source field 9. Without optional fields the dash is
        // field 6, the lowest accepted; the empty last line fails the size test.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QString root = unescapeOctal(fields[3]);
        const QString mountPoint = unescapeOctal(fields[4]);
        const QByteArray type = fields[dash + 1];
        const QString source = unescapeOctal(fields[dash + 2]);

        const bool isRoot = mountPoint == QLatin1String("/");
        // The root mount skips every filter, so it is listed even when its type is a system one
        // such as "overlay".
        if (!isRoot) {
            if (isSystemType(type) || isSystemPlace(mountPoint))
                continue;
            const bool blockDevice = source.startsWith(QLatin1String("/dev/"));
            if (!blockDevice && !isNetworkType(type) && !type.startsWith("fuse"))
                continue;
        }

        Volume volume;
        volume.mountPoint = mountPoint;
        volume.isNetwork = isNetworkType(type);
        // A bind mount shows a folder, not the whole device: the label would mislead.
        if (root == QLatin1String("/") && source.startsWith(QLatin1String("/dev/"))) {
            if (!labelsRead) {
                labels = labelsByDevice();
                labelsRead = true;
            }
            // A source such as a /dev/mapper link is resolved first, since the label table is
            // keyed by real device paths. If it cannot be resolved, the source text itself is
            // tried.
            const QString device = QFileInfo(source).canonicalFilePath();
            volume.name = labels.value(device.isEmpty() ? source : device);
        }
        if (volume.name.isEmpty())
            volume.name = QFileInfo(mountPoint).fileName();
        // The mount point "/" has no last component, so without a label its name becomes "/". This
        // keeps the name from ever being empty.
        if (volume.name.isEmpty())
            volume.name = mountPoint;

        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const Volume& v) { return v.mountPoint == mountPoint; });
        // The replacement takes the earlier entry's place in the list, so each mount point occurs
        // once, which holding() relies on when it compares lengths.
        if (same != volumes.end())
            *same = volume;
        else
            volumes.append(volume);
    }
    return volumes;
}

QList<Volume> mounted()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Volume> volumes = parseMountInfo(file.readAll());
    for (Volume& volume : volumes) {
        struct statvfs fs;
        // f_blocks counts units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes make 4096000.
        // On failure the capacity stays absent and the volume is still listed.
        if (::statvfs(QFile::encodeName(volume.mountPoint).constData(), &fs) == 0)
            volume.capacity = static_cast<qint64>(fs.f_blocks) * static_cast<qint64>(fs.f_frsize);
    }
    return volumes;
}

// Parses the mount table itself instead of calling mounted(), which spares a statvfs call for each
// volume. The path is cleaned as text only; links in it are not resolved.
std::optional<Volume> holding(const QString& path)
{
    std::optional<Volume> best;
    const QString clean = QDir::cleanPath(path);
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return best;
    // The longest matching mount point wins: for "/media/usb/a", "/media/usb" (10 characters)
    // beats "/" (1). A path on a mount that parseMountInfo leaves out falls to the nearest listed
    // one above it.
    for (const Volume& volume : parseMountInfo(file.readAll()))
        if ((volume.mountPoint == QLatin1String("/") || isUnder(clean, volume.mountPoint)) &&
            (!best || volume.mountPoint.size() > best->mountPoint.size()))
            best = volume;
    return best;
}

std::optional<QString> networkFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return std::nullopt;
    const QString gvfs = runtime + QStringLiteral("/gvfs");
    if (!QFileInfo::exists(gvfs))
        return std::nullopt;
    return gvfs;
}

} // namespace Volumes
